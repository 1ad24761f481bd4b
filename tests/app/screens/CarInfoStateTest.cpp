// The kart information screen: the kart's entry, its buttons, and the karts identified while it shows.

#include "app/screens/ScanScreensFixture.h"

#include <core/KartDescription.h>
#include <ecs/animation/Animation.h>
#include <ecs/animation/Control.h>
#include <gmock/gmock.h>
#include <screens/CarInfoState.h>
#include <screens/MainState.h>
#include <screens/ScanState.h>
#include <screens/ScreenSupport.h>
#include <set>

namespace {

// Opens the kart information screen through the shared selection and the event SHOW_CAR_INFO, then
// judges it by what can be observed: the animation actions playing, whether the scan button
// exists, the sounds and the scan reports. For identification, a test shows a code to the camera,
// opens the scan dialog over the page and runs frames until the dialog closes or a report arrives.
// The set of scanned karts in the application decides which entry plays, so several tests check
// both together.
const char* const SCAN_BUTTON = "UNSCANNED_0.GARAGE_UI_DAZARIZI_BUTTON_L2";

class CarInfoStateTest : public scantest::ScanScreensFixture {
protected:
    /// Opens the screen on `kartId` and lets its page attach.
    CarInfoState& openKart(const std::string& kartId) {
        // The screen takes its kart from the shared selection, so this has to be set before the
        // event that opens it.
        Singleton<SharedSelectionState>::m_instance->selectedKart = kartId;
        request("SHOW_CAR_INFO");
        CarInfoState* screen = Singleton<CarInfoState>::m_instance;
        EXPECT_NE(screen, nullptr);
        return *screen;
    }

    /// The names of the actions playing on the kart's presentation.
    static std::vector<std::string> playing() {
        // The list stays empty when the page has no "KartAnimation" entity or that entity has no
        // animation, so comparing it with an expected entry also fails when no kart is shown.
        std::vector<std::string> names;
        if (auto* animation = screens::componentOf<ecs::Animation>(find("KartAnimation"))) {
            for (const lang::Ptr<ecs::animation::Control>& control : animation->animations.activeControls()) {
                names.push_back(control->name());
            }
        }
        return names;
    }

    /// Opens, as a page of this screen may, the scan dialog "dlgScan" with identification.
    static void openScanDialog() {
        ecs::Entity* root = find("carinfo_root");
        // Members() makes the value an object from the start, ready to take the key set next.
        util::JSON overrides = util::JSON::Members();
        overrides["identify"] = true;
        // The name given here is the one the tests search for: find("dlgScan") returning null
        // tells them that the dialog has closed.
        root->addChild(screens::instantiate(*screens::nearestScope(root), "data/layouts/dialog_scan.json",
                                            "dlgScan", overrides));
    }

    const KartDescription& amberArrow() const { return *m_app->getDescription(GameApp::KART_1_AMBER_ARROW); }
};

TEST_F(CarInfoStateTest, TheEntryFollowsWhetherTheKartIsScanned) {
    // Only the first kart is marked as scanned, so one run covers both entries: red as scanned
    // without the button, blue as unscanned with it.
    m_app->addScannedCar(GameApp::KART_1_AMBER_ARROW);
    const struct {
        const std::string& kart;
        const char* entry;
        bool scanButton;
    } cases[] = {{GameApp::KART_1_AMBER_ARROW, "RED_SCANNED_ENTRY", false},
                 {GameApp::KART_2_BOLT_BUGGY, "BLUE_UNSCANNED_ENTRY", true}};
    for (const auto& c : cases) {
        openKart(c.kart);
        // The whole list is compared, so a second action playing beside the entry would fail too.
        EXPECT_EQ(playing(), std::vector<std::string>{c.entry});
        EXPECT_EQ(find(SCAN_BUTTON) != nullptr, c.scanButton) << c.entry;
        // Leaves the screen, so that the next kart gets one of its own instead of a page that is
        // already open.
        request("BACK");
    }
}

TEST_F(CarInfoStateTest, TheScanButtonOfAnUnscannedKartOpensTheScanScreenSilently) {
    openKart(GameApp::KART_1_AMBER_ARROW);
    frames(120); // the button pops up
    ASSERT_TRUE(tap(SCAN_BUTTON));
    frames();
    EXPECT_NE(Singleton<ScanState>::m_instance, nullptr);
    // Every clip is checked, not only the ambient one: that one must go on playing, and a click
    // sound from the button would fail the test.
    for (const std::string& clip : GameApp::soundClipNames()) {
        EXPECT_EQ(m_app->isSoundPlaying(clip), clip == "ambient_car_view") << clip;
    }
}

TEST_F(CarInfoStateTest, BackLeavesForTheMainScreen) {
    openKart(GameApp::KART_1_AMBER_ARROW);
    EXPECT_TRUE(tapPlays("btnBack", "qyv_ui_back"));
    frames();
    EXPECT_NE(Singleton<MainState>::m_instance, nullptr);
    EXPECT_EQ(find("carinfo_root"), nullptr);
}

TEST_F(CarInfoStateTest, TheSoundButtonsPlayTheKartsSounds) {
    openKart(GameApp::KART_1_AMBER_ARROW);
    frames(120); // the buttons pop up
    capture("kart-unscanned.png");
    // The expected clips come from the kart's description, so the test ties each button to a field
    // and not to a fixed file name.
    const struct {
        const char* button;
        std::string clip;
    } cases[] = {{"AUDIOBUTTON1_3.GARAGE_AUDIO_ICONS_L0", amberArrow().rollingClipName},
                 {"AUDIOBUTTON3_1.GARAGE_AUDIO_ICONS_L0", amberArrow().driftClipName},
                 {"AUDIOBUTTON4_0.GARAGE_AUDIO_ICONS_L0", amberArrow().abilityClipName}};
    for (const auto& c : cases) {
        EXPECT_TRUE(tapPlays(c.button, c.clip)) << c.button;
    }
}

TEST_F(CarInfoStateTest, TheVoiceButtonPlaysEachOfTheFourVoices) {
    CarInfoState& screen = openKart(GameApp::KART_1_AMBER_ARROW);
    frames(120);
    const std::vector<std::string>& voices = amberArrow().voiceClipNames;
    ASSERT_EQ(voices.size(), 4u);
    std::map<std::string, int> counts;
    // With four voices, 120 presses give 30 each on average. The bounds below accept 13 to 47, and
    // as the standard deviation is about 4.7 (the root of 120 * 0.25 * 0.75), an even random
    // choice very rarely leaves them.
    for (int press = 0; press < 120; ++press) {
        ASSERT_TRUE(tap("AUDIOBUTTON2_2.GARAGE_AUDIO_ICONS_L0"));
        ++counts[screen.voice()];
        ASSERT_TRUE(m_app->isSoundPlaying(screen.voice())) << screen.voice();
    }
    // Checked before the loop because counts[voice] would add a missing voice with 0. Four entries
    // here mean that four different names were really played.
    ASSERT_EQ(counts.size(), 4u);
    for (const std::string& voice : voices) {
        EXPECT_GT(counts[voice], 12) << voice << ": about a quarter of the presses";
        EXPECT_LT(counts[voice], 48) << voice << ": about a quarter of the presses";
    }
}

TEST_F(CarInfoStateTest, IdentifyingTheKartShownReplaysItsEntryAsScanned) {
    CarInfoState& screen = openKart(GameApp::KART_1_AMBER_ARROW);
    // Kept to compare after the scan: the same pointer shows that the entry was replayed on the
    // existing presentation.
    ecs::Entity* presentation = screen.kartAnimation();
    // The code is in view before the dialog opens, so the dialog can find it as soon as it starts
    // to look.
    showCode(scantest::AMBER_ARROW_CODE);
    openScanDialog();
    ASSERT_TRUE(waitFor([] { return find("dlgScan") == nullptr; }));
    frames();

    EXPECT_EQ(Singleton<CarInfoState>::m_instance, &screen);
    EXPECT_EQ(screen.kartAnimation(), presentation) << "not rebuilt";
    // Looks for the entry among the actions instead of comparing the whole list, since the
    // presentation was already animated before the scan.
    EXPECT_THAT(playing(), ::testing::Contains("RED_SCANNED_ENTRY"));
    EXPECT_EQ(find(SCAN_BUTTON), nullptr);
    EXPECT_EQ(m_app->getScannedCars(), std::vector<std::string>{GameApp::KART_1_AMBER_ARROW});
    const std::vector<scantest::Parameters> expected = {{{"success", "true"},
                                                         {"placement", "car_info_state"},
                                                         {"glimmet_type", GameApp::KART_1_AMBER_ARROW},
                                                         {"qr_code", scantest::AMBER_ARROW_CODE}}};
    EXPECT_EQ(scanReports(), expected);
}

TEST_F(CarInfoStateTest, IdentifyingAnotherKartShowsThatOne) {
    openKart(GameApp::KART_1_AMBER_ARROW);
    showCode(scantest::BOLT_BUGGY_CODE);
    openScanDialog();
    ASSERT_TRUE(waitFor([] { return find("dlgScan") == nullptr; }));
    // The selection has already changed when the dialog is gone; the frames after this let the
    // screen for the new kart come up.
    EXPECT_EQ(Singleton<SharedSelectionState>::m_instance->selectedKart, GameApp::KART_2_BOLT_BUGGY);
    frames(2);

    ASSERT_NE(Singleton<CarInfoState>::m_instance, nullptr);
    EXPECT_EQ(playing(), std::vector<std::string>{"BLUE_SCANNED_ENTRY"}) << "rebuilt for the new kart";
    frames(90);
    capture("kart-scanned.png");
    // Only the kart that was identified is marked as scanned, not the one that was on show when
    // the dialog opened.
    EXPECT_EQ(m_app->getScannedCars(), std::vector<std::string>{GameApp::KART_2_BOLT_BUGGY});
    EXPECT_EQ(scanReports().size(), 1u);
}

TEST_F(CarInfoStateTest, AnIdentificationErrorChangesNothingOnTheScreen) {
    const struct {
        const char* what;
        std::string code;
    } cases[] = {{"a code the game server does not know", scantest::UNKNOWN_CODE},
                 {"a kart the application does not know", scantest::STRANGER_CODE}};
    for (const auto& c : cases) {
        // The reports are compared as a whole list below, so those of the previous case must go
        // first.
        clearRecords();
        m_decoded.clear();
        showCode(c.code);
        CarInfoState& screen = openKart(GameApp::KART_1_AMBER_ARROW);
        openScanDialog();
        // Decoding comes first and the report follows later, so the two are awaited separately.
        ASSERT_TRUE(waitFor([this] { return !m_decoded.empty(); })) << c.what;
        showCode(""); // read once
        ASSERT_TRUE(waitFor([&] { return !scanReports().empty(); })) << c.what;
        // Gives a late reaction, such as the dialog closing or another entry starting, time to
        // appear before the checks that nothing changed.
        frames(30);

        // A failed identification reports the code but no "glimmet_type", since no kart was found
        // for it.
        const std::vector<scantest::Parameters> expected = {
            {{"success", "false"}, {"placement", "car_info_state"}, {"qr_code", c.code}}};
        EXPECT_EQ(scanReports(), expected) << c.what;
        EXPECT_EQ(Singleton<CarInfoState>::m_instance, &screen) << c.what;
        EXPECT_NE(find("dlgScan"), nullptr) << c.what;
        EXPECT_EQ(playing(), std::vector<std::string>{"RED_UNSCANNED_ENTRY"}) << c.what;
        EXPECT_TRUE(m_app->getScannedCars().empty()) << c.what;
        request("BACK");
        logicFrames(90, FRAME_DT); // until the next identification is due
    }
}

TEST_F(CarInfoStateTest, AKartTheTableLacksShowsThePageWithoutAKart) {
    openKart("99.Nobody");
    frames(10);
    // The screen itself exists and only its kart is missing, so the back button must still work
    // below.
    EXPECT_EQ(Singleton<CarInfoState>::m_instance->kartAnimation(), nullptr);
    // Exactly one warning, although ten frames have run: it is not repeated from frame to frame.
    EXPECT_EQ(logCount(lang::log::PRIORITY_WARNING, "", "No kart \"99.Nobody\" to show"), 1);
    ASSERT_TRUE(tap("btnBack"));
    frames();
    EXPECT_NE(Singleton<MainState>::m_instance, nullptr);
}

} // namespace
