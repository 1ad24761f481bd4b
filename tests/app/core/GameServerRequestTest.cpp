// The requests of the application object against the local game server: what goes on the wire, when,
// and what each kind of failure leaves.

#include "Components/Qr.h"
#include "app/core/GameServerFixture.h"
#include "support/LogCapture.h"

#include <chrono>
#include <core/GameServerSettings.h>
#include <gtest/gtest.h>
#include <lang/Exception.h>
#include <linux/DeviceID.h>
#include <util/SHA1.h>

namespace {

using apptest::TEST_SALT;

class GameServerRequestTest : public apptest::GameServerFixture {};

bool isUpperHex(const std::string& text) {
    return text.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

TEST_F(GameServerRequestTest, TheFirstRefreshAsksForTheStateOnceWithTheFramedHeaders) {
    gameserver::GameServer& server = startServer(apptest::QUIET_SCENARIO);
    GameApp& app = startApp();
    app.refreshState();
    app.refreshState(); // in flight: nothing more goes out
    ASSERT_TRUE(pumpUntil([&app] { return !app.isRequestInFlight(); }));
    app.refreshState(); // the next state request is not due yet

    const auto requests = server.received();
    ASSERT_EQ(requests.size(), 1u);
    const std::string deviceId = getDeviceID();
    EXPECT_EQ(deviceId.size(), 40u);
    EXPECT_TRUE(isUpperHex(deviceId));
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/getstate/" + deviceId);
    EXPECT_EQ(requests[0].hash, util::SHA1::hash(deviceId + TEST_SALT));
    EXPECT_EQ(requests[0].clientVersion, "1.0.0");
    EXPECT_EQ(requests[0].status, 200);
    EXPECT_EQ(app.getPlayerScore(), 1000);
    EXPECT_NEAR(app.getSecondsUntilLaunch(), 100, 2); // give or take the seconds it took
}

TEST_F(GameServerRequestTest, TheDeviceIdIsTheSameAcrossRunsAndNotTheMachineId) {
    const std::string first = getDeviceID();
    EXPECT_EQ(getDeviceID(), first);
    EXPECT_NE(first, util::SHA1::hash(""));
    // A new installation (fresh application data) gets another id.
    io::test::TemporaryFolder other;
    io::detail::setAppdataPath(other.path() + "/");
    EXPECT_NE(getDeviceID(), first);
}

TEST_F(GameServerRequestTest, TheNextRaceEventRequestWithoutARaceSendsMinusOne) {
    gameserver::GameServer& server = startServer(apptest::QUIET_SCENARIO);
    GameApp& app = startApp();
    ASSERT_TRUE(refreshAndWait()); // the state: no race, so the next state request is far off
    app.mergeState(util::JSON().parse(R"({"upcomingRace": {"raceIncidents": {"secondsToNextIncident": 0}}})"));
    ASSERT_TRUE(refreshAndWait());

    const auto requests = server.received("/startnextincident");
    ASSERT_EQ(requests.size(), 1u);
    const std::string deviceId = getDeviceID();
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, R"({"deviceId":")" + deviceId + R"(","raceId":-1})");
    EXPECT_EQ(requests[0].hash, util::SHA1::hash(deviceId + "-1" + TEST_SALT));
    EXPECT_EQ(requests[0].contentType, "application/json");
    EXPECT_EQ(requests[0].status, 200);
}

TEST_F(GameServerRequestTest, A500IsAskedAgainOnTheNextRefresh) {
    gameserver::GameServer& server = startServer(
        R"({"launchAt": 100, "failures": [{"path": "/getstate", "kind": "status", "status": 500}]})");
    GameApp& app = startApp();
    ASSERT_TRUE(refreshAndWait());
    EXPECT_TRUE(app.getState().isNull());
    ASSERT_TRUE(refreshAndWait());
    const auto requests = server.received("/getstate");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].status, 500);
    EXPECT_EQ(requests[1].status, 200);
    EXPECT_TRUE(app.getState().isObject());
}

TEST_F(GameServerRequestTest, ARefusedConnectionIsAskedAgainAboutASecondLater) {
    GameApp& app = startApp(); // the settings name a port nobody listens on
    const auto start = std::chrono::steady_clock::now();
    app.refreshState();
    ASSERT_TRUE(pumpUntil([&app] { return !app.isRequestInFlight(); }));
    const auto paused = std::chrono::steady_clock::now() - start;
    EXPECT_GE(paused, std::chrono::milliseconds(950));
    EXPECT_LT(paused, std::chrono::milliseconds(3000));
    EXPECT_TRUE(app.getState().isNull());
}

TEST_F(GameServerRequestTest, ADroppedConnectionIsAskedAgainAfterThePause) {
    gameserver::GameServer& server =
        startServer(R"({"launchAt": 100, "failures": [{"path": "/getstate", "kind": "drop"}]})");
    GameApp& app = startApp();
    ASSERT_TRUE(refreshAndWait());
    ASSERT_TRUE(refreshAndWait());
    const auto requests = server.received("/getstate");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].status, 200);
    EXPECT_TRUE(app.getState().isObject());
}

TEST_F(GameServerRequestTest, A409RaisesTheForceUpdateFlagAtTheNextEventProcessing) {
    gameserver::GameServer& server = startServer(apptest::QUIET_SCENARIO, "2.0.0");
    GameApp& app = startApp();
    app.refreshState();
    // Wait for the reply's handler only: it posts the force update for the processing after.
    ASSERT_TRUE(pumpUntil([&server] { return !server.received().empty(); }));
    while (app.isRequestInFlight()) {
        lang::event::process(0);
    }
    EXPECT_FALSE(app.isForceUpdateNeeded());
    lang::event::process(0);
    EXPECT_TRUE(app.isForceUpdateNeeded());
    EXPECT_EQ(server.received()[0].status, 409);
    EXPECT_TRUE(app.getState().isNull());
}

TEST_F(GameServerRequestTest, AKartIdentificationRefusedWith409RaisesTheForceUpdateFlag) {
    startServer(apptest::QUIET_SCENARIO);
    GameApp& app = startApp();
    net::HttpResponse refused;
    refused.status = 500;
    lang::event::post(dmma::Qr::KART_IDENTIFICATION_ERROR, refused);
    lang::event::process(0);
    lang::event::process(0);
    EXPECT_FALSE(app.isForceUpdateNeeded()) << "other failures are the scan screen's";
    refused.status = 409;
    lang::event::post(dmma::Qr::KART_IDENTIFICATION_ERROR, refused);
    lang::event::process(0);
    lang::event::process(0);
    EXPECT_TRUE(app.isForceUpdateNeeded());
}

TEST_F(GameServerRequestTest, ANonJsonReplyKeepsThePreviousDocument) {
    // A race that ends one second in makes the next state request due at once after that second.
    gameserver::GameServer& server = startServer(R"({
        "launchAt": 100, "score": 5,
        "races": [{"raceId": 1, "track": "CANYON", "endAt": 1}],
        "failures": [{"path": "/getstate", "at": 1, "kind": "notJson"}]})");
    GameApp& app = startApp();
    ASSERT_TRUE(refreshAndWait());
    const util::JSON first = app.getState();
    ASSERT_TRUE(first.hasObject("upcomingRace"));
    server.advanceClock(1);
    support::LogCapture log;
    ASSERT_TRUE(pumpUntil([this, &server] {
        if (server.received("/getstate").size() < 2) {
            m_app->refreshState();
        }
        return server.received("/getstate").size() == 2 && !m_app->isRequestInFlight();
    }));
    EXPECT_EQ(app.getState(), first);
    EXPECT_EQ(app.getPlayerScore(), 5);
    int notJson = 0;
    for (const lang::log::Event& record : log.records) {
        notJson += record.priority == lang::log::PRIORITY_ERROR &&
                   record.message.rfind("REQUEST_GETSTATE failed: the reply is not JSON: ", 0) == 0;
    }
    EXPECT_EQ(notJson, 1);
}

TEST_F(GameServerRequestTest, TheDocumentIsLoggedWithoutVoucherCodeOrDeviceId) {
    gameserver::GameServer& server = startServer(R"({"launchAt": 0, "voucherCode": "SECRET-VOUCHER"})");
    server.replaceStateDocument(util::JSON().parse(
        R"({"secondsToRelease": 0, "score": 1, "level": 1, "voucherCode": "SECRET-VOUCHER", "deviceId": "X"})"));
    GameApp& app = startApp();
    support::LogCapture log;
    ASSERT_TRUE(refreshAndWait());
    std::string code;
    EXPECT_TRUE(app.getIsGameLiveAndVoucherCode(code));
    EXPECT_EQ(code, "SECRET-VOUCHER");
    const std::string deviceId = getDeviceID();
    bool logged = false;
    for (const lang::log::Event& record : log.records) {
        EXPECT_EQ(record.message.find("SECRET-VOUCHER"), std::string::npos) << record.message;
        EXPECT_EQ(record.message.find(deviceId), std::string::npos) << record.message;
        logged |= record.message.rfind("REQUEST_GETSTATE_COMPLETE\n", 0) == 0;
    }
    EXPECT_TRUE(logged);
}

TEST(GameServerSettingsTest, TheBaseAddressMustBeHttpsButForLoopbackInDevelopment) {
    struct Case {
        const char* address;
        const char* loopbackHttp;
        bool accepted;
    };
    const Case cases[] = {
        {"https://games.example.org", "false", true},
        {"https://games.example.org/", "false", true},
        {"http://games.example.org", "true", false},
        {"http://127.0.0.1:8440", "false", false},
        {"http://127.0.0.1:8440", "true", true},
        {"http://localhost:8440", "true", true},
        {"http://[::1]:8440", "true", true},
        {"http://127.0.0.1@games.example.org", "true", false},
        {"http://games.example.org#127.0.0.1", "true", false},
        {"ftp://127.0.0.1", "true", false},
        {"https://", "false", false},
    };
    util::Settings& settings = util::Settings::instance();
    settings.set("clientVersion", "1.0.0");
    settings.set("requestSalt", TEST_SALT);
    for (const Case& c : cases) {
        settings.set("gameServerAddress", c.address);
        settings.set("gameServerLoopbackHttp", c.loopbackHttp);
        bool accepted = true;
        try {
            EXPECT_EQ(GameServerSettings::read().baseAddress.back() != '/', true) << c.address;
        } catch (const lang::Exception&) {
            accepted = false;
        }
        EXPECT_EQ(accepted, c.accepted) << c.address << " loopback http " << c.loopbackHttp;
    }
    settings.reset();
}

} // namespace
