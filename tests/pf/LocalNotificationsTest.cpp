/*
 * Tests how pf::LocalNotifications schedules, cancels and announces notifications, and how
 * pf::AppSettings reads the user's settings, through real files in an application-data folder.
 * Most tests put a file in place, make a call or two, then look at the file left on disk, the
 * names beside it and the captured log lines. The two files are treated differently when they are
 * unfit: a schedule is moved aside and replaced, or kept if reading it fails, while a settings
 * file stays where the user put it. Some state and some log lines last for the whole process, so a
 * forked child stands for another run.
 */
#include "io/RootsFixture.h"
#include "pf/linux/AppDataJSON.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <gtest/gtest.h>
#include <io/ReadBounds.h>
#include <iostream>
#include <pf/AppSettings.h>
#include <pf/LocalNotifications.h>
#include <support/AnotherUser.h>
#include <support/LogCapture.h>
#include <support/OpenWatch.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <util/JSON.h>
#include <util/JSONSchema.h>

namespace {

using io::test::writeFile;

/// The names of the folder of `path` that begin with its name and a dot: what set it aside.
std::vector<std::string> namesBeside(const std::string& path) {
    // For "/d/a.json" the folder is "/d/" and the prefix "a.json.", which the file's own name does
    // not match. A path without a slash gives an empty folder, since npos + 1 wraps to 0; opendir
    // then fails and the list is empty.
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    const std::string prefix = path.substr(folder.size()) + ".";
    std::vector<std::string> names;
    if (DIR* entries = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(entries)) {
            // Searching backwards from position 0 can match only at the start of the name, which
            // makes this a test for the prefix.
            if (std::string(entry->d_name).rfind(prefix, 0) == 0) {
                names.emplace_back(entry->d_name);
            }
        }
        ::closedir(entries);
    }
    return names;
}

/// A fresh application-data folder per test. The notifications this process scheduled stay listed for the
/// whole process, as in one run of the program, so every test uses event names of its own.
class LocalNotificationsTest : public io::test::RootsFixture {
protected:
    /// The notifications of the schedule file, in order.
    std::vector<util::JSON> scheduled() const {
        // The file is parsed anew at each call, so a test sees what is on disk at that moment and
        // not what a LocalNotifications object may hold.
        util::JSON schedule;
        schedule.parse(io::test::readFile(appdata("localnotifications.json")));
        return schedule.getArray("notifications");
    }

    // Keeps the order of the file, so a test can also see where a replaced notification ended up.
    std::vector<std::string> scheduledNames() const {
        std::vector<std::string> names;
        for (const util::JSON& notification : scheduled()) {
            names.push_back(notification.get("userInfo").getString("eventName"));
        }
        return names;
    }

    // The next scheduling sees the change, even through a LocalNotifications object that already
    // exists.
    void setUserSettings(const std::string& json) { writeFile(appdata("usersettings.json"), json); }

    /// Where `line`, the line of a file set aside, says it went.
    static std::string asidePath(const std::string& line) {
        // 16 is the length of " moved aside to ". From "F moved aside to F.x.unreadable, since
        // ..." this returns "F.x.unreadable". Both markers must be in the line; setAsideReason is
        // the function that checks the form.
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
        // The length is compared before it is used in the subtraction, which would wrap around for
        // a line shorter than the ending.
        if (line.rfind(start, 0) != 0 || reason == std::string::npos || line.size() < end.size() ||
            line.compare(line.size() - end.size(), end.size(), end) != 0) {
            return "not a line of a file set aside: " + line;
        }
        // The reason is what lies between the two fixed texts, of 19 and 30 characters. In a line
        // of 200 characters with `since` at 100, it starts at 119 and is 200 - 30 - 100 - 19 = 51
        // long, so it stops at 170, where the ending begins.
        return line.substr(reason + since.size(), line.size() - end.size() - reason - since.size());
    }

    /// Runs `step` in a child process over the same folder, as an earlier run of the program.
    static bool inAnotherRun(const std::function<bool()>& step) {
        // The child works on a copy of this process's memory, so what it schedules reaches the
        // parent through the file alone. It leaves by _Exit, which runs no exit handlers and no
        // destructors of the test program; otherwise the child could go on as a second test run.
        const pid_t child = ::fork();
        if (child == 0) {
            std::_Exit(step() ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child ended by a signal fails WIFEXITED, so a crash inside the step gives false as
        // well.
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    pf::LocalNotifications m_notifications;
};

TEST_F(LocalNotificationsTest, SchedulingWritesTheNotificationToTheSchedule) {
    ASSERT_TRUE(pf::LocalNotifications::isSupported());
    // Taken before the call and in whole seconds, so the fire date may come out a little later
    // than this plus 3600. The margin of 5 below covers that.
    const double before = static_cast<double>(std::time(nullptr));
    // The sound name given here does not switch the sound on: the checks below expect no
    // "soundName", since the user's setting decides.
    EXPECT_TRUE(
        m_notifications.addNotificationAfter("written", 3600.0f, "Race open", "icon.png", "beep.caf"));
    const std::vector<util::JSON> notifications = scheduled();
    ASSERT_EQ(notifications.size(), 1u);
    const util::JSON& notification = notifications[0];
    // The whole object is compared, so an extra member in "userInfo" would fail too.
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
    // The call gave an empty sound name, yet "default" is stored once the setting is on.
    EXPECT_EQ(scheduled()[0].getString("soundName"), "default");
}

TEST_F(LocalNotificationsTest, WithNotificationsOffNothingIsScheduledAndTheEarlierOneStays) {
    ASSERT_TRUE(m_notifications.addNotificationAfter("switched_off", 60.0f, "earlier", "", ""));
    setUserSettings(R"({"notifications": false})");
    // Scheduling a name again normally replaces its earlier notification. With notifications off,
    // the call must give up before that step, or the user would lose the earlier one and get
    // nothing for it.
    EXPECT_FALSE(m_notifications.addNotificationAfter("switched_off", 60.0f, "later", "", ""));
    ASSERT_EQ(scheduled().size(), 1u);
    EXPECT_EQ(scheduled()[0].getString("alertBody"), "earlier");
}

TEST_F(LocalNotificationsTest, SchedulingANameTwiceLeavesTheSecond) {
    EXPECT_TRUE(m_notifications.addNotificationAfter("twice", 60.0f, "first", "", ""));
    EXPECT_TRUE(m_notifications.addNotificationAfter("other_name", 60.0f, "other", "", ""));
    EXPECT_TRUE(m_notifications.addNotificationAfter("twice", 120.0f, "second", "", ""));
    // The replaced notification does not keep its place: the first "twice" is dropped and the new
    // one goes to the end, behind "other_name".
    EXPECT_EQ(scheduledNames(), (std::vector<std::string>{"other_name", "twice"}));
    EXPECT_EQ(scheduled()[1].getString("alertBody"), "second");
}

TEST_F(LocalNotificationsTest, ANotificationOfAnEarlierRunIsFoundAndRemoved) {
    // Scheduled in a child, the notification is not in this process's own list, so the removal
    // below can succeed only by reading the file.
    ASSERT_TRUE(inAnotherRun([] {
        return pf::LocalNotifications().addNotificationAfter("earlier_run", 3600.0f, "Ready", "", "");
    }));
    EXPECT_EQ(scheduledNames(), std::vector<std::string>{"earlier_run"});
    EXPECT_TRUE(pf::LocalNotifications().removeNotification("earlier_run"));
    EXPECT_TRUE(scheduled().empty());
    // The name is gone from the schedule after the first removal, so a second one finds nothing
    // and answers false.
    EXPECT_FALSE(pf::LocalNotifications().removeNotification("earlier_run"));
}

TEST_F(LocalNotificationsTest, ANotificationWhoseTimeHasComeIsNoLongerScheduled) {
    // A delay of -1 puts the fire date one second in the past, so the test need not wait.
    // Scheduling still succeeds in the child; it is the later removal that finds nothing left to
    // cancel.
    ASSERT_TRUE(inAnotherRun(
        [] { return pf::LocalNotifications().addNotificationAfter("fired", -1.0f, "Gone", "", ""); }));
    EXPECT_FALSE(m_notifications.removeNotification("fired"));
}

TEST_F(LocalNotificationsTest, RemovingCancelsOneNotificationAndOnlyOfThatName) {
    // An unknown name is answered with false, also while there is no schedule file yet.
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
    // Only the beginning is compared, because the parser's own description of the error follows
    // it.
    EXPECT_EQ(reason.rfind("it is not JSON: ", 0), 0u) << reason;
    const std::string aside = asidePath(log.records[0].message);
    // The unfit file keeps its content under the new name, so nothing the user had is lost by the
    // replacement.
    EXPECT_EQ(io::test::readFile(aside), "{\"notifications\": [");
}

TEST_F(LocalNotificationsTest, AScheduleAsThisProgramWritesItIsRead) {
    // Both fire dates lie far ahead, so neither entry counts as fired. One has a fraction and the
    // other is whole, and the second has no "soundName": the reader must accept all of these forms
    // without a log line.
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
    // A valid fire date and id, so that a row built on it is refused for its other member alone.
    const std::string later = R"("fireDate": 4102444800, "id": "1-2-3")";
    struct Case {
        std::string notification;
        std::string member;
    };
    // A null member counts as missing, which is why the second row expects the same words as the
    // first. The index is 1 in each row, since a valid notification comes before the one under
    // test.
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
        // The first notification is valid and has this very name, yet it is not cancelled: one bad
        // entry makes the whole schedule unfit, and the file is set aside with both.
        EXPECT_FALSE(m_notifications.removeNotification("refused")) << c.notification;
        ASSERT_EQ(log.records.size(), 1u) << c.notification;
        EXPECT_EQ(log.records[0].priority, lang::log::PRIORITY_WARNING);
        EXPECT_EQ(setAsideReason(log.records[0].message, "localnotifications.json"),
                  "it does not follow its form: " + c.member);
    }
    // This is valid JSON, but "notifications" is required even when there is nothing to list. An
    // empty schedule has to be written as an empty array.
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
    // This first call already moves the folder away and puts a fresh schedule in its place. The
    // scheduling after it finds a regular file, hence one log line for the two calls.
    EXPECT_FALSE(m_notifications.removeNotification("folder"));
    EXPECT_TRUE(m_notifications.addNotificationAfter("folder", 60.0f, "", "", ""));
    EXPECT_EQ(scheduledNames(), std::vector<std::string>{"folder"});
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(setAsideReason(log.records[0].message, "localnotifications.json"), "it is not a regular file");
    const std::string aside = asidePath(log.records[0].message);
    // The folder was moved with what it holds, neither emptied nor deleted.
    EXPECT_EQ(io::test::readFile(aside + "/inside"), "kept");
}

TEST_F(LocalNotificationsTest, AScheduleThatCannotBeReadIsKeptAndNothingIsScheduled) {
    // A sysfs attribute says 4096 bytes and holds a few: its read stops short.
    ASSERT_EQ(::symlink("/sys/kernel/uevent_seqnum", appdata("localnotifications.json").c_str()), 0);
    support::LogCapture log;
    // A failed read does not show that the content is bad, so the schedule is neither moved nor
    // overwritten. Scheduling must then answer false, as it has nowhere to save the notification.
    EXPECT_FALSE(m_notifications.addNotificationAfter("unreadable", 60.0f, "", "", ""));
    EXPECT_FALSE(m_notifications.removeNotification("unreadable"));
    EXPECT_FALSE(m_notifications.addNotificationAfter("unreadable", 60.0f, "", "", ""));
    ASSERT_EQ(log.records.size(), 1u) << "once in the run";
    EXPECT_EQ(log.records[0].priority, lang::log::PRIORITY_ERROR);
    // The comparison stops before the number of bytes read, which depends on the system.
    EXPECT_EQ(
        log.records[0].message.rfind(appdata("localnotifications.json") +
                                         " is kept as it is, and nothing is saved to it in this run, since "
                                         "the read stopped after ",
                                     0),
        0u)
        << log.records[0].message;
    struct stat status {};
    // lstat looks at the link itself. stat would follow it and describe the sysfs file, and a link
    // replaced by a regular file could go unnoticed.
    ASSERT_EQ(::lstat(appdata("localnotifications.json").c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
}

TEST_F(LocalNotificationsTest, AScheduleSetAsideHasAnEmptyOneInItsPlaceAtOnce) {
    const std::string path = appdata("localnotifications.json");
    struct Case {
        const char* kind;
        // A function and not a ready-made file, because the rows use the same path and each must
        // fill it just before its own pass.
        std::function<void()> make; ///< puts it where the schedule belongs
        std::string reason;         ///< how the reason of its line begins
    };
    const Case cases[] = {
        {"not JSON", [&] { writeFile(path, "{\"notifications\": ["); }, "it is not JSON: "},
        {"not of its form", [&] { writeFile(path, "{\"notifications\": 5}"); },
         "it does not follow its form: "},
        {"a folder", [&] { ASSERT_EQ(::mkdir(path.c_str(), 0700), 0); }, "it is not a regular file"},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "it is not a regular file"},
        {"above its bound",
         [&] { io::test::makeUnfit(path, io::test::Unfit::ABOVE_BOUND, io::bounds::APP_DATA_JSON + 1); },
         "it is larger than "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Clears what the row before had set aside, so that the single name expected at the end of
        // the pass belongs to this row.
        for (const std::string& name : namesBeside(path)) {
            io::test::removeFolder(appdata(name));
        }
        // The path must be free again, since mkdir and mkfifo fail on a name that exists.
        io::test::removeFolder(path);
        // An ASSERT that fails inside `make` leaves only that lambda; the pass still goes on to
        // the checks below.
        c.make();
        // A read that waited for a writer of the FIFO would find it empty after a while.
        const io::test::FifoWriterLater writer(path);
        support::LogCapture log;
        // Nothing to cancel, and nothing of its own to write: the fresh schedule is the reader's.
        EXPECT_FALSE(m_notifications.removeNotification("set_aside"));
        EXPECT_EQ(io::test::typeOf(path), "file");
        // The fresh file holds the required empty array, not just "{}", which the next reading
        // would refuse in its turn.
        EXPECT_EQ(io::test::readFile(path), R"({"notifications":[]})");
        EXPECT_EQ(io::test::permissions(path), 0600u);
        ASSERT_EQ(log.records.size(), 1u);
        EXPECT_EQ(log.records[0].priority, lang::log::PRIORITY_WARNING);
        EXPECT_EQ(setAsideReason(log.records[0].message, "localnotifications.json").rfind(c.reason, 0), 0u)
            << log.records[0].message;
        EXPECT_EQ(namesBeside(path).size(), 1u);
        // The next run reads it whole, with no line.
        EXPECT_TRUE(inAnotherRun([] {
            // The child needs a capture of its own, as its copy of `log` already holds the warning
            // of the parent.
            support::LogCapture next;
            return !pf::LocalNotifications().removeNotification("set_aside") && next.records.empty();
        }));
    }
}

// Keeps every name it hears, in order, so a notification delivered twice would show up as two
// entries. Listeners are registered by address, so a test has to remove them before they go out of
// scope.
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
    // Adding the same listener again has no effect: `first` hears "launch" once, and a single
    // removal is enough to keep "again" from it.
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
    // Numbers are true unless zero. Strings go by their text: "YES" and "t" are true, " +007" is
    // true because of the 7 behind its zeros, "000" and the empty string are false. Objects and
    // arrays count as booleans that are false, even [true]. Only null counts as no boolean.
    const Case cases[] = {
        {"true", true, true},      {"false", true, false},   {"1", true, true},       {"0", true, false},
        {"0.5", true, true},       {"\"YES\"", true, true},  {"\"no\"", true, false}, {"\"t\"", true, true},
        {"\" +007\"", true, true}, {"\"000\"", true, false}, {"\"\"", true, false},   {"{}", true, false},
        {"[true]", true, false},   {"null", false, false},
    };
    for (const Case& c : cases) {
        writeFile(appdata("usersettings.json"), std::string("{\"switch\": ") + c.value + "}");
        // Made anew for each row and after the write, so it cannot hold the value of the row
        // before.
        const pf::AppSettings settings;
        EXPECT_EQ(settings.isBoolean("switch"), c.isBoolean) << c.value;
        EXPECT_EQ(settings.getBoolean("switch"), c.boolean) << c.value;
        EXPECT_FALSE(settings.isBoolean("absent"));
        // getBoolean answers false both for an absent setting and for one that is off; isBoolean
        // is what tells them apart.
        EXPECT_FALSE(settings.getBoolean("absent"));
    }
}

TEST_F(AppSettingsTest, AMissingFileHoldsNothingAndIsNotReported) {
    // A missing file is an ordinary state and not an unfit file, so it must not cause a warning.
    support::LogCapture log;
    EXPECT_FALSE(pf::AppSettings().isBoolean("notifications"));
    EXPECT_TRUE(log.records.empty());
}

TEST_F(AppSettingsTest, TheUsersFileIsNeverMovedOrOpenedToBeRefusedAndIsNamedOncePerRun) {
    const std::string path = appdata("usersettings.json");
    const std::string left = path + " is left as it is and not used, since ";
    // Device nodes of the test's own, where this user may make them; else a link to /dev/null stands in,
    // whose opens by other programs the watch would count, so it is not watched.
    const bool deviceNodes = support::makeDeviceNode(appdata("probe"), 3);
    // Saved at once, because the unlink that follows may overwrite errno.
    const int nodeError = errno;
    ::unlink(appdata("probe").c_str());
    if (!deviceNodes) {
        // The weaker form of the row is announced in the test output, so that a run without the
        // watch is not taken for a full one.
        std::cout
            << "[   NOTE   ] AppSettingsTest: the row \"a device\" puts a link to /dev/null in place of "
               "a device node of its own, which this user may not make ("
            << std::strerror(nodeError) << "), and does not watch it for opens\n";
    }
    struct Case {
        const char* kind;
        std::function<void()> make; ///< puts it where the settings file belongs
        std::string reason;         ///< how the line begins after "since "
        bool watched;               ///< the test may watch it for opens
        bool unreadableByModes;     ///< read by a process that file modes bind
    };
    const Case cases[] = {
        {"not JSON", [&] { writeFile(path, R"({"notifications": fals})"); }, "it is not JSON: ", false,
         false},
        {"JSON that is no object", [&] { writeFile(path, R"(["notifications"])"); },
         "it holds Array, not an Object", false, false},
        {"a folder",
         [&] {
             ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
             writeFile(path + "/inside", "kept");
         },
         "it is not a regular file", false, false},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "it is not a regular file", true,
         false},
        {"a device",
         [&] {
             if (deviceNodes) {
                 ASSERT_TRUE(support::makeDeviceNode(path, 3));
             } else {
                 ASSERT_EQ(::symlink("/dev/null", path.c_str()), 0);
             }
         },
         "it is not a regular file", deviceNodes, false},
        {"above its bound",
         [&] {
             io::test::makeUnfit(path, io::test::Unfit::ABOVE_BOUND, io::bounds::APP_DATA_JSON + 1, "{}");
         },
         "it is larger than " + std::to_string(io::bounds::APP_DATA_JSON) + " bytes", false, false},
        // A sysfs attribute says 4096 bytes and holds a few.
        {"a read that stops short",
         [&] { ASSERT_EQ(::symlink("/sys/kernel/uevent_seqnum", path.c_str()), 0); },
         "the read stopped after ", false, false},
        // As after one run under sudo: the user may not read it.
        {"no permission",
         [&] {
             writeFile(path, R"({"notifications": false})");
             ASSERT_EQ(::chmod(path.c_str(), 0), 0);
         },
         "errno 13 (Permission denied)", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        io::test::removeFolder(path);
        c.make();
        // Taken before the settings are read, to be compared afterwards: a file that was moved or
        // replaced would show another type or none.
        const std::string type = io::test::typeOf(path);
        // Only a regular file of the test's own has its mode changed, never what a link points at.
        const auto setMode = [&](mode_t mode) {
            if (type == "file") {
                ASSERT_EQ(::chmod(path.c_str(), mode), 0);
            }
        };
        // The row without permission was made with mode 0. It is opened up here so that the test
        // can read the content to compare later, and closed again just below.
        setMode(0600);
        const std::string content = type == "file" ? io::test::readFile(path) : "";
        if (c.unreadableByModes) {
            setMode(0);
        }
        // The watch starts after the test's own look at the path, so that it counts only what
        // happens while the settings are read.
        support::OpenWatch watch;
        if (c.watched) {
            watch.add(path);
        }
        // Root may read a file of mode 0, so without boundByFileModes the row without permission
        // would not see errno 13 in a run as root. The step returns what went wrong as text, empty
        // when all is right, and the check follows outside.
        const std::string said = support::boundByFileModes([&] {
            support::LogCapture log;
            // Read twice, as each scheduling reads the file anew: named once in the run.
            const pf::AppSettings first;
            const pf::AppSettings second;
            std::string wrong;
            if (first.isBoolean("notifications") || second.isBoolean("notifications")) {
                wrong += "a setting read; ";
            }
            // Returning here also protects the access to the first record below, which needs one
            // to exist.
            if (log.records.size() != 1) {
                return wrong + std::to_string(log.records.size()) + " lines";
            }
            const lang::log::Event& line = log.records[0];
            if (line.priority != lang::log::PRIORITY_WARNING || line.message.rfind(left + c.reason, 0) != 0) {
                wrong += "not the line: " + line.message;
            }
            return wrong;
        });
        EXPECT_EQ(said, "");
        // Opening can have effects of its own, such as waiting for a writer on a FIFO, so these
        // must be refused by their type without being opened.
        if (c.watched) {
            EXPECT_EQ(watch.opened(), std::vector<std::string>{}) << "never opened";
        }
        EXPECT_EQ(io::test::typeOf(path), type) << "left in its place";
        // Makes the row without permission readable again for the comparison of its content.
        setMode(0600);
        if (type == "file") {
            EXPECT_EQ(io::test::readFile(path), content) << "never written";
        }
        if (type == "folder") {
            EXPECT_EQ(io::test::readFile(path + "/inside"), "kept");
        }
        EXPECT_EQ(namesBeside(path), std::vector<std::string>{}) << "nothing set aside";
    }
}

TEST_F(AppSettingsTest, AUserFilesMemberOfTheWrongFormIsLeftOutAndTheOthersApply) {
    // Every JSON value is a setting (read as a bool), so the settings meet this only through a reader whose
    // members have a form of their own: booleans here.
    const std::string path = appdata("userswitches.json");
    // Two members are booleans and two are not, with the wrong ones between the right ones, so
    // reading must go on after a bad member.
    const std::string text = R"({"notifications": false, "sound": "loud", "far": 5, "near": true})";
    writeFile(path, text);
    support::LogCapture log;
    const util::JSON read = pf::detail::readUserJSON("userswitches.json", util::Schema::boolean());
    EXPECT_EQ(read, util::JSON(util::JSON::Members{{"near", true}, {"notifications", false}}));
    // The second reading gives the same members but adds no line, as the count below shows.
    EXPECT_EQ(pf::detail::readUserJSON("userswitches.json", util::Schema::boolean()), read);
    ASSERT_EQ(log.records.size(), 1u) << "once in the run";
    EXPECT_EQ(log.records[0].priority, lang::log::PRIORITY_WARNING);
    // The members left out are named in alphabetical order, "far" before "sound", although the
    // file has them the other way round.
    EXPECT_EQ(log.records[0].message, path + R"( is left as it is and used without "far", "sound", since )"
                                             R"("far" is not a boolean; "sound" is not a boolean)");
    EXPECT_EQ(io::test::readFile(path), text);
    EXPECT_EQ(namesBeside(path), std::vector<std::string>{});
}

TEST_F(LocalNotificationsTest, SchedulingReadsTheUserSettingsAndTheScheduleOnceEach) {
    writeFile(appdata("usersettings.json"), "{\"notifications\": fals");
    writeFile(appdata("localnotifications.json"), "{\"notifications\": [");
    support::LogCapture log;
    // A settings file that cannot be used counts as no settings at all. Notifications are then on,
    // so the scheduling goes through despite the broken file.
    EXPECT_TRUE(m_notifications.addNotificationAfter("read_once", 60.0f, "", "", ""));
    EXPECT_EQ(scheduledNames(), std::vector<std::string>{"read_once"});
    // One line for each file, the settings first: they are read before the schedule is touched.
    ASSERT_EQ(log.records.size(), 2u);
    EXPECT_EQ(log.records[0].message.rfind(
                  appdata("usersettings.json") + " is left as it is and not used, since it is not JSON: ", 0),
              0u)
        << log.records[0].message;
    EXPECT_EQ(setAsideReason(log.records[1].message, "localnotifications.json").rfind("it is not JSON: ", 0),
              0u);
    // The broken settings file still has its text, while the broken schedule beside it was
    // replaced in the same call.
    EXPECT_EQ(io::test::readFile(appdata("usersettings.json")), "{\"notifications\": fals");
}

TEST_F(LocalNotificationsTest, AScheduleThatIsNotARegularFileIsSetAsideOnceAndReplaced) {
    ASSERT_EQ(::mkfifo(appdata("localnotifications.json").c_str(), 0600), 0);
    // A read that waited for a writer of the FIFO would find it empty after a while.
    const io::test::FifoWriterLater writer(appdata("localnotifications.json"));
    support::LogCapture log;
    // The removal has nothing to cancel but already replaces the FIFO with a regular file, so the
    // scheduling that follows adds no second line.
    EXPECT_FALSE(m_notifications.removeNotification("after_fifo"));
    EXPECT_TRUE(m_notifications.addNotificationAfter("after_fifo", 60.0f, "", "", ""));
    EXPECT_EQ(scheduledNames(), std::vector<std::string>{"after_fifo"});
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].priority, lang::log::PRIORITY_WARNING);
    EXPECT_EQ(setAsideReason(log.records[0].message, "localnotifications.json"), "it is not a regular file");
}

} // namespace
