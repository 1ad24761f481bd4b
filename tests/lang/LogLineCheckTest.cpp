// The check of the records that show outside text fails on a record that a reader logged without
// lang::log::outside(): one that forges a record, drives a terminal, holds bytes that are not UTF-8 or runs
// past the bound.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <lang/Log.h>
#include <lang/log/OutsideText.h>
#include <string>
#include <support/LogCapture.h>
#include <support/LogLineCheck.h>
#include <vector>

namespace {

/// Logs each of `messages` as one record.
void logEach(const std::vector<std::string>& messages) {
    for (const std::string& message : messages) {
        lang::log::log("Reader", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING, "%s",
                       message.c_str());
    }
}

/// What support::expectFit() finds wrong with the records of `log`, one message per failure.
std::vector<std::string> failuresOf(const support::LogCapture& log) {
    ::testing::TestPartResultArray results;
    {
        const ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        support::expectFit(log);
    }
    std::vector<std::string> failures;
    for (int i = 0; i < results.size(); ++i) {
        failures.emplace_back(results.GetTestPartResult(i).message());
    }
    return failures;
}

TEST(LogLineCheckTest, ExpectFitFailsOnEachRecordThatShowsOutsideTextRaw) {
    const struct {
        const char* what;
        std::vector<std::string> messages;
        const char* said;
    } cases[] = {
        {"two records that forge one each",
         {"No track \"a\n[ERROR]: forged\"", "Main Menu failed: {\"type\": \n[ERROR]: forged"},
         "a raw control byte"},
        {"a screen clear", {"Skipping frame a\x1B[2J.pgm"}, "a raw control byte"},
        {"a C1 control", {"Skipping frame a\xC2\x9B" "2J.pgm"}, "a raw control byte"},
        {"bytes that are not UTF-8", {"Unknown kart \xFF\xFE"}, "bytes that are not UTF-8"},
        {"a megabyte key", {"Merge refused: \"" + support::HUGE_KEY + "\""}, "a record of "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        support::LogCapture log;
        logEach(c.messages);
        const std::vector<std::string> failures = failuresOf(log);
        EXPECT_EQ(failures.size(), c.messages.size());
        for (const std::string& failure : failures) {
            EXPECT_NE(failure.find(c.said), std::string::npos) << failure;
        }
    }
}

TEST(LogLineCheckTest, ExpectFitTakesRecordsThatShowOutsideTextAsOutsideMakesIt) {
    support::LogCapture log;
    logEach({"No track \"" + lang::log::outside(support::HOSTILE_TEXT) + "\"",
             "Merge refused: \"" + lang::log::outside(support::HOSTILE_TEXT + support::HUGE_KEY) + "\"",
             "A line that ends itself\n"});
    EXPECT_EQ(failuresOf(log), std::vector<std::string>{});
}

} // namespace
