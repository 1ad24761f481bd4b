#include "GameServerFixture.h"

#include <atomic>
#include <core/GameServerClient.h>
#include <core/GameServerRequest.h>
#include <gtest/gtest.h>
#include <lang/EventQueue.h>
#include <lang/OutsideWork.h>
#include <net/HttpResponse.h>

namespace apptest {
namespace {

class GameServerClientTest : public GameServerFixture {};

TEST_F(GameServerClientTest, AFailureArrivesWithItsCauseInTheFrameAfterTheWait) {
    std::string cause;
    GameServerClient client; // nothing listens on the settings' port 1
    client.start(
        GameServerRequest::get("/getstate/device", "device"), [](const net::HttpResponse&) { FAIL(); },
        [&cause](const std::string& failure) { cause = failure; });
    // The worker counts until it has queued its outcome, so the frame that follows the wait always holds it.
    ASSERT_TRUE(lang::OutsideWork::waitUntilIdle(30000));
    EXPECT_EQ(client.running(), 0);
    EXPECT_TRUE(cause.empty()) << "the outcome runs on the main thread";
    lang::event::process(0);
    EXPECT_EQ(cause, GameServerClient::CONNECTION_REFUSED);
}

TEST_F(GameServerClientTest, DestroyingTheClientDoesNotWaitForTheReplyAndNothingArrivesAfter) {
    gameserver::GameServer& server =
        startServer(R"({"failures": [{"path": "/getstate", "kind": "slow", "delayMs": 600000}]})");
    std::atomic<bool> arrived{false};
    server.setRequestObserver([&arrived](const std::string&) { arrived = true; });
    bool called = false;
    {
        GameServerClient client;
        client.start(
            GameServerRequest::get("/getstate/device", "device"), [&called](const net::HttpResponse&) { called = true; },
            [&called](const std::string&) { called = true; });
        ASSERT_TRUE(pumpUntil([&arrived] { return arrived.load(); }, 30000)); // the server holds it now
    }
    // The client is gone while its worker still waits on the server: nothing joined it.
    EXPECT_GT(lang::OutsideWork::count(), 0);
    ASSERT_TRUE(lang::OutsideWork::waitUntilIdle(30000)) << "the cancel flag ends the exchange";
    lang::event::process(0);
    EXPECT_FALSE(called);
}

} // namespace
} // namespace apptest
