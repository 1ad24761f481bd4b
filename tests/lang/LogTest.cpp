/*
 * Tests the log's path from a call to its listeners, the direct printing of log_static(), and the
 * analytics events. Listener tests register small recording, throwing or blocking objects and
 * check which records arrive, in what order and with what content. Others cover removal during a
 * delivery, both from inside the callback and from another thread. The printing tests capture
 * standard output and compare it byte for byte.
 */
#include <atomic>
#include <chrono>
#include <ctime>
#include <gtest/gtest.h>
#include <lang/Log.h>
#include <lang/Signal.h>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Keeps a copy of every record it receives; safe to call from several threads.
class RecordingListener : public lang::log::Listener {
public:
    void onLogEvent(const lang::log::Event& event) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(event);
    }

    // Returns a copy made under the lock, so the caller can read it while other threads go on
    // logging.
    std::vector<lang::log::Event> events() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }

private:
    // Mutable because the const events() has to lock it too.
    mutable std::mutex m_mutex;
    std::vector<lang::log::Event> m_events;
};

class LogTest : public testing::Test {
protected:
    // Each test starts and ends with no listener registered.
    void TearDown() override {
        // The test's local listeners are already destroyed at this point, so the pointers serve
        // only to name what to remove. Removing one that has already gone is allowed.
        for (lang::log::Listener* listener : m_registered)
            lang::log::removeListener(listener);
    }

    // Tests that remove a listener themselves on every path may call addListener() directly; the
    // others go through here so that TearDown() cleans up.
    void add(lang::log::Listener* listener) {
        lang::log::addListener(listener);
        m_registered.push_back(listener);
    }

private:
    std::vector<lang::log::Listener*> m_registered;
};

void logInfo(const char* text) {
    // The text is passed as an argument and not as the format, so a percent sign in it stays as it
    // is.
    lang::log::log("test", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO, "%s", text);
}

TEST_F(LogTest, NothingIsRenderedWithoutListener) {
    // Rendering would read through this pointer and crash.
    const char* unreadable = reinterpret_cast<const char*>(1);
    logInfo(unreadable);
}

TEST_F(LogTest, RecordCarriesTheCallSite) {
    RecordingListener listener;
    add(&listener);

    // Event times are in milliseconds, so the whole seconds of time() are scaled to match before
    // they bracket the call.
    const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr)) * 1000;
    lang::log::log("Layout", "file.cpp", "place", 42, lang::log::PRIORITY_WARNING, "%d items in %s", 3,
                   "box");
    const std::int64_t after = static_cast<std::int64_t>(std::time(nullptr)) * 1000;

    const std::vector<lang::log::Event> events = listener.events();
    ASSERT_EQ(events.size(), 1u);
    const lang::log::Event& event = events[0];
    EXPECT_STREQ(event.file, "file.cpp");
    EXPECT_STREQ(event.function, "place");
    EXPECT_EQ(event.line, 42);
    EXPECT_EQ(event.priority, lang::log::PRIORITY_WARNING);
    EXPECT_EQ(event.tag, "Layout");
    EXPECT_EQ(event.message, "3 items in box");
    // The stamp's origin is read from the wall clock with one-second resolution.
    EXPECT_GE(event.time, before - 2000);
    EXPECT_LE(event.time, after + 2000);
}

TEST_F(LogTest, StampsFollowTheMonotonicClock) {
    RecordingListener listener;
    add(&listener);

    logInfo("first");
    // sleep_for() waits at least this long but may wait longer, so only a lower bound on the
    // difference can be checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    logInfo("second");

    const std::vector<lang::log::Event> events = listener.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_GE(events[1].time - events[0].time, 200);
}

TEST_F(LogTest, LongMessagesArriveWhole) {
    RecordingListener listener;
    add(&listener);
    // The lengths go 600, 600, 2000 and then 5, so a longer message must not be cut to an earlier
    // size, nor a short one drag along the tail of a long one.
    const std::string longText(600, 'x');
    const std::string longerText(2000, 'y');

    logInfo(longText.c_str());
    logInfo(longText.c_str());
    logInfo(longerText.c_str());
    logInfo("short");

    const std::vector<lang::log::Event> events = listener.events();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].message, longText);
    EXPECT_EQ(events[1].message, longText);
    EXPECT_EQ(events[2].message, longerText);
    EXPECT_EQ(events[3].message, "short");
}

TEST_F(LogTest, ListenerRegisteredTwiceReceivesEachRecordOnce) {
    RecordingListener listener;
    add(&listener);
    lang::log::addListener(&listener);

    logInfo("once");
    EXPECT_EQ(listener.events().size(), 1u);

    // One removal undoes both registrations, because the log keeps no count per listener.
    lang::log::removeListener(&listener);
    logInfo("nobody");
    EXPECT_EQ(listener.events().size(), 1u);
}

TEST_F(LogTest, RemovingAnUnknownListenerChangesNothing) {
    RecordingListener unknown;
    lang::log::removeListener(&unknown); // with no listener at all

    RecordingListener listener;
    add(&listener);
    lang::log::removeListener(&unknown);
    logInfo("still here");
    EXPECT_EQ(listener.events().size(), 1u);
}

TEST_F(LogTest, ListenersAreCalledInAddressOrder) {
    struct OrderListener : lang::log::Listener {
        std::vector<const OrderListener*>* calls = nullptr;
        void onLogEvent(const lang::log::Event&) override { calls->push_back(this); }
    };
    std::vector<const OrderListener*> calls;
    OrderListener listeners[3];
    for (OrderListener& listener : listeners)
        listener.calls = &calls;
    // Registered as 2, 0, 1, so delivery in order of registration would give a different sequence
    // from the expected 0, 1, 2.
    add(&listeners[2]);
    add(&listeners[0]);
    add(&listeners[1]);

    logInfo("m");

    EXPECT_EQ(calls, (std::vector<const OrderListener*>{&listeners[0], &listeners[1], &listeners[2]}));
}

TEST_F(LogTest, ListenerExceptionReachesTheCaller) {
    struct ThrowingListener : lang::log::Listener {
        void onLogEvent(const lang::log::Event&) override { throw std::runtime_error("listener failed"); }
    };
    // Members lie at increasing addresses, so the thrower comes first in delivery order.
    struct {
        ThrowingListener thrower;
        RecordingListener recorder;
    } listeners;
    // The recorder is registered first yet must receive nothing: the thrower lies at the lower
    // address, is called first, and its exception ends the delivery.
    add(&listeners.recorder);
    add(&listeners.thrower);

    EXPECT_THROW(logInfo("m"), std::runtime_error);
    EXPECT_TRUE(listeners.recorder.events().empty());
}

TEST_F(LogTest, ListenerMayRemoveItselfWhileReceiving) {
    struct SelfRemovingListener : lang::log::Listener {
        int calls = 0;
        void onLogEvent(const lang::log::Event&) override {
            ++calls;
            // Removal from inside the callback must return at once. If it waited for the running
            // delivery, as it does for another thread, it would wait for itself.
            lang::log::removeListener(this);
        }
    };
    SelfRemovingListener listener;
    add(&listener);

    logInfo("first");
    logInfo("second");
    EXPECT_EQ(listener.calls, 1);
}

TEST_F(LogTest, RemovalWaitsForDeliveryOnAnotherThread) {
    struct BlockingListener : lang::log::Listener {
        // entered tells the test that the delivery is under way, and release keeps the callback
        // from returning until the test allows it.
        lang::Signal entered, release;
        void onLogEvent(const lang::log::Event&) override {
            entered.set();
            release.wait(600000);
        }
    };
    BlockingListener listener;
    lang::log::addListener(&listener);
    std::thread logger([] { logInfo("slow"); });
    // Without this wait the removal could come before the delivery and would have nothing to wait
    // for.
    ASSERT_TRUE(listener.entered.wait(600000));

    std::atomic<bool> removed{false};
    std::thread remover([&] {
        lang::log::removeListener(&listener);
        removed = true;
    });
    // Gives the remover time to return too early. If the thread is slow to start, a failure may go
    // unseen, but a correct log never fails here.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(removed) << "removeListener returned while another thread was still calling the listener";

    // This must come before the joins: the remover waits for the callback, and the callback waits
    // for this signal.
    listener.release.set();
    remover.join();
    logger.join();
    EXPECT_TRUE(removed);
}

TEST_F(LogTest, ThreadsLogWhileListenersComeAndGo) {
    std::atomic<bool> stop{false};
    std::atomic<int> logged{0};
    std::vector<std::thread> loggers;
    for (int i = 0; i < 4; ++i)
        loggers.emplace_back([&stop, &logged] {
            while (!stop) {
                logInfo("busy");
                ++logged;
            }
        });

    // At least 200 rounds, and more until 20000 records are logged, so the loggers have really run
    // beside the changes even if they started late. Both listeners die at the end of each round,
    // so a delivery after removal would reach a destroyed object. The test has no expectations and
    // passes by finishing.
    for (int round = 0; round < 200 || logged < 20000; ++round) {
        RecordingListener first, second;
        lang::log::addListener(&first);
        lang::log::addListener(&second);
        lang::log::removeListener(&first);
        lang::log::removeListener(&second); // the last one: the log has no listener again
    }
    stop = true;
    for (std::thread& logger : loggers)
        logger.join();
}

TEST(LogPriorityTest, PrioritiesHaveTexts) {
    const struct {
        int priority;
        // The values -1 and 6 lie just outside the known range on either side.
        const char* text;
    } cases[] = {{0, "AUDIT"}, {1, "ERROR"},   {2, "WARNING"}, {3, "INFO"},
                 {4, "DEBUG"}, {5, "VERBOSE"}, {6, "UNKNOWN"}, {-1, "UNKNOWN"}};
    for (const auto& c : cases)
        EXPECT_STREQ(lang::log::priorityToString(c.priority), c.text) << c.priority;
}

TEST(LogStaticTest, PrintsOneLineAtOnce) {
    // An empty tag drops its parentheses too, and a priority without a text still prints as
    // UNKNOWN.
    const struct {
        const char* tag;
        int priority;
        const char* expected;
    } cases[] = {
        {"", 1, "FILE(12): [ERROR]: m\n"},
        {"t", 1, "FILE(12): [ERROR] (t): m\n"},
        {"", 9, "FILE(12): [UNKNOWN]: m\n"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        lang::log::log_static(c.tag, "FILE", "function", 12, c.priority, "%s", "m");
        std::fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expected);
    }
}

TEST(LogStaticTest, PatternCharactersInArgumentsAreKept) {
    testing::internal::CaptureStdout();
    // Tag, file and message all hold characters that lang::Format treats as special, and each must
    // come out unchanged. The function is null here and has no place in the printed line.
    lang::log::log_static("{0}", "C:\\dir\\FILE", nullptr, 7, 3, "%s", "{1} \\ {");
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "C:\\dir\\FILE(7): [INFO] ({0}): {1} \\ {\n");
}

TEST(LogStaticTest, EachRecordIsOneLineWithItsControlBytesEscaped) {
    const struct {
        const char* what;
        std::string tag;
        std::string message;
        std::string expected;
    } cases[] = {
        {"a plain record", "t", "Loaded \"a b.json\" from C:\\dir",
         "FILE(3): [INFO] (t): Loaded \"a b.json\" from C:\\dir\n"},
        {"a name with a forged record", "", "Cannot read a\n[ERROR]: forged",
         "FILE(3): [INFO]: Cannot read a\\n[ERROR]: forged\n"},
        {"an option value with a screen clear", "", "--fr\x1B[2James",
         "FILE(3): [INFO]: --fr\\u001B[2James\n"},
        {"a C1 control and bytes that are not UTF-8 in the tag", "\xC2\x9B\xFF\xFE", "m",
         "FILE(3): [INFO] (\\u009B\\xFF\\xFE): m\n"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        lang::log::log_static(c.tag, "FILE", "function", 3, lang::log::PRIORITY_INFO, "%s",
                              c.message.c_str());
        std::fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expected) << c.what;
    }
}

// Keeps a copy of every analytics event it receives.
class RecordingAnalyticsListener : public lang::analytics::Listener {
public:
    void onAnalyticsEvent(const lang::analytics::Event& event) override { events.push_back(event); }
    void onAnalyticsCommonParameters(const lang::analytics::Event&) override {}

    std::vector<lang::analytics::Event> events;
};

TEST(AnalyticsTest, EventsCarryACopyOfTheParameters) {
    RecordingAnalyticsListener listener;
    lang::analytics::log("ignored", {{"k", "v"}}); // no listener yet
    lang::analytics::addListener(&listener);

    std::map<std::string, std::string> parameters{{"b", "2"}, {"a", "1"}};
    lang::analytics::log("race_started", parameters);
    // Changed after the call, so the recorded event would show "c" if it referred to this map
    // instead of holding a copy.
    parameters["c"] = "3";
    lang::analytics::log("app_opened", {});
    lang::analytics::removeListener(&listener);
    lang::analytics::log("ignored", {});

    // Only the two events logged between adding and removing the listener count; the earlier one
    // is dropped, not kept for later delivery.
    ASSERT_EQ(listener.events.size(), 2u);
    EXPECT_EQ(listener.events[0].name, "race_started");
    EXPECT_EQ(listener.events[0].parameters, (std::map<std::string, std::string>{{"a", "1"}, {"b", "2"}}));
    EXPECT_EQ(listener.events[1].name, "app_opened");
    EXPECT_TRUE(listener.events[1].parameters.empty());
    EXPECT_GE(listener.events[1].time, listener.events[0].time);
}

} // namespace
