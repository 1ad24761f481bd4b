#pragma once

// The screen fixture with a local game server whose scenario the test gives, for the results and level
// screens, which show what the state document says of the last race and the player's level. Rating prompts
// go to a scripted alert.

#include "app/screens/ScreenFixture.h"

#include <GameServer.h>
#include <chrono>
#include <core/SharedSelectionState.h>
#include <ecs/Entity.h>
#include <ecs/Host.h>
#include <functional>
#include <lang/EventQueue.h>
#include <memory>
#include <pf/AlertBox.h>
#include <pf/ScriptedAlertBackend.h>
#include <screens/ScreenSupport.h>
#include <string>
#include <thread>
#include <util/JSON.h>
#include <util/Settings.h>

namespace apptest {

class ResultsScreenFixture : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        pf::AlertBox::setBackend(m_alerts);
    }

    void TearDown() override {
        ScreenFixture::TearDown();
        m_server.reset();
        lang::event::process(0);
        pf::AlertBox::setBackend(nullptr);
    }

    /// Serves `scenario` (JSON text) one second in, and has the application fetch its state from it.
    void serve(const std::string& scenario) {
        util::JSON document;
        document.parse(scenario);
        util::Settings& settings = util::Settings::instance();
        m_server = std::make_unique<gameserver::GameServer>(gameserver::Scenario::fromJSON(document),
                                                            settings.getString("clientVersion"),
                                                            settings.getString("requestSalt"));
        m_server->useFakeClock(1);
        m_server->start(0);
        settings.set("gameServerAddress", m_server->url());
        app().listenToGameServer();
        app().refreshState();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (app().isRequestInFlight() && std::chrono::steady_clock::now() < deadline) {
            lang::event::process(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_FALSE(app().isRequestInFlight()) << "the game server did not answer";
    }

    /// Serves `scenario`, passes the splash screen and opens the results screen with its ranking view.
    void openResults(const std::string& scenario) {
        serve(scenario);
        startOnMainScreen();
        frames(2); // the main screen's bars settle first
        request("SHOW_RESULTS");
    }

    /// Serves `scenario`, passes the splash screen and opens the level screen, after a level-up or not.
    void openLevel(const std::string& scenario, bool levelUp) {
        serve(scenario);
        startOnMainScreen();
        reopenLevel(levelUp);
    }

    /// Opens the level screen from the main screen, which is showing.
    void reopenLevel(bool levelUp) {
        Singleton<SharedSelectionState>::m_instance->levelUp = levelUp;
        request("SHOW_LEVEL");
    }

    /// A new application and game server on the same folders, for the next case of a table.
    void restart() {
        m_app.reset();
        m_server.reset();
        lang::event::process(0);
        clearRecords();
        m_app = std::make_unique<GameApp>(nullptr, m_context.get());
        m_app->createEcsRoot();
    }

    /// Runs logic frames of `dt` seconds, undrawn, until `done` holds or `seconds` have passed.
    /// @return the seconds it took.
    float runUntil(const std::function<bool()>& done, float seconds = 30.0f, float dt = FRAME_DT) {
        float elapsed = 0.0f;
        while (!done() && elapsed < seconds) {
            m_app->update(dt, m_context.get(), framework::App::FLAG_UPDATE);
            elapsed += dt;
        }
        return elapsed;
    }

    /// Runs `count` logic frames, undrawn.
    void logicFrames(int count, float dt = FRAME_DT) {
        for (int frame = 0; frame < count; ++frame) {
            m_app->update(dt, m_context.get(), framework::App::FLAG_UPDATE);
        }
    }

    /// The first component of kind T of the entity `name` in the scene, or null.
    template <class T>
    static T* part(const std::string& name) {
        return screens::findComponent<T>(ecs::host::getEntityRoot(), name);
    }

    std::unique_ptr<gameserver::GameServer> m_server;
    std::shared_ptr<pf::ScriptedAlertBackend> m_alerts = std::make_shared<pf::ScriptedAlertBackend>();
};

} // namespace apptest
