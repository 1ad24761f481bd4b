/*
 * Checks the running clock and the clock held by stopClock(), which then moves only through
 * advanceStoppedClock(). That state belongs to the process, so the tests that stop the clock start
 * it again before they end.
 */
#include <chrono>
#include <gtest/gtest.h>
#include <lang/System.h>
#include <thread>
#include <vector>

namespace {

TEST(SystemTest, ClocksAdvanceTogether) {
    const std::uint64_t startMillis = lang::System::currentTimeMillis();
    const std::int64_t startMicros = lang::System::currentTimeMicros();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::uint64_t endMillis = lang::System::currentTimeMillis();
    const std::int64_t endMicros = lang::System::currentTimeMicros();

    EXPECT_GE(endMillis - startMillis, 20u);
    EXPECT_GE(endMicros - startMicros, 20000);
    // Both clocks count from the same start; 5 ms allows for the time between the two readings.
    EXPECT_NEAR(static_cast<double>(endMicros / 1000), static_cast<double>(endMillis), 5.0);
}

TEST(SystemTest, AStoppedClockMovesOnlyWhenAdvanced) {
    lang::System::stopClock();
    const std::int64_t held = lang::System::currentTimeMicros();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(lang::System::currentTimeMicros(), held);
    lang::System::stopClock();
    EXPECT_EQ(lang::System::currentTimeMicros(), held) << "stopping again keeps the held time";

    lang::System::advanceStoppedClock(16667);
    // A negative advance is ignored: the sum below is held + 16667, not held + 16662.
    lang::System::advanceStoppedClock(-5);
    EXPECT_EQ(lang::System::currentTimeMicros(), held + 16667);
    EXPECT_EQ(lang::System::currentTimeMillis(), static_cast<std::uint64_t>((held + 16667) / 1000));

    lang::System::startClock();
    EXPECT_FALSE(lang::System::clockStopped());
    lang::System::advanceStoppedClock(1000000000);
    EXPECT_LT(lang::System::currentTimeMicros(), held + 1000000000) << "a running clock ignores advances";
}

TEST(SystemTest, AdvancesFromManyThreadsAddUp) {
    lang::System::stopClock();
    const std::int64_t held = lang::System::currentTimeMicros();
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([] {
            for (int step = 0; step < 1000; ++step) {
                lang::System::advanceStoppedClock(1);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Four threads add 1000 steps of 1 microsecond each, 4000 in all; a lost update would leave
    // less.
    EXPECT_EQ(lang::System::currentTimeMicros(), held + 4000);
    lang::System::startClock();
}

} // namespace
