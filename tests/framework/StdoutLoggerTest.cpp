#include <cstdio>
#include <framework/StdoutLogger.h>
#include <gtest/gtest.h>
#include <lang/Log.h>
#include <string>

namespace {

/// What standard output receives while `action` runs.
template <class Action>
std::string printed(Action&& action) {
    std::fflush(stdout);
    ::testing::internal::CaptureStdout();
    action();
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}

TEST(StdoutLoggerTest, PrintsEachKindOfRecordInItsForm) {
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
        EXPECT_EQ(printed([&c] {
                      lang::log::log(c.tag, c.file, c.file ? __func__ : nullptr, c.file ? __LINE__ : 0,
                                     c.priority, "%s", c.message);
                  }),
                  c.expected)
            << c.message;
    }
}

TEST(StdoutLoggerTest, PrintsNothingOnceDestroyed) {
    { framework::StdoutLogger logger; }
    EXPECT_EQ(printed([] { lang::log::log("App", __FILE__, __func__, __LINE__, 1, "gone"); }), "");
}

} // namespace
