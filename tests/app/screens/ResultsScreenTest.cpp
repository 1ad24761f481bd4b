// The results screen on the headless host: the ranking view, the score sequence and the way out, against a
// local game server whose scenario holds one finished race.

#include "app/screens/ResultsScreenFixture.h"

#include <algorithm>
#include <array>
#include <core/SharedSelectionState.h>
#include <ecs/Bundle.h>
#include <ecs/Layer.h>
#include <ecs/Sprite.h>
#include <ecs/input/Clickable.h>
#include <ecs/ui/Label.h>
#include <framework/StdoutLogger.h>
#include <functional>
#include <fx/ParticleEffect.h>
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <gtest/gtest.h>
#include <io/FileInputStream.h>
#include <map>
#include <math/Domain.h>
#include <screens/LevelState.h>
#include <screens/MainState.h>
#include <screens/ResultsState.h>
#include <screens/ScreenSupport.h>
#include <string>
#include <support/LogCapture.h>
#include <support/LogLineCheck.h>
#include <util/JSON.h>
#include <vector>

namespace {

using apptest::ResultsScreenFixture;

/// Eight rows; the voted karts finish first (40 points with its bonuses), fourth (0) and sixth (50).
const char* const EIGHT_ROWS = R"([
    {"kart": "9.NovaNomad", "pos": 1, "points": 25, "selected": true,
     "incidentBonuses": [{"incidentType": "DRIFTING", "bonus": 0}, {"incidentType": "BOOST", "bonus": 15}]},
    {"kart": "1.AmberArrow", "pos": 2, "points": 35, "selected": false},
    {"kart": "2.BoltBuggy", "pos": 3, "points": 30, "selected": false},
    {"kart": "3.CinderCruiser", "pos": 4, "points": 0, "selected": true},
    {"kart": "4.DashDragster", "pos": 5, "points": 20, "selected": false},
    {"kart": "5.EmberExpress", "pos": 6, "points": 50, "selected": true},
    {"kart": "6.FlintFlyer", "pos": 7, "points": 10, "selected": false},
    {"kart": "7.GaleGlider", "pos": 8, "points": 5, "selected": false}])";

/// Five rows, none voted among the first three.
const char* const FIVE_ROWS = R"([
    {"kart": "1.AmberArrow", "pos": 1, "points": 35, "selected": false},
    {"kart": "2.BoltBuggy", "pos": 2, "points": 30, "selected": false},
    {"kart": "4.DashDragster", "pos": 3, "points": 20, "selected": false},
    {"kart": "9.NovaNomad", "pos": 4, "points": 12, "selected": true},
    {"kart": "6.FlintFlyer", "pos": 5, "points": 10, "selected": false}])";

/// The scenario of one race from level 3 and score 1000 to `level` and score 1120 (a score change of 120).
std::string raceScenario(const std::string& ranking, const std::string& level,
                         const std::string& track = "HARBOUR") {
    // The level and ranking go in as raw JSON, so "4.5" becomes a number and the ranking an array.
    // The race ends at 1, the second to which serve() sets the server's clock, so it is already
    // over when the state is fetched.
    return R"({"launchAt": 0, "score": 1000, "level": 3, "myRaceCount": 2, "races": [{"raceId": 7, )"
           R"("track": ")" +
           track + R"(", "announceAt": 0, "startAt": 0, "endAt": 1, "defaultKarts": [], "events": [],
           "result": {"ranking": )" +
           ranking + R"(, "level": )" + level + R"(, "score": 1120}}]})";
}

// A null entity or one without a bundle gives an empty string, so a comparison with a file name
// fails as a plain mismatch instead of dereferencing null.
std::string bundleFileOf(ecs::Entity* entity) {
    const auto* record =
        entity ? static_cast<ecs::Bundle*>(entity->findComponent(ecs::Bundle::TYPE)) : nullptr;
    return record ? record->filename() : std::string();
}

// Adds the step from the ranking to the score sequence, and a label lookup that can be polled
// before the label exists.
class ResultsScreenTest : public ResultsScreenFixture {
protected:
    /// Opens the results screen on `scenario` and presses its next button once the ranking shows.
    void startScoreSequence(const std::string& scenario) {
        // A failed ASSERT in this helper returns from the helper only; the calling test goes on
        // with its next statement.
        openResults(scenario);
        ASSERT_NE(find("position0"), nullptr);
        ASSERT_TRUE(tap("btnNext"));
    }

    std::string text(const std::string& entity) {
        const auto* label = part<ecs::Label>(entity);
        return label ? label->text() : "(no label)";
    }
};

TEST_F(ResultsScreenTest, TheRankingShowsItsFirstFiveRowsOrAsManyAsItHas) {
    struct Case {
        const char* ranking;
        int shown;
    };
    const char* const fourRows = R"([
        {"kart": "1.AmberArrow", "pos": 1, "points": 35, "selected": true},
        {"kart": "2.BoltBuggy", "pos": 2, "points": 30, "selected": false},
        {"kart": "4.DashDragster", "pos": 3, "points": 20, "selected": true},
        {"kart": "9.NovaNomad", "pos": 4, "points": 12, "selected": true}])";
    for (const Case& c : {Case{EIGHT_ROWS, 5}, Case{FIVE_ROWS, 5}, Case{fourRows, 4}}) {
        SCOPED_TRACE(c.shown);
        openResults(raceScenario(c.ranking, "3.6"));
        // Looks past the last row expected, so that rows beyond the fifth are seen to be absent
        // and not just unchecked.
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(find("position" + std::to_string(i)) != nullptr, i < c.shown) << i;
        }
        // Each case passes the splash screen anew, which needs a fresh application and server.
        restart();
    }
}

TEST_F(ResultsScreenTest, WithoutARaceResultThePageWaitsForOne) {
    // The scenario has no races, so the state opens with nothing to show: its instance exists and
    // its ambience plays, but no ui_root is built, even after 30 frames.
    openResults(R"({"launchAt": 0, "score": 1000, "level": 3, "myRaceCount": 2})");
    ASSERT_NE(Singleton<ResultsState>::m_instance, nullptr);
    logicFrames(30);
    EXPECT_EQ(find("ui_root"), nullptr);
    EXPECT_TRUE(app().isSoundPlaying("ambient_results_view"));

    util::JSON reply;
    reply.parse(R"({"previousRaceResult": {"raceId": 7, "track": "HARBOUR", "previousLevel": 3,
        "previousScore": 1000, "ranking": )" +
                std::string(FIVE_ROWS) + "}}");
    // The result is merged straight into the application's state, without the server. The page
    // that is already open must pick it up and build its five rows within two frames.
    app().mergeState(reply);
    frames(2);
    EXPECT_NE(find("ui_root"), nullptr);
    EXPECT_NE(find("position4"), nullptr);
}

TEST_F(ResultsScreenTest, AVotedKartIsShownBigWithTheSelectedRowAndTheOthersSmall) {
    struct Row {
        const char* entity;
        const char* bundle;
        const char* rank;
        const char* thumbnail;
        const char* name;
        const char* score;
    };
    // The first kart also has a bonus of 15, yet its row reads 25: the ranking shows the bare
    // points, and the bonus is added only in the score sequence.
    const Row rows[] = {
        {"position0", "data/layouts/result_selected.json", "1.", "KART_ICON_PURPLE_SCANNED",
         "RESULTS_NAMES_BIG_NOMAD", "25"},
        {"position1", "data/layouts/result_inactive.json", "2.", "KART_ICON_RED_SCANNED",
         "RESULTS_NAMES_SMALL_ARROW", "35"},
    };
    openResults(raceScenario(EIGHT_ROWS, "3.6"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.entity);
        ecs::Entity* entity = find(row.entity);
        ASSERT_NE(entity, nullptr);
        EXPECT_EQ(bundleFileOf(entity), row.bundle);
        EXPECT_EQ(screens::findComponent<ecs::Label>(entity, "rank")->text(), row.rank);
        EXPECT_EQ(screens::findComponent<ecs::Sprite>(entity, "thumbnail")->spriteName(), row.thumbnail);
        EXPECT_EQ(screens::findComponent<ecs::Sprite>(entity, "name")->spriteName(), row.name);
        EXPECT_EQ(screens::findComponent<ecs::Label>(entity, "score")->text(), row.score);
    }
    frames();
    capture("results-ranking.png");
}

TEST_F(ResultsScreenTest, TheTrackLogoFollowsTheTrackAndAnUnknownTrackShowsTheDefaultOne) {
    for (const auto& [track, logo] : {std::pair<const char*, const char*>{"HARBOUR", "RESULTS_RACELOGO_PORT"},
                                      {"UNKNOWN", "RESULTS_RACELOGO_CANYON"}}) {
        SCOPED_TRACE(track);
        openResults(raceScenario(FIVE_ROWS, "3.6", track));
        ASSERT_NE(part<ecs::Sprite>("tracklogo"), nullptr);
        EXPECT_EQ(part<ecs::Sprite>("tracklogo")->spriteName(), logo);
        restart();
    }
}

TEST_F(ResultsScreenTest, TheRankingReportsTheRaceAndALevelUp) {
    struct Case {
        const char* level;
        std::vector<std::string> events;
    };
    // The race starts from level 3, so 4.0 crosses a whole level and 3.6 does not.
    for (const Case& c : {Case{"4.0", {"race_ended", "level_up"}}, Case{"3.6", {"race_ended"}}}) {
        SCOPED_TRACE(c.level);
        openResults(raceScenario(FIVE_ROWS, c.level));
        std::vector<apptest::AnalyticsCapture::Sent> sent;
        std::vector<std::string> names;
        for (const auto& event : analyticsEvents()) {
            // Page views are reported by the screens passed on the way and are not what is tested
            // here.
            if (event.name != "page_viewed") {
                sent.push_back(event);
                names.push_back(event.name);
            }
        }
        // Must be fatal, as sent[0] is read next. The names are compared in order, so race_ended
        // has to come before level_up.
        ASSERT_EQ(names, c.events);
        // The score is the change, 1120 - 1000 = 120, and the race count is the scenario's
        // myRaceCount of 2 plus this race.
        EXPECT_EQ(sent[0].parameters, (std::map<std::string, std::string>{
                                          {"race_number", "7"}, {"race_count", "3"}, {"score", "120"}}));
        if (sent.size() == 2) {
            EXPECT_EQ(sent[1].parameters, (std::map<std::string, std::string>{{"level", "4.000000"}}));
        }
        restart();
    }
}

TEST_F(ResultsScreenTest, AClaimedBonusCountsIntoItsKartWhileItsEffectEmits) {
    startScoreSequence(raceScenario(EIGHT_ROWS, "4.5"));
    // The ranking numbers its rows from position0, the score sequence from position1. The same
    // name found the second-placed kart before the tap and finds the first voted kart now; the
    // bundle file tells the two pages apart.
    ecs::Entity* row = find("position1");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(bundleFileOf(row), "data/layouts/result_player.json");
    ecs::Entity* drifting = row->findEntityByName("event1");
    ecs::Entity* boost = row->findEntityByName("event2");
    ASSERT_TRUE(drifting && boost);
    const auto* driftingIcon = static_cast<ecs::Sprite*>(drifting->findComponent(ecs::Sprite::TYPE));
    const auto* boostIcon = static_cast<ecs::Sprite*>(boost->findComponent(ecs::Sprite::TYPE));
    const auto* boostLayer = static_cast<ecs::Layer*>(boost->findComponent(ecs::Layer::TYPE));
    // The bonuses take the icons in their order in the document: the 0 for drifting dims its icon,
    // the 15 for boost is lit, and the third icon stays hidden for want of a third bonus.
    EXPECT_EQ(driftingIcon->spriteName(), "RESULTS_EVENT_ICON_DRIFTING_DIM");
    EXPECT_TRUE(driftingIcon->visible());
    EXPECT_EQ(boostIcon->spriteName(), "RESULTS_EVENT_ICON_BOOST");
    EXPECT_TRUE(boostIcon->visible());
    EXPECT_FALSE(static_cast<ecs::Sprite*>(row->findEntityByName("event3")->findComponent(ecs::Sprite::TYPE))
                     ->visible());

    // The effect starts, raised above the page, and emits for as long as the bonus takes to count.
    runUntil([&] { return boost->findEntityByName("fx") != nullptr; });
    // Ends on the very frame in which the first point is counted, which is where the timing below
    // starts.
    runUntil([&] { return screens::findComponent<ecs::Label>(row, "score")->text() != "25"; });
    ecs::Entity* sparks = boost->findEntityByName("fx");
    ASSERT_NE(sparks, nullptr);
    EXPECT_EQ(boostLayer->layer(), lang::Identifier("effects1"));
    const auto* effect = static_cast<fx::ParticleEffect*>(sparks->findComponent(fx::ParticleEffect::TYPE));
    ASSERT_NE(effect, nullptr);
    math::Domain stop;
    // 15 points at a tenth of a second each make 1.5 seconds of emission.
    stop.setConstant(1.5f);
    EXPECT_EQ(effect->getProperty<math::Domain>("emissionStopTime").get(), stop);

    // One point per tenth of a second: 25 + 15 in 1.5 s, the first point after 0.1 s.
    EXPECT_EQ(screens::findComponent<ecs::Label>(row, "score")->text(), "26");
    // The label already reads 26, so 14 points remain, at 0.1 s each 1.4 s. The time is the sum of
    // the frame steps and not wall-clock time, so a slow machine does not change it.
    const float counting =
        runUntil([&] { return screens::findComponent<ecs::Label>(row, "score")->text() == "40"; });
    EXPECT_NEAR(counting, 1.4f, 0.05f);
    // Once the bonus is counted in, the icon is emptied, the splash appears and the icon returns
    // from the raised layer to that of the page.
    EXPECT_EQ(boostIcon->spriteName(), "RESULTS_EVENT_ICON_EMPTY");
    EXPECT_NE(boost->findEntityByName("bonussplash"), nullptr);
    EXPECT_EQ(boostLayer->layer(), lang::Identifier("ui"));
    EXPECT_EQ(drifting->findEntityByName("fx"), nullptr) << "a bonus of 0 has no steps";
    EXPECT_EQ(driftingIcon->spriteName(), "RESULTS_EVENT_ICON_DRIFTING_DIM");

    // The effect goes half a second later.
    runUntil([&] { return boost->findEntityByName("fx") == nullptr; }, 2.0f);
    // runUntil() returns without failing when its time is up, so the condition it waited for has
    // to be asserted again.
    EXPECT_EQ(boost->findEntityByName("fx"), nullptr);
}

// The sum 2147483600 + 50 is 2147483650, three more than a 32-bit int can hold.
TEST_F(ResultsScreenTest, ARankingWhosePointsAndBonusesWouldNotAddUpIsNotCounted) {
    serve(raceScenario(EIGHT_ROWS, "4.5"));
    // A reply whose first voted kart would count past the largest int: refused whole, the result shown
    // stays the one before.
    app().mergeState(util::JSON().parse(R"({"previousRaceResult": {"ranking": [
        {"kart": "9.NovaNomad", "pos": 1, "points": 2147483600, "selected": true,
         "incidentBonuses": [{"incidentType": "BOOST", "bonus": 50}]}]}})"));
    // These are the steps of openResults() written out, because the bad reply has to be merged
    // after the good result is served and before the screen opens.
    startOnMainScreen();
    frames(2);
    request("SHOW_RESULTS");
    ASSERT_NE(find("position0"), nullptr);
    ASSERT_TRUE(tap("btnNext"));
    ecs::Entity* row = find("position1");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(screens::findComponent<ecs::Label>(row, "score")->text(), "25");
    runUntil([&] { return find("levelbar") != nullptr; });
    // The total of the served ranking: 25 + 15 for the first voted kart, 0 for the second and 50
    // for the third.
    EXPECT_EQ(text("lblRaceScore"), "90");
}

TEST_F(ResultsScreenTest, TheKartsCountIntoTheRaceTotalRowByRow) {
    startScoreSequence(raceScenario(EIGHT_ROWS, "4.5"));
    ecs::Entity* rows[] = {find("position1"), find("position2"), find("position3")};
    ASSERT_TRUE(rows[0] && rows[1] && rows[2]);
    runUntil([&] { return text("lblRaceScore") != "0" && find("lblRaceScore"); });
    // The first row drains first; the second, with nothing to give, is passed over.
    EXPECT_NE(screens::findComponent<ecs::Label>(rows[0], "score")->text(), "40");
    // The third row is still full when the total has begun to grow, so the rows are not drained
    // together.
    EXPECT_EQ(screens::findComponent<ecs::Label>(rows[2], "score")->text(), "50");
    // The level bar appears only when the rows have been counted out, so the total is complete and
    // every row reads 0.
    runUntil([&] { return find("levelbar") != nullptr; });
    EXPECT_EQ(text("lblRaceScore"), "90");
    for (ecs::Entity* row : rows) {
        EXPECT_EQ(screens::findComponent<ecs::Label>(row, "score")->text(), "0");
    }
    // 30 + 18 × 90 ÷ 120.
    ASSERT_TRUE(part<ecs::Label>("lblRaceScore")->fontSize());
    // The size is scaled by the score change of 120 and not by the total of 90 points, so it stops
    // short of the full 48.
    EXPECT_FLOAT_EQ(*part<ecs::Label>("lblRaceScore")->fontSize(), 43.5f);
}

// At 0.4 s a frame is worth four bonus points. As 15 is no multiple of 4, four whole steps from 25
// would show 41, so the last step has to be cut to what is left.
TEST_F(ResultsScreenTest, LongFramesMoveSeveralPointsAtOnceButNeverMoreThanThereAre) {
    startScoreSequence(raceScenario(EIGHT_ROWS, "4.5"));
    ecs::Entity* first = find("position1");
    ASSERT_NE(first, nullptr);
    int highest = 0;
    runUntil(
        [&] {
            // The condition is evaluated before each frame, which makes it the place to sample the
            // label; a single value above 40 would be caught.
            highest =
                std::max(highest, std::stoi(screens::findComponent<ecs::Label>(first, "score")->text()));
            return find("levelbar") != nullptr;
        },
        30.0f, 0.4f);
    EXPECT_EQ(highest, 40);
    EXPECT_EQ(text("lblRaceScore"), "90");
    // The long frames go on while the total drains into the level bar, which must also end at
    // exactly 0, with the label at 4 for level 4.5.
    runUntil([&] { return text("lblRaceScore") == "0"; }, 30.0f, 0.4f);
    EXPECT_EQ(text("lblPlayerLevel"), "4");
}

TEST_F(ResultsScreenTest, TheRaceTotalFillsTheLevelBarFromTheLevelBeforeTheRace) {
    startScoreSequence(raceScenario(EIGHT_ROWS, "4.5"));
    // Waits for the bar with its starting level, so that the gauge is read before the total has
    // begun to fill it.
    runUntil([&] { return find("levelbar") != nullptr && text("lblPlayerLevel") == "3"; });
    const auto* gauge = part<ecs::Sprite>("results_levelgauge");
    ASSERT_NE(gauge, nullptr);
    ASSERT_NE(gauge->getSprite(), nullptr);
    const int width = gauge->getSprite()->getWidth();
    // An empty gauge is still clipped to a minimum of 2 pixels, not 0.
    EXPECT_EQ(gauge->clipRect().right, 2) << "the level before the race is a whole number";

    // The label turns to 4 as the level passes 4.0, once a third of the total has gone.
    std::vector<std::pair<std::string, int>> changes; // level label, race total left
    std::string shown = text("lblPlayerLevel");
    // The condition doubles as a recorder: on each change of the level label it notes the new text
    // and the total left at that moment.
    const float filling = runUntil([&] {
        if (text("lblPlayerLevel") != shown) {
            shown = text("lblPlayerLevel");
            changes.emplace_back(shown, std::stoi(text("lblRaceScore")));
        }
        return text("lblRaceScore") == "0";
    });
    // A single change means that the label goes from 3 to 4 once and does not flicker around the
    // crossing.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].first, "4");
    // With 30 of 90 points left, 60 have gone into the bar: 3 + 1.5 × 60 / 90 = 4.0. The label
    // must not turn before that.
    EXPECT_LE(changes[0].second, 30);
    EXPECT_GT(changes[0].second, 30 - 45 / 60 - 1);
    EXPECT_NEAR(filling, 2.0f, 0.1f);
    // Level 4.5 leaves half a gauge. For a width of 480 the formula gives 479 / 2 + 1 = 240 in
    // whole numbers.
    EXPECT_EQ(gauge->clipRect().right, (width - 1) / 2 + 1) << "half full";
    frames();
    capture("results-levelbar.png");
}

TEST_F(ResultsScreenTest, TheFinishedButtonLeadsToTheLevelScreenAfterALevelUpAndElseBack) {
    struct Case {
        const char* level;
        bool levelScreen;
    };
    // From level 3, 4.5 is a level-up and leads to the level screen; 3.6 is none and leads back to
    // the main screen.
    for (const Case& c : {Case{"4.5", true}, Case{"3.6", false}}) {
        SCOPED_TRACE(c.level);
        startScoreSequence(raceScenario(EIGHT_ROWS, c.level));
        // Disabled while the sequence runs.
        logicFrames(30);
        // The tap reaches the button but must have no effect, which the results state still being
        // there two frames later shows.
        ASSERT_TRUE(tap("btnNext"));
        frames(2);
        ASSERT_NE(Singleton<ResultsState>::m_instance, nullptr);
        ecs::Clickable* button = part<ecs::Clickable>("btnNext");
        ASSERT_NE(button, nullptr);
        // The button is enabled again at the end of the sequence, so its state serves as the
        // signal that the sequence has finished.
        runUntil([button] { return button->enabled(); });
        ASSERT_TRUE(tap("btnNext"));
        frames(2);
        EXPECT_EQ(Singleton<ResultsState>::m_instance, nullptr);
        // Just one of the two screens may follow. The shared levelUp flag has to agree with it,
        // since the level screen is opened with that flag set or cleared.
        EXPECT_EQ(Singleton<LevelState>::m_instance != nullptr, c.levelScreen);
        EXPECT_EQ(Singleton<MainState>::m_instance != nullptr, !c.levelScreen);
        EXPECT_EQ(Singleton<SharedSelectionState>::m_instance->levelUp, c.levelScreen);
        restart();
    }
}

TEST_F(ResultsScreenTest, AVotedKartOnThePodiumPlaysTheWinMusicForFiveSeconds) {
    // The voted 9.NovaNomad finishes first, which puts a voted kart on the podium.
    startScoreSequence(raceScenario(EIGHT_ROWS, "4.5"));
    logicFrames(1);
    EXPECT_TRUE(app().isSoundPlaying("ambient_win"));
    // At 60 frames a second, the 241 frames so far come to about four seconds, with the ambience
    // still silent. The 61 after them reach 302, just past five seconds, and it must be back.
    logicFrames(4 * 60);
    EXPECT_FALSE(app().isSoundPlaying("ambient_results_view"));
    logicFrames(61);
    EXPECT_TRUE(app().isSoundPlaying("ambient_results_view"));
}

TEST_F(ResultsScreenTest, LeavingBeforeTheSequenceRecordsTheRaceAsShownAndSaves) {
    // The next button is never pressed here: leaving from the ranking alone must count the race as
    // shown.
    openResults(raceScenario(FIVE_ROWS, "3.6"));
    // Checked before leaving, so that the false afterwards is a real change and not the initial
    // value.
    ASSERT_TRUE(app().isNewRaceResultAvailable());
    app().stateManager().applyTransition("BACK");
    frames(2);
    EXPECT_EQ(Singleton<ResultsState>::m_instance, nullptr);
    EXPECT_FALSE(app().isNewRaceResultAvailable());
    // Reads the file itself and not the application's memory, so the race ID 7 must have been
    // written to disk by the time the state is left.
    io::FileInputStream saved(appdata("save.json"));
    EXPECT_EQ(util::toJSON(saved).getInt("lastDisplayedResultRaceID"), 7);
}

TEST_F(ResultsScreenTest, NamesFromTheResultsDocumentReachTheLogBoundedAndPrintOnOneLineEach) {
    // A race-event type and the name of a fourth voted kart that quote, forge a record, act on a terminal
    // and run past the bound of outside text.
    const std::string hostile = R"(\"\n[ERROR]: forged\u001B]0;owned\u0007\u009B)" + std::string(3000, 'k');
    // The raw strings keep the backslashes, so the escapes reach the JSON parser, which turns them
    // into a real quote, line break and control characters. Four karts are voted, one more than
    // the sequence has rows for.
    const std::string ranking = R"([
        {"kart": "1.AmberArrow", "pos": 1, "points": 10, "selected": true,
         "incidentBonuses": [{"incidentType": "W)" + hostile + R"(", "bonus": 5}]},
        {"kart": "2.BoltBuggy", "pos": 2, "points": 10, "selected": true},
        {"kart": "4.DashDragster", "pos": 3, "points": 10, "selected": true},
        {"kart": "9.N)" + hostile + R"(", "pos": 4, "points": 10, "selected": true}])";
    // The text as the log must show it, with the control characters escaped again. It holds 900 of
    // the 3000 letters: that much must survive, while the exact place of the cut is left open.
    const std::string shown = "\\\"\\n[ERROR]: forged\\u001B]0;owned\\u0007\\u009B" + std::string(900, 'k');
    openResults(raceScenario(ranking, "3.6"));
    ASSERT_NE(find("position0"), nullptr);
    // Starts after the ranking is open, so that it records only what the tap logs. The printed
    // lines are compared with the number of these records, so both captures must cover the same
    // tap.
    support::LogCapture log;
    std::string output;
    {
        framework::StdoutLogger logger;
        // Empties the C buffer before the redirection, or text printed earlier would turn up in
        // the captured output. The flush after the tap likewise pushes out the last lines before
        // they are read.
        std::fflush(stdout);
        testing::internal::CaptureStdout();
        ASSERT_TRUE(tap("btnNext"));
        std::fflush(stdout);
        output = testing::internal::GetCapturedStdout();
    }
    const std::string leftOut = "More than three voted karts; leaving out 9.N" + shown;
    const std::string skipped = "Skipping bonus of unknown race event W" + shown;
    bool sawLeftOut = false;
    bool sawSkipped = false;
    for (const lang::log::Event& record : log.records) {
        // rfind() with position 0 tests for a prefix, so the message may go on after the expected
        // text, up to its bound.
        sawLeftOut = sawLeftOut || record.message.rfind(leftOut, 0) == 0;
        sawSkipped = sawSkipped || record.message.rfind(skipped, 0) == 0;
        // An empty string stands for a record within the bound; otherwise the returned text
        // appears in the failure message.
        EXPECT_EQ(support::oversizedRecord(record.message), "");
    }
    EXPECT_TRUE(sawLeftOut);
    EXPECT_TRUE(sawSkipped);
    // One printed line for each record: a line break let through from a name would add a line and
    // upset the count.
    support::expectPrintedLines(output, log.records.size());
}

TEST_F(ResultsScreenTest, WhatTheTablesOrTheRowsHaveNoRoomForIsLeftOutWithAWarning) {
    const char* ranking = R"([
        {"kart": "1.AmberArrow", "pos": 1, "points": 10, "selected": true,
         "incidentBonuses": [{"incidentType": "WARP", "bonus": 5}, {"incidentType": "BOOST", "bonus": 2},
                             {"incidentType": "DRIFTING", "bonus": 0}, {"incidentType": "BIG_AIR", )"
                             R"("bonus": 0},
                             {"incidentType": "TAKE_OVER", "bonus": 0}, {"incidentType": "LOOSE_TIRE", )"
                             R"("bonus": 0},
                             {"incidentType": "DRIFTING", "bonus": 4}]},
        {"kart": "99.Ghost", "pos": 2, "points": 10, "selected": true},
        {"kart": "2.BoltBuggy", "pos": 3, "points": 10, "selected": true},
        {"kart": "4.DashDragster", "pos": 4, "points": 10, "selected": true},
        {"kart": "9.NovaNomad", "pos": 5, "points": 10, "selected": true}])";
    openResults(raceScenario(ranking, "3.6"));
    EXPECT_NE(find("position0"), nullptr);
    // The unknown kart leaves a gap in the numbering: position1 is missing while position2 exists,
    // so the kart after it does not move up.
    EXPECT_EQ(find("position1"), nullptr) << "the ranking skips the unknown kart";
    EXPECT_NE(find("position2"), nullptr);
    ASSERT_TRUE(tap("btnNext"));
    // The ranking had no position1, so finding it now shows that the score page has been built.
    ASSERT_NE(find("position1"), nullptr);
    // Two warnings, as the ranking and the score sequence each go through the rows and each skip
    // the unknown kart.
    EXPECT_EQ(
        logCount(lang::log::PRIORITY_WARNING, "ResultsState", "Skipping result of unknown kart 99.Ghost"), 2);
    EXPECT_EQ(
        logCount(lang::log::PRIORITY_WARNING, "ResultsState", "Skipping bonus of unknown race event WARP"),
        1);
    EXPECT_EQ(logCount(lang::log::PRIORITY_WARNING, "ResultsState",
                       "More than three voted karts; leaving out 9.NovaNomad"),
              1);
    EXPECT_EQ(
        logCount(lang::log::PRIORITY_WARNING, "ResultsState", "No icon slot left for race event DRIFTING"),
        1);
    // The known bonuses take the icon slots in order, as many as there are.
    ecs::Entity* first = find("position1");
    // The unknown WARP takes no slot, so BOOST comes first and the fifth slot goes to LOOSE_TIRE.
    // The second DRIFTING would need a sixth.
    EXPECT_EQ(screens::findComponent<ecs::Sprite>(first, "event1")->spriteName(), "RESULTS_EVENT_ICON_BOOST");
    EXPECT_EQ(screens::findComponent<ecs::Sprite>(first, "event5")->spriteName(),
              "RESULTS_EVENT_ICON_LOOSETYRE_DIM");
    // The third row is 4.DashDragster: the unknown kart used up none of the three rows, and
    // 9.NovaNomad is the one left over.
    const std::array<ecs::Entity*, 3>& rows = Singleton<ResultsState>::m_instance->playerRows();
    EXPECT_EQ(bundleFileOf(rows[2]), "data/layouts/result_player.json");
    EXPECT_EQ(screens::findComponent<ecs::Sprite>(rows[2], "name")->spriteName(),
              "RESULTS_NAMES_BIG_DRAGSTER");
    runUntil([&] { return find("levelbar") != nullptr; });
    // 10 + 2 for the first kart and 10 for each of the other two. The bonuses that were left out,
    // 5 for WARP and 4 for the second DRIFTING, must not be counted either.
    EXPECT_EQ(text("lblRaceScore"), "32");
}

/// The sprites of `entity`'s subtree that show no art of a sheet: those on `placeholders`, the sheet of the
/// stand-ins for names no loaded sheet holds.
void collectMissingArt(ecs::Entity* entity, const game::SpriteSheet* placeholders,
                       std::vector<std::string>& missing) {
    // Goes through the children first, to any depth, and all levels append to the same list.
    for (ecs::Entity* child = entity->firstChild(); child; child = child->nextSibling()) {
        collectMissingArt(child, placeholders, missing);
    }
    const auto* sprite = screens::componentOf<ecs::Sprite>(entity);
    // A sprite without a name is meant to show nothing and is passed over. One with a name but no
    // sprite at all counts as missing, just like one on the placeholder sheet.
    if (sprite && !sprite->spriteName().empty() &&
        (!sprite->getSprite() || sprite->getSprite()->getSheet() == placeholders)) {
        missing.push_back(entity->name() + ": " + sprite->spriteName());
    }
}

TEST_F(ResultsScreenTest, AWholeSequenceDrawsArtOfTheSheetsWithoutAComplaint) {
    startScoreSequence(raceScenario(EIGHT_ROWS, "4.5"));
    // The total also reads 0 before any kart has been counted, so the level bar must be there as
    // well for the 0 to mean the end.
    runUntil([&] { return text("lblRaceScore") == "0" && find("levelbar"); });
    frames();
    ecs::Entity* page = find("result_root");
    ASSERT_NE(page, nullptr);
    const game::Sprite* standIn = screens::nearestScope(page)->getSprite("NO SUCH SPRITE");
    ASSERT_NE(standIn, nullptr);
    std::vector<std::string> missing;
    collectMissingArt(page, standIn->getSheet(), missing);
    // Compared with an empty list instead of testing empty(), so that a failure prints each entity
    // and the name of its sprite.
    EXPECT_EQ(missing, std::vector<std::string>());
    for (const lang::log::Event& record : m_log.records) {
        // A first start has no registry file yet.
        if (record.tag != "io") {
            // A larger priority value is a less severe record, so this fails on warnings and
            // anything worse.
            EXPECT_GT(record.priority, lang::log::PRIORITY_WARNING) << record.tag << ": " << record.message;
        }
    }
    capture("results-finished.png");
}

} // namespace
