/*
 * Checks how the game server client reports failed requests and how it ends. A request runs on a
 * worker that queues its outcome, and the handlers run only when the test processes the event
 * queue, so the tests first wait for the workers to be idle and then process one frame. Local
 * servers provoke each cause of failure, and the last test destroys clients at different moments
 * of a running request.
 */
#include "GameServerFixture.h"
#include "net/LoopbackServer.h"

#include <atomic>
#include <chrono>
#include <core/GameServerClient.h>
#include <core/GameServerRequest.h>
#include <gtest/gtest.h>
#include <lang/Shutdown.h>
#include <lang/EventQueue.h>
#include <lang/OutsideWork.h>
#include <net/HttpResponse.h>
#include <optional>
#include <thread>

namespace apptest {
namespace {

class GameServerClientTest : public GameServerFixture {
protected:
    /// The cause `client` hands to its failure handler for a state request, once the outcome has come.
    static std::optional<GameServerClient::Failure> failureOfAStateRequest(GameServerClient& client) {
        std::optional<GameServerClient::Failure> cause;
        bool answered = false;
        // The handlers refer to this function's locals, so the outcome has to be processed before
        // it returns. The result stays empty if no failure was handed over.
        client.start(
            GameServerRequest::get("/getstate/device", "device"),
            [&answered](const net::HttpResponse&) { answered = true; },
            [&cause](GameServerClient::Failure failure) { cause = failure; });
        // Waits up to 300000 ms, five minutes, for the worker; processing the queue then runs its
        // handler on this thread.
        EXPECT_TRUE(lang::OutsideWork::waitUntilIdle(300000));
        lang::event::process(0);
        EXPECT_FALSE(answered);
        return cause;
    }
};

TEST_F(GameServerClientTest, AFailureArrivesWithItsCauseInTheFrameAfterTheWait) {
    std::optional<GameServerClient::Failure> cause;
    GameServerClient client; // nothing listens on the settings' port 1
    client.start(
        GameServerRequest::get("/getstate/device", "device"), [](const net::HttpResponse&) { FAIL(); },
        [&cause](GameServerClient::Failure failure) { cause = failure; });
    // The worker counts until it has queued its outcome, so the frame that follows the wait always holds it.
    ASSERT_TRUE(lang::OutsideWork::waitUntilIdle(300000));
    // The count is already zero although the outcome is still queued: it covers running work, not
    // undelivered results.
    EXPECT_EQ(client.running(), 0);
    EXPECT_FALSE(cause.has_value()) << "the outcome runs on the main thread";
    lang::event::process(0);
    EXPECT_EQ(cause, GameServerClient::Failure::ConnectionRefused);
}

TEST_F(GameServerClientTest, TheCauseIsTheTransportsAndTheLogNamesIt) {
    // Stands in for the second origin. It would answer the request properly, so a client that
    // followed the redirect would call the success handler and fail the test.
    nettest::LoopbackServer other;
    other.server().Get("/getstate/device", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("{}", "application/json");
    });
    other.start();
    const struct Case {
        const char* name;
        std::function<void(httplib::Response&)> answer;
        GameServerClient::Failure cause;
        const char* words;
    } cases[] = {
        {"a redirect to another origin",
         [&other](httplib::Response& response) { response.set_redirect(other.url("/getstate/device"), 302); },
         GameServerClient::Failure::RedirectRefused, "redirect refused"},
        {"a reply over the limit",
         [](httplib::Response& response) {
             // The body is 70000 spaces plus two characters, 70002 bytes. Leading spaces are
             // allowed in JSON, so its size is the only thing wrong with it.
             response.set_content(std::string(70000, ' ') + "{}", "application/json");
         },
         GameServerClient::Failure::ReplyTooLarge, "reply too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nettest::LoopbackServer server;
        server.server().Get("/getstate/device", [&c](const httplib::Request&, httplib::Response& response) {
            c.answer(response);
        });
        server.start();
        util::Settings::instance().set("gameServerAddress", server.url(""));
        GameServerClient client;
        EXPECT_EQ(failureOfAStateRequest(client), c.cause);
        EXPECT_STREQ(GameServerClient::describe(c.cause), c.words);
    }

    nettest::RawServer cutShort;
    // The header promises 100 bytes but only 8 follow, so the reply ends early even though its
    // status is 200.
    cutShort.answerOnce("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"score\"");
    util::Settings::instance().set("gameServerAddress", cutShort.url(""));
    GameServerClient client;
    EXPECT_EQ(failureOfAStateRequest(client), GameServerClient::Failure::NoReply);
}

TEST_F(GameServerClientTest, DestroyingTheClientCancelsItsRequestsAndWaitsForItsWorkers) {
    nettest::RawServer silent; // connections wait in its queue and hear nothing
    util::Settings::instance().set("gameServerAddress", silent.url(""));
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        bool called = false;
        const auto start = std::chrono::steady_clock::now();
        {
            // The inner scope destroys the client with both requests pending, so the checks after
            // it see the state its destructor leaves.
            GameServerClient client;
            for (int request = 0; request < 2; ++request) {
                client.start(
                    GameServerRequest::get("/getstate/device", "device"),
                    [&called](const net::HttpResponse&) { called = true; },
                    [&called](GameServerClient::Failure) { called = true; });
            }
            // From the connection's start to a wait well under way.
            std::this_thread::sleep_for(std::chrono::milliseconds(round % 5 * 40));
        }
        EXPECT_EQ(lang::OutsideWork::count(), 0) << "a worker outlived its client";
        EXPECT_LT(std::chrono::steady_clock::now() - start,
                  std::chrono::milliseconds(lang::Shutdown::WAIT_MS));
        // Processes whatever is still queued, since a leftover outcome would call its handler here
        // and not earlier.
        lang::event::process(0);
        EXPECT_FALSE(called) << "no handler runs after the client is gone";
    }
}

} // namespace
} // namespace apptest
