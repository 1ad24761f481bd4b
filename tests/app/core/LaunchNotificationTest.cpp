// The launch notification, links and the countdown text.

#include "io/RootsFixture.h"

#include <core/GameApp.h>
#include <core/Util.h>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>
#include <cstdlib>
#include <lang/Log.h>
#include <lang/System.h>
#include <lang/analytics/Event.h>
#include <lang/analytics/Listener.h>
#include <memory>
#include <pf/Launcher.h>
#include <pf/RecordingLauncherBackend.h>
#include <support/LogCapture.h>
#include <sys/stat.h>
#include <util/JSON.h>
#include <util/Settings.h>
#include <vector>

namespace {

// Tests here judge setLocalNotification() by the schedule file it leaves, not by a returned value.
// appLaunchingIn() prepares the input through the save file and scheduled() reads the outcome
// back, both in the folder that appdata() names.
class LaunchNotificationTest : public io::test::RootsFixture {
protected:
    /// The notifications the schedule file holds.
    std::vector<util::JSON> scheduled() const {
        std::vector<util::JSON> notifications;
        const std::string path = appdata("localnotifications.json");
        // A missing file counts as no notifications, so a test that expects an empty schedule
        // passes whether the file is gone or holds an empty list.
        if (!io::test::fileExists(path)) {
            return notifications;
        }
        util::JSON schedule;
        schedule.parse(io::test::readFile(path));
        if (schedule.hasArray("notifications")) {
            for (const util::JSON& notification : schedule.getArray("notifications")) {
                notifications.push_back(notification);
            }
        }
        return notifications;
    }

    /// An application whose saved launch time lies `seconds` from now (0: unknown).
    std::unique_ptr<GameApp> appLaunchingIn(long seconds) {
        // Zero is written as it is, not as now + 0, because a saved 0 is what stands for an
        // unknown launch. With 10, the file holds the current Unix time plus 10.
        const long launch = seconds == 0 ? 0 : static_cast<long>(std::time(nullptr)) + seconds;
        // Written before the application is constructed, so the launch time is in place by the
        // time anything in it reads the save file.
        io::test::writeFile(appdata("save.json"), R"({"timeForRelease": )" + std::to_string(launch) + "}");
        return std::make_unique<GameApp>(nullptr, nullptr);
    }
};

TEST_F(LaunchNotificationTest, ALaunchAheadIsAnnouncedOnceAtItsTime) {
    std::unique_ptr<GameApp> app = appLaunchingIn(10);
    app->setLocalNotification();
    // The second call must replace the first notification or leave it alone; adding another would
    // make the size below 2.
    app->setLocalNotification();
    const std::vector<util::JSON> notifications = scheduled();
    ASSERT_EQ(notifications.size(), 1u);
    // The clock is read again here, later than in appLaunchingIn(). If a second boundary passes in
    // between, the two sides differ by 1, which the tolerance of 2 absorbs.
    EXPECT_NEAR(notifications[0].getDouble("fireDate"), static_cast<double>(std::time(nullptr)) + 10, 2.0);
    EXPECT_EQ(notifications[0].toString().find("DIRUZU_released") != std::string::npos, true);
}

TEST_F(LaunchNotificationTest, AnUnknownLaunchSchedulesNothingAndRemovesTheOldOne) {
    appLaunchingIn(100)->setLocalNotification();
    ASSERT_EQ(scheduled().size(), 1u);
    // This is a new application object; the one that scheduled the notification was destroyed at
    // the end of its statement. The old entry can therefore only be found through what was stored,
    // not through a member of the object.
    appLaunchingIn(0)->setLocalNotification();
    EXPECT_TRUE(scheduled().empty());
}

// Each case damages one of two files in one of two ways, then counts the log lines that name the
// file. Two lines would mean that one call to setLocalNotification() read the file twice.
TEST_F(LaunchNotificationTest, EachFileTheLaunchNotificationReadsIsReadOnce) {
    struct Case {
        const char* name;
        const char* file;
        std::function<void(const std::string& path)> make;
        const char* why; ///< in the one line that names the file
    };
    // The text ends inside an open array, so it cannot be parsed.
    const auto garbage = [](const std::string& path) { io::test::writeFile(path, "{\"notifications\": ["); };
    const auto fifo = [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); };
    const Case cases[] = {
        {"user settings not JSON", "usersettings.json", garbage, "not JSON"},
        {"schedule not JSON", "localnotifications.json", garbage, "not JSON"},
        {"user settings a FIFO", "usersettings.json", fifo, "since it is not a regular file"},
        {"schedule a FIFO", "localnotifications.json", fifo, "since it is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<GameApp> app = appLaunchingIn(100);
        // The damage comes after construction, so it is met by setLocalNotification() and not by
        // the constructor.
        c.make(appdata(c.file));
        // A read that waited for a writer of the FIFO would find it empty after a while.
        const io::test::FifoWriterLater writer(appdata(c.file));
        support::LogCapture log;
        app->setLocalNotification();
        std::vector<std::string> said;
        for (const lang::log::Event& record : log.records) {
            if (record.message.find(c.file) != std::string::npos) {
                said.push_back(record.message);
            }
        }
        ASSERT_EQ(said.size(), 1u);
        EXPECT_NE(said[0].find(c.why), std::string::npos) << said[0];
        // Neither kind of damage stops the scheduling: afterwards the schedule can be read and
        // holds just the new notification.
        EXPECT_EQ(scheduled().size(), 1u);
        // The next case needs an empty folder. The schedule written in this one would still be
        // there otherwise, and mkfifo() fails on a path that exists.
        io::test::removeFolder(appdata(""));
        ASSERT_EQ(::mkdir(appdata("").c_str(), 0700), 0);
    }
}

/// Records the analytics events.
class AnalyticsRecorder : public lang::analytics::Listener {
public:
    // The listener is registered by address, so the destructor has to take it out again before the
    // object is gone.
    AnalyticsRecorder() { lang::analytics::addListener(this); }
    ~AnalyticsRecorder() override { lang::analytics::removeListener(this); }
    void onAnalyticsEvent(const lang::analytics::Event& event) override { events.push_back(event); }
    void onAnalyticsCommonParameters(const lang::analytics::Event&) override {}
    std::vector<lang::analytics::Event> events;
};

TEST_F(LaunchNotificationTest, LinksOpenOnlyThroughTheLaunchersAllowList) {
    auto recorder = std::make_shared<pf::RecordingLauncherBackend>();
    pf::Launcher::setBackend(recorder);
    AnalyticsRecorder analytics;
    {
        // The inner scope destroys the application while the recorder is still the backend.
        GameApp app(nullptr, nullptr);
        app.goToURL("https://example.org/news");
        app.goToURL("file:///etc/passwd");
    }
    // The backend is shared by the whole process, so it is reset before the ASSERT below, which
    // would leave the test at once on failure.
    pf::Launcher::setBackend(nullptr);
    EXPECT_EQ(recorder->openedUrls(), std::vector<std::string>{"https://example.org/news"});
    // Both links are reported as clicked, though only the https one was opened: the allow list
    // holds back the opening, not the event.
    ASSERT_EQ(analytics.events.size(), 2u);
    EXPECT_EQ(analytics.events[0].name, "link_clicked");
    EXPECT_EQ(analytics.events[0].parameters.at("url"), "https://example.org/news");
    EXPECT_EQ(analytics.events[1].parameters.at("url"), "file:///etc/passwd");
}

TEST(ChronometerTest, TheWallClockMovesWithAStoppedProcessClock) {
    lang::System::stopClock();
    const std::int32_t start = wallClockSeconds();
    // The clock is advanced in microseconds, so 2000000 is 2 seconds. The later 7000000 adds 7,
    // which makes 9 since the start.
    lang::System::advanceStoppedClock(2000000);
    EXPECT_EQ(wallClockSeconds() - start, 2) << "a frame-timed run's countdown follows its frames";
    lang::System::advanceStoppedClock(7000000);
    EXPECT_EQ(wallClockSeconds() - start, 9);
    lang::System::startClock();
    // Once the clock runs again the value is back at real time. One second of difference is
    // allowed, since the two reads may fall on either side of a second boundary.
    EXPECT_LE(std::abs(wallClockSeconds() - static_cast<std::int32_t>(std::time(nullptr))), 1);
}

TEST(ChronometerTest, CountdownsReadAsHoursMinutesAndSeconds) {
    // Hours do not roll over into days: 86400 seconds read 24:00:00. Two digits are the least and
    // not the limit, as 360000 / 3600 = 100 shows.
    const std::pair<std::int32_t, const char*> cases[] = {
        {0, "00:00:00"},     {59, "00:00:59"},        {3600, "01:00:00"},       {3661, "01:01:01"},
        {86399, "23:59:59"}, {86400, "24:00:00"},     {360000, "100:00:00"},
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(formatTimeStringForChronometer(seconds), text) << seconds;
    }
}

} // namespace
