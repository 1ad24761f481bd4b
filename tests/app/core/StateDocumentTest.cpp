// State documents as the game server sends them, and what the application's queries then answer.

#include "app/core/GameServerFixture.h"
#include "io/TestFiles.h"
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
    // The vote slots as they stood after the second refresh. They start as "old0", "old1" and
    // "old2", so a slot that still reads "old1" was not written by the reply.
    std::array<std::string, 3> slots;
    // Empty when no selection event arrived, which differs from an event that carried no karts:
    // that one leaves an empty vector here. If more than one arrives, the last one stays.
    std::optional<std::vector<std::string>> selectionPosted;
    // Raised together with each push to `errorLines`, so it equals that vector's size; cases that
    // don't care about the wording check just this number.
    int errors = 0;
    /// The ERROR lines.
    std::vector<std::string> errorLines;
    // Requests whose path begins with "/getstate/", counted over both refreshes. A value of 1
    // means the second refresh did not ask for the state again.
    std::size_t stateRequests = 0;
    // Every other request of the same two refreshes, whatever its path. A vote would be counted
    // here too, so a zero rules out more than race event requests.
    std::size_t raceEventRequests = 0;
};

// One row of the table: the JSON text served as the application's first state, and the check run
// on what it left. `name` goes into the failure trace, so it should tell the rows apart.
struct DocumentCase {
    const char* name;
    const char* document;
    // Called while the application is still alive, with the record of the replies beside it. The
    // type has to be std::function because the rows hold both plain lambdas and the closures of
    // `refusedFor`, which carry a string.
    std::function<void(const GameApp&, const Observed&)> check;
};

// Runs one document through a new application per call. The server must have been started before
// `receive`, which sets the document on it, and the caller resets `m_app` after its checks, so
// that the next call starts from nothing.
class StateDocumentTest : public apptest::GameServerFixture {
protected:
    /// A fresh application (no save file) receives `document` as its first state; the shared selection is
    /// live with its slots "old0", "old1", "old2".
    Observed receive(const char* document) {
        // A state that is taken gets saved, as the merge test below reads back from this same
        // file. It has to go before `startApp`, or one row's score could reach the next row's
        // application. The result is ignored because there may be no file to remove.
        std::remove(appdata("save.json").c_str());
        // Set before the application starts, so that no request of the new application can be
        // answered with the previous row's document.
        m_server->replaceStateDocument(util::JSON().parse(document));
        startApp();
        // The shared selection is made by its registered factory and reached through its own
        // singleton. `create` here is paired with `destroy` at the end of this method; the
        // expectations between them are EXPECT and not ASSERT, so a failed one does not leave
        // early and skip the `destroy`.
        GameStateManager::FactoryBase* factory =
            Singleton<GameStateManager::Factory<SharedSelectionState>>::m_instance;
        factory->create();
        // Three different names that appear in no document of the table, so each slot shows by
        // itself whether the reply wrote it.
        Singleton<SharedSelectionState>::m_instance->votedKarts = {"old0", "old1", "old2"};

        Observed observed;
        // The listener writes into `observed` through a reference. `link` is declared after
        // `observed` and is therefore destroyed before it; keep that order.
        auto link =
            lang::event::listen(GameApp::KART_SELECTION_UPDATED, [&observed](std::vector<std::string> karts) {
                // Makes the optional hold a value even for an empty list, which is how the "no
                // selected kart" row tells an empty post from none.
                observed.selectionPosted = karts;
            });
        // Opened after `startApp` and before the first refresh, so that the errors counted belong
        // to the replies and not to the start.
        support::LogCapture log;
        // One server serves the whole table, so its list may already hold requests of earlier
        // rows. Counting starts at this index instead of clearing the list.
        const std::size_t before = m_server->received().size();
        EXPECT_TRUE(refreshAndWait());
        // Runs the queued events between the two refreshes, so that a selection posted for the
        // first reply has reached the listener before the results are gathered.
        lang::event::process(0);
        EXPECT_TRUE(refreshAndWait()); // whatever falls due at once: a race event
        // Copied out while the shared selection still exists; the checks run after `destroy` and
        // could not read it from the singleton.
        observed.slots = Singleton<SharedSelectionState>::m_instance->votedKarts;
        // Records of other priorities are passed over, so a warning or an information line does
        // not fail a row that expects no errors.
        for (const lang::log::Event& record : log.records) {
            if (record.priority == lang::log::PRIORITY_ERROR) {
                ++observed.errors;
                observed.errorLines.push_back(record.message);
            }
        }
        // Plain `auto` makes a copy, so the size and the elements in the loop come from one
        // snapshot of the server's list.
        const auto requests = m_server->received();
        for (std::size_t i = before; i < requests.size(); ++i) {
            // Searching backwards from position 0 can match only at the start, so this tests for a
            // prefix. The conditional yields one of the two counters itself, not a copy, and `++`
            // raises that one: "/startnextincident" has no such prefix and raises
            // `raceEventRequests`.
            ++(requests[i].path.rfind("/getstate/", 0) == 0 ? observed.stateRequests
                                                            : observed.raceEventRequests);
        }
        // The application outlives the shared selection from here until the caller resets it. A
        // check must therefore take the slots from the returned record.
        factory->destroy();
        return observed;
    }
};

/// A check that the document was refused whole, with one ERROR that gives `problem` (the member and why).
std::function<void(const GameApp&, const Observed&)> refusedFor(const std::string& problem) {
    // `problem` is captured by value, because the argument is a temporary string that is gone
    // before the table's checks run.
    return [problem](const GameApp& app, const Observed& seen) {
        // The state stays null although most members of such a document may be good: one bad
        // member keeps the others out too, which the zero score and level below confirm.
        EXPECT_TRUE(app.getState().isNull());
        EXPECT_EQ(app.getPlayerScore(), 0);
        EXPECT_EQ(app.getPlayerLevel(), 0.0f);
        // -1 says that no launch time is known. It must differ from 0, which says that the launch
        // has come.
        EXPECT_EQ(app.getSecondsUntilLaunch(), -1);
        EXPECT_FALSE(app.isRaceOn());
        EXPECT_FALSE(app.getRaceIncident());
        // A refused document must not lead to a vote or to a question about a race event, even
        // where the race in it looked complete.
        EXPECT_EQ(seen.raceEventRequests, 0u);
        // Comparing the whole vector demands exactly one line over both refreshes, with nothing
        // added to it. For `problem` = "score" is out of range, with the name in quotes, the line
        // reads REQUEST_GETSTATE failed: "score" is out of range.
        EXPECT_EQ(seen.errorLines, std::vector<std::string>{"REQUEST_GETSTATE failed: " + problem});
    };
}

// Serves each row's document to a new application and compares its queries with what the row
// expects. The rows that are taken and the rows that are refused stand side by side at the range
// limits, so a change to a limit should show on one side or the other.
TEST_F(StateDocumentTest, EachDocumentGivesItsQueries) {

    // Numbers behind some refusals: 4294967303 is 2^32 + 7 and would turn into 7 if cut to 32
    // bits. A level of 2147483600 lies 48 below 2^31, where floats are 128 apart, so it rounds up
    // to 2^31, one more than an int holds. A score of 2147483647 after -1 is a change of
    // 2147483648, again one too many, and rows of 2000000000 and 200000000 points add up to
    // 2200000000, though each fits alone.
    const DocumentCase cases[] = {
        {"no upcoming race", R"({"secondsToRelease": 50, "score": 7, "level": 2.5, "myRaceCount": 3})",
         [](const GameApp& app, const Observed& seen) {
             // The member is optional: without it the document is still taken, and the race
             // queries answer with their values for no race (false, -1, "UNKNOWN_TRACK") while
             // score, level and race count come through.
             EXPECT_FALSE(app.isRaceOn());
             EXPECT_FALSE(app.isVoteNeeded());
             EXPECT_EQ(app.getSecondsUntilRaceOver(), -1);
             EXPECT_EQ(app.getCurrentRackTrackID(), "UNKNOWN_TRACK");
             EXPECT_EQ(app.getUpcomingRaceId(), -1);
             EXPECT_EQ(app.getMyRaceCount(), 3);
             EXPECT_EQ(app.getPlayerScore(), 7);
             // 2.5 has an exact float value, so plain equality is enough here.
             EXPECT_EQ(app.getPlayerLevel(), 2.5f);
             EXPECT_FALSE(app.getRaceIncident());
             // Tests that no event came, not that its list was empty. With no race there is no
             // selection to announce.
             EXPECT_FALSE(seen.selectionPosted);
             EXPECT_EQ(seen.stateRequests, 1u); // asked again only after the slow period
             EXPECT_FALSE(app.getState().has("upcomingRace")); // reads add nothing
         }},
        {"upcoming race null", R"({"secondsToRelease": 50, "score": 7, "level": 2, "upcomingRace": null})",
         [](const GameApp& app, const Observed&) {
             // An explicit null counts as absent for this optional member. The document is not
             // refused for it, unlike a required member that is null.
             EXPECT_FALSE(app.isRaceOn());
             EXPECT_EQ(app.getCurrentRackTrackID(), "UNKNOWN_TRACK");
             EXPECT_EQ(app.getUpcomingRaceId(), -1);
         }},
        {"five selected karts",
         R"({"secondsToRelease": 0, "score": 0, "level": 1, "upcomingRace": {"raceId": 9, "track": "JUNGLE",
             "secondsToRaceEnd": 60, "selectedKarts": ["a", "b", "c", "d", "e"]}})",
         [](const GameApp& app, const Observed& seen) {
             EXPECT_TRUE(app.isRaceOn());
             // The count of karts in the document decides, not the slots: five karts fill all
             // three slots and a vote is still asked for.
             EXPECT_TRUE(app.isVoteNeeded()); // a vote is done with exactly three
             EXPECT_EQ(app.getUpcomingRaceId(), 9);
             EXPECT_EQ(app.getCurrentRackTrackID(), "JUNGLE");
             // The first three karts are taken in order, and "d" and "e" reach neither the slots
             // nor the event.
             EXPECT_EQ(seen.slots, (std::array<std::string, 3>{"a", "b", "c"}));
             EXPECT_EQ(seen.selectionPosted, (std::vector<std::string>{"a", "b", "c"}));
         }},
        {"one selected kart, not a string",
         R"({"secondsToRelease": 0, "score": 0, "level": 1, "upcomingRace": {"raceId": 6, )"
         R"("secondsToRaceEnd": 60,
             "selectedKarts": [7]}})",
         [](const GameApp& app, const Observed& seen) {
             EXPECT_TRUE(app.isVoteNeeded());
             EXPECT_EQ(app.getUpcomingRaceId(), 6);
             // The number 7 is taken as the text "7", whereas a number for the kart of a race
             // event refuses the document. One kart writes one slot, and the other two keep what
             // they held.
             EXPECT_EQ(seen.slots, (std::array<std::string, 3>{"7", "old1", "old2"}));
             // The event carries the karts of the document alone, so it has one entry and is not
             // filled up with the kept slots.
             EXPECT_EQ(seen.selectionPosted, (std::vector<std::string>{"7"}));
         }},
        {"no selected kart",
         R"({"secondsToRelease": 0, "score": 0, "level": 1, "upcomingRace": {"raceId": 6, )"
         R"("secondsToRaceEnd": 60,
             "selectedKarts": []}})",
         [](const GameApp& app, const Observed& seen) {
             EXPECT_TRUE(app.isVoteNeeded());
             // An empty list clears nothing: the slots keep their old names.
             EXPECT_EQ(seen.slots, (std::array<std::string, 3>{"old0", "old1", "old2"}));
             // The event is posted all the same, with no karts. An optional without a value does
             // not equal an empty vector, so this line fails if nothing was posted.
             EXPECT_EQ(seen.selectionPosted, std::vector<std::string>());
         }},
        {"score missing",
         R"({"secondsToRelease": 50, "level": 4, "upcomingRace": {"raceId": 6, "secondsToRaceEnd": 60}})",
         [](const GameApp& app, const Observed& seen) {
             EXPECT_TRUE(app.getState().isNull()); // refused whole
             EXPECT_EQ(app.getSecondsUntilLaunch(), -1);
             // The document gave level 4 and a launch in 50 seconds, both valid. The 0 here and
             // the -1 above show that neither was kept once the score was found missing.
             EXPECT_EQ(app.getPlayerLevel(), 0.0f);
             EXPECT_FALSE(app.isRaceOn());
             EXPECT_EQ(seen.errors, 1);         // said once, however often it is refused
             EXPECT_EQ(seen.stateRequests, 1u); // asked again only after a pause
         }},
        {"level beyond the float range", R"({"secondsToRelease": 50, "score": 1, "level": 1e300})",
         [](const GameApp& app, const Observed& seen) {
             // 1e300 is a finite double but far above the largest float, about 3.4e38, so it could
             // not be kept as a level.
             EXPECT_TRUE(app.getState().isNull());
             EXPECT_EQ(app.getPlayerLevel(), 0.0f);
             EXPECT_EQ(seen.errors, 1);
         }},
        {"race end missing",
         R"({"secondsToRelease": 50, "score": 1, "level": 4, "upcomingRace": {"raceId": 3}})",
         [](const GameApp& app, const Observed& seen) {
             // A race needs its end as well as its id; half a race refuses the whole document
             // instead of being treated as no race.
             EXPECT_TRUE(app.getState().isNull());
             EXPECT_EQ(seen.errors, 1);
         }},
        {"voucher before the launch",
         R"({"secondsToRelease": 2, "score": 0, "level": 1, "voucherCode": "V-1"})",
         [](const GameApp& app, const Observed&) {
             // A marker that shows whether the call wrote to its output: when the answer is false,
             // the caller's string must be left as it was.
             std::string code = "unchanged";
             EXPECT_FALSE(app.getIsGameLiveAndVoucherCode(code));
             EXPECT_EQ(code, "unchanged");
             // The document says 2 seconds, and the clock may move on by one before this line, so
             // 1 is accepted as well. At 0 the voucher would already be due.
             EXPECT_GE(app.getSecondsUntilLaunch(), 1);
         }},
        {"voucher at the launch", R"({"secondsToRelease": 0, "score": 0, "level": 1, "voucherCode": "V-1"})",
         [](const GameApp& app, const Observed&) {
             std::string code;
             // 0 seconds counts as launched, so the code is handed out at the launch itself and
             // not one second later.
             EXPECT_TRUE(app.getIsGameLiveAndVoucherCode(code));
             EXPECT_EQ(code, "V-1");
             EXPECT_EQ(app.getSecondsUntilLaunch(), 0);
         }},
        // A document is refused whole for any member that the application could not take as it is, with one
        // ERROR naming the member and why; a race event is checked with the document that brings it.
        {"race event without points",
         R"({"secondsToRelease": 0, "score": 0, "level": 1, "upcomingRace": {"raceId": 4, )"
         R"("secondsToRaceEnd": 60,
             "raceIncidents": {"secondsToNextIncident": 0, "currentIncident": {"secondsToEnd": 5, "kart": "k",
             "incidentType": "BOOST", "resolution": "TAP", "incidentId": "e1"}}}})",
         refusedFor("\"upcomingRace.raceIncidents.currentIncident.points\" is missing")},
        {"score beyond 32 bits", R"({"secondsToRelease": 0, "score": 4294967303, "level": 1})",
         refusedFor("\"score\" is out of range")},
        {"level whose floor is beyond int", R"({"secondsToRelease": 0, "score": 1, "level": 1e10})",
         refusedFor("\"level\" is out of range")},
        {"level that is 2^31 as a float", R"({"secondsToRelease": 0, "score": 1, "level": 2147483600})",
         refusedFor("\"level\" is out of range")},
        {"launch beyond 32 bits", R"({"secondsToRelease": 4294967296, "score": 1, "level": 1})",
         refusedFor("\"secondsToRelease\" is out of range")},
        {"my race count beyond 32 bits",
         R"({"secondsToRelease": 0, "score": 1, "level": 1, "myRaceCount": 1e12})",
         refusedFor("\"myRaceCount\" is out of range")},
        {"race id beyond 32 bits",
         R"({"secondsToRelease": 0, "score": 1, "level": 1, "upcomingRace": {"raceId": 4294967297,
             "secondsToRaceEnd": 60}})",
         refusedFor("\"upcomingRace.raceId\" is out of range")},
        {"race end 2^31 seconds ahead",
         R"({"secondsToRelease": 0, "score": 1, "level": 1, "upcomingRace": {"raceId": 1,
             "secondsToRaceEnd": 2147483648}})",
         refusedFor("\"upcomingRace.secondsToRaceEnd\" is out of range")},
        {"next race event beyond 32 bits",
         R"({"secondsToRelease": 0, "score": 1, "level": 1, "upcomingRace": {"raceId": 1, )"
         R"("secondsToRaceEnd": 60,
             "raceIncidents": {"secondsToNextIncident": -4294967296}}})",
         refusedFor("\"upcomingRace.raceIncidents.secondsToNextIncident\" is out of range")},
        {"race event with negative points",
         R"({"secondsToRelease": 0, "score": 1, "level": 1, "upcomingRace": {"raceId": 1, )"
         R"("secondsToRaceEnd": 60,
             "raceIncidents": {"currentIncident": {"secondsToEnd": 5, "kart": "k", "incidentType": "BOOST",
             "points": -5, "resolution": "TAP", "incidentId": "e1"}}}})",
         refusedFor("\"upcomingRace.raceIncidents.currentIncident.points\" is out of range")},
        {"score change beyond 32 bits",
         R"({"secondsToRelease": 0, "score": 2147483647, "level": 1, "previousRaceResult": {"raceId": 1,
             "track": "CANYON", "previousLevel": 1, "previousScore": -1, "ranking": []}})",
         refusedFor("\"score\" is out of range")},
        {"score whose change from any score leaves 32 bits",
         R"({"secondsToRelease": 0, "score": -2147483648, "level": 1})",
         refusedFor("\"score\" is out of range")},
        {"ranking row with points beyond 32 bits",
         R"({"secondsToRelease": 0, "score": 1, "level": 1, "previousRaceResult": {"raceId": 1, )"
         R"("track": "CANYON",
             "previousLevel": 1, "previousScore": 0, "ranking": [{"kart": "k", "pos": 1, "points": 4294967303,
             "selected": true}]}})",
         refusedFor("\"previousRaceResult.ranking[0].points\" is out of range")},
        {"race bonus below zero",
         R"({"secondsToRelease": 0, "score": 1, "level": 1, "previousRaceResult": {"raceId": 1, )"
         R"("track": "CANYON",
             "previousLevel": 1, "previousScore": 0, "ranking": [{"kart": "k", "pos": 1, "points": 3,
             "selected": true, "incidentBonuses": [{"incidentType": "BOOST", "bonus": -2}]}]}})",
         refusedFor("\"previousRaceResult.ranking[0].incidentBonuses[0].bonus\" is out of range")},
        {"ranking whose points and bonuses add up beyond 32 bits",
         R"({"secondsToRelease": 0, "score": 1, "level": 1, "previousRaceResult": {"raceId": 1, )"
         R"("track": "CANYON",
             "previousLevel": 1, "previousScore": 0, "ranking": [{"kart": "k", "pos": 1, "points": 2147483647,
             "selected": true, "incidentBonuses": [{"incidentType": "DRIFTING", "bonus": 50}]}]}})",
         refusedFor("\"previousRaceResult.ranking\" has points and bonuses that add up out of range")},
        {"rows whose points add up beyond 32 bits",
         R"({"secondsToRelease": 0, "score": 1, "level": 1, "previousRaceResult": {"raceId": 1, )"
         R"("previousLevel": 1,
             "previousScore": 0, "ranking": [{"kart": "a", "pos": 1, "points": 2000000000, "selected": true},
             {"kart": "b", "pos": 2, "points": 200000000, "selected": false}]}})",
         refusedFor("\"previousRaceResult.ranking\" has points that add up out of range")},
        // A fraction is never cut to a whole number.
        {"score with a fraction", R"({"secondsToRelease": 0, "score": 12.5, "level": 1})",
         refusedFor("\"score\" is not a whole number")},
        {"score with a fraction below the least double",
         R"({"secondsToRelease": 0, "score": 1e-400, "level": 1})",
         refusedFor("\"score\" is not a whole number")},
        {"race end half a second ahead",
         R"({"secondsToRelease": 0, "score": 1, "level": 1, "upcomingRace": {"raceId": 1, )"
         R"("secondsToRaceEnd": 0.5}})",
         refusedFor("\"upcomingRace.secondsToRaceEnd\" is not a whole number")},
        {"previous level with a fraction",
         R"({"secondsToRelease": 0, "score": 1, "level": 1, "previousRaceResult": {"raceId": 1, )"
         R"("previousLevel": 0.5,
             "previousScore": 0, "ranking": []}})",
         refusedFor("\"previousRaceResult.previousLevel\" is not a whole number")},
        {"ranking position with a fraction",
         R"({"secondsToRelease": 0, "score": 1, "level": 1, "previousRaceResult": {"raceId": 1, )"
         R"("previousLevel": 1,
             "previousScore": 0, "ranking": [{"kart": "a", "pos": 1.5, "points": 2, "selected": false}]}})",
         refusedFor("\"previousRaceResult.ranking[0].pos\" is not a whole number")},
        // No negative duration, count or id.
        {"launch in the past", R"({"secondsToRelease": -1, "score": 1, "level": 1})",
         refusedFor("\"secondsToRelease\" is out of range")},
        {"negative race count", R"({"secondsToRelease": 0, "score": 1, "level": 1, "myRaceCount": -1})",
         refusedFor("\"myRaceCount\" is out of range")},
        {"race id -1, which stands for no race",
         R"({"secondsToRelease": 0, "score": 1, "level": 1, "upcomingRace": {"raceId": -1, )"
         R"("secondsToRaceEnd": 60}})",
         refusedFor("\"upcomingRace.raceId\" is out of range")},
        {"race end in the past",
         R"({"secondsToRelease": 0, "score": 1, "level": 1, "upcomingRace": {"raceId": 1, )"
         R"("secondsToRaceEnd": -1}})",
         refusedFor("\"upcomingRace.secondsToRaceEnd\" is out of range")},
        {"next race event in the past",
         R"({"secondsToRelease": 0, "score": 1, "level": 1, "upcomingRace": {"raceId": 1, )"
         R"("secondsToRaceEnd": 60,
             "raceIncidents": {"secondsToNextIncident": -2147483649}}})",
         refusedFor("\"upcomingRace.raceIncidents.secondsToNextIncident\" is out of range")},
        {"race event over before the clock began",
         R"({"secondsToRelease": 0, "score": 1, "level": 1, "upcomingRace": {"raceId": 1, )"
         R"("secondsToRaceEnd": 60,
             "raceIncidents": {"currentIncident": {"secondsToEnd": -2147483648, "kart": "k",
             "incidentType": "BOOST", "points": 5, "resolution": "TAP", "incidentId": "e1"}}}})",
         refusedFor("\"upcomingRace.raceIncidents.currentIncident.secondsToEnd\" is out of range")},
        {"negative ranking position",
         R"({"secondsToRelease": 0, "score": 1, "level": 1, "previousRaceResult": {"raceId": 1, )"
         R"("previousLevel": 1,
             "previousScore": 0, "ranking": [{"kart": "a", "pos": -1, "points": 2, "selected": false}]}})",
         refusedFor("\"previousRaceResult.ranking[0].pos\" is out of range")},
        // Another JSON type is never taken for the member, nor for its absence.
        {"race id that is a string",
         R"({"secondsToRelease": 0, "score": 1, "level": 1, "upcomingRace": {"raceId": "7", )"
         R"("secondsToRaceEnd": 60}})",
         refusedFor("\"upcomingRace.raceId\" is not a number")},
        {"race count that is a string",
         R"({"secondsToRelease": 0, "score": 1, "level": 1, "myRaceCount": "3"})",
         refusedFor("\"myRaceCount\" is not a number")},
        {"race event kart that is a number",
         R"({"secondsToRelease": 0, "score": 1, "level": 1, "upcomingRace": {"raceId": 1, )"
         R"("secondsToRaceEnd": 60,
             "raceIncidents": {"currentIncident": {"secondsToEnd": 5, "kart": 7, "incidentType": "BOOST",
             "points": 5, "resolution": "TAP", "incidentId": "e1"}}}})",
         refusedFor("\"upcomingRace.raceIncidents.currentIncident.kart\" is not a string")},
        {"race event points that are a string",
         R"({"secondsToRelease": 0, "score": 1, "level": 1, "upcomingRace": {"raceId": 1, )"
         R"("secondsToRaceEnd": 60,
             "raceIncidents": {"currentIncident": {"secondsToEnd": 5, "kart": "k", "incidentType": "BOOST",
             "points": "5", "resolution": "TAP", "incidentId": "e1"}}}})",
         refusedFor("\"upcomingRace.raceIncidents.currentIncident.points\" is not a number")},
        {"race events that are a string",
         R"({"secondsToRelease": 0, "score": 1, "level": 1, "upcomingRace": {"raceId": 1, )"
         R"("secondsToRaceEnd": 60,
             "raceIncidents": "soon"}})",
         refusedFor("\"upcomingRace.raceIncidents\" is not an object")},
        {"race result that is a number",
         R"({"secondsToRelease": 0, "score": 1, "level": 1, "previousRaceResult": 3})",
         refusedFor("\"previousRaceResult\" is not an object")},
        {"ranking row choice that is a string",
         R"({"secondsToRelease": 0, "score": 1, "level": 1, "previousRaceResult": {"raceId": 1, )"
         R"("previousLevel": 1,
             "previousScore": 0, "ranking": [{"kart": "a", "pos": 1, "points": 2, "selected": "yes"}]}})",
         refusedFor("\"previousRaceResult.ranking[0].selected\" is not a boolean")},
        {"voucher code that is a number",
         R"({"secondsToRelease": 0, "score": 1, "level": 1, "voucherCode": 5})",
         refusedFor("\"voucherCode\" is not a string")},
        // Whole numbers written as reals, and the largest values of each range, are taken.
        {"whole numbers written with a fraction of zero",
         R"({"secondsToRelease": 0.0, "score": 12.0, "level": 1, "myRaceCount": 3.0, )"
         R"("upcomingRace": {"raceId": 9.0,
             "secondsToRaceEnd": 60.0, "raceIncidents": {"secondsToNextIncident": 100.0}}})",
         [](const GameApp& app, const Observed& seen) {
             // 12.0 is a whole number for these checks although it is written as a real; what is
             // refused is a fraction other than zero, as in 12.5.
             EXPECT_EQ(app.getPlayerScore(), 12);
             EXPECT_EQ(app.getMyRaceCount(), 3);
             EXPECT_EQ(app.getUpcomingRaceId(), 9);
             // The clock may pass a whole second between the reply and this check.
             EXPECT_NEAR(app.getSecondsUntilRaceOver(), 60, 1);
             // Needed because a range or whole-number complaint about any of these members would
             // be logged as an ERROR.
             EXPECT_EQ(seen.errors, 0);
         }},
        {"race event already over",
         R"({"secondsToRelease": 0, "score": 1073741823, "level": 1, "upcomingRace": {"raceId": 1,
             "secondsToRaceEnd": 60, "raceIncidents": {"currentIncident": {"secondsToEnd": -5, "kart": "k",
             "incidentType": "BOOST", "points": 2147483647, "resolution": "TAP", "incidentId": "e1"}}},
             "previousRaceResult": {"raceId": 2, "previousLevel": 1, "previousScore": -1073741824, )"
             R"("ranking": [
             {"kart": "a", "pos": 1, "points": 2147483600, "selected": true,
              "incidentBonuses": [{"incidentType": "BOOST", "bonus": 47}]}]}})",
         [](const GameApp& app, const Observed& seen) {
             // An end 5 seconds in the past is allowed, and the event is still handed out. The
             // ASSERT guards the dereference below; it leaves this lambda alone, so the table goes
             // on with its next row.
             ASSERT_TRUE(app.getRaceIncident());
             // 2147483647 is the largest 32-bit value. The ranking row reaches the same limit by
             // its sum: 2147483600 points and a bonus of 47.
             EXPECT_EQ(app.getRaceIncident()->points, 2147483647);
             // The score change is at its limit too: 1073741823 - (-1073741824) = 2147483647. One
             // point more would not fit, and the document would have to be refused.
             EXPECT_EQ(app.getPlayerScore(), 1073741823);
             EXPECT_EQ(seen.errors, 0);
         }},
    };
    // Started once for the whole table; `receive` changes the document it serves and builds a new
    // application for each row.
    startServer(apptest::QUIET_SCENARIO);
    for (const DocumentCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Observed seen = receive(c.document);
        c.check(*m_app, seen);
        // The check needs the live application, so it goes only now, and before the next row
        // replaces the document and removes the save file.
        m_app.reset();
    }
}

// The rules of `mergeState`: members of a reply replace those of the state, the members of an
// object are folded into the object already there, and the result must pass the same checks as a
// whole state document. If anything fails, the state stays as it was. No server is needed, because
// the replies are handed in directly.
TEST_F(StateDocumentTest, MergingFoldsOneLevelDeepOrChangesNothing) {
    GameApp& app = startApp();
    // Merged into a null state, this gives a document without release time, score, level or race
    // end, so it is not kept.
    app.mergeState(
        util::JSON().parse(R"({"myRaceCount": 1, "upcomingRace": {"raceId": 5, "track": "CANYON"}})"));
    EXPECT_TRUE(app.getState().isNull())
        << "what is merged makes a state document, and a reply alone is none";
    // This one holds every required member and becomes the base that the later merges change.
    app.mergeState(util::JSON().parse(R"({"secondsToRelease": 0, "score": 1, "level": 1, "myRaceCount": 1,
        "upcomingRace": {"raceId": 5, "track": "CANYON", "secondsToRaceEnd": 600, )"
        R"("selectedKarts": ["a"]}})"));
    // Folding goes into `upcomingRace`: its id and track are not in this reply and must survive,
    // as the checks below show. Replacing the object whole would lose them.
    app.mergeState(
        util::JSON().parse(R"({"myRaceCount": 4, "upcomingRace": {"selectedKarts": ["x", "y", "z"]}})"));
    EXPECT_EQ(app.getMyRaceCount(), 4);
    EXPECT_EQ(app.getUpcomingRaceId(), 5);
    EXPECT_EQ(app.getCurrentRackTrackID(), "CANYON");
    // A list is replaced and not appended to: the base had one kart and the reply brings three, so
    // 4 would mean they were joined.
    EXPECT_EQ(app.getState()["upcomingRace"]["selectedKarts"].getArray().size(), 3u);

    support::LogCapture log;
    // The reference for the five refusals that follow. They are compared once at the end, so a
    // change left by any of them shows there, unless a later one undid it.
    const util::JSON before = app.getState();
    app.mergeState(util::JSON().parse(R"({"upcomingRace": 5})"));
    // The unknown member "a" would be harmless by itself, but it comes with a member that cannot
    // be folded, because the state holds the number 4 there. The merge must be all or nothing, so
    // "a" may not stay behind either.
    app.mergeState(util::JSON().parse(R"({"a": 1, "myRaceCount": {"n": 6}})")); // 4 is not an object
    app.mergeState(util::JSON().parse(R"([1, 2])"));
    // 4294967297 is 2^32 + 1, which would pass for a race count of 1 if it were cut to 32 bits.
    app.mergeState(util::JSON().parse(R"({"myRaceCount": 4294967297})"));
    // The state's own race id is 5 and valid; the result of the fold is what gets checked, and the
    // message names the member by its full path.
    app.mergeState(util::JSON().parse(R"({"upcomingRace": {"raceId": 2.5}})"));
    EXPECT_EQ(app.getState(), before);
    // Each of the five refusals logs its own reason once. The wording separates a reply member of
    // the wrong type, as here, from a state member that cannot take an object, as in the next
    // check.
    EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, "", "Merge refused: \"upcomingRace\" is not an object"),
              1);
    EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, "",
                        "Merge refused: \"myRaceCount\" is not an object in the state"),
              1);
    EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, "", "Merge refused: the reply is not a JSON object"), 1);
    EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, "", "Merge refused: \"myRaceCount\" is out of range"), 1);
    EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, "",
                        "Merge refused: \"upcomingRace.raceId\" is not a whole number"),
              1);

    // Null is accepted where the number 5 was not: it takes the race away whole instead of being
    // folded into it, and the queries go back to their values for no race.
    app.mergeState(util::JSON().parse(R"({"upcomingRace": null})"));
    EXPECT_EQ(app.getUpcomingRaceId(), -1);
    EXPECT_EQ(app.getCurrentRackTrackID(), "UNKNOWN_TRACK");
}

// Score, level, launch and race end are kept as values beside the document, so a merge must update
// them as well as the JSON. The test first takes a state from the server, then merges replies on
// top and reads the queries.
TEST_F(StateDocumentTest, AMergedReplyMovesWhatAStateDocumentWould) {
    startServer(apptest::QUIET_SCENARIO);
    m_server->replaceStateDocument(util::JSON().parse(
        R"({"secondsToRelease": 100, "score": 500, "level": 2.5, "upcomingRace": {"raceId": 3, )"
        R"("secondsToRaceEnd": 60}})"));
    GameApp& app = startApp();
    // ASSERT, because without this first state the merges below have nothing to fold into and
    // every later failure would mislead.
    ASSERT_TRUE(refreshAndWait());
    ASSERT_EQ(app.getPlayerScore(), 500);

    // A vote reply that brings the player's numbers and the race's end: the values taken from them follow.
    app.mergeState(util::JSON().parse(R"({"score": -1073741824, "level": 4, "secondsToRelease": 5000,
        "upcomingRace": {"secondsToRaceEnd": 600}})"));
    EXPECT_EQ(app.getPlayerScore(), -1073741824);
    // The score before the merge moves into the previous score, and the level does likewise, just
    // as when a new state document comes in.
    EXPECT_EQ(app.getPreviousScore(), 500);
    EXPECT_EQ(app.getPlayerLevel(), 4.0f);
    EXPECT_EQ(app.getPreviousLevel(), 2.5f);
    // The launch was 100 seconds away and is now 5000, so the time is counted anew from the merge.
    // The tolerance of 1 allows for a second that passes before the check.
    EXPECT_NEAR(app.getSecondsUntilLaunch(), 5000, 1);
    EXPECT_NEAR(app.getSecondsUntilRaceOver(), 600, 1);
    // And they are saved, as after a state document.
    util::JSON saved;
    // Read straight after the merge, with no refresh between, so the file must be written by the
    // time `mergeState` returns.
    saved.parse(io::test::readFile(appdata("save.json")));
    EXPECT_EQ(saved.getInt64("score"), -1073741824);

    // One that brings none of them leaves them.
    app.mergeState(util::JSON().parse(R"({"upcomingRace": {"selectedKarts": ["a", "b", "c"]}})"));
    EXPECT_EQ(app.getPlayerScore(), -1073741824);
    // Still 500: a reply without a score must not push the current score into the previous one,
    // which would give -1073741824 here and lose the last change.
    EXPECT_EQ(app.getPreviousScore(), 500);
    EXPECT_NEAR(app.getSecondsUntilRaceOver(), 600, 1);

    app.mergeState(util::JSON().parse(R"({"upcomingRace": null})"));
    EXPECT_FALSE(app.isRaceOn());
    // The race's end was about 600 seconds away. Removing the race must clear that kept time as
    // well, or the countdown would go on for a race that is gone.
    EXPECT_EQ(app.getSecondsUntilRaceOver(), -1);
}

} // namespace
