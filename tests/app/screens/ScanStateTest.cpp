// The scan screen: a code held to the camera, its identification by the local game server, the effect that
// plays meanwhile, the alerts and the way out.

#include "app/screens/ScanScreensFixture.h"

#include <cmath>
#include <ecs/animation/Control.h>
#include <screens/CarInfoState.h>
#include <screens/MainState.h>
#include <screens/ScanState.h>

namespace {

using scantest::AMBER_ARROW_CODE;

class ScanStateTest : public scantest::ScanScreensFixture {
protected:
    /// Opens the scan screen from the main screen.
    ScanState& openScan() {
        openFromMain("SCAN");
        ScanState* scan = Singleton<ScanState>::m_instance;
        EXPECT_NE(scan, nullptr);
        return *scan;
    }

    /// Shows `code` until the screen has it decoded, then takes it away again, so that a camera opened
    /// again reads nothing more.
    void decode(const std::string& code) {
        showCode(code);
        ASSERT_TRUE(waitFor([] { return Singleton<ScanState>::m_instance->isWaiting(); })) << code;
        showCode("");
    }

    /// The run of the effect under way, or null.
    static ecs::animation::Control* effectRun() {
        auto* animation = componentOf<ecs::Animation>(find("GlimMetEffectAnimation"));
        return animation ? animation->animations.findActiveControl("GLIMMET_EFFECT") : nullptr;
    }

    /// The frames of STEP seconds after which `run` reaches its end.
    static int framesToEnd(const ecs::animation::Control& run) {
        return static_cast<int>(std::ceil((run.end() - run.time()) / STEP));
    }

    /// A frame time whose sums are exact, so that the frame in which a sum crosses a time is known.
    static constexpr float STEP = 1.0f / 64;

    /// The text of the label of the alert opened last.
    static std::string alertText() {
        ecs::Entity* alert = Singleton<ScanState>::m_instance->alertPopup();
        const ecs::Label* label = alert ? componentOf<ecs::Label>(alert->findEntityByName("label")) : nullptr;
        return label ? label->text() : "<no alert label>";
    }

    std::vector<std::map<std::string, std::string>> scans() const { return m_analytics.named("glimmet_scanned"); }
};

TEST_F(ScanStateTest, ACodeIdentifiedWithinOneRunOpensTheKartAtTheEndOfThatRun) {
    ScanState& scan = openScan();
    decode(AMBER_ARROW_CODE);
    ASSERT_TRUE(waitFor([&] { return !scan.kartId().empty(); }));
    ASSERT_NE(effectRun(), nullptr);
    const int toEnd = framesToEnd(*effectRun());

    frames(toEnd - 1, STEP);
    EXPECT_EQ(Singleton<ScanState>::m_instance, &scan) << "not before the run ends";
    EXPECT_TRUE(m_app->getScannedCars().empty());
    frame(STEP);
    ASSERT_NE(Singleton<CarInfoState>::m_instance, nullptr) << "at the end of the run";
    EXPECT_EQ(Singleton<ScanState>::m_instance, nullptr);
    frames(120);

    EXPECT_EQ(m_app->getScannedCars(), std::vector<std::string>{GameApp::KART_1_AMBER_ARROW});
    EXPECT_EQ(Singleton<SharedSelectionState>::m_instance->selectedKart, GameApp::KART_1_AMBER_ARROW);
    const std::vector<std::map<std::string, std::string>> expected = {{{"success", "true"},
                                                                       {"placement", "scan_state"},
                                                                       {"glimmet_type", GameApp::KART_1_AMBER_ARROW},
                                                                       {"qr_code", AMBER_ARROW_CODE}}};
    EXPECT_EQ(scans(), expected);
    EXPECT_EQ(m_server->received("/scanglimmet").size(), 1u);
}

TEST_F(ScanStateTest, ASlowIdentificationReplaysTheEffectUntilTheAnswerIsIn) {
    auto slow = scanFailure(gameserver::ScenarioFailure::Kind::Slow);
    slow.delayMs = 4000;
    serve({slow});
    ScanState& scan = openScan();
    decode(AMBER_ARROW_CODE);
    ASSERT_NE(effectRun(), nullptr);
    frames(framesToEnd(*effectRun()) + 32, STEP);
    ASSERT_TRUE(scan.kartId().empty()) << "the answer came before the first run ended";
    ASSERT_NE(effectRun(), nullptr) << "the effect plays on";
    EXPECT_EQ(effectRun()->time(), 0.5f) << "from its start again";
    EXPECT_TRUE(scan.isWaiting());

    ASSERT_TRUE(waitFor([&] { return !scan.kartId().empty(); }));
    frames(framesToEnd(*effectRun()) - 1, STEP);
    EXPECT_EQ(Singleton<ScanState>::m_instance, &scan) << "the run under way plays to its end";
    frame(STEP);
    EXPECT_NE(Singleton<CarInfoState>::m_instance, nullptr);
    EXPECT_EQ(m_app->getScannedCars(), std::vector<std::string>{GameApp::KART_1_AMBER_ARROW});
}

TEST_F(ScanStateTest, FiveSecondsWithoutAnAnswerOpenTheConnectionAlertAndALateAnswerAddsNoKart) {
    auto slow = scanFailure(gameserver::ScenarioFailure::Kind::Slow);
    slow.delayMs = 5000;
    serve({slow});
    ScanState& scan = openScan();
    decode(AMBER_ARROW_CODE);
    frames(319, STEP);
    EXPECT_TRUE(scan.isWaiting());
    EXPECT_EQ(scan.alertPopup(), nullptr);
    frame(STEP);
    EXPECT_FALSE(scan.isWaiting());
    EXPECT_EQ(scan.effectRoot(), nullptr);
    frame();
    EXPECT_EQ(find("GlimMetEffectAnimationRoot"), nullptr);
    EXPECT_EQ(alertText(), "Please check your internet connection.");

    ASSERT_TRUE(waitFor([&] { return !scan.kartId().empty(); })) << "the answer comes after all";
    frames(240);
    EXPECT_EQ(Singleton<ScanState>::m_instance, &scan);
    EXPECT_TRUE(m_app->getScannedCars().empty());
    EXPECT_TRUE(scans().empty());
}

TEST_F(ScanStateTest, EveryAnswerThatNamesNoKnownKartOpensTheRecognitionAlert) {
    auto conflict = scanFailure(gameserver::ScenarioFailure::Kind::Status);
    conflict.status = 409;
    const struct {
        const char* what;
        std::string code;
        std::vector<gameserver::ScenarioFailure> failures;
        std::string reportedCode;
    } cases[] = {
        {"a code the game server does not know", scantest::UNKNOWN_CODE, {}, scantest::UNKNOWN_CODE},
        {"a kart the application does not know", scantest::STRANGER_CODE, {}, scantest::STRANGER_CODE},
        {"an update required (409)", AMBER_ARROW_CODE, {conflict}, ""},
        {"a 200 that is not JSON", AMBER_ARROW_CODE, {scanFailure(gameserver::ScenarioFailure::Kind::NotJson)}, ""},
    };
    for (const auto& c : cases) {
        serve(c.failures);
        m_analytics.events.clear();
        ScanState& scan = openScan();
        decode(c.code);
        ASSERT_TRUE(waitFor([&] { return scan.alertPopup() != nullptr; })) << c.what;
        frame();

        EXPECT_EQ(alertText(), "Could not recognize the glimmet.") << c.what;
        EXPECT_FALSE(scan.isWaiting()) << c.what;
        EXPECT_EQ(find("GlimMetEffectAnimationRoot"), nullptr) << c.what;
        const std::vector<std::map<std::string, std::string>> expected = {
            {{"success", "false"}, {"placement", "scan_state"}, {"qr_code", c.reportedCode}}};
        EXPECT_EQ(scans(), expected) << c.what;
        frames(120);
        EXPECT_EQ(Singleton<ScanState>::m_instance, &scan) << c.what;
        EXPECT_TRUE(m_app->getScannedCars().empty()) << c.what;

        states().applyTransition("BACK");
        frame();
    }
}

TEST_F(ScanStateTest, ClosingTheAlertRebuildsTheScreenWithANewScanner) {
    ScanState& scan = openScan();
    decode(scantest::UNKNOWN_CODE);
    ASSERT_TRUE(waitFor([&] { return scan.alertPopup() != nullptr; }));
    frame();
    ASSERT_NE(qrSystem()->scanner(), nullptr);

    showCode(AMBER_ARROW_CODE); // for the camera of the next scanner
    tap("close");
    EXPECT_TRUE(m_app->isSoundPlaying("qyv_ui_dismiss"));
    EXPECT_EQ(qrSystem()->scanner(), nullptr) << "the scan dialog left with its scanner";
    frames(2);
    ScanState* rebuilt = Singleton<ScanState>::m_instance;
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_TRUE(rebuilt->kartId().empty());
    EXPECT_EQ(rebuilt->alertPopup(), nullptr);
    EXPECT_EQ(find("alert"), nullptr) << "the old page is gone";
    ASSERT_NE(rebuilt->scanPopup(), nullptr);
    ASSERT_NE(qrSystem()->scanner(), nullptr);
    EXPECT_TRUE(qrSystem()->scanner()->isCameraOpen());

    ASSERT_TRUE(waitFor([&] { return !rebuilt->kartId().empty(); })) << "the new scanner reads at once";
    frames(120);
    EXPECT_NE(Singleton<CarInfoState>::m_instance, nullptr);
}

TEST_F(ScanStateTest, BackLeavesForTheMainScreen) {
    openScan();
    frame();
    ecs::Entity* dialog = find("scan");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findEntityByName("close"), nullptr) << "the dialog's own close button goes";
    EXPECT_TRUE(m_app->isSoundPlaying("ambient_car_view"));

    tap("btnBack");
    EXPECT_TRUE(m_app->isSoundPlaying("qyv_ui_dismiss"));
    frame();
    EXPECT_NE(Singleton<MainState>::m_instance, nullptr);
    EXPECT_EQ(Singleton<ScanState>::m_instance, nullptr);
    EXPECT_EQ(find("scan_root"), nullptr);
}

} // namespace
