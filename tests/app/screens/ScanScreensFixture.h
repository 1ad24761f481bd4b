#pragma once

// The scan and kart information screens on a headless screen: the application over the generated bundle,
// a camera that plays a folder of frames, and the local game server, which knows the toy karts' codes.

#include "app/AppFixture.h"
#include "app/QrTestImages.h"

#include <Components/Qr.h>
#include <Components/QrScanner.h>
#include <Components/QrSystem.h>
#include <GameServer.h>
#include <chrono>
#include <core/GameApp.h>
#include <core/SharedSelectionState.h>
#include <ecs/Entity.h>
#include <ecs/GraphicsSystem.h>
#include <ecs/Host.h>
#include <ecs/InputSystem.h>
#include <ecs/ResourceScope.h>
#include <ecs/TagSystem.h>
#include <ecs/animation/Animation.h>
#include <ecs/input/Clickable.h>
#include <ecs/ui/Label.h>
#include <functional>
#include <gr/gles2/GL_Context.h>
#include <gr/gles2/HeadlessGLHost.h>
#include <io/TestFiles.h>
#include <lang/EventQueue.h>
#include <lang/Log.h>
#include <lang/analytics/Listener.h>
#include <map>
#include <math/OBB2D.h>
#include <memory>
#include <string>
#include <thread>
#include <util/Settings.h>
#include <vector>

namespace scantest {

inline const std::string SALT = "ScanTestSaltScanTest";
/// The code of the kart "1.AmberArrow" (colour code "RED").
inline const std::string AMBER_ARROW_CODE = "GLIMMET-AMBER-ARROW";
/// The code of the kart "2.BoltBuggy" (colour code "BLUE").
inline const std::string BOLT_BUGGY_CODE = "GLIMMET-BOLT-BUGGY";
/// A code the game server names with a kart id the application's table lacks.
inline const std::string STRANGER_CODE = "GLIMMET-STRANGER";
/// A code the game server does not know (404).
inline const std::string UNKNOWN_CODE = "GLIMMET-UNKNOWN";

/// Keeps the analytics events sent while it lives.
class AnalyticsCapture : public lang::analytics::Listener {
public:
    AnalyticsCapture() { lang::analytics::addListener(this); }
    ~AnalyticsCapture() override { lang::analytics::removeListener(this); }
    AnalyticsCapture(const AnalyticsCapture&) = delete;
    AnalyticsCapture& operator=(const AnalyticsCapture&) = delete;

    void onAnalyticsEvent(const lang::analytics::Event& event) override { events.push_back(event); }
    void onAnalyticsCommonParameters(const lang::analytics::Event&) override {}

    /// The parameters of each event named `name`, in order.
    std::vector<std::map<std::string, std::string>> named(const std::string& name) const {
        std::vector<std::map<std::string, std::string>> found;
        for (const lang::analytics::Event& event : events) {
            if (event.name == name) {
                found.push_back(event.parameters);
            }
        }
        return found;
    }

    std::vector<lang::analytics::Event> events;
};

inline void presentNothing() {}

class ScanScreensFixture : public apptest::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        io::detail::setBundlePath(apptest::generatedBundle(""));
        util::Settings& settings = util::Settings::instance();
        settings.set("registryKey", std::string(64, 'A'));
        settings.set("clientVersion", "1.0.0");
        settings.set("requestSalt", SALT);
        settings.set("gameServerLoopbackHttp", "true");
        settings.set("cameraDevices", "false");
        settings.set("cameraFrameRate", "100");
        settings.set("cameraFrames", m_frames.path());
        showCode("");
        serve();
        m_app = std::make_unique<GameApp>(nullptr, m_context.get());
        m_app->createEcsRoot();
        frame();
        // What the splash screen leaves in the scene root's scope for the rest of the run.
        auto* tags = static_cast<ecs::TagSystem*>(ecs::host::getSystem(ecs::TagSystem::TYPE));
        auto* scope = static_cast<ecs::ResourceScope*>(
            tags->getEntities("SceneRoot").at(0)->findComponent(ecs::ResourceScope::TYPE));
        for (const char* sheet : {"GARAGE_SCREEN_1", "GARAGE_SCREEN_2", "POPUPS_1", "DAZARIZI_SCREEN_1"}) {
            scope->load(lang::Identifier("game::Sprite"), std::string("data/sheets/pc/") + sheet + ".sheet.json");
        }
        qrSystem()->setFailurePause(0);
        m_decodedLink = lang::event::listen(dmma::Qr::QRCODE_DECODED,
                                            [this](const std::string& code) { m_decoded.push_back(code); });
        states().applyTransition("SKIP");
        frame();
    }

    void TearDown() override {
        m_decodedLink = nullptr;
        m_app.reset();
        m_server.reset();
        lang::event::process(0);
        util::Settings::instance().reset();
    }

    /// (Re)starts the local game server with the karts' codes and `failures`.
    void serve(std::vector<gameserver::ScenarioFailure> failures = {}) {
        gameserver::Scenario scenario;
        scenario.glimmets[AMBER_ARROW_CODE] = GameApp::KART_1_AMBER_ARROW;
        scenario.glimmets[BOLT_BUGGY_CODE] = GameApp::KART_2_BOLT_BUGGY;
        scenario.glimmets[STRANGER_CODE] = "14.NoSuchKart";
        scenario.failures = std::move(failures);
        m_server.reset();
        m_server = std::make_unique<gameserver::GameServer>(scenario, "1.0.0", SALT);
        m_server->start(0);
        util::Settings::instance().set("gameServerAddress", m_server->url());
    }

    /// A failure of the next scan request.
    static gameserver::ScenarioFailure scanFailure(gameserver::ScenarioFailure::Kind kind) {
        gameserver::ScenarioFailure failure;
        failure.path = "/scanglimmet";
        failure.kind = kind;
        return failure;
    }

    /// The camera's frames from now on hold the code of `text`, or nothing for an empty text.
    void showCode(const std::string& text) { qrtest::writeCameraFrame(m_frames.path() + "/frame.pgm", text); }

    GameStateManager& states() { return m_app->stateManager(); }
    dmma::QrSystem* qrSystem() { return static_cast<dmma::QrSystem*>(ecs::host::getSystem(dmma::QrSystem::TYPE)); }

    /// One frame of `dt` seconds, drawn as the shell draws it.
    void frame(float dt = 1.0f / 60) {
        m_app->update(dt, m_context.get(), framework::App::FLAG_UPDATE | framework::App::FLAG_DRAW);
    }
    void frames(int count, float dt = 1.0f / 60) {
        for (int i = 0; i < count; ++i) {
            frame(dt);
        }
    }
    /// Frames in which no time passes for the application, until `done` or ten seconds of real time: for
    /// what the camera and the game server deliver.
    bool waitFor(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            frame(0.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    /// Opens the screen of the transition `event` from the main screen.
    void openFromMain(const std::string& event) {
        states().applyTransition(event);
        frame();
    }
    /// Opens the kart information screen on `kartId`.
    void openCarInfo(const std::string& kartId) {
        Singleton<SharedSelectionState>::m_instance->selectedKart = kartId;
        openFromMain("SHOW_CAR_INFO");
    }

    /// The first entity named `name` in the scene, or null.
    static ecs::Entity* find(const std::string& name) { return ecs::host::getEntityRoot()->findEntityByName(name); }

    template <class T>
    static T* componentOf(ecs::Entity* entity) {
        return entity ? static_cast<T*>(entity->findComponent(T::TYPE)) : nullptr;
    }

    /// Touches the middle of what the entity `name` shows, in one frame, and lifts the finger in the next.
    void tap(const std::string& name) {
        ecs::Entity* entity = find(name);
        ASSERT_NE(entity, nullptr) << name;
        math::OBB2D box;
        bool found = false;
        entity->call(ecs::GraphicsSystem::GET_VISUAL_OBB2D, &box, &found);
        ASSERT_TRUE(found) << name;
        const math::float2 centre = box.getTransform().getTranslation();
        auto* input = static_cast<ecs::InputSystem*>(ecs::host::getSystem(ecs::InputSystem::TYPE));
        const framework::TouchEvent touch{++m_touchId, static_cast<int>(centre.x), static_cast<int>(centre.y)};
        input->touchBegan(touch);
        frame();
        input->touchEnded(touch);
        frame();
    }

    /// The text of the "label" of the entity `name`.
    static std::string labelText(const std::string& name) {
        const ecs::Label* label = componentOf<ecs::Label>(find(name));
        return label ? label->text() : "<no label>";
    }

    io::test::TemporaryFolder m_frames;
    gr::gles2::HeadlessGLHost m_host{1024, 768};
    lang::Ptr<gr::Context> m_context =
        gr::gles2::GL_createContext(1024, 768, gr::Context::ORIENTATION_0, &presentNothing);
    std::unique_ptr<gameserver::GameServer> m_server;
    std::unique_ptr<GameApp> m_app;
    AnalyticsCapture m_analytics;
    /// The codes decoded so far, in order.
    std::vector<std::string> m_decoded;
    lang::Ptr<lang::event::Link> m_decodedLink;
    int m_touchId = 0;
};

} // namespace scantest
