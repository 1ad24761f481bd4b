// The scan screen: a code held to the camera, its identification by the local game server, the effect that
// plays meanwhile, the alerts and the way out.

#include "app/screens/ScanScreensFixture.h"

#include <chrono>
#include <cmath>
#include <dirent.h>
#include <ecs/animation/Animation.h>
#include <ecs/animation/Control.h>
#include <ecs/ui/Label.h>
#include <fstream>
#include <io/DirectoryRoots.h>
#include <screens/CarInfoState.h>
#include <screens/MainState.h>
#include <screens/ScanState.h>
#include <screens/ScreenSupport.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using scantest::AMBER_ARROW_CODE;

class ScanStateTest : public scantest::ScanScreensFixture {
protected:
    /// Opens the scan screen from the main screen.
    ScanState& openScan() {
        request("SCAN");
        ScanState* scan = Singleton<ScanState>::m_instance;
        EXPECT_NE(scan, nullptr);
        return *scan;
    }

    /// Opens the scan screen with `code` before the camera until the screen has it decoded; then the code
    /// goes, so that a camera opened again reads nothing more. The screen then waits for the answer, or has
    /// it already: an answer as quick as the local server's may come within the frame that sent the
    /// request, when a busy machine holds the main thread back.
    ScanState& scanCode(const std::string& code) {
        showCode(code);
        ScanState& scan = openScan();
        EXPECT_TRUE(waitFor([&] {
            return scan.isWaiting() || scan.alertPopup() != nullptr || !scan.kartId().empty();
        })) << code;
        showCode("");
        return scan;
    }

    /// The run of the effect under way, or null.
    static ecs::animation::Control* effectRun() {
        auto* animation = screens::componentOf<ecs::Animation>(find("GlimMetEffectAnimation"));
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
        const auto* label = screens::findComponent<ecs::Label>(alert, "label");
        return label ? label->text() : "<no alert label>";
    }
};

TEST_F(ScanStateTest, ACodeIdentifiedWithinOneRunOpensTheKartAtTheEndOfThatRun) {
    ScanState& scan = scanCode(AMBER_ARROW_CODE);
    ASSERT_TRUE(waitFor([&] { return !scan.kartId().empty(); }));
    ASSERT_NE(effectRun(), nullptr);
    const int toEnd = framesToEnd(*effectRun());

    frames(toEnd - 1, STEP);
    EXPECT_EQ(Singleton<ScanState>::m_instance, &scan) << "not before the run ends";
    EXPECT_TRUE(m_app->getScannedCars().empty());
    frames(1, STEP);
    ASSERT_NE(Singleton<CarInfoState>::m_instance, nullptr) << "at the end of the run";
    EXPECT_EQ(Singleton<ScanState>::m_instance, nullptr);
    frames(2);
    capture("scan-to-kart.png");

    EXPECT_EQ(m_app->getScannedCars(), std::vector<std::string>{GameApp::KART_1_AMBER_ARROW});
    EXPECT_EQ(Singleton<SharedSelectionState>::m_instance->selectedKart, GameApp::KART_1_AMBER_ARROW);
    const std::vector<scantest::Parameters> expected = {{{"success", "true"},
                                                         {"placement", "scan_state"},
                                                         {"glimmet_type", GameApp::KART_1_AMBER_ARROW},
                                                         {"qr_code", AMBER_ARROW_CODE}}};
    EXPECT_EQ(scanReports(), expected);
    EXPECT_EQ(m_server->received("/scanglimmet").size(), 1u);
}

TEST_F(ScanStateTest, ASlowIdentificationReplaysTheEffectUntilTheAnswerIsIn) {
    serve({heldScan()});
    ScanState& scan = scanCode(AMBER_ARROW_CODE);
    ASSERT_NE(effectRun(), nullptr);
    logicFrames(framesToEnd(*effectRun()) + 32, STEP);
    ASSERT_TRUE(scan.kartId().empty()) << "the answer came before the first run ended";
    ASSERT_NE(effectRun(), nullptr) << "the effect plays on";
    EXPECT_EQ(effectRun()->time(), 0.5f) << "from its start again";
    EXPECT_TRUE(scan.isWaiting());

    ASSERT_TRUE(releaseHeldAnswer());
    ASSERT_TRUE(waitFor([&] { return !scan.kartId().empty(); }));
    frames(framesToEnd(*effectRun()) - 1, STEP);
    EXPECT_EQ(Singleton<ScanState>::m_instance, &scan) << "the run under way plays to its end";
    frames(1, STEP);
    EXPECT_NE(Singleton<CarInfoState>::m_instance, nullptr);
    EXPECT_EQ(m_app->getScannedCars(), std::vector<std::string>{GameApp::KART_1_AMBER_ARROW});
}

TEST_F(ScanStateTest, FiveSecondsWithoutAnAnswerOpenTheConnectionAlertAndALateAnswerAddsNoKart) {
    serve({heldScan()});
    ScanState& scan = scanCode(AMBER_ARROW_CODE);
    logicFrames(319, STEP);
    EXPECT_TRUE(scan.isWaiting());
    EXPECT_EQ(scan.alertPopup(), nullptr);
    logicFrames(1, STEP);
    EXPECT_FALSE(scan.isWaiting());
    EXPECT_EQ(scan.effectRoot(), nullptr);
    frames(2);
    capture("scan-timeout.png");
    EXPECT_EQ(find("GlimMetEffectAnimationRoot"), nullptr);
    EXPECT_EQ(alertText(), "Please check your internet connection.");

    ASSERT_TRUE(releaseHeldAnswer());
    ASSERT_TRUE(waitFor([&] { return !scan.kartId().empty(); })) << "the answer comes after all";
    logicFrames(240, FRAME_DT);
    EXPECT_EQ(Singleton<ScanState>::m_instance, &scan);
    EXPECT_TRUE(m_app->getScannedCars().empty());
    EXPECT_TRUE(scanReports().empty());
}

TEST_F(ScanStateTest, EveryAnswerThatNamesNoKnownKartOpensTheRecognitionAlert) {
    // Every request fails alike: the camera opens again after a failure, and a code read once more only
    // repeats the case.
    auto conflict = scanFailure(gameserver::ScenarioFailure::Kind::Status);
    conflict.status = 409;
    conflict.times = 1000;
    auto notJson = scanFailure(gameserver::ScenarioFailure::Kind::NotJson);
    notJson.times = 1000;
    const struct {
        const char* what;
        std::string code;
        std::vector<gameserver::ScenarioFailure> failures;
        std::string reportedCode;
    } cases[] = {
        {"a code the game server does not know", scantest::UNKNOWN_CODE, {}, scantest::UNKNOWN_CODE},
        {"a kart the application does not know", scantest::STRANGER_CODE, {}, scantest::STRANGER_CODE},
        {"an update required (409)", AMBER_ARROW_CODE, {conflict}, ""},
        {"a 200 that is not JSON", AMBER_ARROW_CODE, {notJson}, ""},
    };
    for (const auto& c : cases) {
        serve(c.failures);
        clearRecords();
        ScanState& scan = scanCode(c.code);
        ASSERT_TRUE(waitFor([&] { return scan.alertPopup() != nullptr; })) << c.what;
        EXPECT_FALSE(scan.isWaiting()) << c.what;
        EXPECT_EQ(scan.effectRoot(), nullptr) << c.what;
        const std::vector<scantest::Parameters> expected = {
            {{"success", "false"}, {"placement", "scan_state"}, {"qr_code", c.reportedCode}}};
        EXPECT_EQ(scanReports(), expected) << c.what;
        frames();
        EXPECT_EQ(alertText(), "Could not recognize the glimmet.") << c.what;

        logicFrames(120, FRAME_DT);
        EXPECT_EQ(Singleton<ScanState>::m_instance, &scan) << c.what;
        EXPECT_TRUE(m_app->getScannedCars().empty()) << c.what;
        request("BACK");
    }
}

TEST_F(ScanStateTest, ClosingTheAlertRebuildsTheScreenWithANewScanner) {
    ScanState& scan = scanCode(scantest::UNKNOWN_CODE);
    ASSERT_TRUE(waitFor([&] { return scan.alertPopup() != nullptr; }));
    frames();
    capture("scan-rejected.png");
    ASSERT_NE(qrSystem()->scanner(), nullptr);

    showCode(AMBER_ARROW_CODE); // for the camera of the next scanner
    logicFrames(90, FRAME_DT);  // the user reads the alert; meanwhile the next identification becomes due
    EXPECT_TRUE(tapPlays("close", "qyv_ui_dismiss"));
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
    logicFrames(120, FRAME_DT);
    EXPECT_NE(Singleton<CarInfoState>::m_instance, nullptr);
}

TEST_F(ScanStateTest, BackLeavesForTheMainScreen) {
    openScan();
    capture("scan.png");
    ecs::Entity* dialog = find("scan");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findEntityByName("close"), nullptr) << "the dialog's own close button goes";
    EXPECT_TRUE(m_app->isSoundPlaying("ambient_car_view"));

    EXPECT_TRUE(tapPlays("btnBack", "qyv_ui_dismiss"));
    frames();
    EXPECT_NE(Singleton<MainState>::m_instance, nullptr);
    EXPECT_EQ(Singleton<ScanState>::m_instance, nullptr);
    EXPECT_EQ(find("scan_root"), nullptr);
}

TEST_F(ScanStateTest, ARejectedCodeLeftInViewMakesOneRequestAndOneAlertAndBackLeaves) {
    showCode(scantest::UNKNOWN_CODE);
    ScanState& scan = openScan();
    ASSERT_TRUE(waitFor([&] { return scan.alertPopup() != nullptr; }));
    const auto alerts = [] {
        int count = 0;
        ecs::Entity* page = find("scan_root");
        for (ecs::Entity* child = page ? page->firstChild() : nullptr; child; child = child->nextSibling()) {
            count += child->name() == "alert";
        }
        return count;
    };
    // Ten seconds with the code before the camera, in real time too, so that an open camera would read it.
    for (int frame = 0; frame < 600; ++frame) {
        logicFrames(1, FRAME_DT);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(m_server->received("/scanglimmet").size(), 1u);
    EXPECT_EQ(alerts(), 1);
    EXPECT_EQ(scanReports().size(), 1u);
    EXPECT_EQ(alertText(), "Could not recognize the glimmet.");
    EXPECT_FALSE(qrSystem()->scanner()->isCameraOpen()) << "nothing is read under the alert";
    frames();
    capture("scan-rejected-back.png");

    // Closing the alert starts a fresh scan, which reads the code again: one more request, one alert.
    ASSERT_TRUE(tap("close"));
    frames(2);
    ScanState* rebuilt = Singleton<ScanState>::m_instance;
    ASSERT_NE(rebuilt, nullptr);
    ASSERT_TRUE(waitFor([&] { return rebuilt->alertPopup() != nullptr; }));
    for (int frame = 0; frame < 600; ++frame) {
        logicFrames(1, FRAME_DT);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(m_server->received("/scanglimmet").size(), 2u);
    EXPECT_EQ(alerts(), 1);

    // The back button stands above the alert.
    EXPECT_TRUE(tap("btnBack"));
    frames();
    EXPECT_NE(Singleton<MainState>::m_instance, nullptr);
    EXPECT_EQ(Singleton<ScanState>::m_instance, nullptr);
    EXPECT_EQ(find("scan_root"), nullptr);
}

TEST_F(ScanStateTest, WithTheGameServerDownTheConnectionAlertOpensAfterFiveSeconds) {
    m_server.reset(); // nobody listens at the address any more
    showCode(AMBER_ARROW_CODE);
    ScanState& scan = openScan();
    ASSERT_TRUE(waitFor([&] { return scan.isWaiting(); }));
    // The camera opens again once the pause after each failed exchange has passed and reads the code once
    // more; that is the same wait, which runs out after its five seconds. Each failure arrives in the frame
    // after its exchange, as in a headless run.
    for (int frame = 0; frame < 319; ++frame) {
        lang::OutsideWork::waitUntilIdle(300000);
        logicFrames(1, STEP);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(scan.isWaiting());
    EXPECT_EQ(m_decoded.size(), 3u)
        << "the code was read again meanwhile: at once, about 1 s after the first "
           "failure and about 2 s after the second";
    logicFrames(1, STEP);
    EXPECT_FALSE(scan.isWaiting());
    frames();
    EXPECT_EQ(alertText(), "Please check your internet connection.");

    const std::size_t decoded = m_decoded.size();
    for (int frame = 0; frame < 600; ++frame) {
        logicFrames(1, FRAME_DT);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(m_decoded.size(), decoded) << "nothing is read under the alert";
    EXPECT_EQ(scan.alertPopup(), find("alert"));
}

/// A bundle folder whose entries link to the generated bundle's, but whose effect file holds `effect`.
std::string bundleWithEffect(const std::string& folder, const std::string& effect) {
    const std::string generated = apptest::generatedBundle("");
    const auto linkAllBut = [](const std::string& from, const std::string& to, const std::string& except) {
        ::mkdir(to.c_str(), 0700);
        DIR* dir = ::opendir(from.c_str());
        while (const dirent* entry = dir ? ::readdir(dir) : nullptr) {
            const std::string name = entry->d_name;
            if (name != "." && name != ".." && name != except) {
                EXPECT_EQ(::symlink((from + "/" + name).c_str(), (to + "/" + name).c_str()), 0) << name;
            }
        }
        if (dir) {
            ::closedir(dir);
        }
    };
    linkAllBut(generated, folder, "data");
    linkAllBut(generated + "/data", folder + "/data", "animations");
    linkAllBut(generated + "/data/animations", folder + "/data/animations", "pc");
    linkAllBut(generated + "/data/animations/pc", folder + "/data/animations/pc", "GLIMMET_EFFECT.anim.json");
    std::ofstream(folder + "/data/animations/pc/GLIMMET_EFFECT.anim.json") << effect;
    return folder + "/";
}

/// The scan screen on a bundle whose effect cannot play: a kart identified must still end the scan.
class ScanWithoutEffectTest : public ScanStateTest {
protected:
    /// Scans a known code with `effect` as the effect file, and expects the kart information screen.
    void scanWithEffect(const std::string& effect) {
        io::detail::setBundlePath(bundleWithEffect(m_bundle.path(), effect));
        ScanState& scan = scanCode(AMBER_ARROW_CODE);
        ASSERT_TRUE(waitFor([&] { return !scan.kartId().empty(); }));
        frames(2);
        EXPECT_NE(Singleton<CarInfoState>::m_instance, nullptr) << "no time-out alert";
        EXPECT_EQ(scanReports().size(), 1u);
        EXPECT_TRUE(app().getIsCarScanned(GameApp::KART_1_AMBER_ARROW));
    }

    io::test::TemporaryFolder m_bundle;
};

TEST_F(ScanWithoutEffectTest, AnEffectWithoutItsAction) {
    scanWithEffect(
        R"({"name": "GLIMMET_EFFECT", "comps": [{"type": "ecs::Animation", "data": {"actions": {}}}]})");
}

TEST_F(ScanWithoutEffectTest, AnEffectWithoutAnimation) {
    scanWithEffect(R"({"name": "GLIMMET_EFFECT"})");
}

} // namespace
