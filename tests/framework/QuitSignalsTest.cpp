// SIGINT and SIGTERM as the user's request to end the run: what waits wakes, and the start-up stops.

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <framework/QuitSignals.h>
#include <gtest/gtest.h>
#include <lang/Exception.h>
#include <pthread.h>
#include <support/ExceptionMessage.h>
#include <thread>
#include <unistd.h>

namespace framework {
namespace {

using Clock = std::chrono::steady_clock;

/// Sends `signal` after `delay`, from a thread of its own, to the thread that made it (the one that waits):
/// a signal sent to the process could be taken by the sending thread itself, and a sanitizer may hand it to
/// the handler only once that thread next calls into it. Joined on destruction.
class LaterSignal {
public:
    LaterSignal(int signal, std::chrono::milliseconds delay)
        : m_thread([signal, delay, waiting = ::pthread_self()] {
              std::this_thread::sleep_for(delay);
              ::pthread_kill(waiting, signal);
          }) {}
    ~LaterSignal() { m_thread.join(); }

private:
    std::thread m_thread;
};

TEST(QuitSignals, AWaitEndsWhenASignalArrivesAndTheFlagRises) {
    const struct {
        int signal;
        int delayMs;
    } cases[] = {{SIGTERM, 0}, {SIGINT, 0}, {SIGTERM, 150}, {SIGINT, 150}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QuitSignals::name(c.signal) + std::string(" after ") + std::to_string(c.delayMs) +
                     " ms");
        const QuitSignals signals;
        EXPECT_FALSE(QuitSignals::flag().load());
        const Clock::time_point start = Clock::now();
        {
            const LaterSignal later(c.signal, std::chrono::milliseconds(c.delayMs));
            EXPECT_TRUE(QuitSignals::waitFor(300000));
        }
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(10)) << "instead of the wait's five minutes";
        EXPECT_EQ(QuitSignals::received(), c.signal);
        EXPECT_TRUE(QuitSignals::flag().load());
        // Once noted, every later wait ends at once.
        const Clock::time_point again = Clock::now();
        EXPECT_TRUE(QuitSignals::waitFor(300000));
        EXPECT_LT(Clock::now() - again, std::chrono::seconds(10));
    }
}

TEST(QuitSignalsDeathTest, ASecondSignalEndsTheProcessAtOnceUnlessItRepeatsTheFirstAtOnce) {
    using Ms = std::chrono::milliseconds;
    const Ms later(QuitSignals::SAME_REQUEST_MS + 200);
    const struct {
        int first;
        int second;
        Ms gap;
        bool ends; // else the process goes on and exits with status 3
    } cases[] = {
        {SIGTERM, SIGTERM, later, true},
        {SIGINT, SIGINT, later, true},
        {SIGINT, SIGTERM, later, true},
        // `timeout` sends its one signal to the program and to its process group, right after each other.
        {SIGTERM, SIGTERM, Ms(0), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(QuitSignals::name(c.first)) + ", then " + QuitSignals::name(c.second) +
                     " after " + std::to_string(c.gap.count()) + " ms");
        // The second signal comes while the program is held where it never looks at the note.
        const auto run = [&c] {
            const QuitSignals signals;
            ::raise(c.first);
            std::this_thread::sleep_for(c.gap);
            ::raise(c.second);
            std::this_thread::sleep_for(Ms(200));
            std::_Exit(QuitSignals::received() == c.first ? 3 : 4);
        };
        if (c.ends) {
            EXPECT_EXIT(run(), ::testing::KilledBySignal(c.second), "");
        } else {
            EXPECT_EXIT(run(), ::testing::ExitedWithCode(3), "");
        }
    }
}

TEST(QuitSignals, WithoutASignalAWaitLastsItsTimeAndEndingTheHandlersForgetsTheSignal) {
    {
        const QuitSignals signals;
        const Clock::time_point start = Clock::now();
        EXPECT_FALSE(QuitSignals::waitFor(60));
        EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(60));
        ::kill(::getpid(), SIGTERM);
        EXPECT_TRUE(QuitSignals::waitFor(300000));
        EXPECT_EQ(QuitSignals::received(), SIGTERM);
    }
    EXPECT_EQ(QuitSignals::received(), 0);
    EXPECT_FALSE(QuitSignals::flag().load());
    const QuitSignals again;
    EXPECT_FALSE(QuitSignals::waitFor(10)) << "the earlier signal wakes nothing any more";
}

TEST(QuitSignals, AStartUpStepStopsOnlyOnceASignalArrived) {
    const QuitSignals signals;
    EXPECT_NO_THROW(QuitSignals::stopIfReceived("loading the GL driver"));
    ::kill(::getpid(), SIGINT);
    ASSERT_TRUE(QuitSignals::waitFor(300000));
    EXPECT_EQ(
        support::messageOf<lang::Exception>([] { QuitSignals::stopIfReceived("loading the GL driver"); }),
        "Stopped by SIGINT while loading the GL driver");
}

} // namespace
} // namespace framework
