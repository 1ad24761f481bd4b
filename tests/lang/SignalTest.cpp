/*
 * Checks that a signal holds its state until it is reset and that a wait returns whether the
 * signal was set or the time ran out. A zero time-out only asks for the current state. The waits
 * of 600000 ms stand for waits that set() has to end early.
 */
#include <chrono>
#include <gtest/gtest.h>
#include <lang/Signal.h>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

long long millisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(SignalTest, WaitOnClearSignalTimesOut) {
    lang::Signal signal(false);
    EXPECT_FALSE(signal.wait(0));

    const auto start = Clock::now();
    EXPECT_FALSE(signal.wait(50));
    EXPECT_GE(millisecondsSince(start), 50);
}

TEST(SignalTest, StaysSetUntilReset) {
    lang::Signal signal(true);
    EXPECT_TRUE(signal.wait(0));
    EXPECT_TRUE(signal.wait(0));

    signal.reset();
    EXPECT_FALSE(signal.wait(0));

    signal.set();
    EXPECT_TRUE(signal.wait(0));
    // Ten minutes, so a wait that ignored the set state would show as a hang.
    EXPECT_TRUE(signal.wait(600000));
}

TEST(SignalTest, SetFromAnotherThreadEndsALongWait) {
    lang::Signal signal(false);
    std::thread setter([&signal] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        signal.set();
    });

    const auto start = Clock::now();
    const bool set = signal.wait(600000);
    const long long waited = millisecondsSince(start);
    setter.join();

    EXPECT_TRUE(set);
    EXPECT_LT(waited, 60000) << "the wait ran towards its time-out instead of ending at set()";
}

TEST(SignalTest, SetWakesEveryWaiter) {
    lang::Signal signal(false);
    // Each waiter writes only its own element, and the elements are read after the joins, so they
    // need no lock.
    bool results[4] = {};
    std::thread waiters[4];
    for (int i = 0; i < 4; ++i)
        waiters[i] = std::thread([&signal, &results, i] { results[i] = signal.wait(600000); });

    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // let them reach the condition variable
    signal.set();
    for (std::thread& waiter : waiters)
        waiter.join();

    for (bool result : results)
        EXPECT_TRUE(result);
}

} // namespace
