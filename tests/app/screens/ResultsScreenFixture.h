#pragma once

// The results and level screens on a 1024 × 768 headless screen over the generated bundle, with a local game
// server that plays the test's scenario, a scripted alert and the analytics events sent.

#include "app/core/GameServerFixture.h"
#include "support/LogCapture.h"

#include <core/GameApp.h>
#include <ecs/Entity.h>
#include <ecs/Host.h>
#include <ecs/ResourceScope.h>
#include <ecs/TagSystem.h>
#include <framework/App.h>
#include <framework/TouchEvent.h>
#include <functional>
#include <game/Sprite.h>
#include <gr/gles2/GL_Context.h>
#include <gr/gles2/HeadlessGLHost.h>
#include <gtest/gtest.h>
#include <io/DirectoryRoots.h>
#include <lang/Event.h>
#include <lang/Log.h>
#include <math/Transform.h>
#include <memory>
#include <pf/AlertBox.h>
#include <pf/ScriptedAlertBackend.h>
#include <string>
#include <vector>

namespace apptest {

inline void presentNothing() {}

class ResultsScreenFixture : public GameServerFixture, public lang::analytics::Listener {
protected:
    void SetUp() override {
        GameServerFixture::SetUp();
        io::detail::setBundlePath(generatedBundle(""));
        pf::AlertBox::setBackend(m_alerts);
        lang::analytics::addListener(this);
    }

    void TearDown() override {
        lang::analytics::removeListener(this);
        GameServerFixture::TearDown();
        pf::AlertBox::setBackend(nullptr);
        m_context = nullptr;
    }

    void onAnalyticsEvent(const lang::analytics::Event& event) override { m_events.push_back(event); }
    void onAnalyticsCommonParameters(const lang::analytics::Event&) override {}

    GameApp& app() { return *m_app; }

    /// Starts the game server on `scenario`, the application on its state and the main screen.
    void openMain(const std::string& scenario) {
        startServer(scenario).advanceClock(1);
        m_app = std::make_unique<GameApp>(nullptr, m_context.get());
        m_app->listenToGameServer();
        m_app->createEcsRoot();
        ASSERT_TRUE(refreshAndWait());
        ecs::ResourceScope* root = ecs::ResourceScope::findNearest(sceneRoot());
        for (const char* sheet : {"RESULTS_SCREEN_1", "RESULTS_SCREEN_2", "KART_ICONS_1", "PARTICLE_EFFECTS_1"}) {
            root->load<game::Sprite>(std::string("data/sheets/pc/") + sheet + ".sheet.json");
        }
        frames(1);
        m_app->stateManager().applyTransition("SKIP");
        frames(1);
    }

    /// openMain, then the results screen with its ranking view.
    void openResults(const std::string& scenario) {
        openMain(scenario);
        m_app->stateManager().applyTransition("SHOW_RESULTS");
        frames(2);
    }

    /// Ends the application and the game server, for a case of a table to start afresh.
    void closeApp() {
        m_app.reset();
        m_server.reset();
        lang::event::process(0);
        m_events.clear();
    }

    void frames(int count, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < count; ++i) {
            m_app->update(dt, m_context.get(), framework::App::FLAG_UPDATE);
        }
    }

    /// A touch that begins and ends at 10 pixels right of and below the origin of the entity `name`, each in a
    /// frame of its own.
    void tap(const std::string& name) {
        ecs::Entity* entity = find(name);
        ASSERT_NE(entity, nullptr) << name;
        const math::float2 at = entity->getWorldTransform().getTranslation();
        const framework::TouchEvent touch{++m_touches, static_cast<int>(at.x) + 10, static_cast<int>(at.y) + 10};
        lang::event::call(framework::App::EVENT_TOUCH_BEGAN, touch);
        frames(1);
        lang::event::call(framework::App::EVENT_TOUCH_ENDED, touch);
        frames(1);
    }

    /// Draws a frame and keeps it in the tests' artefacts folder.
    void capture(const std::string& file) {
        m_app->update(1.0f / 60.0f, m_context.get(), framework::App::FLAG_UPDATE | framework::App::FLAG_DRAW);
        m_context->capture(DASHMOOR_BUILD_DIR "/tests/artefacts/" + file);
    }

    static ecs::Entity* sceneRoot() {
        auto* tags = static_cast<ecs::TagSystem*>(ecs::host::getSystem(ecs::TagSystem::TYPE));
        return tags->getEntities("SceneRoot").at(0);
    }

    static ecs::Entity* find(const std::string& name) { return sceneRoot()->findEntityByName(name); }

    /// The first component of kind T of the entity `name` below `root`, or null.
    template <class T>
    static T* partOf(ecs::Entity* root, const std::string& name) {
        ecs::Entity* entity = root ? root->findEntityByName(name) : nullptr;
        return entity ? static_cast<T*>(entity->findComponent(T::TYPE)) : nullptr;
    }

    template <class T>
    static T* part(const std::string& name) {
        return partOf<T>(sceneRoot(), name);
    }

    std::vector<lang::analytics::Event> eventsOtherThan(const std::string& name) const {
        std::vector<lang::analytics::Event> events;
        for (const lang::analytics::Event& event : m_events) {
            if (event.name != name) {
                events.push_back(event);
            }
        }
        return events;
    }

    static std::vector<std::string> namesOf(const std::vector<lang::analytics::Event>& events) {
        std::vector<std::string> names;
        for (const lang::analytics::Event& event : events) {
            names.push_back(event.name);
        }
        return names;
    }

    gr::gles2::HeadlessGLHost m_host{1024, 768};
    lang::Ptr<gr::Context> m_context =
        gr::gles2::GL_createContext(1024, 768, gr::Context::ORIENTATION_0, &presentNothing);
    std::shared_ptr<pf::ScriptedAlertBackend> m_alerts = std::make_shared<pf::ScriptedAlertBackend>();
    std::vector<lang::analytics::Event> m_events;
    int m_touches = 0;
};

} // namespace apptest
