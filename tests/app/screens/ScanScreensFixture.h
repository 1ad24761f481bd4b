#pragma once

// The scan and kart information screens on the headless screen, with a camera that plays a folder of frames
// and the local game server, which knows the codes of the toy karts.

#include "app/QrTestImages.h"
#include "app/screens/ScreenFixture.h"

#include <Components/Qr.h>
#include <Components/QrScanner.h>
#include <Components/QrSystem.h>
#include <GameServer.h>
#include <chrono>
#include <core/GameApp.h>
#include <core/SharedSelectionState.h>
#include <ecs/Entity.h>
#include <ecs/Host.h>
#include <ecs/input/Clickable.h>
#include <functional>
#include <io/TestFiles.h>
#include <lang/EventLink.h>
#include <lang/EventQueue.h>
#include <lang/OutsideWork.h>
#include <lang/System.h>
#include <map>
#include <memory>
#include <screens/ScreenSupport.h>
#include <string>
#include <thread>
#include <util/Settings.h>
#include <vector>

namespace scantest {

/// The code of the kart "1.AmberArrow" (colour code "RED").
inline const std::string AMBER_ARROW_CODE = "GLIMMET-AMBER-ARROW";
/// The code of the kart "2.BoltBuggy" (colour code "BLUE").
inline const std::string BOLT_BUGGY_CODE = "GLIMMET-BOLT-BUGGY";
/// A code the game server names with a kart id the application's table lacks.
inline const std::string STRANGER_CODE = "GLIMMET-STRANGER";
/// A code the game server does not know (404).
inline const std::string UNKNOWN_CODE = "GLIMMET-UNKNOWN";

/// The parameters of one analytics event.
using Parameters = std::map<std::string, std::string>;

/// The clock is stopped and moves with the frames, as in a headless run, so the pause after a failed
/// identification passes in the frames' time.
class ScanScreensFixture : public apptest::ScreenFixture {
protected:
    void SetUp() override {
        lang::System::stopClock();
        m_clockFollowsFrames = true;
        ScreenFixture::SetUp();
        util::Settings& settings = util::Settings::instance();
        settings.set("cameraDevices", "false");
        settings.set("cameraFrameRate", "100");
        settings.set("cameraFrames", m_frames.path());
        showCode("");
        serve();
        m_decodedLink = lang::event::listen(dmma::Qr::QRCODE_DECODED,
                                            [this](const std::string& code) { m_decoded.push_back(code); });
        startOnMainScreen();
    }

    void TearDown() override {
        m_decodedLink = nullptr;
        ScreenFixture::TearDown();
        m_server.reset();
        lang::event::process(0);
        lang::System::startClock();
    }

    /// (Re)starts the local game server with the karts' codes and `failures`, on the settings' client version
    /// and salt.
    void serve(std::vector<gameserver::ScenarioFailure> failures = {}) {
        gameserver::Scenario scenario;
        scenario.glimmets[AMBER_ARROW_CODE] = GameApp::KART_1_AMBER_ARROW;
        scenario.glimmets[BOLT_BUGGY_CODE] = GameApp::KART_2_BOLT_BUGGY;
        scenario.glimmets[STRANGER_CODE] = "14.NoSuchKart";
        scenario.failures = std::move(failures);
        util::Settings& settings = util::Settings::instance();
        m_server.reset();
        m_server = std::make_unique<gameserver::GameServer>(scenario, settings.getString("clientVersion"),
                                                            settings.getString("requestSalt"));
        m_server->start(0);
        settings.set("gameServerAddress", m_server->url());
    }

    /// A failure of the next scan request.
    static gameserver::ScenarioFailure scanFailure(gameserver::ScenarioFailure::Kind kind) {
        gameserver::ScenarioFailure failure;
        failure.path = "/scanglimmet";
        failure.kind = kind;
        return failure;
    }

    /// A scan request that the game server holds until releaseHeldAnswer(): its delay outlasts any test.
    static gameserver::ScenarioFailure heldScan() {
        gameserver::ScenarioFailure failure = scanFailure(gameserver::ScenarioFailure::Kind::Slow);
        failure.delayMs = 300000;
        return failure;
    }

    /// The frames of the cameras opened from now on hold the code of `text`, or nothing for an empty text.
    void showCode(const std::string& text) { qrtest::writeCameraFrame(m_frames.path() + "/frame.pgm", text); }

    static dmma::QrSystem* qrSystem() {
        return static_cast<dmma::QrSystem*>(ecs::host::getSystem(dmma::QrSystem::TYPE));
    }

    /// Frames in which no time passes for the application, until `done`: for what the camera and the game
    /// server deliver. Before each frame the work under way outside the main thread (a decode, a request) is
    /// waited for, so that its result arrives in the same frame however busy the machine is; five minutes of
    /// real time, which only a hang takes, end the wait.
    bool waitFor(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            lang::OutsideWork::waitUntilIdle(1000);
            frames(1, 0.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    /// Frames as in waitFor() until the game server holds an answer back; then every held answer goes out.
    bool releaseHeldAnswer() {
        if (!waitFor([this] { return m_server->heldAnswers() > 0; })) {
            return false;
        }
        m_server->releaseHeldAnswers();
        return true;
    }

    /// Logic-only frames: for stretches of time in which nothing is touched, quicker than drawn frames.
    void logicFrames(int count, float dt) {
        for (int frame = 0; frame < count; ++frame) {
            clockFollows(dt);
            m_app->update(dt, m_context.get(), framework::App::FLAG_UPDATE);
        }
    }

    /// The parameters of every "glimmet_scanned" sent, oldest first.
    std::vector<Parameters> scanReports() const {
        std::vector<Parameters> reports;
        for (const apptest::AnalyticsCapture::Sent& event : analyticsEvents("glimmet_scanned")) {
            reports.push_back(event.parameters);
        }
        return reports;
    }

    io::test::TemporaryFolder m_frames;
    std::unique_ptr<gameserver::GameServer> m_server;
    /// The codes decoded so far, oldest first.
    std::vector<std::string> m_decoded;
    lang::Ptr<lang::event::Link> m_decodedLink;
};

} // namespace scantest
