/*
 * Passes log records on to the console that sits on the same entity, dropping those whose tag is
 * not listed while filtering is on. Records logged on the main thread, taken to be the one that
 * constructs the logger, are fed at once. Those of other threads collect in a queue guarded by a
 * mutex until an event posted to the main thread delivers them in order. The log command edits the
 * tag list and the filter switch that feedRecord consults.
 */
#include <editor/ConsoleLogger.h>

#include <ecs/Entity.h>
#include <editor/console/ComponentTypes.h>
#include <editor/console/Console.h>
#include <editor/detail/Token.h>
#include <editor/detail/Tokenizer.h>
#include <lang/EventQueue.h>
#include <lang/Log.h>
#include <mutex>
#include <utility>
#include <vector>

namespace editor {
namespace detail {

/// Records logged on other threads, on their way to the main thread.
struct PendingLogRecords {
    std::mutex mutex;
    ConsoleLogger* owner = nullptr;                           ///< null once the logger is gone
    std::vector<std::pair<std::string, std::string>> records; ///< (tag, message), oldest first
    bool posted = false;                                      ///< a delivery is queued already
};

} // namespace detail

namespace {

constexpr const char* LOG_SYNTAX = "Log command supports syntax\n"
                                   "\tlog enable <tag>\n"
                                   "\tlog disable <tag>\n"
                                   "\tlog enable all\n"
                                   "\tlog disable all\n"
                                   "\tlog tags\n";

// Looks the console up anew on each call, so a component without an entity, or one whose entity
// has no console, yields null and the callers give up quietly.
console::Console* consoleOf(const ecs::Component& component) {
    ecs::Entity* entity = component.getEntity();
    return entity ? static_cast<console::Console*>(entity->findComponent(console::Console::TYPE)) : nullptr;
}

} // namespace

ConsoleLogger::ConsoleLogger()
    : m_tags{"console"}, m_mainThread(std::this_thread::get_id()),
      m_pending(std::make_shared<detail::PendingLogRecords>()) {
    console::registerComponentTypes();
    // Must be set before the logger becomes a listener: from then on another thread may log and
    // have a delivery queued.
    m_pending->owner = this;
    lang::log::addListener(this);
}

ConsoleLogger::~ConsoleLogger() {
    lang::log::removeListener(this); // no record is on its way through onLogEvent after this
    // A delivery may still be queued. It shares ownership of the pending state, finds the owner
    // null and feeds nothing.
    const std::lock_guard<std::mutex> lock(m_pending->mutex);
    m_pending->owner = nullptr;
    m_pending->records.clear();
}

void ConsoleLogger::onLogEvent(const lang::log::Event& record) {
    if (std::this_thread::get_id() == m_mainThread) {
        feedRecord(record.tag, record.message);
        return;
    }
    const std::lock_guard<std::mutex> lock(m_pending->mutex);
    m_pending->records.emplace_back(record.tag, record.message);
    // One delivery carries everything queued before it runs: three records from a worker thread
    // make three entries but post only one event.
    if (m_pending->posted) {
        return;
    }
    m_pending->posted = true;
    // Runs on the main thread, from lang::event::process: hands over what was queued until then.
    lang::event::detail::addQueue(0.0f, [pending = m_pending] {
        std::vector<std::pair<std::string, std::string>> records;
        ConsoleLogger* owner = nullptr;
        {
            // Swapping the records out keeps the lock short, so other threads can append while the
            // console is fed. Because posted is reset under the same lock, a record added
            // afterwards posts a delivery of its own.
            const std::lock_guard<std::mutex> pendingLock(pending->mutex);
            records.swap(pending->records);
            pending->posted = false;
            owner = pending->owner;
        }
        if (owner) {
            for (const auto& [tag, message] : records) {
                owner->feedRecord(tag, message);
            }
        }
    });
}

void ConsoleLogger::feedRecord(const std::string& tag, const std::string& message) {
    console::Console* console = consoleOf(*this);
    // The filter is applied on delivery, so a queued record is judged by the tags as they stand
    // then, not as they stood when it was logged.
    if (!console || (m_filtering && m_tags.count(tag) == 0)) {
        return;
    }
    console->feed(message, 0);
}

int ConsoleLogger::onLogCommand(detail::Tokenizer& tokens, editor::Table* /*table*/) {
    console::Console* console = consoleOf(*this);
    if (!console) {
        return 0;
    }
    const auto reply = [console](const std::string& text) { console->feed(text, 0); };
    const detail::Token& command = tokens[0];
    if (command.kind == detail::Token::WORD) {
        if (command.text == "enable" || command.text == "disable") {
            const bool enable = command.text == "enable";
            const detail::Token& tag = ++tokens;
            if (tag.kind == detail::Token::WORD) {
                if (tag.text == "all") {
                    // Only the switch changes and m_tags is kept, so "log disable all" after "log
                    // enable all" brings back the same list of tags.
                    m_filtering = !enable;
                    reply(enable ? "Disabled log filtering.\n" : "Enabled log filtering.\n");
                } else if (enable) {
                    // A tag list has no effect while everything passes, so enabling one tag also
                    // turns filtering on, which narrows the output to the listed tags.
                    if (!m_filtering) {
                        m_filtering = true;
                        reply("Enabled log filtering.\n");
                    }
                    m_tags.insert(tag.text);
                    reply("New tag: " + tag.text + "\n");
                } else {
                    m_tags.erase(tag.text);
                    reply("Removed tag: " + tag.text + "\n");
                }
                return 0;
            }
        } else if (command.text == "tags") {
            reply("Current active tags.\n");
            for (const std::string& tag : m_tags) {
                reply("\t" + tag + "\n");
            }
            return 0;
        }
    }
    reply(LOG_SYNTAX);
    return 0;
}

} // namespace editor
