// The user's journey, end to end: the real program, headless, against the local game server playing one
// scenario file each, driven by a run script. Each test checks the requests the server received, the
// screens the program went through, the log's warnings and errors, and the captures against their
// references (ZELMAR_UPDATE_REFERENCES=1 remakes those; look at them before committing).

#include "JourneyRun.h"
#include "app/QrTestImages.h"

#include <chrono>
#include <dirent.h>
#include <fstream>
#include <thread>
#include <util/JSON.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace journey {
namespace {

using Lines = std::vector<std::string>;

/// The error every first start logs: the registry does not exist yet.
const char* const FIRST_START_REGISTRY = "zelmar.registry with errno 00000002";

/// Expects the WARNING and ERROR lines of `run` to be exactly those that hold `expected`, in order.
void expectProblems(const JourneyRun& run, const Lines& expected) {
    const Lines problems = run.problems();
    ASSERT_EQ(problems.size(), expected.size()) << run.output();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NE(problems[i].find(expected[i]), std::string::npos) << problems[i];
    }
}

/// The messages of the log lines that hold `part`.
Lines logged(const JourneyRun& run, const std::string& part) {
    return linesWith(run.output(), part);
}

class CountdownJourney : public ::testing::Test {};

TEST_F(CountdownJourney, TheStateBeforeTheLaunchCountsDown) {
    JourneyRun run("countdown.json", 0);
    ASSERT_EQ(run.start("countdown.script"), 0) << run.output();
    EXPECT_EQ(run.requests(), Lines{"GET /getstate/{device}"});
    run.expectSignedRequests();
    EXPECT_EQ(run.screenChanges(), (Lines{"> SplashState", "< SplashState", "> SharedSelectionState",
                                          "> MainState", "< MainState", "< SharedSelectionState"}));
    EXPECT_NE(run.output().find(R"(\"secondsToRelease\":180)"), std::string::npos) << run.output();
    expectProblems(run, {FIRST_START_REGISTRY});
    run.expectCapturesMatchReferences();
}

class VoteJourney : public ::testing::Test {
protected:
    /// The screens of a run whose vote bar gives way to the race bar.
    static inline const Lines VOTE_THEN_RACE = {
        "> SplashState",   "< SplashState",         "> SharedSelectionState", "> MainState",
        "> MainVoteState", "< MainVoteState",       "> MainRaceState",        "< MainRaceState",
        "< MainState",     "< SharedSelectionState"};
};

TEST_F(VoteJourney, ThreeKartsDraggedIntoTheSlotsAreSubmittedAsTheVote) {
    JourneyRun run("vote.json", 5);
    ASSERT_EQ(run.start("vote.script"), 0) << run.output();
    EXPECT_EQ(run.requests(), (Lines{"GET /getstate/{device}", "POST /selectcontestants"}));
    run.expectSignedRequests();
    const util::JSON vote = run.requestBody("/selectcontestants");
    EXPECT_EQ(vote.getInt("raceId"), 201);
    Lines voted;
    for (const util::JSON& kart : vote.getArray("selectedKarts")) {
        voted.push_back(kart.getString());
    }
    EXPECT_EQ(voted, (Lines{"1.AmberArrow", "10.RustyRocket", "11.SlateSlider"}));
    // Once voted, the bar gives way to the race bar.
    EXPECT_EQ(run.screenChanges(), VOTE_THEN_RACE);
    EXPECT_NE(run.output().find(R"(\"raceId\":201)"), std::string::npos) << run.output();
    expectProblems(run, {FIRST_START_REGISTRY});
    run.expectCapturesMatchReferences();
}

TEST_F(VoteJourney, AVoteTheServerDropsLeadsToTheNetworkErrorDialog) {
    JourneyRun run("vote-dropped.json", 5);
    ASSERT_EQ(run.start("vote-dropped.script"), 0) << run.output();
    EXPECT_EQ(run.requests(), (Lines{"GET /getstate/{device}", "POST /selectcontestants"}));
    run.expectSignedRequests();
    EXPECT_EQ(
        run.screenChanges(),
        (Lines{"> SplashState", "< SplashState", "> SharedSelectionState", "> MainState", "> MainVoteState",
               "< MainVoteState", "> MainNetworkErrorState", "< MainNetworkErrorState", "> MainVoteState",
               "< MainVoteState", "< MainState", "< SharedSelectionState"}));
    expectProblems(run, {FIRST_START_REGISTRY, "REQUEST_SELECTION failed: no reply"});
    run.expectCapturesMatchReferences();
}

TEST_F(VoteJourney, WhenNobodyVotesTheVoteBarGivesWayToTheRaceBarAtTheStart) {
    // The race starts at second 10: when the program asks for the state again, as the vote has closed.
    JourneyRun run("vote-closes.json", 5, {{"/getstate", 2, 10}});
    ASSERT_EQ(run.start("vote-closes.script"), 0) << run.output();
    // The state asked at the close has the race's karts (and no race event ahead).
    EXPECT_EQ(run.requests(), (Lines{"GET /getstate/{device}", "GET /getstate/{device}"}));
    run.expectSignedRequests();
    EXPECT_EQ(run.screenChanges(), VOTE_THEN_RACE);
    expectProblems(run, {FIRST_START_REGISTRY});
}

TEST_F(VoteJourney, AVoteThatReachesTheServerAfterTheStartIsRefusedAndTheBarSaysSo) {
    // The race starts at second 10, just before the vote arrives.
    JourneyRun run("vote-closes.json", 0, {{"/selectcontestants", 1, 10}});
    ASSERT_EQ(run.start("vote-too-late.script"), 0) << run.output();
    EXPECT_EQ(run.requests(),
              (Lines{"GET /getstate/{device}", "POST /selectcontestants", "GET /getstate/{device}"}));
    run.expectSignedRequests();
    const std::vector<gameserver::GameServer::Received> votes = run.server().received("/selectcontestants");
    ASSERT_EQ(votes.size(), 1u);
    EXPECT_EQ(votes[0].status, 400);
    EXPECT_EQ(run.screenChanges(), VOTE_THEN_RACE);
    EXPECT_TRUE(logged(run, "REQUEST_SELECTION_COMPLETE").empty()) << run.output();
    expectProblems(run, {FIRST_START_REGISTRY, "REQUEST_SELECTION failed: status 400"});
    run.expectCapturesMatchReferences();
}

class RaceJourney : public ::testing::Test {
protected:
    /// The race from its 18th second, two seconds before its first event; the server's clock reaches each
    /// event when the program asks for it.
    static std::vector<ClockStep> raceClock() {
        return {{"/startnextincident", 1, 20}, {"/startnextincident", 2, 24}};
    }
};

TEST_F(RaceJourney, TheFirstRaceEventIsClaimedByATapAndTheSecondTimesOut) {
    JourneyRun run("race.json", 18, raceClock());
    ASSERT_EQ(run.start("race.script"), 0) << run.output();
    EXPECT_EQ(run.requests(), (Lines{"GET /getstate/{device}", "POST /startnextincident",
                                     "POST /handleincident", "POST /startnextincident"}));
    run.expectSignedRequests();
    EXPECT_EQ(run.requestBody("/startnextincident").getInt("raceId"), 301);
    EXPECT_EQ(run.requestBody("/handleincident").getString("incidentId"), "301-1");
    EXPECT_EQ(logged(run, "Created new incident: "),
              (Lines{"[INFO]: Created new incident: 301-1", "[INFO]: Created new incident: 301-2"}));
    EXPECT_EQ(run.screenChanges(),
              (Lines{"> SplashState", "< SplashState", "> SharedSelectionState", "> MainState",
                     "> MainRaceState", "< MainRaceState", "< MainState", "< SharedSelectionState"}));
    expectProblems(run, {FIRST_START_REGISTRY});
    run.expectCapturesMatchReferences();
}

TEST_F(RaceJourney, CapturesAreTheSameByteForByteEveryRun) {
    std::string captures[2];
    for (std::string& capture : captures) {
        JourneyRun run("race.json", 18, raceClock());
        ASSERT_EQ(run.start("race.script"), 0) << run.output();
        capture = io::test::readFile(run.folder("run") + "/race-second-event.png");
        ASSERT_NE(capture, "(missing)");
    }
    EXPECT_TRUE(captures[0] == captures[1]);
}

class ResultsJourney : public ::testing::Test {};

TEST_F(ResultsJourney, TheStateAskedAtTheRaceEndBringsTheResultAndTheLevelUp) {
    JourneyRun run("results.json", 15, {{"/getstate", 2, 21}});
    ASSERT_EQ(run.start("results.script"), 0) << run.output();
    EXPECT_EQ(run.requests(), (Lines{"GET /getstate/{device}", "GET /getstate/{device}"}));
    run.expectSignedRequests();
    // Saved: the first state, the closed tutorial, the result's level and score, the result shown.
    const Lines saved = logged(run, R"({\"lastDisplayedResultRaceID\")");
    ASSERT_EQ(saved.size(), 4u) << run.output();
    EXPECT_NE(saved[0].find(R"(\"level\":4,)"), std::string::npos) << saved[0];
    EXPECT_NE(saved[2].find(R"(\"level\":5,)"), std::string::npos) << saved[2];
    EXPECT_NE(saved[2].find(R"(\"score\":1450)"), std::string::npos) << saved[2];
    EXPECT_NE(saved[3].find(R"(\"lastDisplayedResultRaceID\":401,)"), std::string::npos) << saved[3];
    EXPECT_NE(run.output().find(R"(\"previousLevel\":4)"), std::string::npos) << run.output();
    EXPECT_EQ(
        run.screenChanges(),
        (Lines{"> SplashState", "< SplashState", "> SharedSelectionState", "> MainState", "> MainRaceState",
               "< MainRaceState", "> MainResultsState", "< MainResultsState", "< MainState", "> ResultsState",
               "< ResultsState", "> LevelState", "< LevelState", "< SharedSelectionState"}));
    expectProblems(run, {FIRST_START_REGISTRY});
    run.expectCapturesMatchReferences();
}

class ScanJourney : public ::testing::Test {
protected:
    /// A folder of `run` whose one camera frame holds the QR code of `code`.
    static std::string cameraFramesHolding(JourneyRun& run, const std::string& code) {
        const std::string frames = run.folder("camera");
        EXPECT_EQ(::mkdir(frames.c_str(), 0700), 0);
        const std::vector<unsigned char> luma = qrtest::frameWithCode(code, 640, 480, 200, 120, 8);
        std::ofstream(frames + "/0001.pgm", std::ios::binary)
            << "P5\n640 480\n255\n" << std::string(luma.begin(), luma.end());
        return frames;
    }
};

TEST_F(ScanJourney, TheCameraPlaysFramesHoldingAToyKartsCode) {
    JourneyRun run("scan.json", 0);
    const std::string frames = cameraFramesHolding(run, "GLIMMET-AMBER-ARROW");
    ASSERT_EQ(run.start("scan.script", {"--camera-frames", frames}), 0) << run.output();
    EXPECT_EQ(run.requests(), (Lines{"GET /getstate/{device}", "POST /scanglimmet"}));
    run.expectSignedRequests();
    EXPECT_EQ(run.requestBody("/scanglimmet").getString("qrCode"), "GLIMMET-AMBER-ARROW");
    EXPECT_EQ(run.screenChanges(), (Lines{"> SplashState", "< SplashState", "> SharedSelectionState",
                                          "> MainState", "< MainState", "> ScanState", "< ScanState",
                                          "> CarInfoState", "< CarInfoState", "< SharedSelectionState"}));
    expectProblems(run, {FIRST_START_REGISTRY});
    run.expectCapturesMatchReferences();
}

TEST_F(ScanJourney, ARejectedCodeLeftBeforeTheCameraIsAskedOnceAndBackLeaves) {
    JourneyRun run("scan-rejected.json", 0);
    const std::string frames = cameraFramesHolding(run, "GLIMMET-UNKNOWN");
    ASSERT_EQ(run.start("scan-rejected.script", {"--camera-frames", frames}), 0) << run.output();
    EXPECT_EQ(run.requests(), (Lines{"GET /getstate/{device}", "POST /scanglimmet"}));
    EXPECT_EQ(run.screenChanges(),
              (Lines{"> SplashState", "< SplashState", "> SharedSelectionState", "> MainState", "< MainState",
                     "> ScanState", "< ScanState", "> MainState", "< MainState", "< SharedSelectionState"}));
    expectProblems(run, {FIRST_START_REGISTRY, "Scan request /scanglimmet failed: status 404"});
}

class FailuresJourney : public ::testing::Test {};

TEST_F(FailuresJourney, ADroppedStateANonJsonReplyAndA409AreOutlived) {
    JourneyRun run("failures.json", 0);
    ASSERT_EQ(run.start("failures.script"), 0) << run.output();
    // The force-update bar has no way out and asks for no state.
    EXPECT_EQ(run.requests(), Lines(5, "GET /getstate/{device}"));
    std::vector<int> statuses;
    for (const gameserver::GameServer::Received& received : run.server().received()) {
        statuses.push_back(received.status);
    }
    EXPECT_EQ(statuses, (std::vector<int>{0, 0, 0, 200, 409})) << "0: dropped without an answer";
    run.expectSignedRequests();
    EXPECT_EQ(run.screenChanges(), (Lines{"> SplashState", "< SplashState", "> SharedSelectionState",
                                          "> MainState", "> MainForceUpdateState", "< MainForceUpdateState",
                                          "< MainState", "< SharedSelectionState"}));
    // Each trouble is said once when it starts.
    expectProblems(run,
                   {FIRST_START_REGISTRY, "REQUEST_GETSTATE failed: no reply",
                    "REQUEST_GETSTATE failed: the reply is not JSON", "REQUEST_GETSTATE failed: status 409"});
    run.expectCapturesMatchReferences();
}

/// A minute of a server in trouble: the program asks a handful of times, says each trouble once, and keeps
/// drawing to the end of the script (its last frame is captured, but compared with nothing: the pictures
/// are the other journeys').
class TroubleJourney : public ::testing::Test {
protected:
    /// Runs `scenario` for a minute of the program's time and checks that it ran to its end.
    static void runAMinute(JourneyRun& run) {
        ASSERT_EQ(run.start("trouble.script", {"--dt", "0.1"}), 0) << run.output();
        EXPECT_GT(io::test::readFile(run.folder("run") + "/trouble-end.png").size(), 1000u) << run.output();
        for (const gameserver::GameServer::Received& received : run.server().received("/startnextincident")) {
            EXPECT_EQ(received.body.find("\"raceId\":-1"), std::string::npos) << received.body;
        }
    }

    static std::size_t count(JourneyRun& run, const std::string& path) {
        return run.server().received(path).size();
    }

    /// How many of the WARNING and ERROR lines hold `part`.
    static std::size_t said(const JourneyRun& run, const std::string& part) {
        std::size_t lines = 0;
        for (const std::string& problem : run.problems()) {
            lines += problem.find(part) != std::string::npos;
        }
        return lines;
    }
};

TEST_F(TroubleJourney, AServerAnsweringJunkIsAskedAFewTimesAMinuteAndEachCauseIsSaidOnce) {
    JourneyRun run("trouble.json", 0);
    runAMinute(run);
    // 1 s, doubling: at 0, 1, 3, 7, 15 and 31 s, give or take the jitter.
    EXPECT_GE(count(run, "/getstate"), 5u);
    EXPECT_LE(count(run, "/getstate"), 7u);
    for (const char* cause : {"status 500", "status 404", "the reply is not JSON", "no reply"}) {
        EXPECT_EQ(said(run, std::string("REQUEST_GETSTATE failed: ") + cause), 1u) << cause << run.output();
    }
    EXPECT_EQ(run.problems().size(), 5u) << run.output(); // and the first start's registry
}

TEST_F(TroubleJourney, ARaceWhoseEndAndNextRaceEventAreAlwaysDueNowIsNotAskedEveryFrame) {
    JourneyRun run("trouble-past-due.json", 5);
    runAMinute(run);
    EXPECT_GE(count(run, "/getstate"), 4u);
    EXPECT_LE(count(run, "/getstate"), 7u);
    EXPECT_LE(count(run, "/startnextincident"), 7u);
    EXPECT_EQ(run.problems().size(), 1u) << run.output(); // a due time already past is no trouble to say
}

TEST_F(TroubleJourney, AfterTheLastRaceNoRaceEventIsAskedWithoutARace) {
    JourneyRun run("trouble-race-over.json", 1, {{"/getstate", 2, 30}});
    runAMinute(run);
    // One next-race-event request a second while the race runs, none after it.
    EXPECT_LE(count(run, "/startnextincident"), 10u);
    EXPECT_EQ(count(run, "/getstate"), 2u);
    EXPECT_EQ(run.problems().size(), 1u) << run.output();
}

class SaveFileJourney : public ::testing::Test {};

TEST_F(SaveFileJourney, KillingTheProgramMidRunKeepsTheSavedPlayerAndItsDevice) {
    JourneyRun run("results.json", 15, {{"/getstate", 2, 21}});
    run.spawn("keep-running.script");
    // The program keeps running after it saved the result's player; standard output, a file here, is
    // buffered, so the save file itself says when.
    const std::string saveFile = run.folder("data") + "/dashmoor-companion/save.json";
    const auto savedLevel = [&saveFile] {
        util::JSON player;
        try {
            player.parse(io::test::readFile(saveFile));
            return player.getInt("level");
        } catch (const std::exception&) {
            return 0;
        }
    };
    for (int waited = 0; waited < 300000 && savedLevel() != 5; waited += 10) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(savedLevel(), 5) << run.output();
    run.kill();

    const std::string saved = io::test::readFile(saveFile);
    util::JSON player;
    ASSERT_NO_THROW(player.parse(saved)) << saved;
    EXPECT_EQ(player.getInt("level"), 5);
    EXPECT_EQ(player.getInt("score"), 1450);

    // The restarted program meets a server in trouble, which must not cost it the saved player.
    util::JSON notAState = util::JSON::Members();
    notAState["level"] = "high";
    run.server().replaceStateDocument(notAState);
    ASSERT_EQ(run.start("restart.script"), 0) << run.output();
    for (const std::string& request : run.requests()) {
        // Both runs' requests: the registry kept the installation, so the device id stays.
        EXPECT_EQ(request, "GET /getstate/{device}");
    }
    EXPECT_EQ(io::test::readFile(saveFile), saved);
    for (const std::string& problem : run.problems()) {
        EXPECT_NE(problem.find("REQUEST_GETSTATE failed: \"secondsToRelease\" is missing"), std::string::npos)
            << problem;
    }
    DIR* folder = ::opendir((run.folder("data") + "/dashmoor-companion").c_str());
    ASSERT_NE(folder, nullptr);
    while (const dirent* entry = ::readdir(folder)) {
        EXPECT_EQ(std::string(entry->d_name).find("unreadable"), std::string::npos) << entry->d_name;
    }
    ::closedir(folder);
}

} // namespace
} // namespace journey
