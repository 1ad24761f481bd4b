// The current race event and the last race's results, as the application reads them from its document.

#include "io/RootsFixture.h"
#include "support/LogCapture.h"

#include <core/GameApp.h>
#include <core/Util.h>
#include <gtest/gtest.h>
#include <lang/System.h>
#include <util/JSON.h>

namespace {

// Tests feed the application by merging JSON text into its document and read the outcome through
// its getters. Since SetUp() has already merged a document with score 0 and level 1, a later text
// needs only the members it changes.
class RaceEventsTest : public io::test::RootsFixture {
protected:
    void SetUp() override {
        RootsFixture::SetUp();
        // A state document with a race under way, which the replies below are merged into.
        m_app.mergeState(util::JSON().parse(R"({"secondsToRelease": 0, "score": 0, "level": 1,
            "upcomingRace": {"raceId": 3, "secondsToRaceEnd": 600}})"));
    }

    /// Sets the document's race events to `incidents` (JSON text).
    void setRaceEvents(const std::string& incidents) {
        // Only the race events are named, so the merge leaves the other members of upcomingRace,
        // such as raceId 3, as they were.
        m_app.mergeState(util::JSON().parse(R"({"upcomingRace": {"raceIncidents": )" + incidents + "}}"));
    }

    GameApp m_app{nullptr, nullptr};
};

TEST_F(RaceEventsTest, TheCurrentEventIsBuiltFromTheDocument) {
    setRaceEvents(
        R"({"secondsToNextIncident": 30, "currentIncident": {"secondsToEnd": -2, "kart": "2.BoltBuggy",
        "incidentType": "DRIFTING", "points": 50, "resolution": "SCAN", "incidentId": "e1"}})");
    // This pointer is kept across the second setRaceEvents() below, to show that a new event gets
    // a record of its own and does not overwrite the one handed out.
    const std::shared_ptr<RaceIncident> incident = m_app.getRaceIncident();
    ASSERT_TRUE(incident);
    EXPECT_EQ(incident->kart, "2.BoltBuggy");
    EXPECT_EQ(incident->incidentType, "DRIFTING");
    EXPECT_EQ(incident->points, 50);
    EXPECT_TRUE(incident->scanResolution);
    EXPECT_EQ(incident->incidentId, "e1");
    // The end is counted from the moment of the merge, so -2 seconds puts it before the present.
    // Such an event is still built, not dropped.
    EXPECT_LT(incident->endTime, monotonicSeconds()); // already over

    setRaceEvents(
        R"({"currentIncident": {"secondsToEnd": 9, "kart": "k", "incidentType": "BOOST", "points": 1,
        "resolution": "scan", "incidentId": "e2"}})");
    ASSERT_TRUE(m_app.getRaceIncident());
    EXPECT_FALSE(m_app.getRaceIncident()->scanResolution); // only "SCAN" exactly
    EXPECT_TRUE(incident); // the holder of the old record keeps it
    EXPECT_EQ(incident->incidentId, "e1");
}

TEST_F(RaceEventsTest, AVoteLateInTheRaceKeepsTheTimesOfTheRaceEventsAnnouncedBefore) {
    // With the clock stopped, time passes only through the advance below, so the end times can be
    // compared exactly.
    lang::System::stopClock();
    setRaceEvents(R"({"secondsToNextIncident": 30, "currentIncident": {"secondsToEnd": 20, "kart": "k",
        "incidentType": "BOOST", "points": 1, "resolution": "TAP", "incidentId": "e1"}})");
    const std::int32_t announced = m_app.getRaceIncident()->endTime;
    lang::System::advanceStoppedClock(8 * 1000000);
    // This reply says nothing about race events, while the document still holds the 20 seconds
    // from the first one. Counting them anew at this merge would move the end to announced + 8.
    m_app.mergeState(util::JSON().parse(R"({"upcomingRace": {"selectedKarts": ["a", "b", "c"]}})"));
    ASSERT_TRUE(m_app.getRaceIncident());
    EXPECT_EQ(m_app.getRaceIncident()->endTime, announced) << "counted from the reply that announced it";
    lang::System::startClock();
}

TEST_F(RaceEventsTest, AnEventWithoutPointsIsRefusedWithItsDocument) {
    support::LogCapture log;
    // Everything but points is present, so the refusal can only come from that one member.
    setRaceEvents(R"({"currentIncident": {"secondsToEnd": 9, "kart": "k", "incidentType": "BOOST",
        "resolution": "TAP", "incidentId": "e3"}})");
    EXPECT_FALSE(m_app.getRaceIncident());
    EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, "",
                        "Merge refused: \"upcomingRace.raceIncidents.currentIncident.points\" is missing"),
              1);
    // The missing member is found by a check of the document and reported with its path, not by an
    // exception while the event is being built.
    EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, "", "Exception caught"), 0);
}

TEST_F(RaceEventsTest, RebuildingOnAnEmptyDocumentAddsNothing) {
    GameApp empty(nullptr, nullptr);
    // Looking for the event must not create the members it asks for, or the null state would turn
    // into an object.
    empty.createRaceIncident();
    EXPECT_TRUE(empty.getState().isNull());
    EXPECT_FALSE(empty.getRaceIncident());
}

TEST_F(RaceEventsTest, RemovingClosesOnlyTheClaimedEvent) {
    setRaceEvents(
        R"({"currentIncident": {"secondsToEnd": 9, "kart": "k", "incidentType": "BOOST", "points": 1,
        "resolution": "TAP", "incidentId": "e4"}})");
    // The state is compared as a whole, so a change anywhere in the document would show, not only
    // one in the race events.
    const util::JSON before = m_app.getState();
    support::LogCapture log;
    m_app.removeRaceIncident("other");
    EXPECT_EQ(m_app.getState(), before);
    EXPECT_TRUE(m_app.getRaceIncident());
    // The line is logged although the id does not match and nothing is removed, so it tells of the
    // request and not of its success.
    EXPECT_EQ(log.count(lang::log::PRIORITY_INFO, "", "Removing incident other"), 1);

    m_app.removeRaceIncident("e4");
    EXPECT_FALSE(m_app.getRaceIncident());
    // The event has to leave the document as well as the record, since the document is what an
    // event is built from; a member left there could bring the closed event back.
    EXPECT_FALSE(m_app.getState()["upcomingRace"]["raceIncidents"].has("currentIncident"));

    // Without an open event (a newer reply replaced the events meanwhile) it changes nothing.
    const util::JSON after = m_app.getState();
    m_app.removeRaceIncident("e4");
    EXPECT_EQ(m_app.getState(), after);
    GameApp empty(nullptr, nullptr);
    // With no document at all, the removal must also leave the state null and not create the path
    // to the event.
    empty.removeRaceIncident("e4");
    EXPECT_TRUE(empty.getState().isNull());
}

class RaceResultsTest : public RaceEventsTest {
protected:
    void setDocument(const std::string& text) {
        // Merging keeps members that the new text lacks. Clearing the old result first ensures
        // that a member missing from the text is really missing, and not filled in from the result
        // merged before.
        m_app.mergeState(util::JSON().parse(R"({"previousRaceResult": null})"));
        m_app.mergeState(util::JSON().parse(text));
    }
};

// The level and score after the race stand outside previousRaceResult and those from before it
// inside, so the changes are 5 - 4 = 1 and 1200 - 1000 = 200. The second row has no
// incidentBonuses, which is allowed and reads as an empty list.
const char* const TWO_ROW_RESULT = R"({"level": 5.0, "score": 1200, "previousRaceResult": {"raceId": 7,
    "track": "GLACIER", "previousLevel": 4, "previousScore": 1000, "ranking": [
    {"kart": "b", "pos": 1, "points": 30, "selected": true,
     "incidentBonuses": [{"incidentType": "DRIFTING", "bonus": 5}, {"incidentType": "BOOST", "bonus": 2}]},
    {"kart": "a", "pos": 2, "points": 20, "selected": false}]}})";

TEST_F(RaceResultsTest, TheRankingKeepsItsOrderAndTheChangesAreSinceBeforeTheRace) {
    setDocument(TWO_ROW_RESULT);
    EXPECT_TRUE(m_app.isNewRaceResultAvailable());
    EXPECT_EQ(m_app.getLastRaceID(), 7);
    EXPECT_EQ(m_app.getLastRaceTrackID(), "GLACIER");
    std::vector<lang::Ptr<RaceResultData>> rows;
    // The starting values are ones the result cannot give, so a change that was never written
    // would show as -9.
    float levelChange = -9;
    int scoreChange = -9;
    m_app.getRaceResults(rows, levelChange, scoreChange);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->kart, "b");
    EXPECT_EQ(rows[0]->position, 1);
    EXPECT_TRUE(rows[0]->selected);
    EXPECT_EQ(rows[0]->incidentBonuses,
              (std::vector<std::pair<std::string, std::int32_t>>{{"DRIFTING", 5}, {"BOOST", 2}}));
    EXPECT_EQ(rows[1]->kart, "a");
    EXPECT_EQ(rows[1]->points, 20);
    EXPECT_TRUE(rows[1]->incidentBonuses.empty());
    EXPECT_EQ(levelChange, 1.0f);
    EXPECT_EQ(scoreChange, 200);

    // Takes the race id from the current result, here 7, as the one last displayed. The same
    // result then no longer counts as new.
    m_app.updateLastDisplayedResults();
    EXPECT_EQ(m_app.getLastDisplayedResultRaceID(), 7);
    EXPECT_FALSE(m_app.isNewRaceResultAvailable());
    // a newer result is new again
    m_app.mergeState(util::JSON().parse(R"({"previousRaceResult": {"raceId": 8}})"));
    // Only the id was merged over the existing result; 8 against the displayed 7 is enough to make
    // it new.
    EXPECT_TRUE(m_app.isNewRaceResultAvailable());
}

// Each document lacks one required member: points in the last of three rows, the whole ranking, or
// the previous score. Two complete rows before the broken one do not save the result.
TEST_F(RaceResultsTest, AResultThatLacksAMemberIsRefusedWholeAndGivesNothing) {
    const struct {
        const char* document;
        const char* refusal;
    } cases[] = {
        {R"({"level": 5, "score": 1, "previousRaceResult": {"raceId": 1, "previousLevel": 4, )"
         R"("previousScore": 0,
            "ranking": [{"kart": "a", "pos": 1, "points": 3, "selected": true},
                        {"kart": "b", "pos": 2, "points": 2, "selected": true},
                        {"kart": "c", "pos": 3, "selected": true}]}})",
         "\"previousRaceResult.ranking[2].points\" is missing"},
        {R"({"level": 5, "score": 1, "previousRaceResult": {"raceId": 1, "previousLevel": 4, )"
         R"("previousScore": 0}})",
         "\"previousRaceResult.ranking\" is missing"},
        {R"({"level": 5, "score": 1, "previousRaceResult": {"raceId": 1, "previousLevel": 4, )"
         R"("ranking": []}})",
         "\"previousRaceResult.previousScore\" is missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        support::LogCapture log;
        setDocument(c.document);
        // The path counts rows from zero, so the third row is ranking[2].
        EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, "", std::string("Merge refused: ") + c.refusal), 1);
        // The document brings a score of 1, while SetUp() merged 0. Still reading 0 proves that
        // its valid members were not taken either.
        EXPECT_EQ(m_app.getPlayerScore(), 0) << "refused whole";
        // A second capture, started after the refusal, so that it holds only what getRaceResults()
        // logs.
        support::LogCapture reading;
        std::vector<lang::Ptr<RaceResultData>> rows;
        float levelChange = -9;
        int scoreChange = -9;
        m_app.getRaceResults(rows, levelChange, scoreChange);
        EXPECT_TRUE(rows.empty());
        // Without a result the output arguments are left untouched, so a caller has to set them
        // beforehand.
        EXPECT_EQ(levelChange, -9.0f);
        EXPECT_EQ(scoreChange, -9);
        EXPECT_TRUE(reading.records.empty()) << "nothing is said: there is no result to read";
    }
}

TEST_F(RaceResultsTest, WithoutAResultTheFallbacksHold) {
    const char* const documents[] = {
        R"({"level": 1})",
        R"({"previousRaceResult": {"raceId": "7", "track": 3}})",
    };
    // The first document has no result; the second has one whose raceId is text and whose track is
    // a number. Neither may pass for a result with id 7.
    for (const char* document : documents) {
        setDocument(document);
        EXPECT_FALSE(m_app.isNewRaceResultAvailable()) << document;
        EXPECT_EQ(m_app.getLastRaceID(), -1);
        EXPECT_EQ(m_app.getLastRaceTrackID(), "UNKNOWN");
        // With no result to mark, the displayed id stays at -1, the same value getLastRaceID()
        // falls back to.
        m_app.updateLastDisplayedResults();
        EXPECT_EQ(m_app.getLastDisplayedResultRaceID(), -1);
    }
}

} // namespace
