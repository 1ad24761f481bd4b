// The demo scenario that `./run` plays: what a new user meets in the first minutes, seen at the seconds the
// program asks (at the start, then every 60 s while no race is announced, then at each race's end).

#include <GameServer.h>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <util/JSON.h>

namespace {

// The tests ask a GameServer object directly for its state document, with no port opened and no
// request sent. The fake clock decides which second of the scenario is seen, so minutes of play
// are checked without waiting.
class DemoScenarioTest : public ::testing::Test {
protected:
    DemoScenarioTest()
        : m_server(
              gameserver::Scenario::fromFile(DASHMOOR_SOURCE_DIR "/tools/gameserver/scenarios/demo.json"),
              "1.0.0", "salt") {}

    // Seconds are absolute, so a test may ask for an earlier second after a later one, as the
    // second test does when it returns to 0.
    util::JSON stateAt(double second) {
        m_server.useFakeClock(second);
        return m_server.stateDocument();
    }

    gameserver::GameServer m_server;
};

TEST_F(DemoScenarioTest, ACountdownThenAVoteThenARaceWithEventsThenItsResult) {
    const util::JSON start = stateAt(0);
    EXPECT_GE(start.getInt("secondsToRelease"), 180) << "a countdown of a few minutes";
    EXPECT_FALSE(start.has("upcomingRace")) << "the countdown comes alone first";

    const util::JSON vote = stateAt(60);
    ASSERT_TRUE(vote.hasObject("upcomingRace")) << "the program's next ask, a minute later, finds the vote";
    EXPECT_EQ(vote.get("upcomingRace").getArray("selectedKarts").size(), 0u) << "nobody voted yet";
    EXPECT_GT(vote.getInt("secondsToRelease"), 0);
    // The reply counts from the second of the ask, so 60 is added to get a second of the timeline:
    // 240 seconds left at second 60 would put the end at 300.
    const int raceEnd = 60 + vote.get("upcomingRace").getInt("secondsToRaceEnd");
    const util::JSON& events = vote.get("upcomingRace").get("raceIncidents");
    ASSERT_TRUE(events.hasNumber("secondsToNextIncident"));

    int eventsSeen = 0;
    for (int second = 60; second < raceEnd; ++second) {
        const util::JSON state = stateAt(second);
        // An event is counted in the second when it has one second left. The loop advances by one
        // second, so an event shown for many seconds adds 1, and one cut off before that second
        // adds nothing.
        eventsSeen +=
            state.get("upcomingRace").get("raceIncidents").hasObject("currentIncident") &&
            state.get("upcomingRace").get("raceIncidents").get("currentIncident").getInt("secondsToEnd") == 1;
    }
    EXPECT_GE(eventsSeen, 2) << "race events come and go during the race";

    const util::JSON after = stateAt(raceEnd);
    ASSERT_TRUE(after.hasObject("previousRaceResult")) << "the ask at the race's end brings its result";
    EXPECT_GT(after.get("previousRaceResult").getArray("ranking").size(), 0u);
    EXPECT_GT(after.getInt("score"), start.getInt("score"));
}

TEST_F(DemoScenarioTest, APersonHasTimeToVoteAndToCatchEachRaceEvent) {
    // The program finds the vote at its ask a minute after its start; each race event counts from the
    // second it first shows.
    int voteEnd = 60;
    // Nobody votes here, so the list stays empty until the vote closes. The limit of 600 ends the
    // loop should it never fill, and a vote not open at second 60 leaves `voteEnd` at 60, which
    // fails the check below.
    while (voteEnd < 600 && stateAt(voteEnd).hasObject("upcomingRace") &&
           stateAt(voteEnd).get("upcomingRace").getArray("selectedKarts").empty()) {
        ++voteEnd;
    }
    EXPECT_GE(voteEnd - 60, 120) << "the vote stays open for two minutes at least";

    std::map<std::string, int> eventLengths;
    // Asked at second 0, the seconds left are also the launch's second on the timeline.
    const int launch = stateAt(0).getInt("secondsToRelease");
    for (int second = 0; second < launch; ++second) {
        const util::JSON state = stateAt(second);
        if (state.hasObject("upcomingRace") &&
            state.get("upcomingRace").get("raceIncidents").hasObject("currentIncident")) {
            const util::JSON& event = state.get("upcomingRace").get("raceIncidents").get("currentIncident");
            // `emplace` keeps the first value stored for an id. An event first seen with 30
            // seconds left stays at 30 when the next second reports 29, so the map holds full
            // lengths.
            eventLengths.emplace(event.getString("incidentId"), event.getInt("secondsToEnd"));
        }
    }
    EXPECT_EQ(eventLengths.size(), 5u) << "every race event shows before the launch";
    for (const auto& [id, seconds] : eventLengths) {
        EXPECT_GE(seconds, 30) << id;
    }
}

} // namespace
