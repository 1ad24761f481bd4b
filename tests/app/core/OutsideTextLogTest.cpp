// Text from the game server and from the save file reaches the log bounded, and printed, escaped and on one
// line.

#include "GameServerFixture.h"
#include "RawReplyFixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <io/TestFiles.h>
#include <lang/System.h>
#include <support/LogCapture.h>
#include <support/LogLineCheck.h>
#include <unistd.h>

namespace {

using support::expectFit;
using support::HOSTILE_JSON;
using support::HUGE_KEY;
using support::logged;

/// A member whose key is the hostile text and a megabyte, and whose value is the hostile text.
std::string hostileMember() {
    return "\"" + HOSTILE_JSON + HUGE_KEY + "\": \"" + HOSTILE_JSON + "\"";
}

/// A state document the application takes, with a race on the hostile track and the hostile member.
std::string hostileState() {
    return R"({"secondsToRelease": 0, "score": 1, "level": 1, "myRaceCount": 1, "upcomingRace": {"raceId": 5,
        "track": ")" +
           HOSTILE_JSON + R"(", "secondsToRaceEnd": 600, "selectedKarts": ["a", "b", "c"]}, )" +
           hostileMember() + "}";
}

/// Replies up to a few megabytes are read, so that a megabyte key reaches the readers.
void takeLargeReplies() {
    util::Settings::instance().set("jsonReplyLimitBytes", std::to_string(std::size_t{4} << 20));
}

class OutsideTextLogTest : public apptest::GameServerFixture {
protected:
    void SetUp() override {
        GameServerFixture::SetUp();
        takeLargeReplies();
    }
};

TEST_F(OutsideTextLogTest, TheAppsReadersLogOutsideTextEscapedBoundedAndOnOneLine) {
    struct Case {
        const char* what;
        std::function<void()> feed;
        /// The words of the record that shows the text.
        std::string shown;
    };
    const Case cases[] = {
        {"a state document, logged whole",
         [this] {
             startServer(apptest::QUIET_SCENARIO);
             m_server->replaceStateDocument(util::JSON().parse(hostileState()));
             startApp();
             ASSERT_TRUE(refreshAndWait());
         },
         "REQUEST_GETSTATE_COMPLETE "},
        {"a vote reply merged into the state",
         [this] {
             startApp().mergeState(util::JSON().parse(hostileState()));
             m_app->mergeState(util::JSON().parse(R"({"upcomingRace": {"track": ")" + HOSTILE_JSON + "\"}}"));
         },
         "Merged state: "},
        {"a vote reply that cannot merge, naming its key",
         [this] {
             startApp().mergeState(util::JSON().parse(hostileState()));
             m_app->mergeState(util::JSON().parse("{\"" + HOSTILE_JSON + HUGE_KEY + "\": {\"a\": 1}}"));
         },
         "Merge refused: \""},
        {"the save file, logged whole at the start",
         [this] {
             io::test::writeFile(appdata("save.json"), support::HOSTILE_TEXT + HUGE_KEY);
             startApp();
         },
         "Loading... "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            support::LogCapture log;
            c.feed();
            EXPECT_TRUE(logged(log, c.shown));
            expectFit(log);
        }
        m_app.reset();
        m_server.reset();
        ::unlink(appdata("save.json").c_str());
    }
}

/// A game server whose state document has a race whose next race event is due at once, and whose every
/// race-event reply is refused by its schema while holding the hostile text and a megabyte key. The pauses
/// between requests pass on a clock the test moves.
class RefusedRaceEventTest : public apptest::RawReplyFixture {
protected:
    void SetUp() override {
        RawReplyFixture::SetUp();
        takeLargeReplies();
        reply("/getstate", R"({"secondsToRelease": 0, "score": 1, "level": 1, "upcomingRace": {"raceId": 5,
                "secondsToRaceEnd": 600, "selectedKarts": ["a", "b", "c"],
                "raceIncidents": {"secondsToNextIncident": 0}}})");
        reply("/startnextincident",
              R"({"upcomingRace": {"raceIncidents": {"secondsToNextIncident": "soon"}}, )" + hostileMember() +
                  "}");
    }
};

TEST_F(RefusedRaceEventTest, ARefusedReplyIsShownWholeOnceWhenItsRefusalStarts) {
    support::LogCapture log;
    startApp();
    ASSERT_TRUE(refreshAndWait());
    int asked = 0;
    for (int attempt = 0; attempt < 20 && asked < 3; ++attempt) {
        // Past the longest pause that three failures start.
        lang::System::advanceStoppedClock(5'000'000);
        ASSERT_TRUE(refreshAndWait());
        asked = 0;
        for (const lang::log::Event& record : log.records) {
            asked += record.message == "/startnextincident/";
        }
    }
    ASSERT_EQ(asked, 3);
    int shown = 0;
    int refusals = 0;
    for (const lang::log::Event& record : log.records) {
        shown += record.message.rfind("REQUEST_STARTNEXTINCIDENT_COMPLETE", 0) == 0;
        refusals += record.message.rfind("REQUEST_STARTNEXTINCIDENT failed: ", 0) == 0;
    }
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(refusals, 1);
    expectFit(log);
}

} // namespace
