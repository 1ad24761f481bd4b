/*
 * Runs net::HttpRequest against servers on the loopback interface and checks what it returns,
 * sends and throws. HttpRequestTest starts an HTTP server whose routes are fixed in SetUp, and its
 * tests call get, post or del through m_request. The raw tests use nettest::RawServer instead,
 * where the exact reply bytes, the sent request head or plain silence matter. Failures are
 * compared through messageOf, which yields the text of the expected exception. Cookies are the one
 * state that passes from one request object to another, so a test can meet cookies that an earlier
 * one stored.
 */
#include "net/LoopbackServer.h"

#include <algorithm>
#include <chrono>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <lang/String.h>
#include <net/HttpRequest.h>
#include <net/HttpRequestException.h>
#include <spawn.h>
#include <stdexcept>
#include <support/ExceptionMessage.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

using support::messageOf;

// 1048576 bytes that run through a to z again and again, so a lost or repeated piece shows up as a
// mismatch unless its length is a multiple of 26.
const std::string LARGE_BODY = [] {
    std::string body(1 << 20, '\0');
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>('a' + i % 26);
    return body;
}();

bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

/// A loopback server with the routes every test here uses.
class HttpRequestTest : public ::testing::Test {
protected:
    // Registers the routes first and starts the server last, so no request can arrive before its
    // handler exists.
    void SetUp() override {
        httplib::Server& server = m_server.server();
        // The captured digits set both the status and the body: /status/404 answers 404 with
        // "status 404".
        server.Get(R"(/status/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            response.status = std::stoi(request.matches[1]);
            response.set_content("status " + request.matches[1].str(), "text/plain");
        });
        server.Get("/empty",
                   [](const httplib::Request&, httplib::Response& response) { response.status = 200; });
        server.Get("/large", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(LARGE_BODY, "application/octet-stream");
        });
        // Each hop of the chain first, second, final carries its own X-Step and body, so a test
        // can tell which answer a header or a byte came from.
        server.Get("/redirect/first", [](const httplib::Request&, httplib::Response& response) {
            response.set_header("X-Step", "first");
            response.set_content("first body", "text/plain");
            response.set_redirect("/redirect/second", 302);
        });
        server.Get("/redirect/second", [](const httplib::Request&, httplib::Response& response) {
            response.set_header("X-Step", "second");
            response.set_content("second body", "text/plain");
            response.set_redirect("/redirect/final", 301);
        });
        server.Get("/redirect/final", [](const httplib::Request&, httplib::Response& response) {
            response.set_header("X-Step", "final");
            response.set_content("final body", "text/plain");
        });
        server.Get("/redirect/file", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("file:///etc/passwd", 302);
        });
        // The port is read when a request arrives, since the route is registered before the server
        // starts. It is a port that listens, so a failure here can't be a refused connection.
        server.Get("/redirect/ftp", [this](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("ftp://127.0.0.1:" + std::to_string(m_server.port()) + "/", 302);
        });
        // Sends back method, Expect header and body with bars between them. An absent Expect
        // header leaves the middle field empty, as in "POST||".
        const auto echo = [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(request.method + "|" + request.get_header_value("Expect") + "|" +
                                     request.body,
                                 "application/octet-stream");
        };
        server.Post("/echo", echo);
        server.Delete("/echo", echo);
        // Three cookies that differ in scope: one for every path without a lifetime, one limited
        // to /cookies for 3600 seconds, and one for a path that is not the one requested.
        server.Get("/cookies/set", [](const httplib::Request&, httplib::Response& response) {
            response.set_header("Set-Cookie", "session=abc; Path=/");
            response.set_header("Set-Cookie", "persistent=42; Max-Age=3600; Path=/cookies");
            response.set_header("Set-Cookie", "elsewhere=1; Path=/other");
            response.set_content("set", "text/plain");
        });
        server.Get("/sent-cookies", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(request.get_header_value("Cookie"), "text/plain");
        });
        m_server.start();
    }

    std::string url(const std::string& path) const { return m_server.url(path); }

    nettest::LoopbackServer m_server;
    // googletest builds a new fixture for each test, so options set on this request don't carry
    // over to the next test.
    lang::Ptr<net::HttpRequest> m_request = new net::HttpRequest;
};

// An error status is a normal result, not an exception: 404 and 503 come back with body, headers
// and URL just as 200 does. One request object serves all seven exchanges in turn.
TEST_F(HttpRequestTest, ReturnsEveryStatusWithItsBody) {
    for (const int status : {200, 201, 400, 404, 409, 500, 503}) {
        const net::HttpResponse response = m_request->get(url("/status/" + std::to_string(status)));
        EXPECT_EQ(response.status, status);
        EXPECT_EQ(response.body, "status " + std::to_string(status));
        EXPECT_EQ(response.url, url("/status/" + std::to_string(status)));
        EXPECT_TRUE(contains(response.headers, "Content-Type: text/plain")) << status;
    }
}

TEST_F(HttpRequestTest, AcceptsAnEmptyOkAnswerThatHasHeaders) {
    const net::HttpResponse response = m_request->get(url("/empty"));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "");
    EXPECT_TRUE(contains(response.headers, "Content-Length: 0"));
}

// The replies differ from the refused one in a single respect each: a header, a body, or a status
// other than 200. Any one of these is enough for the answer to be accepted.
TEST(HttpRequestRawTest, RefusesOnlyAnOkAnswerWithNeitherHeadersNorBody) {
    struct Case {
        const char* reply;
        int status; // 0: throws
    };
    const Case cases[] = {
        {"HTTP/1.1 200 OK\r\n\r\n", 0},
        {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", 200},
        {"HTTP/1.1 200 OK\r\n\r\nbody", 200},
        {"HTTP/1.1 404 Not Found\r\n\r\n", 404},
    };
    for (const Case& c : cases) {
        nettest::RawServer server;
        server.answerOnce(c.reply);
        lang::Ptr<net::HttpRequest> request = new net::HttpRequest;
        if (c.status == 0) {
            EXPECT_EQ(messageOf<net::HttpRequestException>([&] { request->get(server.url("/")); }),
                      "HTTP response with status 200-OK but no headers and no body")
                << c.reply;
        } else {
            EXPECT_EQ(request->get(server.url("/")).status, c.status) << c.reply;
        }
    }
}

// The server is given no reply to send, so the exchange ends only because of the low speed limit
// set here.
TEST(HttpRequestRawTest, TimesOutOnASilentServer) {
    nettest::RawServer silent;
    lang::Ptr<net::HttpRequest> request = new net::HttpRequest;
    request->setLowSpeedLimit(256, 1);
    EXPECT_EQ(messageOf<net::HttpRequestException>([&] { request->get(silent.url("/")); }),
              "HTTP request did timeout");
}

TEST(HttpRequestRawTest, ReportsARefusedConnectionWithTheTransportsDescription) {
    // A bound socket that does not listen: connecting to its port is refused.
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    // sin_port stays 0, so bind picks a free port and getsockname then reads back which one it
    // was.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length), 0);
    lang::Ptr<net::HttpRequest> request = new net::HttpRequest;
    // The socket stays open until the request has failed. Closing it earlier would free the port
    // for another process, which might accept the connection.
    const std::string message = messageOf<net::HttpRequestException>(
        [&] { request->get("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/"); });
    ::close(socket);
    EXPECT_NE(message.find("Couldn't connect to server"), std::string::npos) << message;
}

// Only the last answer counts: its status, URL, body and headers are returned, and the headers of
// the two earlier hops must not be mixed in.
TEST_F(HttpRequestTest, FollowsRedirectsToTheFinalResponse) {
    const net::HttpResponse response = m_request->get(url("/redirect/first"));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.url, url("/redirect/final"));
    EXPECT_EQ(response.body, "final body");
    EXPECT_TRUE(contains(response.headers, "X-Step: final"));
    EXPECT_FALSE(contains(response.headers, "X-Step: first"));
    EXPECT_FALSE(contains(response.headers, "X-Step: second"));
}

// The 302 is handed over as it came, with the Location value still relative and the URL still the
// requested one.
TEST_F(HttpRequestTest, WithoutFollowingReturnsTheRedirectItself) {
    m_request->setFollowRedirects(false);
    const net::HttpResponse response = m_request->get(url("/redirect/first"));
    EXPECT_EQ(response.status, 302);
    EXPECT_EQ(response.url, url("/redirect/first"));
    EXPECT_TRUE(contains(response.headers, "X-Step: first"));
    EXPECT_TRUE(contains(response.headers, "Location: /redirect/second"));
}

TEST(HttpRequestRawTest, ACancelFlagEndsAnExchangeThatWaitsForASilentServer) {
    nettest::RawServer silent;
    // The request gets a pointer to this flag, so the flag has to outlive the exchanges. It is
    // atomic because another thread sets it while get reads it.
    std::atomic<bool> cancel{false};
    lang::Ptr<net::HttpRequest> request = new net::HttpRequest;
    request->setCancelFlag(&cancel);
    std::thread canceller([&cancel] {
        // The pause gives get time to connect and wait, so that the flag is raised during the
        // exchange and not before it.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        cancel = true;
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(messageOf<net::HttpRequestException>([&] { request->get(silent.url("/")); }),
              "HTTP request was cancelled");
    canceller.join();
    // The flag goes up after about 100 ms, so the bound of two seconds shows that get notices it
    // while waiting, without any traffic from the server.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));

    // A flag already set stops the next exchange before it connects.
    EXPECT_EQ(messageOf<net::HttpRequestException>([&] { request->get(silent.url("/")); }),
              "HTTP request was cancelled");
}

TEST_F(HttpRequestTest, RefusesEverySchemeButHttpAndHttps) {
    const std::string port = std::to_string(m_server.port());
    const std::string urls[] = {
        "file:///etc/passwd",
        "ftp://127.0.0.1:" + port + "/",
        "dict://127.0.0.1:" + port + "/",
        "gopher://127.0.0.1:" + port + "/",
    };
    // A scheme asked for directly fails as "not supported", while one reached through a redirect
    // fails as "refused"; the two loops check these separately.
    for (const std::string& target : urls) {
        const std::string message = messageOf<net::HttpRequestException>([&] { m_request->get(target); });
        EXPECT_NE(message.find("not supported"), std::string::npos) << target << ": " << message;
    }
    // Turning media download on must not widen the schemes a redirect may lead to, so both
    // settings run the same targets.
    for (const bool media : {false, true}) {
        lang::Ptr<net::HttpRequest> request = new net::HttpRequest;
        if (media)
            request->setMediaDownload(true);
        for (const std::string& target : {url("/redirect/file"), url("/redirect/ftp")}) {
            const std::string message = messageOf<net::HttpRequestException>([&] { request->get(target); });
            EXPECT_NE(message.find("refused"), std::string::npos) << target << ": " << message;
        }
    }
}

TEST_F(HttpRequestTest, RefusesAUrlThatANulByteWouldCut) {
    // Read as a C string this URL would end after /status/200, a route that answers. The expected
    // error therefore shows that the whole string is examined before anything is fetched.
    const std::string cut = url("/status/200") + std::string(1, '\0') + "http://elsewhere.invalid/";
    EXPECT_EQ(messageOf<net::HttpRequestException>([&] { m_request->get(cut); }),
              "URL using bad/illegal format or missing URL");
}

// Names go out in lower case, while all that follows the first colon stays byte for byte:
// "x-version:1.0.0" gains no space, and the later colons in the X-Url value are kept. A header
// without a value is still sent.
TEST(HttpRequestRawTest, SendsHeaderValuesAsTheServerShouldReadThem) {
    nettest::RawServer server;
    server.answerOnce("HTTP/1.1 204 No Content\r\n\r\n");
    lang::Ptr<net::HttpRequest> request = new net::HttpRequest;
    request->setHeader("X-Hash: 12");
    request->setHeader("x-version:1.0.0");
    request->setHeader("X-Url: http://a:b/c");
    request->setHeader("X-Empty:");
    request->setHeader("X-Repeat: first");
    // Differs from the line before only in case, so it counts as the same name and replaces the
    // value.
    request->setHeader("X-REPEAT: second");
    EXPECT_EQ(request->get(server.url("/")).status, 204);
    const std::string head = server.receivedHead();
    for (const char* line : {"\r\nx-hash: 12\r\n", "\r\nx-version:1.0.0\r\n", "\r\nx-url: http://a:b/c\r\n",
                             "\r\nx-empty:\r\n", "\r\nx-repeat: second\r\n"}) {
        EXPECT_NE(head.find(line), std::string::npos) << line << " in\n" << head;
    }
    EXPECT_EQ(head.find("first"), std::string::npos) << head;
    // In the order the names were first set, the repeated one in its first place.
    EXPECT_LT(head.find("\r\nx-hash:"), head.find("\r\nx-version:"));
    // find returns npos, the largest value, for a missing name, and that would pass as the
    // right-hand side here. The loop above is what checks that each name is present.
    EXPECT_LT(head.find("\r\nx-version:"), head.find("\r\nx-url:"));
    EXPECT_LT(head.find("\r\nx-url:"), head.find("\r\nx-empty:"));
    EXPECT_LT(head.find("\r\nx-empty:"), head.find("\r\nx-repeat:"));
}

TEST(HttpRequestHeaderTest, RefusesMalformedAndLineBreakingHeaders) {
    // Covers a missing colon, a missing name, and CR, LF or NUL in the name or value. The last
    // entry needs its length, 6 + 1 + 13 = 20, because a plain literal would end at the NUL.
    const std::string lines[] = {
        "Accept",
        "",
        ": no name",
        "X-A: b\r\nX-Injected: 1",
        "X-A: b\nX-Injected: 1",
        "X-A: b\r",
        "X-\nA: b",
        std::string("X-A: b\0X-Injected: 1", 20),
    };
    lang::Ptr<net::HttpRequest> request = new net::HttpRequest;
    // The exception comes from setHeader itself, so a bad line is rejected before any request is
    // made.
    for (const std::string& line : lines) {
        const std::string expected = "Malformed header " + line;
        EXPECT_EQ(messageOf<net::HttpRequestException>([&] { request->setHeader(line); }),
                  expected.c_str()); // what() ends at a NUL
    }
}

TEST_F(HttpRequestTest, PostsAndDeletes) {
    // Over 1 KB, where libcurl would otherwise ask the server with "Expect: 100-continue" first.
    const std::string body = std::string("binary\0body ", 12) + std::string(2000, 'x');
    // The body is 12 + 2000 bytes with a NUL at index 6, so the echo also proves that it is sent
    // by length and not cut at the NUL.
    EXPECT_EQ(m_request->post(url("/echo"), body).body, "POST||" + body);
    EXPECT_EQ(m_request->post(url("/echo"), "").body, "POST||");
    EXPECT_EQ(m_request->del(url("/echo")).body, "DELETE||");
}

TEST_F(HttpRequestTest, HandsTheBodyToTheReceiveFunction) {
    struct Collector {
        // Returning the full length tells the request that everything was taken; a smaller number
        // aborts the transfer, as the next test shows.
        unsigned long receive(const char* data, unsigned long length) {
            bytes.append(data, length);
            return length;
        }
        std::string bytes;
    } collector;
    // The function holds a pointer to collector, which must therefore live through each get made
    // with it.
    m_request->setReceiveFunction(net::HttpRequest::ReceiveFunction(&collector, &Collector::receive));
    // The limit equals the body size exactly, so a reply that just reaches the limit must still
    // pass.
    m_request->setReplyLimit(LARGE_BODY.size());

    const net::HttpResponse large = m_request->get(url("/large"));
    EXPECT_EQ(large.status, 200);
    // With a receive function set, the bytes go there and the response's own body stays empty.
    EXPECT_EQ(large.body, "");
    // Compared with == inside EXPECT_TRUE so that a failure doesn't print two bodies of a megabyte
    // each.
    EXPECT_TRUE(collector.bytes == LARGE_BODY);

    collector.bytes.clear();
    EXPECT_EQ(m_request->get(url("/redirect/first")).url, url("/redirect/final"));
    // The bodies of the two redirects must not reach the function, or they would stand in front of
    // the final one.
    EXPECT_EQ(collector.bytes, "final body");
}

TEST_F(HttpRequestTest, AbortsWhenTheReceiveFunctionTakesLessOrThrows) {
    struct Refuser {
        // One byte short is already enough to abort.
        static unsigned long takeLess(const char*, unsigned long length) { return length - 1; }
        static unsigned long fail(const char*, unsigned long) { throw std::runtime_error("disk full"); }
    };
    m_request->setReplyLimit(LARGE_BODY.size());
    m_request->setReceiveFunction(&Refuser::takeLess);
    EXPECT_EQ(messageOf<net::HttpRequestException>([&] { m_request->get(url("/large")); }),
              "Operation was aborted by a call-back function");

    m_request->setReceiveFunction(&Refuser::fail);
    std::string thrown;
    // The exception thrown inside the function has to come out of get with its own text, not
    // replaced by the general abort message seen above.
    try {
        m_request->get(url("/large"));
    } catch (const std::runtime_error& e) {
        thrown = e.what();
    }
    EXPECT_EQ(thrown, "disk full");

    // After two aborted exchanges, a new request must still receive the whole body.
    lang::Ptr<net::HttpRequest> next = new net::HttpRequest;
    next->setReplyLimit(LARGE_BODY.size());
    EXPECT_EQ(next->get(url("/large")).body.size(), LARGE_BODY.size());
}

TEST_F(HttpRequestTest, KeepsCookiesForTheWholeProcess) {
    const net::HttpResponse response = m_request->get(url("/cookies/set"));
    // Each line has seven fields separated by tabs, of which this test uses the path at index 2
    // and the expiry at index 4.
    for (const std::string& line : response.cookies)
        EXPECT_EQ(lang::string::split(line, "\t").size(), 7u) << line;
    // The session cookie has no lifetime, so its expiry field is empty and two tabs stand side by
    // side.
    EXPECT_TRUE(contains(response.cookies, "127.0.0.1\tTRUE\t/\tFALSE\t\tsession\tabc"));
    const auto persistent =
        std::find_if(response.cookies.begin(), response.cookies.end(),
                     [](const std::string& line) { return line.find("persistent") != line.npos; });
    // Must stop the test on failure, because the next line dereferences the iterator.
    ASSERT_NE(persistent, response.cookies.end());
    const std::vector<std::string> fields = lang::string::split(*persistent, "\t");
    EXPECT_EQ(fields[2], "/cookies");
    // Max-Age=3600 becomes an absolute time in seconds. The tolerance of 60 covers the time
    // between the server's answer and this check.
    EXPECT_NEAR(std::atof(fields[4].c_str()), static_cast<double>(std::time(nullptr) + 3600), 60.0);
    EXPECT_EQ(fields[4].find('.'), std::string::npos);
    for (const std::string& line : response.cookies)
        EXPECT_EQ(line.find("elsewhere"), std::string::npos) << "the cookie of another path: " << line;

    // Another request object, on another thread, sends what the first one received.
    std::string sent;
    // Joined at once, so sent is completely written before it is read below.
    std::thread([&] {
        lang::Ptr<net::HttpRequest> other = new net::HttpRequest;
        sent = other->get(url("/sent-cookies")).body;
    }).join();
    EXPECT_NE(sent.find("session=abc"), std::string::npos) << sent;
    // Path /cookies does not cover /sent-cookies, so this cookie is held back, while the one with
    // path / is sent.
    EXPECT_EQ(sent.find("persistent"), std::string::npos) << sent;
}

// Odd rounds store cookies and even rounds send them, so writes and reads of the shared store
// overlap. Eight threads with ten rounds each give the 80 answers expected.
TEST_F(HttpRequestTest, SharesTheCookieStoreSafelyBetweenThreads) {
    std::atomic<int> answered{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i) {
                lang::Ptr<net::HttpRequest> request = new net::HttpRequest;
                const net::HttpResponse response =
                    request->get(url(i % 2 ? "/cookies/set" : "/sent-cookies"));
                if (response.status == 200)
                    ++answered;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(answered, 80);
}

/// Runs a program with `arguments`, its output discarded; false when it cannot run or fails.
bool run(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    // posix_spawnp wants writable char pointers, hence the parameter taken by value. The pointers
    // stay valid because the strings are not changed afterwards.
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    // The argument list has to end with a null pointer.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // The order matters: child is valid only if the spawn returned 0, and the exit code means
    // something only if the program ended by itself. Death by a signal counts as failure.
    return spawned == 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

TEST(HttpRequestTlsTest, RefusesAPeerItCannotVerify) {
    // A writable array, because mkdtemp replaces the six X characters in place.
    char folder[] = "/tmp/net-tls-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string cert = std::string(folder) + "/cert.pem";
    const std::string key = std::string(folder) + "/key.pem";
    // A certificate that names 127.0.0.1 correctly but that no trusted authority issued.
    const bool made = run({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                           "ec_paramgen_curve:prime256v1", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                           "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert});
    // GTEST_SKIP leaves the test at once, so the folder is removed first.
    if (!made) {
        run({"rm", "-rf", folder});
        GTEST_SKIP() << "the openssl command cannot make a test certificate";
    }
    // Declared outside the block so that it survives the server, which is gone before its key and
    // certificate are deleted.
    std::string message;
    {
        nettest::LoopbackServer server(std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str()));
        server.server().Get("/", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("secret", "text/plain");
        });
        server.start();
        lang::Ptr<net::HttpRequest> request = new net::HttpRequest;
        message = messageOf<net::HttpRequestException>(
            [&] { request->get("https://127.0.0.1:" + std::to_string(server.port()) + "/"); });
    }
    run({"rm", "-rf", folder});
    // Asking for "certificate" in the text keeps an ordinary connection failure from passing as a
    // refused peer.
    EXPECT_NE(message.find("certificate"), std::string::npos) << message;
}

} // namespace
