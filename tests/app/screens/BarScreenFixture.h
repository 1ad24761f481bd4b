#pragma once

// The application on the headless screen talking to a local game server started for the test, for the
// tests of the main screen's bars.

#include "app/screens/ScreenFixture.h"

#include <GameServer.h>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <util/JSON.h>
#include <util/Settings.h>

namespace apptest {

class BarScreenFixture : public ScreenFixture {
protected:
    void TearDown() override {
        // The application's workers may still talk to the server: it goes last.
        ScreenFixture::TearDown();
        m_server.reset();
    }

    /// Starts a local game server playing `scenario` (JSON text) with a fake clock at 0, with the salt and
    /// version of the settings, points the application at it and has the application listen to it.
    gameserver::GameServer& startServer(const std::string& scenario) {
        util::Settings& settings = util::Settings::instance();
        m_server = std::make_unique<gameserver::GameServer>(
            gameserver::Scenario::fromJSON(util::JSON().parse(scenario)), settings.getString("clientVersion"),
            settings.getString("requestSalt"));
        m_server->useFakeClock(0);
        m_server->start(0);
        settings.set("gameServerAddress", m_server->url());
        app().listenToGameServer();
        return *m_server;
    }

    /// Runs frames, letting the request threads work between them, until `done` holds; at most `limit`
    /// frames when a limit is given, else for five minutes of real time, which only a hang takes, also under
    /// a sanitizer on a busy machine. @return whether `done` held.
    bool framesUntil(const std::function<bool()>& done, int limit = 0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        for (int frame = 0; !done(); ++frame) {
            if (limit > 0 ? frame == limit : std::chrono::steady_clock::now() > end) {
                return false;
            }
            frames();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    /// Runs frames as framesUntil() does until the game server holds an answer back; then every held answer
    /// goes out. @return whether an answer was held.
    bool releaseHeldAnswer() {
        if (!framesUntil([this] { return m_server->heldAnswers() > 0; })) {
            return false;
        }
        m_server->releaseHeldAnswers();
        return true;
    }

    /// Starts on the main screen and runs frames until the bar `Bar` stands with its page attached.
    template <class Bar>
    void startOnBar() {
        startOnMainScreen();
        ASSERT_TRUE(framesUntil([] {
            return Singleton<Bar>::m_instance && Singleton<Bar>::m_instance->m_root &&
                   Singleton<Bar>::m_instance->m_root->isAttached();
        })) << "the main screen did not open the bar";
        frames(2);
    }

    std::unique_ptr<gameserver::GameServer> m_server;
};

} // namespace apptest
