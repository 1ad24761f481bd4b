// Every member that a state document must have, absent or null, refuses the whole document: the
// application takes nothing from it, says once which member, and asks for no race and votes for none.

#include "app/core/GameServerFixture.h"
#include "support/LogCapture.h"

#include <core/RaceResultData.h>
#include <gtest/gtest.h>
#include <lang/Ptr.h>
#include <string>
#include <vector>

namespace {

/// A state document that holds every member the application reads: a race whose vote is open and whose
/// race event is open, and the last race's result.
const char* const WHOLE_DOCUMENT = R"({"secondsToRelease": 0, "score": 1200, "level": 5, "myRaceCount": 2,
    "voucherCode": "V-1",
    "upcomingRace": {"raceId": 8, "track": "CANYON", "secondsToRaceEnd": 600, "selectedKarts": [],
        "raceIncidents": {"secondsToNextIncident": 300, "currentIncident": {"secondsToEnd": 20, "kart": "k",
            "incidentType": "BOOST", "points": 5, "resolution": "TAP", "incidentId": "8-1"}}},
    "previousRaceResult": {"raceId": 7, "track": "GLACIER", "previousLevel": 4, "previousScore": 1000,
        "ranking": [
            {"kart": "b", "pos": 1, "points": 30, "selected": true,
             "incidentBonuses": [{"incidentType": "DRIFTING", "bonus": 5}]},
            {"kart": "a", "pos": 2, "points": 20, "selected": false}]}})";

/// The members a state document must have, by their paths.
const char* const REQUIRED_MEMBERS[] = {
    "secondsToRelease",
    "score",
    "level",
    "upcomingRace.raceId",
    "upcomingRace.secondsToRaceEnd",
    "upcomingRace.raceIncidents.currentIncident.secondsToEnd",
    "upcomingRace.raceIncidents.currentIncident.kart",
    "upcomingRace.raceIncidents.currentIncident.incidentType",
    "upcomingRace.raceIncidents.currentIncident.points",
    "upcomingRace.raceIncidents.currentIncident.resolution",
    "upcomingRace.raceIncidents.currentIncident.incidentId",
    "previousRaceResult.raceId",
    "previousRaceResult.previousLevel",
    "previousRaceResult.previousScore",
    "previousRaceResult.ranking",
    "previousRaceResult.ranking[1].kart",
    "previousRaceResult.ranking[1].pos",
    "previousRaceResult.ranking[1].points",
    "previousRaceResult.ranking[1].selected",
    "previousRaceResult.ranking[0].incidentBonuses[0].incidentType",
    "previousRaceResult.ranking[0].incidentBonuses[0].bonus",
};

/// The value at `path` ("a.b[1].c") of `document`, which holds it, and the key of its last step in `key`.
util::JSON& parentOf(util::JSON& document, const std::string& path, std::string& key) {
    util::JSON* value = &document;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = path.find_first_of(".[", start);
        key = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (end == std::string::npos) {
            return *value;
        }
        value = &(*value)[key];
        start = end + 1;
        if (path[end] == '[') {
            const std::size_t close = path.find(']', start);
            value = &(*value)[static_cast<std::size_t>(std::stoul(path.substr(start, close - start)))];
            start = close + 2; // past "]."
        }
    }
}

class RequiredMembersTest : public apptest::GameServerFixture {
protected:
    /// A fresh application receives `document` as its first state, with every ERROR line it logs in
    /// `errors`.
    GameApp& receive(const util::JSON& document, std::vector<std::string>& errors) {
        m_server->replaceStateDocument(document);
        startApp();
        support::LogCapture log;
        EXPECT_TRUE(refreshAndWait());
        EXPECT_TRUE(refreshAndWait()); // whatever falls due at once
        for (const lang::log::Event& record : log.records) {
            if (record.priority == lang::log::PRIORITY_ERROR) {
                errors.push_back(record.message);
            }
        }
        return *m_app;
    }
};

TEST_F(RequiredMembersTest, TheWholeDocumentIsTaken) {
    startServer(apptest::QUIET_SCENARIO);
    std::vector<std::string> errors;
    GameApp& app = receive(util::JSON().parse(WHOLE_DOCUMENT), errors);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(app.getPlayerScore(), 1200);
    EXPECT_EQ(app.getUpcomingRaceId(), 8);
    EXPECT_TRUE(app.isVoteNeeded());
    ASSERT_TRUE(app.getRaceIncident());
    EXPECT_TRUE(app.isNewRaceResultAvailable());
    std::vector<lang::Ptr<RaceResultData>> rows;
    float levelChange = 0;
    int scoreChange = 0;
    app.getRaceResults(rows, levelChange, scoreChange);
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_EQ(scoreChange, 200);
}

TEST_F(RequiredMembersTest, ARequiredMemberAbsentOrNullRefusesTheWholeDocumentNamingIt) {
    startServer(apptest::QUIET_SCENARIO);
    for (const char* path : REQUIRED_MEMBERS) {
        for (const bool null : {false, true}) {
            SCOPED_TRACE(std::string(path) + (null ? " null" : " absent"));
            util::JSON document = util::JSON().parse(WHOLE_DOCUMENT);
            std::string key;
            util::JSON& parent = parentOf(document, path, key);
            ASSERT_TRUE(parent.has(key));
            if (null) {
                parent[key] = util::JSON();
            } else {
                parent.remove(key);
            }
            std::vector<std::string> errors;
            GameApp& app = receive(document, errors);
            EXPECT_EQ(errors, std::vector<std::string>{"REQUEST_GETSTATE failed: \"" + std::string(path) +
                                                       "\" is missing"});
            EXPECT_TRUE(app.getState().isNull());
            EXPECT_EQ(app.getPlayerScore(), 0);
            // No race is voted for or asked about, as race -1 or any other.
            EXPECT_FALSE(app.isRaceOn());
            EXPECT_FALSE(app.isVoteNeeded());
            EXPECT_FALSE(app.getRaceIncident());
            EXPECT_TRUE(m_server->received("/startnextincident").empty());
            // And no result is shown, nor said to be unreadable.
            EXPECT_FALSE(app.isNewRaceResultAvailable());
            std::vector<lang::Ptr<RaceResultData>> rows;
            float levelChange = 0;
            int scoreChange = 0;
            app.getRaceResults(rows, levelChange, scoreChange);
            EXPECT_TRUE(rows.empty());
            m_app.reset();
        }
    }
}

} // namespace
