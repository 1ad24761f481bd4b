// State documents as the game server sends them, and what the application's queries then answer.

#include "app/core/GameServerFixture.h"
#include "support/LogCapture.h"

#include <array>
#include <core/SharedSelectionState.h>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <lang/EventLink.h>
#include <optional>
#include <vector>

namespace {

/// What one state reply left.
struct Observed {
    std::array<std::string, 3> slots;
    std::optional<std::vector<std::string>> selectionPosted;
    int errors = 0;
    /// ERROR lines that name a member out of range.
    int outOfRange = 0;
    std::size_t stateRequests = 0;
    std::size_t raceEventRequests = 0;
};

struct DocumentCase {
    const char* name;
    const char* document;
    std::function<void(const GameApp&, const Observed&)> check;
};

class StateDocumentTest : public apptest::GameServerFixture {
protected:
    /// A fresh application (no save file) receives `document` as its first state; the shared selection is
    /// live with its slots "old0", "old1", "old2".
    Observed receive(const char* document) {
        std::remove(appdata("save.json").c_str());
        m_server->replaceStateDocument(util::JSON().parse(document));
        startApp();
        GameStateManager::FactoryBase* factory = Singleton<GameStateManager::Factory<SharedSelectionState>>::m_instance;
        factory->create();
        Singleton<SharedSelectionState>::m_instance->votedKarts = {"old0", "old1", "old2"};

        Observed observed;
        auto link = lang::event::listen(GameApp::KART_SELECTION_UPDATED,
                                        [&observed](std::vector<std::string> karts) { observed.selectionPosted = karts; });
        support::LogCapture log;
        const std::size_t before = m_server->received().size();
        EXPECT_TRUE(refreshAndWait());
        lang::event::process(0);
        EXPECT_TRUE(refreshAndWait()); // whatever falls due at once: a race event
        observed.slots = Singleton<SharedSelectionState>::m_instance->votedKarts;
        for (const lang::log::Event& record : log.records) {
            observed.errors += record.priority == lang::log::PRIORITY_ERROR;
            observed.outOfRange += record.priority == lang::log::PRIORITY_ERROR &&
                                   record.message.find("\" is out of range") != std::string::npos;
        }
        const auto requests = m_server->received();
        for (std::size_t i = before; i < requests.size(); ++i) {
            ++(requests[i].path.rfind("/getstate/", 0) == 0 ? observed.stateRequests : observed.raceEventRequests);
        }
        factory->destroy();
        return observed;
    }
};

TEST_F(StateDocumentTest, EachDocumentGivesItsQueries) {
    // A document with a number out of range is refused whole, with one ERROR naming the member.
    const auto refused = [](const GameApp& app, const Observed& seen) {
        EXPECT_TRUE(app.getState().isNull());
        EXPECT_EQ(app.getPlayerScore(), 0);
        EXPECT_EQ(app.getPlayerLevel(), 0.0f);
        EXPECT_EQ(app.getSecondsUntilLaunch(), -1);
        EXPECT_FALSE(app.isRaceOn());
        EXPECT_EQ(seen.errors, 1);
        EXPECT_EQ(seen.outOfRange, 1);
    };
    const DocumentCase cases[] = {
        {"no upcoming race", R"({"secondsToRelease": 50, "score": 7, "level": 2.5, "myRaceCount": 3})",
         [](const GameApp& app, const Observed& seen) {
             EXPECT_FALSE(app.isRaceOn());
             EXPECT_FALSE(app.isVoteNeeded());
             EXPECT_EQ(app.getSecondsUntilRaceOver(), -1);
             EXPECT_EQ(app.getCurrentRackTrackID(), "UNKNOWN_TRACK");
             EXPECT_EQ(app.getUpcomingRaceId(), -1);
             EXPECT_EQ(app.getMyRaceCount(), 3);
             EXPECT_EQ(app.getPlayerScore(), 7);
             EXPECT_EQ(app.getPlayerLevel(), 2.5f);
             EXPECT_FALSE(app.getRaceIncident());
             EXPECT_FALSE(seen.selectionPosted);
             EXPECT_EQ(seen.stateRequests, 1u); // asked again only after the slow period
             EXPECT_FALSE(app.getState().has("upcomingRace")); // reads add nothing
         }},
        {"upcoming race null", R"({"secondsToRelease": 50, "score": 7, "level": 2, "upcomingRace": null})",
         [](const GameApp& app, const Observed&) {
             EXPECT_FALSE(app.isRaceOn());
             EXPECT_EQ(app.getCurrentRackTrackID(), "UNKNOWN_TRACK");
             EXPECT_EQ(app.getUpcomingRaceId(), -1);
         }},
        {"five selected karts",
         R"({"secondsToRelease": 0, "score": 0, "level": 1, "upcomingRace": {"raceId": 9, "track": "JUNGLE",
             "secondsToRaceEnd": 60, "selectedKarts": ["a", "b", "c", "d", "e"]}})",
         [](const GameApp& app, const Observed& seen) {
             EXPECT_TRUE(app.isRaceOn());
             EXPECT_TRUE(app.isVoteNeeded()); // a vote is done with exactly three
             EXPECT_EQ(app.getUpcomingRaceId(), 9);
             EXPECT_EQ(app.getCurrentRackTrackID(), "JUNGLE");
             EXPECT_EQ(seen.slots, (std::array<std::string, 3>{"a", "b", "c"}));
             EXPECT_EQ(seen.selectionPosted, (std::vector<std::string>{"a", "b", "c"}));
         }},
        {"one selected kart, not a string",
         R"({"secondsToRelease": 0, "score": 0, "level": 1, "upcomingRace": {"secondsToRaceEnd": 60,
             "selectedKarts": [7]}})",
         [](const GameApp& app, const Observed& seen) {
             EXPECT_TRUE(app.isVoteNeeded());
             EXPECT_EQ(app.getUpcomingRaceId(), -1); // a race without an id
             EXPECT_EQ(seen.slots, (std::array<std::string, 3>{"7", "old1", "old2"}));
             EXPECT_EQ(seen.selectionPosted, (std::vector<std::string>{"7"}));
         }},
        {"no selected kart",
         R"({"secondsToRelease": 0, "score": 0, "level": 1, "upcomingRace": {"secondsToRaceEnd": 60,
             "selectedKarts": []}})",
         [](const GameApp& app, const Observed& seen) {
             EXPECT_TRUE(app.isVoteNeeded());
             EXPECT_EQ(seen.slots, (std::array<std::string, 3>{"old0", "old1", "old2"}));
             EXPECT_EQ(seen.selectionPosted, std::vector<std::string>());
         }},
        {"score missing", R"({"secondsToRelease": 50, "level": 4, "upcomingRace": {"secondsToRaceEnd": 60}})",
         [](const GameApp& app, const Observed& seen) {
             EXPECT_TRUE(app.getState().isNull()); // refused whole
             EXPECT_EQ(app.getSecondsUntilLaunch(), -1);
             EXPECT_EQ(app.getPlayerLevel(), 0.0f);
             EXPECT_FALSE(app.isRaceOn());
             EXPECT_EQ(seen.errors, 1);         // said once, however often it is refused
             EXPECT_EQ(seen.stateRequests, 1u); // asked again only after a pause
         }},
        {"level beyond the float range", R"({"secondsToRelease": 50, "score": 1, "level": 1e300})",
         [](const GameApp& app, const Observed& seen) {
             EXPECT_TRUE(app.getState().isNull());
             EXPECT_EQ(app.getPlayerLevel(), 0.0f);
             EXPECT_EQ(seen.errors, 1);
         }},
        {"race end missing", R"({"secondsToRelease": 50, "score": 1, "level": 4, "upcomingRace": {"raceId": 3}})",
         [](const GameApp& app, const Observed& seen) {
             EXPECT_TRUE(app.getState().isNull());
             EXPECT_EQ(seen.errors, 1);
         }},
        {"voucher before the launch",
         R"({"secondsToRelease": 2, "score": 0, "level": 1, "voucherCode": "V-1"})",
         [](const GameApp& app, const Observed&) {
             std::string code = "unchanged";
             EXPECT_FALSE(app.getIsGameLiveAndVoucherCode(code));
             EXPECT_EQ(code, "unchanged");
             EXPECT_GE(app.getSecondsUntilLaunch(), 1);
         }},
        {"voucher at the launch", R"({"secondsToRelease": 0, "score": 0, "level": 1, "voucherCode": "V-1"})",
         [](const GameApp& app, const Observed&) {
             std::string code;
             EXPECT_TRUE(app.getIsGameLiveAndVoucherCode(code));
             EXPECT_EQ(code, "V-1");
             EXPECT_EQ(app.getSecondsUntilLaunch(), 0);
         }},
        {"race event without points",
         R"({"secondsToRelease": 0, "score": 0, "level": 1, "upcomingRace": {"raceId": 4, "secondsToRaceEnd": 60,
             "raceIncidents": {"secondsToNextIncident": 0, "currentIncident": {"secondsToEnd": 5, "kart": "k",
             "incidentType": "BOOST", "resolution": "TAP", "incidentId": "e1"}}}})",
         [](const GameApp& app, const Observed& seen) {
             EXPECT_FALSE(app.getRaceIncident());
             EXPECT_EQ(seen.raceEventRequests, 0u); // due at once: asked only after a pause
             EXPECT_GE(seen.errors, 1);
         }},
        {"score beyond 32 bits", R"({"secondsToRelease": 0, "score": 4294967303, "level": 1})", refused},
        {"level whose floor is beyond int", R"({"secondsToRelease": 0, "score": 1, "level": 1e10})", refused},
        {"level that is 2^31 as a float", R"({"secondsToRelease": 0, "score": 1, "level": 2147483600})", refused},
        {"launch beyond 32 bits", R"({"secondsToRelease": 4294967296, "score": 1, "level": 1})", refused},
        {"my race count beyond 32 bits", R"({"secondsToRelease": 0, "score": 1, "level": 1, "myRaceCount": 1e12})",
         refused},
        {"race id beyond 32 bits",
         R"({"secondsToRelease": 0, "score": 1, "level": 1, "upcomingRace": {"raceId": 4294967297,
             "secondsToRaceEnd": 60}})",
         refused},
        {"race end 2^31 seconds ahead",
         R"({"secondsToRelease": 0, "score": 1, "level": 1, "upcomingRace": {"raceId": 1,
             "secondsToRaceEnd": 2147483648}})",
         refused},
        {"next race event beyond 32 bits",
         R"({"secondsToRelease": 0, "score": 1, "level": 1, "upcomingRace": {"raceId": 1, "secondsToRaceEnd": 60,
             "raceIncidents": {"secondsToNextIncident": -4294967296}}})",
         refused},
        {"race event with negative points",
         R"({"secondsToRelease": 0, "score": 1, "level": 1, "upcomingRace": {"raceId": 1, "secondsToRaceEnd": 60,
             "raceIncidents": {"currentIncident": {"secondsToEnd": 5, "kart": "k", "incidentType": "BOOST",
             "points": -5, "resolution": "TAP", "incidentId": "e1"}}}})",
         refused},
        {"score change beyond 32 bits",
         R"({"secondsToRelease": 0, "score": 2147483647, "level": 1, "previousRaceResult": {"raceId": 1,
             "track": "CANYON", "previousLevel": 1, "previousScore": -1, "ranking": []}})",
         refused},
        {"ranking row with points beyond 32 bits",
         R"({"secondsToRelease": 0, "score": 1, "level": 1, "previousRaceResult": {"raceId": 1, "track": "CANYON",
             "previousLevel": 1, "previousScore": 0, "ranking": [{"kart": "k", "pos": 1, "points": 4294967303,
             "selected": true}]}})",
         refused},
        {"race bonus below zero",
         R"({"secondsToRelease": 0, "score": 1, "level": 1, "previousRaceResult": {"raceId": 1, "track": "CANYON",
             "previousLevel": 1, "previousScore": 0, "ranking": [{"kart": "k", "pos": 1, "points": 3,
             "selected": true, "incidentBonuses": [{"incidentType": "BOOST", "bonus": -2}]}]}})",
         refused},
    };
    startServer(apptest::QUIET_SCENARIO);
    for (const DocumentCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Observed seen = receive(c.document);
        c.check(*m_app, seen);
        m_app.reset();
    }
}

TEST_F(StateDocumentTest, MergingFoldsOneLevelDeepOrChangesNothing) {
    GameApp& app = startApp();
    app.mergeState(util::JSON().parse(
        R"({"myRaceCount": 1, "upcomingRace": {"raceId": 5, "track": "CANYON", "selectedKarts": ["a"]}})"));
    app.mergeState(util::JSON().parse(R"({"myRaceCount": 4, "upcomingRace": {"selectedKarts": ["x", "y", "z"]}})"));
    EXPECT_EQ(app.getMyRaceCount(), 4);
    EXPECT_EQ(app.getUpcomingRaceId(), 5);
    EXPECT_EQ(app.getCurrentRackTrackID(), "CANYON");
    EXPECT_EQ(app.getState()["upcomingRace"]["selectedKarts"].getArray().size(), 3u);

    app.mergeState(util::JSON().parse(R"({"upcomingRace": 5})"));
    EXPECT_EQ(app.getUpcomingRaceId(), -1);
    EXPECT_EQ(app.getCurrentRackTrackID(), "UNKNOWN_TRACK");
    EXPECT_EQ(app.getState()["upcomingRace"].getInt(), 5);

    support::LogCapture log;
    const util::JSON before = app.getState();
    app.mergeState(util::JSON().parse(R"({"a": 1, "upcomingRace": {"raceId": 6}})")); // 5 is not an object
    app.mergeState(util::JSON().parse(R"([1, 2])"));
    EXPECT_EQ(app.getState(), before);
    EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, "", "Merge refused: \"upcomingRace\" is not an object in the state"), 1);
    EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, "", "Merge refused: the reply is not a JSON object"), 1);

    app.mergeState(util::JSON().parse(R"({"myRaceCount": 4294967297})"));
    EXPECT_EQ(app.getState(), before);
    EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, "", "Merge refused: \"myRaceCount\" is out of range"), 1);
}

} // namespace
