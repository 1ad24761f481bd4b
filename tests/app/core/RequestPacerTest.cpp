/*
 * Checks how RequestPacer spaces out requests after failures and what it logs about them. A test
 * reports outcomes through failed(), deferred() and succeeded(), then reads the pause from
 * waitMs() and whether it is over from isDue(). The fixture stops the process-wide clock before
 * each test and starts it again afterwards, so time moves only when a test advances it and pauses
 * can be checked to the millisecond.
 */
#include "support/LogCapture.h"

#include <core/RequestPacer.h>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <lang/System.h>
#include <string>
#include <vector>

namespace {

class RequestPacerTest : public ::testing::Test {
protected:
    void SetUp() override { lang::System::stopClock(); }
    void TearDown() override { lang::System::startClock(); }

    static void advanceMs(std::int64_t ms) { lang::System::advanceStoppedClock(ms * 1000); }
};

TEST_F(RequestPacerTest, FailuresDoubleThePauseUpToAMinuteWithinTheJitterAndASuccessEndsIt) {
    RequestPacer pacer("REQUEST_TEST");
    EXPECT_TRUE(pacer.isDue());
    const std::vector<std::int64_t> steps = {1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000};
    for (const std::int64_t step : steps) {
        pacer.failed("status 500");
        const std::int64_t pause = pacer.waitMs();
        // The pause may stray a tenth of the step either way but stays within 1000 to 60000 ms:
        // step 1000 allows 1000 to 1100, step 4000 allows 3600 to 4400, and step 60000 allows
        // 54000 to 60000.
        EXPECT_GE(pause, std::max<std::int64_t>(step - step / 10, 1000)) << step;
        EXPECT_LE(pause, std::min<std::int64_t>(step + step / 10, 60000)) << step;
        advanceMs(pause - 1);
        EXPECT_FALSE(pacer.isDue());
        advanceMs(1);
        EXPECT_TRUE(pacer.isDue());
    }
    pacer.succeeded();
    EXPECT_TRUE(pacer.isDue());
    EXPECT_EQ(pacer.streak(), 0);
    pacer.failed("status 500");
    // The doubling starts over after a success: 1100 is the first step of 1000 plus its tenth.
    EXPECT_LE(pacer.waitMs(), 1100);
}

TEST_F(RequestPacerTest, ADueTimeInThePastPacesLikeAFailureWithoutALogLine) {
    RequestPacer pacer("REQUEST_TEST");
    support::LogCapture log;
    pacer.deferred();
    EXPECT_GE(pacer.waitMs(), 1000);
    advanceMs(pacer.waitMs());
    pacer.deferred();
    // The second deferral is on the 2000 ms step, whose lowest pause is 2000 - 200 = 1800.
    EXPECT_GE(pacer.waitMs(), 1800);
    EXPECT_TRUE(log.records.empty());
}

TEST_F(RequestPacerTest, EachTroubleIsSaidOnceWhenItStartsAndOnceWhenItEnds) {
    RequestPacer pacer("REQUEST_TEST");
    support::LogCapture log;
    for (int attempt = 0; attempt < 5; ++attempt) {
        pacer.failed("connection refused");
    }
    pacer.failed("\"score\" is out of range", lang::log::PRIORITY_ERROR);
    pacer.failed("\"score\" is out of range", lang::log::PRIORITY_ERROR);
    pacer.succeeded();
    pacer.succeeded();
    pacer.failed("connection refused");
    // The four lines are the first refusal, the change to another reason, the recovery, and the
    // refusal that starts new trouble. Repeats of a reason and the second success add nothing.
    ASSERT_EQ(log.records.size(), 4u);
    EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "", "REQUEST_TEST failed: connection refused"), 2);
    EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, "", "REQUEST_TEST failed: \"score\" is out of range"), 1);
    EXPECT_EQ(log.count(lang::log::PRIORITY_INFO, "", "REQUEST_TEST succeeds again"), 1);
}

/// The pauses of a new pacer failing six times in a row, as text.
std::string pausesOfSixFailures() {
    RequestPacer pacer("REQUEST_TEST");
    std::string pauses;
    for (int attempt = 0; attempt < 6; ++attempt) {
        pacer.failed("time-out");
        pauses += std::to_string(pacer.waitMs()) + " ";
    }
    return pauses;
}

TEST_F(RequestPacerTest, PausesOnAStoppedClockAreTheSameEveryRun) {
    const std::string pauses = pausesOfSixFailures();
    EXPECT_EQ(pausesOfSixFailures(), pauses) << "another pacer of the same run";
    // Another run: the child process, another program started anew, runs this test again.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In the threadsafe style the child runs this test from its start, so it works out its own
    // pauses and prints them to stderr. They must match the parent's, which fails if the jitter
    // depends on anything that differs between processes.
    EXPECT_EXIT(
        {
            std::fprintf(stderr, "pauses %s\n", pausesOfSixFailures().c_str());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "pauses " + pauses + "\n");
}

} // namespace
