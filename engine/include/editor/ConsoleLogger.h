#pragma once

#include <ecs/Component.h>
#include <ecs/TypeIdentifier.h>
#include <lang/Identifier.h>
#include <lang/log/Event.h>
#include <lang/log/Listener.h>
#include <memory>
#include <set>
#include <string>
#include <thread>

namespace editor {

class Table;

namespace detail {
class Tokenizer;
struct PendingLogRecords;
} // namespace detail

/// Brings log output into the on-screen console: a component placed next to a console::Console, and a log
/// listener from its construction on. Each record whose tag passes the filter is fed, message only, into the
/// console of the logger's own entity; the line breaks in the messages decide where console lines end.
///
/// The filter starts with the single tag "console", under which the command processor echoes each entered
/// line and replies, so a fresh console shows the command traffic and nothing else. The console command
/// `log` (onLogCommand) changes it:
///
/// ```
/// log enable Layout    // New tag: Layout
/// log disable console  // Removed tag: console
/// log enable all       // Disabled log filtering.   (every record passes)
/// log disable all      // Enabled log filtering.    (the tags in the set pass again)
/// log tags             // Current active tags. and one TAB-indented line per tag
/// ```
///
/// Records logged on the thread that made the logger (the main thread) are fed at once. A record logged on
/// another thread never touches the console there: it is queued and fed on the main thread by the next
/// lang::event::process, filtered then. Records are dropped while the logger has no entity, or its entity no
/// console. The filter is neither saved nor restored.
///
/// Created by name as "editor::ConsoleLogger"; it has no properties.
class ConsoleLogger : public ecs::Component, public lang::log::Listener {
public:
    static inline const ecs::TypeIdentifier TYPE{"editor::ConsoleLogger"};

    /// Filtering on with the tags {"console"}; registers itself with the log at once.
    ConsoleLogger();
    /// Leaves the log; records still queued from other threads are dropped.
    ~ConsoleLogger() override;

    lang::Identifier type() const override { return TYPE; }

    /// Feeds `record` into the console (see above). Any thread.
    void onLogEvent(const lang::log::Event& record) override;

    /// The console command `log`, with `tokens` on the first token after the keyword; `table` is not used.
    /// Replies go straight into the console, not through the log. Anything it does not understand gets the
    /// syntax text. @return 0, always.
    int onLogCommand(detail::Tokenizer& tokens, editor::Table* table);

    /// Whether only the records of the tags in tags() pass.
    bool filtering() const { return m_filtering; }
    /// The tags that pass while filtering.
    const std::set<std::string>& tags() const { return m_tags; }

private:
    /// Feeds the message when the tag passes and the entity has a console. Main thread.
    void feedRecord(const std::string& tag, const std::string& message);

    bool m_filtering = true;
    std::set<std::string> m_tags;
    std::thread::id m_mainThread;
    std::shared_ptr<detail::PendingLogRecords> m_pending;
};

} // namespace editor
