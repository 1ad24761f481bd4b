// The console logger: which records reach the console, the `log` command and its replies, and records
// logged on other threads.

#include <ecs/Entity.h>
#include <editor/ConsoleLogger.h>
#include <editor/console/Console.h>
#include <editor/detail/Tokenizer.h>
#include <gtest/gtest.h>
#include <lang/EventQueue.h>
#include <lang/Log.h>
#include <lang/Ptr.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string LOG_SYNTAX_TEXT = "Log command supports syntax\n"
                                    "    log enable <tag>\n"
                                    "    log disable <tag>\n"
                                    "    log enable all\n"
                                    "    log disable all\n"
                                    "    log tags\n";

/// The console's text: its lines oldest first, without their number prefixes, joined by line breaks.
std::string consoleText(const console::Console& console) {
    std::string text;
    const auto& lines = console.lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::size_t end = line.find("] ");
        text += (i == 0 ? "" : "\n") +
                (!line.empty() && line[0] == '[' && end != std::string::npos ? line.substr(end + 2) : line);
    }
    return text;
}

void logUnder(const std::string& tag, const char* message) {
    lang::log::log(tag, __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO, "%s", message);
}

/// An entity holding a console and its logger, detached from any scene.
struct LoggedConsole {
    LoggedConsole() {
        entity->addComponent(console.get());
        entity->addComponent(logger.get());
    }

    /// The console lines, "log" and its arguments, each read and placed after its keyword. Reading them
    /// before any runs keeps the tokenizer's own trace records out of the console.
    static std::vector<editor::detail::Tokenizer> read(const std::vector<std::string>& lines) {
        std::vector<editor::detail::Tokenizer> tokenizers(lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            tokenizers[i].parse(lines[i], 0);
            ++tokenizers[i];
        }
        return tokenizers;
    }

    void run(std::vector<editor::detail::Tokenizer> tokenizers) {
        for (editor::detail::Tokenizer& tokens : tokenizers) {
            EXPECT_EQ(logger->onLogCommand(tokens, nullptr), 0);
        }
    }

    lang::Ptr<ecs::Entity> entity = new ecs::Entity("console");
    lang::Ptr<console::Console> console = new console::Console;
    lang::Ptr<editor::ConsoleLogger> logger = new editor::ConsoleLogger;
};

class ConsoleLoggerTest : public testing::Test {
protected:
    void SetUp() override { lang::event::clearEvents(); }
    void TearDown() override { lang::event::clearEvents(); }
};

TEST_F(ConsoleLoggerTest, TheLogCommandRepliesIntoTheConsoleAndChangesTheFilter) {
    const struct {
        std::vector<std::string> lines;
        std::string reply;
        bool filtering;
        std::set<std::string> tags;
    } cases[] = {
        {{"log"}, LOG_SYNTAX_TEXT, true, {"console"}},
        {{"log enable"}, LOG_SYNTAX_TEXT, true, {"console"}},
        {{"log disable"}, LOG_SYNTAX_TEXT, true, {"console"}},
        {{"log show all"}, LOG_SYNTAX_TEXT, true, {"console"}},
        {{"log 12"}, LOG_SYNTAX_TEXT, true, {"console"}},
        {{"log enable 3"}, LOG_SYNTAX_TEXT, true, {"console"}},
        {{"log enable all"}, "Disabled log filtering.\n", false, {"console"}},
        {{"log enable all", "log disable all"},
         "Disabled log filtering.\nEnabled log filtering.\n",
         true,
         {"console"}},
        {{"log enable Layout extra words"}, "New tag: Layout\n", true, {"Layout", "console"}},
        {{"log enable console"}, "New tag: console\n", true, {"console"}},
        {{"log enable all", "log enable Layout"},
         "Disabled log filtering.\nEnabled log filtering.\nNew tag: Layout\n",
         true,
         {"Layout", "console"}},
        {{"log disable console"}, "Removed tag: console\n", true, {}},
        {{"log disable absent"}, "Removed tag: absent\n", true, {"console"}},
        {{"log tags"}, "Current active tags.\n    console\n", true, {"console"}},
        {{"log enable b", "log enable a", "log tags"},
         "New tag: b\nNew tag: a\nCurrent active tags.\n    a\n    b\n    console\n",
         true,
         {"a", "b", "console"}},
        // The replies do not go through the log: they show even when nothing passes the filter.
        {{"log disable console", "log tags"}, "Removed tag: console\nCurrent active tags.\n", true, {}},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.lines.back());
        LoggedConsole logged;
        logged.run(LoggedConsole::read(example.lines));
        EXPECT_EQ(consoleText(*logged.console), example.reply);
        EXPECT_EQ(logged.logger->filtering(), example.filtering);
        EXPECT_EQ(logged.logger->tags(), example.tags);
    }
}

TEST_F(ConsoleLoggerTest, OnlyTheRecordsOfTheFilteredTagsReachTheConsole) {
    LoggedConsole logged;
    std::vector<editor::detail::Tokenizer> enableAll = LoggedConsole::read({"log enable all"});
    std::vector<editor::detail::Tokenizer> disableAll = LoggedConsole::read({"log disable all"});
    logUnder("console", "> help\n");
    logUnder("Layout", "hidden\n");
    logUnder("", "trace\n");
    logUnder("console", " <= no such ");
    logUnder("console", "command\n");
    EXPECT_EQ(consoleText(*logged.console), "> help\n <= no such command\n");

    logged.run(enableAll);
    logUnder("Layout", "shown\n");
    logUnder("", "traced\n");
    logged.run(disableAll);
    logUnder("Layout", "hidden again\n");
    logUnder("console", "still\n");
    EXPECT_EQ(consoleText(*logged.console),
              "> help\n <= no such command\nDisabled log filtering.\nshown\ntraced\nEnabled log filtering.\n"
              "still\n");
}

TEST_F(ConsoleLoggerTest, RecordsAndCommandsWithoutAConsoleAreDropped) {
    const lang::Ptr<editor::ConsoleLogger> loose = new editor::ConsoleLogger;
    const lang::Ptr<ecs::Entity> bare = new ecs::Entity("bare");
    const lang::Ptr<editor::ConsoleLogger> alone = new editor::ConsoleLogger;
    bare->addComponent(alone.get());
    logUnder("console", "nobody hears this\n");
    editor::detail::Tokenizer tokens;
    tokens.parse("log tags", 0);
    ++tokens;
    EXPECT_EQ(alone->onLogCommand(tokens, nullptr), 0);
    EXPECT_EQ(loose->onLogCommand(tokens, nullptr), 0);
    EXPECT_EQ(alone->tags(), std::set<std::string>{"console"});
}

// A record logged on a worker thread waits for the main thread: the worker never touches the console's
// lines (ThreadSanitizer checks that), and the main thread feeds it at its next event processing.
TEST_F(ConsoleLoggerTest, ARecordFromAnotherThreadArrivesOnTheMainThread) {
    LoggedConsole logged;
    std::thread worker([] {
        logUnder("console", "from the worker\n");
        logUnder("Layout", "filtered on arrival\n");
        logUnder("console", "and again\n");
    });
    worker.join();
    EXPECT_EQ(consoleText(*logged.console), "");
    lang::event::process(0);
    EXPECT_EQ(consoleText(*logged.console), "from the worker\nand again\n");

    // A logger gone before the main thread gets to its records drops them.
    std::thread late([] { logUnder("console", "too late\n"); });
    late.join();
    logged.entity = nullptr;
    logged.logger = nullptr;
    lang::event::process(0);
    EXPECT_EQ(consoleText(*logged.console), "from the worker\nand again\n");
}

} // namespace
