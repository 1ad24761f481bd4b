// Each way an exchange can bring no response is told by its kind, which callers read instead of the text.

#include "net/LoopbackServer.h"

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <lang/Ptr.h>
#include <net/HttpFailure.h>
#include <net/HttpRequest.h>
#include <net/HttpRequestException.h>
#include <optional>
#include <string>

namespace {

/// The kind of the failure that `action` throws, or nothing when it throws none.
std::optional<net::HttpFailure> failureOf(const std::function<void()>& action) {
    // Just this exception type is caught; another one passes through and fails the test.
    try {
        action();
    } catch (const net::HttpRequestException& e) {
        return e.failure();
    }
    return std::nullopt;
}

// Returning false ends the exchange before its body, which is reported as Aborted.
bool refuseHead(const net::HttpResponse&) {
    return false;
}

// Runs two loopback servers. They listen on different ports and so are different origins, which
// the redirect that leaves home needs.
class HttpFailureTest : public ::testing::Test {
protected:
    void SetUp() override {
        httplib::Server& home = m_home.server();
        home.Get("/large", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(std::string(5000, 'x'), "text/plain");
        });
        // The target address is built when a request arrives, after both servers have been
        // started.
        home.Get("/leave", [this](const httplib::Request&, httplib::Response& response) {
            response.set_redirect(m_other.url("/"), 302);
        });
        // Leads back to itself without end, so just the client's own limit on redirects can stop
        // it.
        home.Get("/again", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/again", 302);
        });
        m_other.server().Get("/", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("other", "text/plain");
        });
        // The routes are in place before a server starts, so none is added while requests are
        // being served.
        m_home.start();
        m_other.start();
    }

    nettest::LoopbackServer m_home;
    nettest::LoopbackServer m_other;
};

TEST_F(HttpFailureTest, EachFailureIsToldByItsKind) {
    int refusing = 0;
    // The socket keeps the port taken until the test ends, so no other program can start to listen
    // on it meanwhile.
    const int closed = nettest::loopbackSocket(SOCK_STREAM, 0, refusing); // bound, not listening
    // Gets no answer to give, unlike the two below.
    nettest::RawServer silent;
    nettest::RawServer emptyAnswer;
    // Without a Content-Length the body lasts until the connection closes, so this is a complete
    // reply with an empty body.
    emptyAnswer.answerOnce("HTTP/1.1 200 OK\r\n\r\n");
    nettest::RawServer cutShort;
    // Announces 100 bytes and sends 9, so the connection ends 91 bytes early.
    cutShort.answerOnce("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly this");
    // Already true before the request starts, which keeps the cancelled case free of timing.
    const std::atomic<bool> raised{true};

    // Each action both sets up and runs its request, so a failure thrown by a setter, as for the
    // malformed header, is caught like one from the transfer.
    const struct Case {
        const char* name;
        std::function<void(net::HttpRequest&)> perform;
        net::HttpFailure failure;
    } cases[] = {
        {"malformed header", [](net::HttpRequest& r) { r.setHeader("no colon"); }, net::HttpFailure::Unsent},
        {"another scheme", [](net::HttpRequest& r) { r.get("ftp://127.0.0.1/"); }, net::HttpFailure::Unsent},
        {"refused", [&](net::HttpRequest& r) { r.get("http://127.0.0.1:" + std::to_string(refusing) + "/"); },
         net::HttpFailure::ConnectionRefused},
        {"silent",
         [&](net::HttpRequest& r) {
             // The server sends nothing, so it stays below this minimum speed and the request
             // gives up soon.
             r.setLowSpeedLimit(256, 1);
             r.get(silent.url("/"));
         },
         net::HttpFailure::TimedOut},
        {"TLS to a plain server",
         [&](net::HttpRequest& r) { r.get("https://127.0.0.1:" + std::to_string(m_home.port()) + "/large"); },
         net::HttpFailure::SecureConnection},
        {"cut short", [&](net::HttpRequest& r) { r.get(cutShort.url("/")); }, net::HttpFailure::NoReply},
        {"leaves its origin", [&](net::HttpRequest& r) { r.get(m_home.url("/leave")); },
         net::HttpFailure::RedirectRefused},
        {"too many redirects", [&](net::HttpRequest& r) { r.get(m_home.url("/again")); },
         net::HttpFailure::RedirectRefused},
        {"over its limit",
         [&](net::HttpRequest& r) {
             r.setReplyLimit(1000);
             r.get(m_home.url("/large"));
         },
         net::HttpFailure::ReplyTooLarge},
        {"cancelled",
         [&](net::HttpRequest& r) {
             r.setCancelFlag(&raised);
             r.get(m_home.url("/large"));
         },
         net::HttpFailure::Cancelled},
        {"head refused",
         [&](net::HttpRequest& r) {
             r.setHeadFunction(net::HttpRequest::HeadFunction(&refuseHead));
             r.get(m_home.url("/large"));
         },
         net::HttpFailure::Aborted},
        {"200 with nothing", [&](net::HttpRequest& r) { r.get(emptyAnswer.url("/")); },
         net::HttpFailure::EmptyAnswer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new request for each case keeps limits, flags and functions from reaching the next
        // one.
        lang::Ptr<net::HttpRequest> request = new net::HttpRequest;
        const std::optional<net::HttpFailure> failure = failureOf([&] { c.perform(*request); });
        // Stops the test here when nothing was thrown, since the next line reads the optional.
        ASSERT_TRUE(failure.has_value()) << "nothing thrown";
        EXPECT_EQ(static_cast<int>(*failure), static_cast<int>(c.failure));
    }
    ::close(closed);
}

} // namespace
