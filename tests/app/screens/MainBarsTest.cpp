// The results, force-update and network-error bars of the main screen.

#include "app/screens/MainScreenFixture.h"

#include <core/SharedSelectionState.h>
#include <ecs/Sprite.h>
#include <ecs/input/Clickable.h>
#include <lang/Event.h>
#include <screens/MainForceUpdateState.h>
#include <screens/MainNetworkErrorState.h>
#include <screens/MainResultsState.h>
#include <screens/MainVoteState.h>
#include <screens/ResultsState.h>
#include <screens/ScreenSupport.h>

namespace {

// Checks which bar the main screen opens for a given state and where its buttons lead. A test has
// a local game server play a scenario at a chosen second, runs a few frames so that the bar is
// built, then reads entities, log lines, opened links and the m_instance pointers, which are null
// while a state is not live. serveState has to come before startOnMainScreen, because it replaces
// the application object and fetches the state the screen starts from. The update and failed-vote
// cases also post an event, which is handled in the frames that follow.
class MainBarsTest : public apptest::MainScreenFixture {
protected:
    // Needs a live results bar. A missing icon gives a readable text, so the comparison fails with
    // a message and not with a null access.
    std::string trackIconSprite() {
        auto* icon =
            screens::findComponent<ecs::Sprite>(Singleton<MainResultsState>::m_instance->m_root, "trackIcon");
        return icon ? icon->spriteName() : "(no track icon)";
    }
};

TEST_F(MainBarsTest, TheResultsBarShowsTheTrackAndLeadsToTheResultsWithEmptySlots) {
    // Second 250 lies after the race's end at 200, so its result stands and the results bar is
    // due.
    serveState(apptest::ONE_RACE_SCENARIO, 250);
    startOnMainScreen();
    frames(2);
    ASSERT_NE(Singleton<MainResultsState>::m_instance, nullptr);
    ecs::Entity* bar = Singleton<MainResultsState>::m_instance->m_root;
    EXPECT_EQ(bar->parent(), find("rbalign"));
    EXPECT_EQ(trackIconSprite(), app().getTrackDescription("GLACIER")->resultsLogoSprite);

    // The slots are filled first so that the last check proves something: slots empty from the
    // start would pass even if nothing cleared them.
    Singleton<SharedSelectionState>::m_instance->votedKarts = {"1.AmberArrow", "2.BoltBuggy",
                                                               "3.CinderCruiser"};
    // Clicked outside a frame: the frame of a tapped click would also build the results screen, whose music
    // stops every sound.
    ecs::Clickable* button = screens::findComponent<ecs::Clickable>(bar, "btnResults");
    ASSERT_TRUE(button && button->onClick);
    button->onClick(find("btnResults"));
    EXPECT_TRUE(app().isSoundPlaying("qyv_ui_forward"));
    frames();
    EXPECT_NE(Singleton<ResultsState>::m_instance, nullptr);
    EXPECT_EQ(Singleton<MainState>::m_instance, nullptr)
        << "the results screen is not a child of the main screen";
    EXPECT_EQ(Singleton<SharedSelectionState>::m_instance->votedKarts, (std::array<std::string, 3>{}));
}

TEST_F(MainBarsTest, BarsClosedInTheFrameTheyOpenedAreNotCalledWhenTheirPagesAttach) {
    serveState(apptest::ONE_RACE_SCENARIO, 250);
    startOnMainScreen();
    frames(2);
    ASSERT_NE(Singleton<MainResultsState>::m_instance, nullptr);
    for (const char* bar : {"FORCE_UPDATE", "NETWORK_ERROR", "RESULTS_AVAILABLE"}) {
        SCOPED_TRACE(bar);
        // Each bar is built and deleted within one update; its page attaches at that frame's flush (the
        // address sanitizer reports a call into the deleted bar).
        states().applyTransition("BACK");
        states().applyTransition(bar);
        states().applyTransition("BACK");
        // These frames reach the flush at which the late page attaches; without them a pass would
        // end before the moment under test.
        frames(2);
        EXPECT_NE(Singleton<MainState>::m_instance, nullptr);
    }
}

TEST_F(MainBarsTest, ATrackTheTableLacksShowsTheDefaultTrackWithAWarning) {
    std::string scenario = apptest::ONE_RACE_SCENARIO;
    // 7 is the length of GLACIER, so the quotes around the name stay and the scenario remains
    // valid JSON.
    scenario.replace(scenario.find("GLACIER"), 7, "UNKNOWN_TRACK");
    serveState(scenario, 250);
    startOnMainScreen();
    frames(2);
    ASSERT_NE(Singleton<MainResultsState>::m_instance, nullptr);
    EXPECT_EQ(trackIconSprite(), app().getTrackDescription(GameApp::TRACK_CANYON)->resultsLogoSprite);
    EXPECT_EQ(
        logCount(lang::log::PRIORITY_WARNING, "MainResultsState",
                 "The track UNKNOWN_TRACK is not in the track table; the bar shows " + GameApp::TRACK_CANYON),
        1);
}

TEST_F(MainBarsTest, TheForceUpdateBarHasNoTrackAndSendsToTheStore) {
    serveState(apptest::WAITING_SCENARIO, 0);
    lang::event::post(GameApp::FORCE_UPDATE);
    startOnMainScreen();
    frames(2);
    ASSERT_NE(Singleton<MainForceUpdateState>::m_instance, nullptr);
    EXPECT_EQ(find("trackIcon"), nullptr);
    // Drops what was recorded while the screen opened, so that the exact counts below see the tap
    // alone.
    clearRecords();
    ASSERT_TRUE(tap("btnDownload"));
    const std::string link = screens::redirectLink("dshmcountdownfull");
    EXPECT_EQ(openedUrls(), std::vector<std::string>{link});
    const auto clicks = analyticsEvents("link_clicked");
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].parameters.at("url"), link);
    frames(5);
    EXPECT_NE(Singleton<MainForceUpdateState>::m_instance, nullptr) << "no way on without the update";
}

TEST_F(MainBarsTest, AFailedVoteRebuildsTheKartsAndTheDialogReturnsToTheVote) {
    serveState(apptest::ONE_RACE_SCENARIO, 10);
    startOnMainScreen();
    frames(2);
    ASSERT_NE(Singleton<MainVoteState>::m_instance, nullptr);
    ecs::Entity* karts = find("karts");
    ASSERT_NE(karts, nullptr);
    // Kept for comparing addresses only: the rebuild may delete this kart, so it must not be
    // dereferenced afterwards.
    ecs::Entity* oldKart = karts->firstChild();

    lang::event::post(SELECTION_FAILED);
    frames(2);
    ASSERT_NE(Singleton<MainNetworkErrorState>::m_instance, nullptr);
    EXPECT_EQ(Singleton<MainVoteState>::m_instance, nullptr);
    ecs::Entity* dialog = find("networkerror_root");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parent(), screens::sceneRoot());
    // Checked before the comparison because an empty container would also differ from the old
    // kart.
    ASSERT_NE(karts->firstChild(), nullptr);
    EXPECT_NE(karts->firstChild(), oldKart) << "the karts are new";

    clearRecords();
    ASSERT_TRUE(tap("close"));
    frames(2);
    EXPECT_EQ(Singleton<MainNetworkErrorState>::m_instance, nullptr);
    EXPECT_EQ(find("networkerror_root"), nullptr);
    EXPECT_NE(Singleton<MainVoteState>::m_instance, nullptr) << "the vote is still needed";
}

TEST_F(MainBarsTest, WhileABarIsLiveTheMainScreensChainGoesOn) {
    serveState(apptest::ONE_RACE_SCENARIO, 250);
    startOnMainScreen();
    frames(100);
    // The bar has to be live here, or the checks below would say nothing about a chain running
    // beside a bar.
    ASSERT_NE(Singleton<MainResultsState>::m_instance, nullptr);
    for (const char* panel : {"topleftbg", "toprightbg", "statusbar"}) {
        EXPECT_EQ(find(panel)->getTransform().getTranslation(), math::float2(0, 0)) << panel;
    }
    EXPECT_TRUE(mainScreen().m_chain.finished());
}

} // namespace
