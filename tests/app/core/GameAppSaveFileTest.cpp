/*
 * Checks how GameApp reads its save file while it is constructed and how it writes it back on
 * saveLocalState(), on addScannedCar() and as it is destroyed. A typical test puts a prepared
 * save.json in the application-data folder, builds an application, and then compares the getters,
 * the files left in the folder and the captured log lines. A damaged file is expected to move to a
 * name ending in .unreadable, with the members that still read going into a fresh file, while a
 * file that cannot be read stays in place and blocks saving for that run. Order matters: the file
 * has to be there before the application is built, and a log capture made before it also sees the
 * lines of the start.
 */
#include "Components/Registration.h"
#include "app/AppFixture.h"
#include "support/AnotherUser.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <core/GameApp.h>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <io/ReadBounds.h>
#include <lang/Log.h>
#include <lang/log/OutsideText.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <util/JSON.h>
#include <vector>

namespace {

/// A complete save file as the application writes it, with a kart scanned.
const std::string COMPLETE_SAVE =
    R"({"lastDisplayedResultRaceID":7,"level":3,"scannedCars":["1.AmberArrow","2.BoltBuggy"],)"
    R"("score":120,"timeForRelease":1767225600,"tutoriaDisplayed":true})";

// The helpers look at the folder and the log from outside the application, so a test can check
// what is really on disk and not just what GameApp reports about itself.
class SaveFileTest : public apptest::AppFixture {
protected:
    std::string savePath() const { return appdata("save.json"); }

    /// The names in the application-data folder that end in ".unreadable".
    std::vector<std::string> filesSetAside() const {
        // The names come in the order readdir() gives them, so a test takes element 0 only after
        // checking that there is exactly one. A folder that cannot be opened gives an empty list,
        // the same as a folder with nothing set aside.
        std::vector<std::string> names;
        if (DIR* folder = ::opendir(appdata("").c_str())) {
            while (const dirent* entry = ::readdir(folder)) {
                const std::string name = entry->d_name;
                // The suffix is 11 characters long. The strict comparison asks for at least one
                // character before it, and it also keeps the unsigned subtraction from wrapping
                // round for short names such as "." and "..".
                if (name.size() > 11 && name.compare(name.size() - 11, 11, ".unreadable") == 0) {
                    names.push_back(name);
                }
            }
            ::closedir(folder);
        }
        return names;
    }

    /// The line of the save file set aside to the file `aside` of the folder because `why`.
    std::string setAsideLine(const std::string& aside, const std::string& why) const {
        // `why` is the clause that follows "since", for example "it is not a regular file", and
        // `aside` is a bare file name as filesSetAside() returns it, not a path.
        return savePath() + " moved aside to " + appdata(aside) + ", since " + why +
               "; a fresh file takes its place";
    }

    /// Whether `text` is a JSON object, whose members read or not one by one.
    static bool isObject(const std::string& text) {
        // The parse is the strict one, so a text with "score":- or "score":0700 counts as no
        // object at all. The damaged-file test relies on this to decide whether a fresh file
        // should have taken the old one's place.
        util::JSON value;
        try {
            value.parseStrict(text);
        } catch (const util::JSON::ParseError&) {
            return false;
        }
        return value.isObject();
    }

    // A smaller number is a more severe priority, hence the <=. Asking for PRIORITY_WARNING
    // therefore counts errors too, and an expected count of 1 rules out an error beside the
    // warning.
    static int countAtOrAbove(const support::LogCapture& log, int priority) {
        int found = 0;
        for (const lang::log::Event& record : log.records) {
            found += record.priority <= priority;
        }
        return found;
    }
};

// With no file in the folder the start must be silent and fall back to defaults. The saved text
// has no scannedCars member as long as no kart is scanned, which is why a file without that member
// is not treated as damaged in the cases further down.
TEST_F(SaveFileTest, AFirstStartReadsNothingAndSavesFiveMembersInOrder) {
    dmma::registerTypes(); // logs its component types once per process
    // Made after registerTypes(), whose lines would otherwise be captured in whichever test
    // happens to run first in the process and break the check for an empty log.
    support::LogCapture log;
    GameApp app(nullptr, nullptr);
    EXPECT_EQ(countAtOrAbove(log, lang::log::PRIORITY_WARNING), 0);
    // The streamed operands are evaluated only when the check fails, which means there is at least
    // one record, so front() is not called on an empty vector.
    EXPECT_TRUE(log.records.empty()) << log.records.front().tag << ": " << log.records.front().message;

    ASSERT_TRUE(app.saveLocalState());
    util::JSON saved;
    saved.parse(io::test::readFile(savePath()));
    std::vector<std::string> keys;
    for (const auto& member : saved.getObject()) {
        keys.emplace_back(member.first);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"lastDisplayedResultRaceID", "level", "score", "timeForRelease",
                                              "tutoriaDisplayed"}));
    // The race id defaults to -1 and not to 0, so later tests can tell a start that read nothing
    // from one that read a real id.
    EXPECT_EQ(saved.getInt("lastDisplayedResultRaceID"), -1);
    EXPECT_EQ(saved.getDouble("level"), 0.0);
    EXPECT_EQ(saved.getInt("score"), 0);
    EXPECT_EQ(saved.getInt64("timeForRelease"), 0);
    EXPECT_FALSE(saved.getBool("tutoriaDisplayed"));
}

TEST_F(SaveFileTest, ACompleteFileReadsBackAsItWasWritten) {
    io::test::writeFile(savePath(), COMPLETE_SAVE);
    {
        // The scope ends the application before the file is compared, so anything written on
        // destruction is covered by the byte-for-byte check as well.
        GameApp app(nullptr, nullptr);
        EXPECT_EQ(app.getLastDisplayedResultRaceID(), 7);
        EXPECT_EQ(app.getLevel(), 3.0f);
        // Loading sets the previous level and score to the values just read. Had they stayed at 0,
        // the start would look like a jump from 0 to 3 and from 0 to 120.
        EXPECT_EQ(app.getPreviousLevel(), 3.0f);
        EXPECT_EQ(app.getScore(), 120);
        EXPECT_EQ(app.getPreviousScore(), 120);
        EXPECT_EQ(app.getLaunchTime(), 1767225600);
        EXPECT_TRUE(app.isTutorialDisplayed());
        EXPECT_EQ(app.getScannedCars(), (std::vector<std::string>{"1.AmberArrow", "2.BoltBuggy"}));
        ASSERT_TRUE(app.saveLocalState());
    }
    EXPECT_EQ(io::test::readFile(savePath()), COMPLETE_SAVE);
    EXPECT_TRUE(filesSetAside().empty());
}

// A save with unchanged contents still returns true and still logs its "Saving... " line, so
// neither of these shows whether the file was touched. The test looks at the modification time
// instead.
TEST_F(SaveFileTest, ASaveThatChangesNothingLeavesTheFileAsItIs) {
    io::test::writeFile(savePath(), COMPLETE_SAVE);
    GameApp app(nullptr, nullptr);
    // The file carries a stamp that any write replaces.
    const timespec stamp[2] = {{946684800, 0}, {946684800, 0}};
    // The second element of the pair is the modification time, the one that written() compares. It
    // lies far enough in the past that a write during the test cannot produce it by chance.
    ASSERT_EQ(::utimensat(AT_FDCWD, savePath().c_str(), stamp, 0), 0);
    // A file that cannot be examined counts as written, so a save that made the file vanish also
    // fails the checks for an untouched file.
    const auto written = [this] {
        struct stat status {};
        return ::stat(savePath().c_str(), &status) != 0 || status.st_mtim.tv_sec != 946684800;
    };
    support::LogCapture log;
    EXPECT_TRUE(app.saveLocalState());
    EXPECT_FALSE(written());
    EXPECT_EQ(log.count(lang::log::PRIORITY_INFO, "", "Saving... " + lang::log::outside(COMPLETE_SAVE)), 1);

    // One changed member makes the text differ from the file, so this save has to write. The stamp
    // is then set again and the same state saved once more, which shows that the comparison is
    // with the latest text written and not with the text read at the start.
    app.setTutorialDisplayed(false);
    EXPECT_TRUE(app.saveLocalState());
    EXPECT_TRUE(written());
    ASSERT_EQ(::utimensat(AT_FDCWD, savePath().c_str(), stamp, 0), 0);
    EXPECT_TRUE(app.saveLocalState()); // what it has just written
    EXPECT_FALSE(written());
}

// 2.5 has an exact binary form, so it can be compared with == after passing through text and
// float. A level cut to a whole number on either the way in or the way out would come back as 2.
TEST_F(SaveFileTest, AFractionalLevelRoundTrips) {
    io::test::writeFile(savePath(),
                        R"({"lastDisplayedResultRaceID":-1,"level":2.5,"score":0,"timeForRelease":0,)"
                        R"("tutoriaDisplayed":false})");
    {
        GameApp app(nullptr, nullptr);
        EXPECT_EQ(app.getLevel(), 2.5f);
        ASSERT_TRUE(app.saveLocalState());
    }
    // The comma belongs to the search: it rules out longer spellings such as 2.50 or 2.5000001,
    // which would also begin with 2.5.
    EXPECT_NE(io::test::readFile(savePath()).find("\"level\":2.5,"), std::string::npos);
    GameApp again(nullptr, nullptr);
    EXPECT_EQ(again.getLevel(), 2.5f);
}

// One file text and what the start is expected to make of it. The table fills it by position, so
// the order of the fields must stay in step with every row.
struct DamagedFileCase {
    const char* name;
    std::string text;
    // True when the start should move the file away with one warning; false when it should leave
    // the file byte for byte as it was.
    bool setAside;
    // What is kept of COMPLETE_SAVE's values; the rest reads as at a first start.
    int lastResults;
    int score;
    float level;
    // The lowest value is written as -2147483647 - 1 in the table, since the literal 2147483648
    // does not fit a 32-bit int and the minus is applied only afterwards.
    std::int32_t launchTime;
    bool tutorial;
    std::vector<std::string> scanned;
};

// Each damaged object goes through a whole cycle: start, check the values, check both files, save,
// and start again. There are two grades of damage. An object with a bad member loses just that
// member, while a text that is not an object, or does not parse strictly, loses everything and
// gets no fresh file.
TEST_F(SaveFileTest, AnUnreadableFileIsSetAsideKeepingWhatStillReads) {
    const std::vector<std::string> both{"1.AmberArrow", "2.BoltBuggy"};
    // The large numbers sit at the edges of conversions. 2147483600 fits an int, but the nearest
    // float is 2147483648, one past the largest int, so that level reads as 0; 2147483520 is the
    // largest float below it and is kept. Cut to 32 bits, the launch time 4294967396 would become
    // 100 and the score 4294967303 would become 7, so a careless conversion would yield a
    // believable value where 0 is expected.
    const DamagedFileCase cases[] = {
        {"a score that is a string",
         R"({"lastDisplayedResultRaceID":7,"level":3,"scannedCars":["1.AmberArrow","2.BoltBuggy"],)"
         R"("score":"120","timeForRelease":1767225600,"tutoriaDisplayed":true})",
         true, 7, 0, 3, 1767225600, true, both},
        {"a missing race id",
         R"({"level":3,"scannedCars":["1.AmberArrow","2.BoltBuggy"],"score":120,"timeForRelease":1767225600,)"
         R"("tutoriaDisplayed":true})",
         true, -1, 120, 3, 1767225600, true, both},
        // A member that does not follow its schema is not read, whatever part of it does.
        {"a kart id that is no string",
         R"({"lastDisplayedResultRaceID":7,"level":3,"scannedCars":["1.AmberArrow",5,"2.BoltBuggy"],)"
         R"("score":120,"timeForRelease":1767225600,"tutoriaDisplayed":true})",
         true,
         7,
         120,
         3,
         1767225600,
         true,
         {}},
        {"a tutorial flag that is a string",
         R"({"lastDisplayedResultRaceID":7,"level":3,"scannedCars":["1.AmberArrow","2.BoltBuggy"],)"
         R"("score":120,"timeForRelease":1767225600,"tutoriaDisplayed":"true"})",
         true, 7, 120, 3, 1767225600, false, both},
        {"a null level",
         R"({"lastDisplayedResultRaceID":7,"level":null,"scannedCars":["1.AmberArrow","2.BoltBuggy"],)"
         R"("score":120,"timeForRelease":1767225600,"tutoriaDisplayed":true})",
         true, 7, 120, 0, 1767225600, true, both},
        {"no tutorial flag",
         R"({"lastDisplayedResultRaceID":7,"level":3,"scannedCars":["1.AmberArrow","2.BoltBuggy"],)"
         R"("score":120,"timeForRelease":1767225600})",
         true, 7, 120, 3, 1767225600, false, both},
        {"karts that are no array",
         R"({"lastDisplayedResultRaceID":7,"level":3,"scannedCars":"1.AmberArrow","score":120,)"
         R"("timeForRelease":1767225600,"tutoriaDisplayed":true})",
         true,
         7,
         120,
         3,
         1767225600,
         true,
         {}},
        {"a level beyond the float range",
         R"({"lastDisplayedResultRaceID":7,"level":1e300,"score":120,"timeForRelease":1767225600,)"
         R"("tutoriaDisplayed":true})",
         true,
         7,
         120,
         0,
         1767225600,
         true,
         {}},
        {"a level whose whole part does not fit an int",
         R"({"lastDisplayedResultRaceID":7,"level":1e10,"score":120,"timeForRelease":1767225600,)"
         R"("tutoriaDisplayed":true})",
         true,
         7,
         120,
         0,
         1767225600,
         true,
         {}},
        {"a level that fits a double but not, as a float, an int",
         R"({"lastDisplayedResultRaceID":7,"level":2147483600,"score":120,"timeForRelease":1767225600,)"
         R"("tutoriaDisplayed":true})",
         true,
         7,
         120,
         0,
         1767225600,
         true,
         {}},
        {"a launch time beyond 32 bits",
         R"({"lastDisplayedResultRaceID":7,"level":3,"score":120,"timeForRelease":4294967396,)"
         R"("tutoriaDisplayed":true})",
         true,
         7,
         120,
         3,
         0,
         true,
         {}},
        {"a launch time beyond every integer",
         R"({"lastDisplayedResultRaceID":7,"level":3,"score":120,"timeForRelease":1e300,)"
         R"("tutoriaDisplayed":true})",
         true,
         7,
         120,
         3,
         0,
         true,
         {}},
        {"a score beyond 32 bits",
         R"({"lastDisplayedResultRaceID":7,"level":3,"score":4294967303,"timeForRelease":1767225600,)"
         R"("tutoriaDisplayed":true})",
         true,
         7,
         0,
         3,
         1767225600,
         true,
         {}},
        {"a race id below 32 bits",
         R"({"lastDisplayedResultRaceID":-2147483649,"level":3,"score":120,"timeForRelease":1767225600,)"
         R"("tutoriaDisplayed":true})",
         true,
         -1,
         120,
         3,
         1767225600,
         true,
         {}},
        {"the ends of each range are no damage",
         R"({"lastDisplayedResultRaceID":-2147483648,"level":2147483520,"score":2147483647,)"
         R"("timeForRelease":-2147483648,"tutoriaDisplayed":true})",
         false,
         -2147483647 - 1,
         2147483647,
         2147483520.0f,
         -2147483647 - 1,
         true,
         {}},
        {"no scanned karts is no damage",
         R"({"lastDisplayedResultRaceID":7,"level":3,"score":120,"timeForRelease":1767225600,)"
         R"("tutoriaDisplayed":true})",
         false,
         7,
         120,
         3,
         1767225600,
         true,
         {}},
        {"text that is not JSON", R"({"lastDisplayedResultRaceID":7,"level":)", true, -1, 0, 0, 0, false, {}},
        // Read strictly: a lone minus is no score 0, and a leading zero no score 700.
        {"a score written as a lone minus",
         R"({"lastDisplayedResultRaceID":7,"level":3,"score":-,"timeForRelease":1767225600,)"
         R"("tutoriaDisplayed":true})",
         true,
         -1,
         0,
         0,
         0,
         false,
         {}},
        {"a score with a leading zero",
         R"({"lastDisplayedResultRaceID":7,"level":3,"score":0700,"timeForRelease":1767225600,)"
         R"("tutoriaDisplayed":true})",
         true,
         -1,
         0,
         0,
         0,
         false,
         {}},
        {"JSON that is no object", R"(["1.AmberArrow"])", true, -1, 0, 0, 0, false, {}},
        {"an empty file", "", true, -1, 0, 0, 0, false, {}},
    };
    for (const DamagedFileCase& damaged : cases) {
        SCOPED_TRACE(damaged.name);
        // Removes what the previous case set aside, as the checks below expect exactly one such
        // file. The save file itself needs no removal, because the next line replaces its text.
        for (const std::string& name : filesSetAside()) {
            ::unlink(appdata(name).c_str());
        }
        io::test::writeFile(savePath(), damaged.text);
        // Used twice with the same expectations: on the application that met the damaged file, and
        // on the next one, which reads the fresh file.
        const auto expectValues = [&damaged](const GameApp& app) {
            EXPECT_EQ(app.getLastDisplayedResultRaceID(), damaged.lastResults);
            EXPECT_EQ(app.getScore(), damaged.score);
            EXPECT_EQ(app.getPreviousScore(), damaged.score);
            EXPECT_EQ(app.getLevel(), damaged.level);
            EXPECT_EQ(app.getLaunchTime(), damaged.launchTime);
            EXPECT_EQ(app.isTutorialDisplayed(), damaged.tutorial);
            EXPECT_EQ(app.getScannedCars(), damaged.scanned);
        };
        support::LogCapture log;
        // Held by pointer so that it can be ended in the middle of the case, before the next
        // start.
        auto app = std::make_unique<GameApp>(nullptr, nullptr);
        expectValues(*app);

        const std::vector<std::string> aside = filesSetAside();
        // Damage gives a single line for the whole file, and an undamaged file gives none.
        EXPECT_EQ(countAtOrAbove(log, lang::log::PRIORITY_WARNING), damaged.setAside ? 1 : 0);
        if (!damaged.setAside) {
            EXPECT_TRUE(aside.empty());
            EXPECT_EQ(io::test::readFile(savePath()), damaged.text);
            continue;
        }
        ASSERT_EQ(aside.size(), 1u);
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix. The name thus begins with "save.json." and ends in ".unreadable", with the
        // part between left open.
        EXPECT_EQ(aside[0].rfind("save.json.", 0), 0u);
        EXPECT_EQ(io::test::readFile(appdata(aside[0])), damaged.text);
        // Without an object there is no member to carry over, so the place stays empty after the
        // start. The text set aside is still complete, and its mode lets nobody but the owner read
        // it.
        if (!isObject(damaged.text)) {
            EXPECT_EQ(io::test::permissions(appdata(aside[0])), 0600u);
            EXPECT_FALSE(io::test::fileExists(savePath())) << "nothing read, nothing in its place";
            continue;
        }
        // What read takes the file's place at once, as a save writes it: a save finds it there and writes
        // nothing, and the next start reads it whole, with no line.
        ASSERT_TRUE(io::test::fileExists(savePath())) << "a fresh file in its place";
        EXPECT_EQ(io::test::permissions(savePath()), 0600u);
        const std::string fresh = io::test::readFile(savePath());
        // The start writes the fresh file without the "Saving... " line. That line comes from
        // saveLocalState() below, where the count goes from 0 to 1 although the file is not
        // written again.
        EXPECT_EQ(log.count(lang::log::PRIORITY_INFO, "", "Saving... " + lang::log::outside(fresh)), 0);
        // The file carries a stamp that any write replaces.
        const timespec stamp[2] = {{946684800, 0}, {946684800, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, savePath().c_str(), stamp, 0), 0);
        EXPECT_TRUE(app->saveLocalState());
        EXPECT_EQ(log.count(lang::log::PRIORITY_INFO, "", "Saving... " + lang::log::outside(fresh)), 1)
            << fresh;
        struct stat status {};
        ASSERT_EQ(::stat(savePath().c_str(), &status), 0);
        EXPECT_EQ(status.st_mtim.tv_sec, 946684800) << "not written again";
        // The extra save must not set aside the fresh file in its turn.
        EXPECT_EQ(filesSetAside(), aside);
        // Ends the first application before the second one starts, so whatever it does to the file
        // on destruction is over by the time the file is read again.
        app.reset();
        support::LogCapture next;
        // The temporary lives until the end of this statement, so the application starts, is
        // checked and ends while `next` is capturing.
        expectValues(GameApp(nullptr, nullptr));
        EXPECT_EQ(countAtOrAbove(next, lang::log::PRIORITY_WARNING), 0) << "the next start reads it whole";
    }
}

// Covers the case where the damaged file has been recognised but its replacement cannot be written
// at the start. The values that did read live in memory until the destructor saves them.
TEST_F(SaveFileTest, WhatReadIsSavedAsTheApplicationQuitsWhenItsFreshFileCannotBeWritten) {
    const std::string edited =
        R"({"lastDisplayedResultRaceID":7,"level":"five","scannedCars":["1.AmberArrow","2.BoltBuggy"],)"
        R"("score":4321,"timeForRelease":1767225600,"tutoriaDisplayed":true})";
    io::test::writeFile(savePath(), edited);
    // The temporary file of the fresh one cannot be made where a folder stands, whoever runs the test.
    ASSERT_EQ(::mkdir(appdata("save.json.tmp").c_str(), 0700), 0);
    {
        support::LogCapture log;
        GameApp app(nullptr, nullptr);
        EXPECT_EQ(app.getScore(), 4321);
        EXPECT_EQ(countAtOrAbove(log, lang::log::PRIORITY_ERROR), 1) << "the fresh file was not written";
        EXPECT_EQ(io::test::readFile(savePath()), edited) << "it stays in its place";
        // The damaged text is now in two places, under its own name and under the name set aside,
        // so the copy does not depend on the fresh file being written.
        ASSERT_EQ(filesSetAside().size(), 1u);
        EXPECT_EQ(io::test::readFile(appdata(filesSetAside()[0])), edited);
        // Clears the way while the application is still alive. The write on its destruction, at
        // the end of this scope, needs the temporary name to be free.
        ASSERT_EQ(::rmdir(appdata("save.json.tmp").c_str()), 0);
    }
    // The level "five" did not read and has become 0; the other members have the values of the
    // edited file.
    EXPECT_EQ(io::test::readFile(savePath()),
              R"({"lastDisplayedResultRaceID":7,"level":0,"scannedCars":["1.AmberArrow","2.BoltBuggy"],)"
              R"("score":4321,"timeForRelease":1767225600,"tutoriaDisplayed":true})")
        << "what read is saved as the application quits";
    GameApp next(nullptr, nullptr);
    EXPECT_EQ(next.getScore(), 4321);
    EXPECT_EQ(next.getScannedCars(), (std::vector<std::string>{"1.AmberArrow", "2.BoltBuggy"}));
    EXPECT_EQ(filesSetAside().size(), 1u) << "read whole, set aside no more";
}

TEST_F(SaveFileTest, AFolderInItsPlaceIsSetAsideSoThatTheNextSaveWorks) {
    // A folder can be renamed just as a file can, which frees the path. Left in place, it would
    // make later saves fail, as a file cannot be renamed over a folder.
    ASSERT_EQ(::mkdir(savePath().c_str(), 0700), 0);
    support::LogCapture log;
    GameApp app(nullptr, nullptr);
    EXPECT_EQ(app.getLastDisplayedResultRaceID(), -1);
    ASSERT_EQ(filesSetAside().size(), 1u);
    EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "",
                        setAsideLine(filesSetAside()[0], "it is not a regular file")),
              1);
    EXPECT_TRUE(app.saveLocalState());
    EXPECT_TRUE(io::test::fileExists(savePath()));
}

// A file that is barred is not a damaged one: its contents may be perfectly good, so it is neither
// moved nor replaced, and the application runs on first-start values without saving.
TEST_F(SaveFileTest, AGoodFileThatCannotBeReadIsKeptAndNeverWritten) {
    // As after one run under sudo: the file belongs to root, and the program runs as its user, whom its
    // mode bars.
    io::test::writeFile(savePath(), COMPLETE_SAVE);
    // Mode 0 bars even the owner, but not root, which passes over file modes. That is why the
    // application below runs inside boundByFileModes().
    ASSERT_EQ(::chmod(savePath().c_str(), 0), 0);
    const std::string kept =
        savePath() + " is kept as it is, and nothing is saved to it in this run, since errno 13 (Permission "
                     "denied)";
    // The lambda gathers what went wrong as text and hands it back, so a single comparison outside
    // reports all of it.
    const std::string said = support::boundByFileModes([&] {
        support::LogCapture log;
        GameApp app(nullptr, nullptr);
        std::string wrong;
        if (app.getScore() != 0 || !app.getScannedCars().empty()) {
            wrong += "not the values of a first start; ";
        }
        app.setTutorialDisplayed(true);
        if (app.saveLocalState()) {
            wrong += "saved; ";
        }
        // Adding a kart would normally save at once. Here it must neither write nor add a second
        // line about the file to the one logged at the start.
        app.addScannedCar("6.FlintFlyer");
        // The lines about the save file: that one alone (the sound clips may say their own, where the other
        // user cannot read them).
        std::vector<std::string> lines;
        for (const lang::log::Event& record : log.records) {
            if (record.priority <= lang::log::PRIORITY_WARNING &&
                record.message.find(savePath()) != std::string::npos) {
                lines.push_back(record.message);
            }
        }
        if (lines != std::vector<std::string>{kept}) {
            wrong += "not the one line: " + (lines.empty() ? std::string("none") : lines.front());
        }
        return wrong;
    });
    EXPECT_EQ(said, "");
    ::chmod(savePath().c_str(), 0600);
    // The mode was put back just above so that the text can be read here.
    EXPECT_EQ(io::test::readFile(savePath()), COMPLETE_SAVE);
    EXPECT_TRUE(filesSetAside().empty());
    // No temporary file may be left beside the kept one.
    EXPECT_FALSE(io::test::fileExists(savePath() + ".tmp"));
}

// Getting fewer bytes than the size promised does not show that the file is damaged, so it is
// treated like one that cannot be read: one line in the log, nothing moved, and saving refused.
TEST_F(SaveFileTest, AFileWhoseReadStopsShortIsKept) {
    // A sysfs attribute says 4096 bytes and holds a few.
    ASSERT_EQ(::symlink("/sys/kernel/uevent_seqnum", savePath().c_str()), 0);
    support::LogCapture log;
    GameApp app(nullptr, nullptr);
    EXPECT_EQ(countAtOrAbove(log, lang::log::PRIORITY_WARNING), 1);
    EXPECT_FALSE(app.saveLocalState());
    struct stat status {};
    // lstat() looks at the link itself. stat() would follow it to the attribute and could not show
    // whether the link had been replaced by a file.
    ASSERT_EQ(::lstat(savePath().c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode)) << "the link stays";
    EXPECT_TRUE(filesSetAside().empty());
}

TEST_F(SaveFileTest, AFileThatIsNoSaveFileIsSetAsideUnreadWithOneLine) {
    struct Case {
        const char* name;
        // Returns void because ASSERT_EQ needs that of the function around it. A failed assertion
        // in here ends the lambda and not the test.
        std::function<void()> make; ///< puts it where the save file belongs
        std::string why;
    };
    const Case cases[] = {
        {"FIFO", [this] { ASSERT_EQ(::mkfifo(savePath().c_str(), 0600), 0); }, "it is not a regular file"},
        {"above the bound",
         [this] {
             io::test::writeFile(savePath(), "");
             // Extending the empty file gives it a size one byte past the bound without writing
             // that much data, which is enough because the size alone decides.
             ASSERT_EQ(::truncate(savePath().c_str(), static_cast<off_t>(io::bounds::SAVE_FILE + 1)), 0);
         },
         "it is larger than " + std::to_string(io::bounds::SAVE_FILE) +
             " bytes, the most read of such a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        // Were the start to wait for a writer of the FIFO, it would find an empty file after a while.
        const io::test::FifoWriterLater writer(savePath());
        support::LogCapture log;
        GameApp app(nullptr, nullptr);
        EXPECT_EQ(app.getLastDisplayedResultRaceID(), -1);
        const std::vector<std::string> aside = filesSetAside();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "", setAsideLine(aside[0], c.why)), 1);
        EXPECT_EQ(countAtOrAbove(log, lang::log::PRIORITY_WARNING), 1);
        // The save works at once because the path is free again. Both files are then removed, so
        // that the next case finds a clear path and counts one file set aside.
        EXPECT_TRUE(app.saveLocalState());
        ::unlink(appdata(aside[0]).c_str());
        ::unlink(savePath().c_str());
    }
}

// Just the two members holding strings are named. The absent scannedCars is no damage, and neither
// is the order of the members, although lastDisplayedResultRaceID comes last here.
TEST_F(SaveFileTest, TheWarningNamesTheMembersThatDidNotRead) {
    io::test::writeFile(savePath(),
                        R"({"level":"high","score":"many","timeForRelease":0,"tutoriaDisplayed":false,)"
                        R"("lastDisplayedResultRaceID":1})");
    support::LogCapture log;
    GameApp app(nullptr, nullptr);
    ASSERT_EQ(filesSetAside().size(), 1u);
    const std::string expected =
        setAsideLine(filesSetAside()[0], "these members did not read: \"level\", \"score\"");
    EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "", expected), 1);
}

TEST_F(SaveFileTest, AddingAKartAlreadyScannedWritesNothing) {
    // Written with a layout the application never writes, so that any rewrite shows.
    const std::string text =
        "{ \"lastDisplayedResultRaceID\": -1, \"level\": 0, \"scannedCars\": [\"3.CinderCruiser\"],\n"
        "  \"score\": 0, \"timeForRelease\": 0, \"tutoriaDisplayed\": false }";
    io::test::writeFile(savePath(), text);
    GameApp app(nullptr, nullptr);
    // Made after the start, so an empty log speaks for addScannedCar() alone.
    support::LogCapture log;
    app.addScannedCar("3.CinderCruiser");
    EXPECT_EQ(io::test::readFile(savePath()), text);
    EXPECT_TRUE(log.records.empty());

    // A new kart goes to the end of the list and is saved at once, with no call to
    // saveLocalState().
    app.addScannedCar("4.DashDragster");
    EXPECT_EQ(app.getScannedCars(), (std::vector<std::string>{"3.CinderCruiser", "4.DashDragster"}));
    EXPECT_NE(io::test::readFile(savePath()).find(R"("scannedCars":["3.CinderCruiser","4.DashDragster"])"),
              std::string::npos);
}

// The new text goes to save.json.tmp first and replaces save.json only when complete, so failing
// at the first step leaves the old file whole.
TEST_F(SaveFileTest, AFailedSaveKeepsThePreviousFileAndTheApplication) {
    io::test::writeFile(savePath(), COMPLETE_SAVE);
    GameApp app(nullptr, nullptr);
    app.setTutorialDisplayed(false);
    // The temporary file cannot be made where a folder stands, whoever runs the test.
    ASSERT_EQ(::mkdir(appdata("save.json.tmp").c_str(), 0700), 0);
    support::LogCapture log;
    EXPECT_FALSE(app.saveLocalState());
    EXPECT_EQ(io::test::readFile(savePath()), COMPLETE_SAVE);
    EXPECT_EQ(countAtOrAbove(log, lang::log::PRIORITY_ERROR), 1);
    app.addScannedCar("5.EmberExpress"); // fails the same way, and returns
    EXPECT_EQ(io::test::readFile(savePath()), COMPLETE_SAVE);
}

TEST_F(SaveFileTest, ASaveWhoseFileCannotBePutInPlaceIsAFailure) {
    GameApp app(nullptr, nullptr);
    // Made after the start, which would have set it aside: the new file cannot replace a folder.
    ASSERT_EQ(::mkdir(savePath().c_str(), 0700), 0);
    // A file inside shows that the folder was not emptied or removed to make room for the save.
    io::test::writeFile(savePath() + "/kept", "x");
    support::LogCapture log;
    EXPECT_FALSE(app.saveLocalState());
    EXPECT_EQ(io::test::readFile(savePath() + "/kept"), "x");
    // Here the temporary file could be written and only the last step failed, so it has to be
    // cleared away again.
    EXPECT_FALSE(io::test::fileExists(appdata("save.json.tmp")));
    EXPECT_EQ(countAtOrAbove(log, lang::log::PRIORITY_ERROR), 1);
}

TEST_F(SaveFileTest, ASaveIntoAReadOnlyFolderKeepsThePreviousFile) {
    // The modes set below keep the file readable and take the write permission from its folder, so
    // the start reads normally and only creating a new file there fails.
    io::test::writeFile(savePath(), COMPLETE_SAVE);
    ::chmod(m_folder.path().c_str(), 0755);
    ::chmod(savePath().c_str(), 0644);
    ::chmod(appdata("").c_str(), 0555);
    // Modes bind root only without the capabilities that pass over them, which the child process gives up.
    // The child runs this test anew, in a folder of its own, which it removes itself (as its owner), as
    // exit() does not end the objects of this scope.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit code carries the result out of the child: 0 when the save failed and the old text
    // is intact, 1 when either does not hold, and 2 when the child could not be bound by file
    // modes. The text is read before the folder is made writable again, and that has to come
    // before its removal.
    EXPECT_EXIT(
        {
            if (!support::bindByFileModes().empty()) {
                std::exit(2);
            }
            bool failed = false;
            {
                GameApp app(nullptr, nullptr);
                app.setTutorialDisplayed(false);
                failed = !app.saveLocalState();
                app.addScannedCar("6.FlintFlyer");
            }
            const bool kept = io::test::readFile(savePath()) == COMPLETE_SAVE;
            ::chmod(appdata("").c_str(), 0700);
            io::test::removeFolder(m_folder.path());
            std::exit(failed && kept ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    ::chmod(appdata("").c_str(), 0700);
}

} // namespace
