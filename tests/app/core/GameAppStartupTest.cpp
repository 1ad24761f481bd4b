// The second step of start-up and the end of the application while its cloud login waits or runs.

#include "app/AppFixture.h"
#include "cloud/FakeCloudServer.h"
#include "net/LoopbackServer.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cloud/KavrelDeviceIdentity.h>
#include <cloud/ads/Config.h>
#include <cloud/ads/InstallTracker.h>
#include <cloud/analytics/SessionManager.h>
#include <core/GameApp.h>
#include <ecs/Host.h>
#include <framework/App.h>
#include <gtest/gtest.h>
#include <lang/Event.h>
#include <lang/Log.h>
#include <lang/Shutdown.h>
#include <lang/Thread.h>
#include <lang/analytics/Listener.h>
#include <condition_variable>
#include <set>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

/// The session events sent while it lives, each with whether the application's analytics session was
/// listening when it was sent.
class SessionEventCapture : public lang::analytics::Listener {
public:
    // Registers itself for its whole lifetime. The application is held by reference, so it must
    // outlive the capture; a test declares it first.
    explicit SessionEventCapture(const GameApp& app) : m_app(app) { lang::analytics::addListener(this); }
    ~SessionEventCapture() override { lang::analytics::removeListener(this); }
    // A copy would not be registered, since only the constructor above adds a listener, yet its
    // destructor would still remove one.
    SessionEventCapture(const SessionEventCapture&) = delete;
    SessionEventCapture& operator=(const SessionEventCapture&) = delete;

    void onAnalyticsEvent(const lang::analytics::Event& event) override {
        if (event.name.rfind("session_", 0) == 0) {
            // The listening state is read while the event is being delivered. Read after the
            // activation call returned, it could not tell whether the end was sent before or after
            // listening stopped.
            events.emplace_back(event.name, m_app.analyticsSession()->isListening());
        }
    }
    void onAnalyticsCommonParameters(const lang::analytics::Event&) override {}

    std::vector<std::pair<std::string, bool>> events;

private:
    const GameApp& m_app;
};

/// The log messages that name the cloud, from whichever thread logs them.
class CloudLines : public lang::log::Listener {
public:
    CloudLines() { lang::log::addListener(this); }
    ~CloudLines() override { lang::log::removeListener(this); }
    CloudLines(const CloudLines&) = delete;
    CloudLines& operator=(const CloudLines&) = delete;

    void onLogEvent(const lang::log::Event& event) override {
        std::string lower = event.message;
        // Lowercases a copy for the search, so "Cloud" and "cloud" both match while the message is
        // stored as logged. The lambda takes an unsigned char because tolower is undefined for
        // negative values.
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (lower.find("cloud") != std::string::npos) {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_lines.push_back(event.message);
            m_said.notify_all();
        }
    }

    /// The lines so far.
    std::vector<std::string> lines() {
        // Returns a copy made under the lock, so the caller can read it while other threads go on
        // logging.
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }

    /// The lines so far, once there are `count` of them or five minutes have passed.
    std::vector<std::string> waitFor(std::size_t count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate is tested before waiting and after each wake-up, so lines that came
        // earlier count and a spurious wake-up does not end the wait. After a timeout the list may
        // be shorter than asked for, so callers check its size.
        m_said.wait_for(lock, std::chrono::minutes(5), [&] { return m_lines.size() >= count; });
        return m_lines;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_said;
    std::vector<std::string> m_lines;
};

class AppStartupTest : public apptest::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        apptest::useDevelopmentSettings();
        // The scene root needs the application bundle; the rest of this bundle is the test's own.
        io::test::writeFile(bundle("data/rootresources.json"), R"({"name": "app"})");
    }

    void TearDown() override {
        // The ad manager's config started the process-wide install tracker's fetch: it ends with the test,
        // not in a later one.
        nimbl::ads::Config::setInstallTracker(nullptr);
        // The settings are process-wide, so the addresses a test sets must not reach the next one.
        util::Settings::instance().reset();
    }

    /// Builds and starts an application, then measures how long deleting it takes.
    static double secondsToEnd(std::unique_ptr<GameApp> app) {
        // The application arrives already built and is owned by this function, so its whole
        // destruction falls between the two clock readings. A steady clock is not disturbed by
        // changes to the system time.
        const auto begin = std::chrono::steady_clock::now();
        app.reset();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }
};

TEST_F(AppStartupTest, InitMakesTheIdentityAndTheSceneRoot) {
    util::Settings::instance().set("cloudAddress", "http://127.0.0.1:1");
    auto app = std::make_unique<GameApp>(nullptr, nullptr);
    EXPECT_EQ(app->identity(), nullptr);
    app->init();
    ASSERT_NE(app->identity(), nullptr);
    // The address travels from the setting into the identity unchanged.
    EXPECT_EQ(app->identity()->getServerUrl(), "http://127.0.0.1:1");
    ASSERT_NE(ecs::host::getEntityRoot(), nullptr);
    EXPECT_EQ(ecs::host::getEntityRoot()->name(), "host");
    app.reset();
    EXPECT_EQ(ecs::host::getEntityRoot(), nullptr) << "the scene goes with the application";
    // The singleton's pointer must be cleared as well, or it would refer to the deleted
    // application.
    EXPECT_EQ(Singleton<GameApp>::m_instance, nullptr);
}

TEST_F(AppStartupTest, EndingDuringTheLoginsWaitReturnsAtOnce) {
    util::Settings::instance().set("cloudAddress", "http://127.0.0.1:1"); // refused: the login fails at once
    auto app = std::make_unique<GameApp>(nullptr, nullptr);
    app->init();
    lang::Thread::sleep(200); // the login has failed and waits for its retry
    EXPECT_LT(secondsToEnd(std::move(app)), 1.0);
}

TEST_F(AppStartupTest, EndingDuringALoginThatHangsEndsItsExchangeAndLogsNoFailure) {
    cloudtest::FakeCloudServer cloud;
    cloud.holdLogins(); // the login's request waits for an answer
    util::Settings::instance().set("cloudAddress", cloud.url());
    // Listens before the application exists, so no line from its start can be missed.
    CloudLines cloudLog;
    auto app = std::make_unique<GameApp>(nullptr, nullptr);
    app->init();
    // Waits until the request has reached the server, so the end falls in the middle of the
    // exchange and not before it.
    ASSERT_TRUE(cloud.waitForLogins(1));
    EXPECT_LT(secondsToEnd(std::move(app)), 2.0);
    EXPECT_EQ(cloudLog.lines(), std::vector<std::string>{})
        << "a login the end cancels is no failure to tell";
}

TEST_F(AppStartupTest, TheEndCancelsEveryWorkerBeforeItWaitsForAnyAndWaitsAgainstOneDeadline) {
    cloudtest::FakeCloudServer cloud;
    cloud.holdLogins(); // the login waits for its answer
    nettest::TricklingServer gameServer; // the state request's answer never ends
    util::Settings::instance().set("cloudAddress", cloud.url());
    util::Settings::instance().set("gameServerAddress", gameServer.url(""));
    auto app = std::make_unique<GameApp>(nullptr, nullptr);
    app->init();
    ASSERT_TRUE(cloud.waitForLogins(1));
    // Polls every 10 ms, at most 30000 times, which gives about five minutes. The loop also ends
    // on a timeout, so the assertion after it tells the two outcomes apart.
    for (int wait = 0; wait < 30000 && gameServer.connections() == 0; ++wait) {
        lang::Thread::sleep(10);
    }
    ASSERT_GT(gameServer.connections(), 0);

    // One report from the shutdown: the step, the work it concerns and the deadline in force at
    // that moment.
    struct Seen {
        lang::Shutdown::Step step;
        std::string work;
        lang::Shutdown::Clock::time_point deadline;
    };
    std::vector<Seen> steps;
    std::mutex mutex;
    // Installed once both workers are known to be busy. The observer refers to local variables, so
    // it has to be removed before they go out of scope, and it locks because a report may come
    // from another thread.
    lang::Shutdown::setObserver(
        [&](lang::Shutdown::Step step, const std::string& work, lang::Shutdown::Clock::time_point deadline) {
            const std::lock_guard<std::mutex> lock(mutex);
            steps.push_back({step, work, deadline});
        });
    app.reset();
    lang::Shutdown::setObserver(nullptr);

    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front().step, lang::Shutdown::Step::Begin);
    EXPECT_EQ(steps.back().step, lang::Shutdown::Step::End);
    std::set<std::string> cancelled;
    std::vector<std::string> waited;
    for (const Seen& seen : steps) {
        SCOPED_TRACE(seen.work);
        // Comparing each report with the first one's deadline catches a wait that is given a fresh
        // time allowance of its own.
        EXPECT_EQ(seen.deadline, steps.front().deadline) << "every wait ends at the one deadline";
        switch (seen.step) {
        case lang::Shutdown::Step::Cancel:
            // Checked at each cancellation, this enforces the order: once one wait has been
            // recorded, any later cancel fails the test.
            EXPECT_TRUE(waited.empty()) << "cancelled after a wait began";
            cancelled.insert(seen.work);
            break;
        case lang::Shutdown::Step::Wait:
            waited.push_back(seen.work);
            break;
        case lang::Shutdown::Step::Left:
            // Records a failure without leaving the loop, so the remaining steps are examined too.
            ADD_FAILURE() << "left at the deadline";
            break;
        case lang::Shutdown::Step::Begin:
        case lang::Shutdown::Step::End:
            break;
        }
    }
    // All three kinds of work must be cancelled, but the upload is not looked for among the waits.
    // Only the login and the state request were made to hang here.
    for (const char* work : {"the cloud login", "a game server request", "the analytics upload"}) {
        EXPECT_EQ(cancelled.count(work), 1u) << work;
    }
    EXPECT_NE(std::find(waited.begin(), waited.end(), "the cloud login"), waited.end());
    EXPECT_NE(std::find(waited.begin(), waited.end(), "a game server request"), waited.end());
}

TEST_F(AppStartupTest, ACloudThatAnswersNothingIsSaidInOneLineOnce) {
    util::Settings::instance().set("cloudAddress", "http://127.0.0.1:1"); // refused: the login fails at once
    CloudLines cloudLog;
    auto app = std::make_unique<GameApp>(nullptr, nullptr);
    app->init();
    const std::vector<std::string> said = cloudLog.waitFor(1);
    // The wait returns fewer lines after a timeout, so the size is asserted before the first one
    // is read. More than one line fails as well.
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].find('\n'), std::string::npos) << said[0];
    EXPECT_EQ(said[0].rfind("Cloud login at http://127.0.0.1:1 failed", 0), 0u) << said[0];
    EXPECT_NE(said[0].find("running without login, ads and analytics uploads"), std::string::npos) << said[0];
    app.reset();
    // Compares with the earlier snapshot once the application is gone, so a line logged during or
    // after its end would show up as a difference.
    EXPECT_EQ(cloudLog.lines(), said)
        << "no more: the login the application's end cancels is no failure to tell";
}

TEST_F(AppStartupTest, TheAnalyticsSessionRecordsItsEndBeforeItStopsListening) {
    util::Settings::instance().set("cloudAddress", "http://127.0.0.1:1");
    auto app = std::make_unique<GameApp>(nullptr, nullptr);
    app->init();
    ASSERT_NE(app->analyticsSession(), nullptr);
    EXPECT_FALSE(app->analyticsSession()->isListening()) << "idle until the first activation";

    SessionEventCapture capture(*app);
    support::LogCapture log;
    lang::event::call(framework::App::EVENT_ACTIVATE, true);
    EXPECT_TRUE(app->analyticsSession()->isListening());
    lang::event::call(framework::App::EVENT_ACTIVATE, false);
    EXPECT_FALSE(app->analyticsSession()->isListening());
    // The second pair carries the point of the test: "session_end" was sent with the session still
    // listening, although it no longer listens once the call has returned.
    EXPECT_EQ(capture.events,
              (std::vector<std::pair<std::string, bool>>{{"session_begin", true}, {"session_end", true}}));
    EXPECT_EQ(log.count(lang::log::PRIORITY_INFO, "", "onActivate(true)"), 1);
    EXPECT_EQ(log.count(lang::log::PRIORITY_INFO, "", "onActivate(false)"), 1);
}

TEST_F(AppStartupTest, TheAdManagerComesWithTheFirstFrameAfterTheIdentityListsAdsAndStays) {
    cloudtest::FakeCloudServer cloud;
    cloud.holdLogins();
    util::Settings::instance().set("cloudAddress", cloud.url());
    auto app = std::make_unique<GameApp>(nullptr, nullptr);
    app->init();
    ASSERT_TRUE(cloud.waitForLogins(1));
    // A frame run while the login is held must not create the manager, because the identity does
    // not list the ads service yet.
    app->update(0.016f, nullptr, 0); // the ad manager alone: no screens, no drawing
    EXPECT_EQ(app->adsManager(), nullptr) << "the login still runs";

    cloud.releaseLogins();
    // The released login finishes on its own time, so this polls for the service for up to about
    // five minutes.
    for (int wait = 0; wait < 30000 && !app->identity()->isServiceAvailable("ads"); ++wait) {
        lang::Thread::sleep(10);
    }
    ASSERT_TRUE(app->identity()->isServiceAvailable("ads"));
    app->update(0.016f, nullptr, 0); // the ad manager alone: no screens, no drawing
    // Kept for the comparison after the next frame, which must find the same object and not a new
    // one.
    nimbl::ads::Manager* const manager = app->adsManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(cloud.waitForServiceCalls(1)) << "the placement asks for its first ad";
    app->update(0.016f, nullptr, 0); // the ad manager alone: no screens, no drawing
    EXPECT_EQ(app->adsManager(), manager);
}

TEST_F(AppStartupTest, AMissingCloudSettingStopsTheStartWithoutAThread) {
    // Clears the settings that SetUp put in place, the cloud address among them.
    util::Settings::instance().reset();
    auto app = std::make_unique<GameApp>(nullptr, nullptr);
    EXPECT_THROW(app->init(), lang::Exception);
    // With no identity left behind, the exception must have come before one was kept. The
    // application is still deleted normally when the test ends.
    EXPECT_EQ(app->identity(), nullptr);
}

} // namespace
