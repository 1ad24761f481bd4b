#pragma once

// An application object in fresh folders that talks to a local game server started for the test.

#include "io/RootsFixture.h"

#include <GameServer.h>
#include <chrono>
#include <core/GameApp.h>
#include <functional>
#include <lang/EventQueue.h>
#include <lang/OutsideWork.h>
#include <lang/System.h>
#include <memory>
#include <string>
#include <thread>
#include <util/JSON.h>
#include <util/Settings.h>

namespace apptest {

/// The salt and version the tests' settings and servers share.
inline const std::string TEST_SALT = "TestSaltOfTwentyChrs";
inline const std::string TEST_VERSION = "1.0.0";

class GameServerFixture : public io::test::RootsFixture {
protected:
    void SetUp() override {
        RootsFixture::SetUp();
        util::Settings& settings = util::Settings::instance();
        settings.set("registryKey", std::string(64, 'A'));
        settings.set("clientVersion", TEST_VERSION);
        settings.set("requestSalt", TEST_SALT);
        settings.set("gameServerLoopbackHttp", "true");
        settings.set("gameServerAddress", "http://127.0.0.1:1");
    }

    void TearDown() override {
        m_app.reset();
        m_server.reset();
        lang::event::process(0);
        util::Settings::instance().reset();
    }

    /// Starts a local game server playing `scenario` (JSON text) with a fake clock at 0, and points the
    /// settings at it.
    gameserver::GameServer& startServer(const std::string& scenario,
                                        const std::string& serverVersion = TEST_VERSION) {
        util::JSON document;
        document.parse(scenario);
        m_server = std::make_unique<gameserver::GameServer>(gameserver::Scenario::fromJSON(document),
                                                            serverVersion, TEST_SALT);
        m_server->useFakeClock(0);
        m_server->start(0);
        util::Settings::instance().set("gameServerAddress", m_server->url());
        return *m_server;
    }

    /// An application object listening to the game server.
    GameApp& startApp() {
        m_app = std::make_unique<GameApp>(nullptr, nullptr);
        m_app->listenToGameServer();
        return *m_app;
    }

    /// Runs the event queue, as the frame does, until `done` holds or five minutes have passed, which only a
    /// hang takes, also under a sanitizer on a busy machine.
    static bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 300000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            lang::event::process(0);
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }

    /// Sends the due request and waits until its answer has been handled.
    bool refreshAndWait() {
        m_app->refreshState();
        return pumpUntil([this] { return !m_app->isRequestInFlight(); });
    }

    std::unique_ptr<gameserver::GameServer> m_server;
    std::unique_ptr<GameApp> m_app;
};

/// A GameServerFixture whose process clock stands still (lang::System::stopClock()) for the whole test and
/// moves only as the test moves it.
class StoppedClockFixture : public GameServerFixture {
protected:
    void SetUp() override {
        GameServerFixture::SetUp();
        lang::System::stopClock();
    }
    void TearDown() override {
        GameServerFixture::TearDown();
        lang::System::startClock();
    }

    /// Runs `count` frames of 1/60 s as a run whose clock follows its frames does: the clock moves, the
    /// state is refreshed, and the replies of the requests under way arrive before the next frame.
    void runFrames(int count) {
        for (int frame = 0; frame < count; ++frame) {
            lang::System::advanceStoppedClock(16667);
            m_app->refreshState();
            ASSERT_TRUE(lang::OutsideWork::waitUntilIdle(300000));
            lang::event::process(1.0f / 60);
        }
    }
};

/// A scenario with no race and the player at score 1000, level 3, launch 100 s ahead.
inline const char* const QUIET_SCENARIO = R"({"launchAt": 100, "score": 1000, "level": 3, "myRaceCount": 2})";

} // namespace apptest
