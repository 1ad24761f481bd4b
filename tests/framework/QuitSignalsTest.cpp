// SIGINT and SIGTERM as the user's request to end the run: what waits wakes, and the start-up stops.

#include <chrono>
#include <csignal>
#include <framework/QuitSignals.h>
#include <gtest/gtest.h>
#include <lang/Exception.h>
#include <support/ExceptionMessage.h>
#include <thread>
#include <unistd.h>

namespace framework {
namespace {

using Clock = std::chrono::steady_clock;

/// Sends `signal` to the process after `delay`, from a thread of its own; joined on destruction.
class LaterSignal {
public:
    LaterSignal(int signal, std::chrono::milliseconds delay)
        : m_thread([signal, delay] {
              std::this_thread::sleep_for(delay);
              ::kill(::getpid(), signal);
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
            EXPECT_TRUE(QuitSignals::waitFor(600000));
        }
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(10)) << "instead of ten minutes";
        EXPECT_EQ(QuitSignals::received(), c.signal);
        EXPECT_TRUE(QuitSignals::flag().load());
        // Once noted, every later wait ends at once.
        EXPECT_TRUE(QuitSignals::waitFor(600000));
    }
}

TEST(QuitSignals, WithoutASignalAWaitLastsItsTimeAndEndingTheHandlersForgetsTheSignal) {
    {
        const QuitSignals signals;
        const Clock::time_point start = Clock::now();
        EXPECT_FALSE(QuitSignals::waitFor(60));
        EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(60));
        ::kill(::getpid(), SIGTERM);
        EXPECT_TRUE(QuitSignals::waitFor(10000));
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
    ASSERT_TRUE(QuitSignals::waitFor(10000));
    EXPECT_EQ(
        support::messageOf<lang::Exception>([] { QuitSignals::stopIfReceived("loading the GL driver"); }),
        "Stopped by SIGINT while loading the GL driver");
}

} // namespace
} // namespace framework
