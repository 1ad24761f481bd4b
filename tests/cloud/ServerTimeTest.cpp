/*
 * Checks the timer that runs on the deferred-call queue, the parser of the server's time reply,
 * and the request that fetches this time from the scripted cloud. The timer tests advance a
 * simulated clock by processing the queue in one-second steps, so they never really wait. The
 * parser tests pass reply texts straight to Time::parseReply() and need no server. The last tests
 * log an identity in first, because the address of the time service comes from the configuration
 * it receives.
 */
#include "cloud/CloudFixture.h"

#include <cloud/CloudServiceException.h>
#include <cloud/Time.h>
#include <cloud/Timer.h>
#include <cstdint>
#include <gtest/gtest.h>
#include <lang/EventQueue.h>
#include <limits>
#include <util/JSON.h>
#include <util/JSONNumbers.h>
#include <vector>

namespace {

/// Pumps the deferred-call queue in whole seconds and records when each timer fired.
class TimerTest : public ::testing::Test {
protected:
    // The queue belongs to the whole process, so a call left pending by one test would otherwise
    // run in the next one's pump().
    void SetUp() override { lang::event::clearEvents(); }
    void TearDown() override { lang::event::clearEvents(); }

    /// Lets `seconds` pass, one process per second.
    void pump(int seconds) {
        for (int i = 0; i < seconds; ++i) {
            // Advanced before the processing, so that a handler running inside process() records
            // the second that has just ended: a timer started at 0 with a delay of 5 records 5.
            ++m_now;
            lang::event::process(1.0f);
        }
    }

    // The handler refers to `firings` and to the fixture, so the vector must outlive each timer
    // holding it; the tests declare it before the timer for that reason.
    nimbl::Timer::Handler recorder(std::vector<int>& firings) {
        return [this, &firings] { firings.push_back(m_now); };
    }

    int m_now = 0;
};

TEST_F(TimerTest, FiresOnceAfterItsDelay) {
    std::vector<int> firings;
    nimbl::Timer timer(recorder(firings));
    EXPECT_FALSE(timer.isActive());
    timer.start(5);
    EXPECT_TRUE(timer.isActive());
    pump(4);
    EXPECT_TRUE(firings.empty());
    // Runs on to second 14, well past the expiry at 5, to show that the timer does not repeat.
    pump(10);
    EXPECT_EQ(firings, std::vector<int>{5});
    EXPECT_FALSE(timer.isActive());
}

TEST_F(TimerTest, CancelAndRestartGiveOneCallAfterTheLastStart) {
    std::vector<int> firings;
    nimbl::Timer timer(recorder(firings));
    timer.start(5);
    pump(2);
    timer.cancel();
    EXPECT_FALSE(timer.isActive());
    // Started at second 2, this expires at 2 + 5 = 7; a record of 5 would mean that the cancelled
    // start had still fired.
    timer.start(5);
    pump(20);
    EXPECT_EQ(firings, std::vector<int>{7});

    // Starting an active timer again replaces its expiry.
    firings.clear();
    // Counting from 0 again makes the recorded second equal the delay: a 3 in the list would come
    // from the replaced start.
    m_now = 0;
    timer.start(3);
    timer.start(10);
    pump(20);
    EXPECT_EQ(firings, std::vector<int>{10});
}

TEST_F(TimerTest, ZeroSecondsFiresAtTheNextProcess) {
    std::vector<int> firings;
    nimbl::Timer timer(recorder(firings));
    // Even without a delay the handler waits for the queue: a call made from within start() would
    // record 0, not 1.
    timer.start(0);
    pump(1);
    EXPECT_EQ(firings, std::vector<int>{1});
}

TEST_F(TimerTest, ACopyNeverFiresForTheOriginal) {
    std::vector<int> original;
    std::vector<int> copied;
    nimbl::Timer timer(recorder(original));
    timer.start(2);
    // Copied while the original is running, to show that the pending expiry stays with the
    // original.
    nimbl::Timer copy(timer);
    EXPECT_FALSE(copy.isActive());
    copy.setHandler(recorder(copied));
    pump(5);
    EXPECT_EQ(original, std::vector<int>{2});
    EXPECT_TRUE(copied.empty());

    // The copy kept the handler only, and works on its own.
    nimbl::Timer second(timer);
    // Emptying this handler must not reach the copy, which has its own. `second` starts at second
    // 5 and fires at 6, and its copied handler still writes into `original`.
    timer.setHandler({});
    second.start(1);
    pump(1);
    EXPECT_EQ(original, (std::vector<int>{2, 6}));
}

TEST_F(TimerTest, AHandlerMayRearmItsTimer) {
    std::vector<int> firings;
    std::vector<bool> activeInside;
    nimbl::Timer timer;
    timer.setHandler([&] {
        firings.push_back(m_now);
        // The timer already counts as inactive while its handler runs, so a start() made there is
        // a new start that nothing clears afterwards.
        activeInside.push_back(timer.isActive());
        // Stops after the third firing at second 12; the remaining pumped seconds would reveal a
        // fourth at 16.
        if (firings.size() < 3)
            timer.start(4);
    });
    timer.start(4);
    pump(30);
    EXPECT_EQ(firings, (std::vector<int>{4, 8, 12}));
    EXPECT_EQ(activeInside, (std::vector<bool>{false, false, false}));
}

TEST_F(TimerTest, ADestroyedTimerReachesNothing) {
    std::vector<int> firings;
    {
        // Goes out of scope with its call still pending, and the pump below passes the second at
        // which it was due.
        nimbl::Timer timer(recorder(firings));
        timer.start(1);
    }
    // Without a handler the expiry has nothing to call, but it still ends the active state.
    nimbl::Timer silent;
    silent.start(1);
    pump(3);
    EXPECT_TRUE(firings.empty());
    EXPECT_FALSE(silent.isActive());
}

TEST_F(TimerTest, AHandlerMayDestroyItsTimer) {
    auto timer = std::make_unique<nimbl::Timer>();
    int calls = 0;
    // The reset destroys the timer, and the handler it holds, in the middle of the call, so the
    // expiry code must not touch the timer once the handler returns.
    timer->setHandler([&] {
        ++calls;
        timer.reset();
    });
    timer->start(1);
    pump(2);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(timer, nullptr);
}

TEST(ServerTimeReplyTest, ReadsTheTimeMemberAsA64BitCount) {
    struct Case {
        std::string text;
        std::int64_t seconds;
    };
    // 9007199254740993 is 2^53 + 1, which would come back as 9007199254740992 if read through a
    // double. In the last row the whole part is exactly the 64-bit maximum and so still in range,
    // whereas a double would round it up to 2^63, one too many.
    const Case cases[] = {
        {R"({"time": 1797242400})", 1797242400},
        {R"({"time": 0})", 0},
        // Past 2038 and past 32 bits: as it stands, never wrapped.
        {R"({"time": 2147483648})", 2147483648},
        {R"({"time": 4294967297})", 4294967297},
        {R"({"time": 9007199254740993})", 9007199254740993}, // all its digits, beyond a double's
        {R"({"time": -4611686018427387904})", -4611686018427387904},
        {R"({"time": 1797242400.75, "zone": "UTC"})", 1797242400},
        // The fraction dropped from the text, not from the double, which is a whole number beyond 2^53.
        {R"({"time": 9007199254740993.5})", 9007199254740993},
        {R"({"time": 9223372036854775807.5})", std::numeric_limits<std::int64_t>::max()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nimbl::Time::parseReply(c.text), c.seconds) << c.text;
}

TEST(ServerTimeReplyTest, ATimeBeyondTheRangeIsRefusedByName) {
    // The first text is one above the 64-bit maximum; the last has a whole part one below the
    // minimum, so dropping its fraction does not bring it back into range.
    for (const char* text : {R"({"time": 9223372036854775808})", R"({"time": 1e300})", R"({"time": -1e19})",
                             R"({"time": -9223372036854775809.5})"}) {
        try {
            nimbl::Time::parseReply(text);
            ADD_FAILURE() << "no exception for " << text;
        } catch (const util::BadMember& e) {
            EXPECT_EQ(e.getMember(), "time") << text;
        }
    }
}

// Zero is a valid time, as `{"time": 0}` above shows, so a failure can't be reported by returning
// it.
TEST(ServerTimeReplyTest, AnUnreadableReplyIsAnErrorNeverZero) {
    EXPECT_THROW(nimbl::Time::parseReply("<html>busy</html>"), nimbl::CloudServiceException);
    EXPECT_ANY_THROW(nimbl::Time::parseReply(""));
}

TEST(ServerTimeReplyTest, AReplyWithoutATimeIsRefusedByName) {
    struct Case {
        const char* text;
        const char* message;
    };
    // A null counts as missing, a number in quotes is not converted, and an array is refused
    // before any member is looked up.
    const Case cases[] = {
        {R"({"now": 5})", "\"time\" is missing"},
        {R"({"time": null})", "\"time\" is missing"},
        {R"({"time": "5"})", "\"time\" is not a number"},
        {R"([5])", "The document is not an object"},
    };
    for (const Case& c : cases) {
        try {
            nimbl::Time::parseReply(c.text);
            ADD_FAILURE() << "no exception for " << c.text;
        } catch (const util::BadMember& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.text;
        }
    }
}

// Uses the scripted cloud and makeIdentity() as they are. A suite of its own is needed because
// GoogleTest does not let TEST and TEST_F share a suite name.
class ServerTimeTest : public cloudtest::CloudFixture {};

TEST_F(ServerTimeTest, AsksTheLevel2ServiceWithTheAccessToken) {
    // Set before login(), because the default configuration lists no "identityLevel2".
    m_server.setConfigReply({200, m_server.configWithAnalytics(), {}});
    m_server.setTimeReply({200, R"({"time": 1797242400})", {}});
    lang::Ptr<nimbl::KavrelDeviceIdentity> identity = makeIdentity();
    identity->login();
    nimbl::Time serverTime(identity.get());
    EXPECT_EQ(serverTime.get(), 1797242400);
    const std::vector<cloudtest::Received> calls = m_server.timeCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].path, "/level2/time");
    // The scripted cloud numbers its tokens by login, so this is the token of the one login made
    // above.
    EXPECT_EQ(calls[0].accessToken, "access-1");

    // The same object is asked again: the time it returned before must not stand in for a failed
    // request.
    m_server.setTimeReply({503, "down", {}});
    try {
        serverTime.get();
        ADD_FAILURE() << "no exception";
    } catch (const nimbl::CloudServiceException& e) {
        EXPECT_EQ(e.getStatus(), 503);
    }
    // A status of 200 does not help when the body can't be read.
    m_server.setTimeReply({200, "not json", {}});
    EXPECT_THROW(serverTime.get(), nimbl::CloudServiceException);
}

TEST_F(ServerTimeTest, NeedsTheLevel2Service) {
    lang::Ptr<nimbl::KavrelDeviceIdentity> identity = makeIdentity();
    // The default configuration lists only "ads" and "collector", so the login succeeds and the
    // gap shows up in get(), before any request for the time goes out.
    identity->login();
    nimbl::Time serverTime(identity.get());
    try {
        serverTime.get();
        ADD_FAILURE() << "no exception";
    } catch (const nimbl::CloudServiceException& e) {
        EXPECT_STREQ(e.what(), "Service identityLevel2 is not available with this identity");
    }
    EXPECT_TRUE(m_server.timeCalls().empty());
}

} // namespace
