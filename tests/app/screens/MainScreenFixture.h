#pragma once

// The main screen on the headless screen, fed by a local game server that plays a scenario at a fixed
// second of its fake clock.

#include "app/screens/ScreenFixture.h"

#include <GameServer.h>
#include <chrono>
#include <ecs/Entity.h>
#include <lang/EventQueue.h>
#include <memory>
#include <screens/MainState.h>
#include <string>
#include <thread>
#include <util/JSON.h>
#include <util/Settings.h>

namespace apptest {

/// No race, launch ten days ahead, score 1000 at level 3.25.
inline const char* const WAITING_SCENARIO = R"({"launchAt": 864000, "score": 1000, "level": 3.25})";

/// One race: its vote is open from 0 to 100, it runs until 200 and its result stands from then on.
inline const char* const ONE_RACE_SCENARIO = R"({"launchAt": 864000, "score": 1000, "level": 3.25, "races": [
    {"raceId": 7, "track": "GLACIER", "announceAt": 0, "startAt": 100, "endAt": 200,
     "defaultKarts": ["1.AmberArrow", "2.BoltBuggy", "3.CinderCruiser"], "events": [],
     "result": {"level": 4.5, "score": 1300, "ranking": [
        {"kart": "2.BoltBuggy", "pos": 1, "points": 120, "selected": true},
        {"kart": "1.AmberArrow", "pos": 2, "points": 90, "selected": true},
        {"kart": "3.CinderCruiser", "pos": 3, "points": 60, "selected": true}]}}]})";

class MainScreenFixture : public ScreenFixture {
protected:
    void TearDown() override {
        ScreenFixture::TearDown();
        m_server.reset();
    }

    /// Starts a game server playing `scenario` at `second`, and a new application object that has its state
    /// document; the main screen is not open yet.
    void serveState(const std::string& scenario, int second) {
        m_app.reset();
        m_server.reset();
        util::JSON document;
        document.parse(scenario);
        m_server = std::make_unique<gameserver::GameServer>(
            gameserver::Scenario::fromJSON(document), util::Settings::instance().getString("clientVersion"),
            util::Settings::instance().getString("requestSalt"));
        m_server->useFakeClock(second);
        m_server->start(0);
        util::Settings::instance().set("gameServerAddress", m_server->url());
        restartApp();
        app().listenToGameServer();
        app().refreshState();
        pumpUntil([this] { return !app().isRequestInFlight(); });
    }

    /// A new application object on the same folders, as at a new start of the program.
    void restartApp() {
        m_app.reset();
        m_app = std::make_unique<GameApp>(nullptr, m_context.get());
        m_app->createEcsRoot();
        m_app->setTutorialDisplayed(true);
    }

    /// Runs the event queue until `done` holds or five minutes have passed, which only a hang takes, also
    /// under a sanitizer on a busy machine.
    static bool pumpUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            lang::event::process(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }

    MainState& mainScreen() { return *Singleton<MainState>::m_instance; }

    template <class T>
    bool isLive() {
        return Singleton<T>::m_instance != nullptr;
    }

    std::unique_ptr<gameserver::GameServer> m_server;
};

} // namespace apptest
