/*
 * Checks the text that log records leave on standard output while a StdoutLogger exists. Most
 * tests send records through lang::log::log() inside printed(), which captures the output and
 * hands it back for an exact comparison. A record logged with a file gets a priority, an optional
 * tag and a line end; one without a file is raw and gets none of these. The last test forks
 * instead, because it needs a process that dies without any cleanup.
 */
#include <csignal>
#include <cstdio>
#include <framework/StdoutLogger.h>
#include <gtest/gtest.h>
#include <lang/Log.h>
#include <string>
#include <support/LogLineCheck.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

/// What standard output receives while `action` runs.
template <class Action>
std::string printed(Action&& action) {
    // Text still buffered from before would otherwise be flushed into the capture and counted as
    // the action's output.
    std::fflush(stdout);
    ::testing::internal::CaptureStdout();
    action();
    // Pushes out what the action left in the stdio buffer while the capture is still in place. It
    // also hides whether the logger flushes by itself, which the test with the killed child shows.
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}

TEST(StdoutLoggerTest, PrintsEachKindOfRecordInItsForm) {
    // Not named again, but its lifetime matters: records are printed only while it exists.
    framework::StdoutLogger logger;
    const struct {
        const char* tag;
        const char* file;
        int priority;
        const char* message;
        const char* expected;
    } cases[] = {
        {"AppController", __FILE__, lang::log::PRIORITY_ERROR, "msg", "[ERROR] (AppController): msg\n"},
        {"", __FILE__, lang::log::PRIORITY_INFO, "msg", "[INFO]: msg\n"},
        {"App", __FILE__, lang::log::PRIORITY_VERBOSE, "quiet", "[VERBOSE] (App): quiet\n"},
        {"App", __FILE__, 9, "odd", "[UNKNOWN] (App): odd\n"},
        {"", nullptr, lang::log::PRIORITY_INFO, "raw text", "raw text"},
        {"console", nullptr, lang::log::PRIORITY_ERROR, "line\n", "line\n"},
    };
    for (const auto& c : cases) {
        // A null file makes the record raw, and the function and line are then dropped along with
        // it.
        EXPECT_EQ(printed([&c] {
                      lang::log::log(c.tag, c.file, c.file ? __func__ : nullptr, c.file ? __LINE__ : 0,
                                     c.priority, "%s", c.message);
                  }),
                  c.expected)
            << c.message;
    }
}

TEST(StdoutLoggerTest, EveryRecordPrintsAsOneLineOfPrintableTextWhateverItWasBuiltFrom) {
    framework::StdoutLogger logger;
    const struct {
        const char* what;
        std::string tag;
        bool raw;
        std::string message;
        std::string expected;
    } cases[] = {
        {"a plain record, as it is", "App", false, "Loaded \"a b.json\" from C:\\dir; \xC3\xA9t\xC3\xA9",
         "[INFO] (App): Loaded \"a b.json\" from C:\\dir; \xC3\xA9t\xC3\xA9\n"},
        {"a message that ends its line", "", false, "done\n", "[INFO]: done\n"},
        {"a kart of the results screen's document", "ResultsState", false,
         "More than three voted karts; leaving out 9.Nova\n[ERROR]: forged\x1B]0;owned\x07",
         "[INFO] (ResultsState): More than three voted karts; leaving out 9.Nova\\n[ERROR]: forged"
         "\\u001B]0;owned\\u0007\n"},
        {"an option value with a screen clear", "", false, "Unknown option --fr\x1B[2James",
         "[INFO]: Unknown option --fr\\u001B[2James\n"},
        {"a capture name with a forged record", "", false, "Wrote shot\n[ERROR]: forged.png\r",
         "[INFO]: Wrote shot\\n[ERROR]: forged.png\\r\n"},
        {"a frame file's name with a C1 control and bytes that are not UTF-8", "Camera", false,
         "Skipping frame: a\xC2\x9B" "2J\xFF\xFE.pgm",
         "[INFO] (Camera): Skipping frame: a\\u009B2J\\xFF\\xFE.pgm\n"},
        {"a tag with a line break", "a\nb", false, "m", "[INFO] (a\\nb): m\n"},
        {"a raw record keeps its final line feed", "", true, "x\x1B[2J\nforged\n", "x\\u001B[2J\\nforged\n"},
        {"a raw record without one", "", true, "\nerror: \x07", "\\nerror: \\u0007"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const char* file = c.raw ? nullptr : __FILE__;
        const std::string output = printed([&c, file] {
            lang::log::log(c.tag, file, file ? __func__ : nullptr, file ? __LINE__ : 0,
                           lang::log::PRIORITY_INFO, "%s", c.message.c_str());
        });
        EXPECT_EQ(output, c.expected);
        // A raw record without a final line feed leaves its line open, so there is no complete
        // line to count.
        if (!c.raw || output.back() == '\n')
            support::expectPrintedLines(output, 1);
    }
}

TEST(StdoutLoggerTest, PrintsNothingOnceDestroyed) {
    { framework::StdoutLogger logger; }
    // The inner block above has already destroyed the logger, so this record must leave nothing on
    // standard output.
    EXPECT_EQ(printed([] { lang::log::log("App", __FILE__, __func__, __LINE__, 1, "gone"); }), "");
}

TEST(StdoutLoggerTest, AKilledRunKeepsEveryLineItLoggedIntoAPipe) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // The child inherits a copy of the stdio buffer, and anything pending in it would turn up in
    // the pipe ahead of the logged lines.
    std::fflush(stdout);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        framework::StdoutLogger logger;
        lang::log::log("App", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO, "saved");
        lang::log::log("App", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO, "still running");
        // SIGKILL cannot be caught and flushes no buffers, so only what was already written
        // reaches the parent. It also keeps the child from running on into the parent's half of
        // the test.
        std::raise(SIGKILL);
    }
    ::close(pipeEnds[1]);
    std::string received;
    char buffer[256];
    // The loop ends when read() returns 0, which needs every write end closed: the parent has just
    // closed its own, and the child's goes with its death.
    for (ssize_t count; (count = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        received.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Confirms that the child died by a signal rather than by an ordinary exit, which would have
    // flushed the output.
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(received, "[INFO] (App): saved\n[INFO] (App): still running\n");
}

} // namespace
