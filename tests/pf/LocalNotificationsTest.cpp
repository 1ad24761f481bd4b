#include "io/RootsFixture.h"

#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <pf/AppSettings.h>
#include <pf/LocalNotifications.h>
#include <support/LogCapture.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <util/JSON.h>

namespace {

using io::test::writeFile;

/// A fresh application-data folder per test. The notifications this process scheduled stay listed for the
/// whole process, as in one run of the program, so every test uses event names of its own.
class LocalNotificationsTest : public io::test::RootsFixture {
protected:
    /// The notifications of the schedule file, in order.
    std::vector<util::JSON> scheduled() const {
        util::JSON schedule;
        schedule.parse(io::test::readFile(appdata("localnotifications.json")));
        return schedule.getArray("notifications");
    }

    std::vector<std::string> scheduledNames() const {
        std::vector<std::string> names;
        for (const util::JSON& notification : scheduled()) {
            names.push_back(notification.get("userInfo").getString("eventName"));
        }
        return names;
    }

    void setUserSettings(const std::string& json) { writeFile(appdata("usersettings.json"), json); }

    /// Where `line`, the line of a file set aside, says it went.
    static std::string asidePath(const std::string& line) {
        const std::size_t start = line.find(" moved aside to ") + 16;
        return line.substr(start, line.find(", since ") - start);
    }

    /// The reason that `line` gives for setting the file `name` of the folder aside, or what is wrong with
    /// the line.
    std::string setAsideReason(const std::string& line, const std::string& name) const {
        const std::string start = appdata(name) + " moved aside to " + appdata(name) + ".";
        const std::string since = ".unreadable, since ";
        const std::string end = "; a fresh file takes its place";
        const std::size_t reason = line.find(since);
        if (line.rfind(start, 0) != 0 || reason == std::string::npos || line.size() < end.size() ||
            line.compare(line.size() - end.size(), end.size(), end) != 0) {
            return "not a line of a file set aside: " + line;
        }
        return line.substr(reason + since.size(), line.size() - end.size() - reason - since.size());
    }

    /// Runs `step` in a child process over the same folder, as an earlier run of the program.
    static bool inAnotherRun(const std::function<bool()>& step) {
        const pid_t child = ::fork();
        if (child == 0) {
            std::_Exit(step() ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    pf::LocalNotifications m_notifications;
};

TEST_F(LocalNotificationsTest, SchedulingWritesTheNotificationToTheSchedule) {
    ASSERT_TRUE(pf::LocalNotifications::isSupported());
    const double before = static_cast<double>(std::time(nullptr));
    EXPECT_TRUE(
        m_notifications.addNotificationAfter("written", 3600.0f, "Race open", "icon.png", "beep.caf"));
    const std::vector<util::JSON> notifications = scheduled();
    ASSERT_EQ(notifications.size(), 1u);
    const util::JSON& notification = notifications[0];
    EXPECT_EQ(notification.get("userInfo"), util::JSON(util::JSON::Members{{"eventName", "written"}}));
    EXPECT_EQ(notification.getString("alertBody"), "Race open");
    EXPECT_EQ(notification.getInt("applicationIconBadgeNumber"), 1);
    EXPECT_NEAR(notification.getDouble("fireDate"), before + 3600.0, 5.0);
    EXPECT_FALSE(notification.has("soundName")); // "notificationsSound" is absent: silent
    EXPECT_EQ(io::test::permissions(appdata("localnotifications.json")), 0600u);
}

TEST_F(LocalNotificationsTest, TheSoundFollowsTheUserSetting) {
    setUserSettings(R"({"notificationsSound": true})");
    EXPECT_TRUE(m_notifications.addNotificationAfter("with_sound", 60.0f, "", "", ""));
    EXPECT_EQ(scheduled()[0].getString("soundName"), "default");
}

TEST_F(LocalNotificationsTest, WithNotificationsOffNothingIsScheduledAndTheEarlierOneStays) {
    ASSERT_TRUE(m_notifications.addNotificationAfter("switched_off", 60.0f, "earlier", "", ""));
    setUserSettings(R"({"notifications": false})");
    EXPECT_FALSE(m_notifications.addNotificationAfter("switched_off", 60.0f, "later", "", ""));
    ASSERT_EQ(scheduled().size(), 1u);
    EXPECT_EQ(scheduled()[0].getString("alertBody"), "earlier");
}

TEST_F(LocalNotificationsTest, SchedulingANameTwiceLeavesTheSecond) {
    EXPECT_TRUE(m_notifications.addNotificationAfter("twice", 60.0f, "first", "", ""));
    EXPECT_TRUE(m_notifications.addNotificationAfter("other_name", 60.0f, "other", "", ""));
    EXPECT_TRUE(m_notifications.addNotificationAfter("twice", 120.0f, "second", "", ""));
    EXPECT_EQ(scheduledNames(), (std::vector<std::string>{"other_name", "twice"}));
    EXPECT_EQ(scheduled()[1].getString("alertBody"), "second");
}

TEST_F(LocalNotificationsTest, ANotificationOfAnEarlierRunIsFoundAndRemoved) {
    ASSERT_TRUE(inAnotherRun([] {
        return pf::LocalNotifications().addNotificationAfter("earlier_run", 3600.0f, "Ready", "", "");
    }));
    EXPECT_EQ(scheduledNames(), std::vector<std::string>{"earlier_run"});
    EXPECT_TRUE(pf::LocalNotifications().removeNotification("earlier_run"));
    EXPECT_TRUE(scheduled().empty());
    EXPECT_FALSE(pf::LocalNotifications().removeNotification("earlier_run"));
}

TEST_F(LocalNotificationsTest, ANotificationWhoseTimeHasComeIsNoLongerScheduled) {
    ASSERT_TRUE(inAnotherRun(
        [] { return pf::LocalNotifications().addNotificationAfter("fired", -1.0f, "Gone", "", ""); }));
    EXPECT_FALSE(m_notifications.removeNotification("fired"));
}

TEST_F(LocalNotificationsTest, RemovingCancelsOneNotificationAndOnlyOfThatName) {
    EXPECT_FALSE(m_notifications.removeNotification("never_scheduled"));
    ASSERT_TRUE(m_notifications.addNotificationAfter("removed", 60.0f, "", "", ""));
    ASSERT_TRUE(m_notifications.addNotificationAfter("stays", 60.0f, "", "", ""));
    EXPECT_TRUE(m_notifications.removeNotification("removed"));
    EXPECT_EQ(scheduledNames(), std::vector<std::string>{"stays"});
}

TEST_F(LocalNotificationsTest, AScheduleThatIsNotJsonIsSetAsideAndReplaced) {
    writeFile(appdata("localnotifications.json"), "{\"notifications\": [");
    support::LogCapture log;
    EXPECT_TRUE(m_notifications.addNotificationAfter("after_garbage", 60.0f, "", "", ""));
    EXPECT_EQ(scheduledNames(), std::vector<std::string>{"after_garbage"});
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].priority, lang::log::PRIORITY_WARNING);
    const std::string reason = setAsideReason(log.records[0].message, "localnotifications.json");
    EXPECT_EQ(reason.rfind("it is not JSON: ", 0), 0u) << reason;
    const std::string aside = asidePath(log.records[0].message);
    EXPECT_EQ(io::test::readFile(aside), "{\"notifications\": [");
}

TEST_F(LocalNotificationsTest, AScheduleAsThisProgramWritesItIsRead) {
    writeFile(appdata("localnotifications.json"),
              R"({"notifications":[{"alertBody":"Hi","applicationIconBadgeNumber":1,"fireDate":4102444800.5,)"
              R"("id":"1-2-3","soundName":"default","userInfo":{"eventName":"stored_one"}},)"
              R"({"alertBody":"","applicationIconBadgeNumber":1,"fireDate":4102444801,"id":"1-2-4",)"
              R"("userInfo":{"eventName":"stored_two"}}]})");
    support::LogCapture log;
    EXPECT_TRUE(m_notifications.removeNotification("stored_one"));
    EXPECT_EQ(scheduledNames(), std::vector<std::string>{"stored_two"});
    EXPECT_TRUE(log.records.empty());
}

TEST_F(LocalNotificationsTest, AScheduleItsSchemaRefusesIsLoggedByMemberAndReplaced) {
    const std::string later = R"("fireDate": 4102444800, "id": "1-2-3")";
    struct Case {
        std::string notification;
        std::string member;
    };
    const Case cases[] = {
        {R"({"id": "1-2-3", "userInfo": {"eventName": "refused"}})",
         R"("notifications[1].fireDate" is missing)"},
        {R"({"fireDate": null, "id": "1-2-3"})", R"("notifications[1].fireDate" is missing)"},
        {R"({"fireDate": "soon", "id": "1-2-3"})", R"("notifications[1].fireDate" is not a number)"},
        {R"({"fireDate": 4102444800})", R"("notifications[1].id" is missing)"},
        {"{" + later + R"(, "userInfo": {"eventName": 5}})",
         R"("notifications[1].userInfo.eventName" is not a string)"},
        {"{" + later + R"(, "userInfo": "refused"})", R"("notifications[1].userInfo" is not an object)"},
        {"7", R"("notifications[1]" is not an object)"},
    };
    for (const Case& c : cases) {
        writeFile(appdata("localnotifications.json"), R"({"notifications": [{)" + later +
                                                          R"(, "userInfo": {"eventName": "refused"}}, )" +
                                                          c.notification + "]}");
        support::LogCapture log;
        EXPECT_FALSE(m_notifications.removeNotification("refused")) << c.notification;
        ASSERT_EQ(log.records.size(), 1u) << c.notification;
        EXPECT_EQ(log.records[0].priority, lang::log::PRIORITY_WARNING);
        EXPECT_EQ(setAsideReason(log.records[0].message, "localnotifications.json"),
                  "it does not follow its form: " + c.member);
    }
    writeFile(appdata("localnotifications.json"), "{}");
    support::LogCapture log;
    EXPECT_TRUE(m_notifications.addNotificationAfter("after_refused", 60.0f, "", "", ""));
    EXPECT_EQ(scheduledNames(), std::vector<std::string>{"after_refused"});
    ASSERT_FALSE(log.records.empty());
    EXPECT_EQ(setAsideReason(log.records[0].message, "localnotifications.json"),
              "it does not follow its form: \"notifications\" is missing");
}

TEST_F(LocalNotificationsTest, AFolderInPlaceOfTheScheduleIsSetAsideWholeOnce) {
    ASSERT_EQ(::mkdir(appdata("localnotifications.json").c_str(), 0700), 0);
    writeFile(appdata("localnotifications.json/inside"), "kept");
    support::LogCapture log;
    EXPECT_FALSE(m_notifications.removeNotification("folder"));
    EXPECT_TRUE(m_notifications.addNotificationAfter("folder", 60.0f, "", "", ""));
    EXPECT_EQ(scheduledNames(), std::vector<std::string>{"folder"});
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(setAsideReason(log.records[0].message, "localnotifications.json"), "it is not a regular file");
    const std::string aside = asidePath(log.records[0].message);
    EXPECT_EQ(io::test::readFile(aside + "/inside"), "kept");
}

TEST_F(LocalNotificationsTest, AScheduleThatCannotBeReadIsKeptAndNothingIsScheduled) {
    // A sysfs attribute says 4096 bytes and holds a few: its read stops short.
    ASSERT_EQ(::symlink("/sys/kernel/uevent_seqnum", appdata("localnotifications.json").c_str()), 0);
    support::LogCapture log;
    EXPECT_FALSE(m_notifications.addNotificationAfter("unreadable", 60.0f, "", "", ""));
    EXPECT_FALSE(m_notifications.removeNotification("unreadable"));
    EXPECT_FALSE(m_notifications.addNotificationAfter("unreadable", 60.0f, "", "", ""));
    ASSERT_EQ(log.records.size(), 1u) << "once in the run";
    EXPECT_EQ(log.records[0].priority, lang::log::PRIORITY_ERROR);
    EXPECT_EQ(
        log.records[0].message.rfind(appdata("localnotifications.json") +
                                         " is kept as it is, and nothing is saved to it in this run, since "
                                         "the read stopped after ",
                                     0),
        0u)
        << log.records[0].message;
    struct stat status {};
    ASSERT_EQ(::lstat(appdata("localnotifications.json").c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
}

class Opened : public pf::LocalNotificationsListener {
public:
    void onNotificationOpened(const std::string& eventName) override { names.push_back(eventName); }
    std::vector<std::string> names;
};

TEST_F(LocalNotificationsTest, ListenersHearTheOpenedNotificationInRegistrationOrder) {
    Opened first;
    Opened second;
    pf::LocalNotifications::addListener(&first);
    pf::LocalNotifications::addListener(&second);
    pf::LocalNotifications::addListener(&first);
    pf::LocalNotifications::notifyListeners("launch");
    pf::LocalNotifications::removeListener(&first);
    pf::LocalNotifications::notifyListeners("again");
    pf::LocalNotifications::removeListener(&second);
    pf::LocalNotifications::notifyListeners("unheard");
    EXPECT_EQ(first.names, std::vector<std::string>{"launch"});
    EXPECT_EQ(second.names, (std::vector<std::string>{"launch", "again"}));
}

class AppSettingsTest : public io::test::RootsFixture {};

TEST_F(AppSettingsTest, ValuesReadAsBooleans) {
    struct Case {
        const char* value;
        bool isBoolean;
        bool boolean;
    };
    const Case cases[] = {
        {"true", true, true},      {"false", true, false},   {"1", true, true},       {"0", true, false},
        {"0.5", true, true},       {"\"YES\"", true, true},  {"\"no\"", true, false}, {"\"t\"", true, true},
        {"\" +007\"", true, true}, {"\"000\"", true, false}, {"\"\"", true, false},   {"{}", true, false},
        {"[true]", true, false},   {"null", false, false},
    };
    for (const Case& c : cases) {
        writeFile(appdata("usersettings.json"), std::string("{\"switch\": ") + c.value + "}");
        const pf::AppSettings settings;
        EXPECT_EQ(settings.isBoolean("switch"), c.isBoolean) << c.value;
        EXPECT_EQ(settings.getBoolean("switch"), c.boolean) << c.value;
        EXPECT_FALSE(settings.isBoolean("absent"));
        EXPECT_FALSE(settings.getBoolean("absent"));
    }
}

TEST_F(AppSettingsTest, AMissingOrBrokenFileHoldsNothingAndIsLoggedOnce) {
    EXPECT_FALSE(pf::AppSettings().isBoolean("notifications"));
    for (const char* text : {"[\"notifications\"]", "{\"notifications\": fals"}) {
        writeFile(appdata("usersettings.json"), text);
        support::LogCapture log;
        const pf::AppSettings settings;
        EXPECT_FALSE(settings.isBoolean("notifications")) << text;
        EXPECT_FALSE(settings.getBoolean("notifications")) << text;
        EXPECT_FALSE(settings.getBoolean("notificationsSound")) << text;
        EXPECT_EQ(log.records.size(), 1u) << text;
    }
}

TEST_F(LocalNotificationsTest, SchedulingReadsTheUserSettingsAndTheScheduleOnceEach) {
    writeFile(appdata("usersettings.json"), "{\"notifications\": fals");
    writeFile(appdata("localnotifications.json"), "{\"notifications\": [");
    support::LogCapture log;
    EXPECT_TRUE(m_notifications.addNotificationAfter("read_once", 60.0f, "", "", ""));
    EXPECT_EQ(scheduledNames(), std::vector<std::string>{"read_once"});
    ASSERT_EQ(log.records.size(), 2u);
    EXPECT_EQ(setAsideReason(log.records[0].message, "usersettings.json").rfind("it is not JSON: ", 0), 0u);
    EXPECT_EQ(setAsideReason(log.records[1].message, "localnotifications.json").rfind("it is not JSON: ", 0),
              0u);
}

TEST_F(LocalNotificationsTest, AScheduleThatIsNotARegularFileIsSetAsideOnceAndReplaced) {
    ASSERT_EQ(::mkfifo(appdata("localnotifications.json").c_str(), 0600), 0);
    // A read that waited for a writer of the FIFO would find it empty after a while.
    const io::test::FifoWriterLater writer(appdata("localnotifications.json"));
    support::LogCapture log;
    EXPECT_FALSE(m_notifications.removeNotification("after_fifo"));
    EXPECT_TRUE(m_notifications.addNotificationAfter("after_fifo", 60.0f, "", "", ""));
    EXPECT_EQ(scheduledNames(), std::vector<std::string>{"after_fifo"});
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].priority, lang::log::PRIORITY_WARNING);
    EXPECT_EQ(setAsideReason(log.records[0].message, "localnotifications.json"), "it is not a regular file");
}

} // namespace
