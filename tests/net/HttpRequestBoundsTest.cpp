// What a hostile or slow server can make the HTTP client do: where its redirects lead, how many bytes its
// replies may hold, how long a transfer may take and how fast a cancel ends it.

#include "net/LoopbackServer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <net/HttpRequest.h>
#include <net/HttpRequestException.h>
#include <string>
#include <support/ExceptionMessage.h>
#include <thread>
#include <util/Settings.h>
#include <zlib.h>

namespace {

using support::messageOf;

/// A gzip stream made piece by piece.
class GzipWriter {
public:
    // Throws when zlib does not start, so a writer that exists has a usable stream. The destructor
    // does not run after such a throw and never ends a stream that was not begun.
    GzipWriter() {
        // 31: a gzip wrapper around the deflate data.
        if (deflateInit2(&m_stream, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("zlib refuses to start");
    }
    ~GzipWriter() { deflateEnd(&m_stream); }
    // The stream points to state that zlib allocated; with a copy, two destructors would end the
    // same state.
    GzipWriter(const GzipWriter&) = delete;
    GzipWriter& operator=(const GzipWriter&) = delete;

    /// The compressed bytes of `input`, the whole stream's end too when `last`.
    std::string write(const std::string& input, bool last) {
        // The cast drops const just to fit the field's type: deflate reads the input and does not
        // write to it.
        m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
        m_stream.avail_in = static_cast<uInt>(input.size());
        std::string output;
        char buffer[16384];
        // A full buffer may mean that more output is waiting, so the loop goes on. Room left over
        // means that the input is used up and, after Z_FINISH, that the stream is complete.
        do {
            m_stream.next_out = reinterpret_cast<Bytef*>(buffer);
            m_stream.avail_out = sizeof buffer;
            // Without a flush zlib may hold bytes back for later calls, so the result can be empty
            // before the end of the stream.
            deflate(&m_stream, last ? Z_FINISH : Z_NO_FLUSH);
            output.append(buffer, sizeof buffer - m_stream.avail_out);
        } while (m_stream.avail_out == 0);
        return output;
    }

private:
    z_stream m_stream{};
};

/// A body receiver that counts what it was given.
struct Counter {
    unsigned long receive(const char*, unsigned long length) {
        // Counts decoded bytes as they are handed over and keeps none, so a test can receive many
        // MiB without storing them.
        bytes += length;
        return length;
    }
    // Atomic because a cancelling thread reads it while the transfer adds to it.
    std::atomic<std::uint64_t> bytes{0};
};

constexpr std::uint64_t MIB = 1 << 20;

/// Two loopback servers, "home" where requests go and "other", another origin (another port) that counts
/// every request it receives.
class HttpRequestBoundsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (nettest::LoopbackServer* server : {&m_home, &m_other}) {
            // Each server redirects to the other, so every hop changes the origin: /hops/2 at home
            // leads to /hops/1 at other and ends at /hops/0 at home.
            nettest::LoopbackServer* next = server == &m_home ? &m_other : &m_home;
            server->server().Get(
                R"(/hops/(\d+))", [next](const httplib::Request& request, httplib::Response& response) {
                    const int left = std::stoi(request.matches[1]);
                    if (left == 0)
                        response.set_content("arrived", "text/plain");
                    else
                        response.set_redirect(next->url("/hops/" + std::to_string(left - 1)), 302);
                });
        }
        httplib::Server& home = m_home.server();
        // A 307 keeps the method and the body, so a client that followed it would send a posted
        // form on to the other server.
        const auto leave = [this](const httplib::Request&, httplib::Response& response) {
            response.set_redirect(m_other.url("/landing"), 307);
        };
        home.Get("/leave", leave);
        home.Post("/leave", leave);
        // Same machine and same port; the host is written as a name instead of an address, and
        // nothing else in the origin differs.
        home.Get("/leave-by-name", [this](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("http://localhost:" + std::to_string(m_home.port()) + "/bytes/1", 302);
        });
        // The target has no host, so the redirects stay within home. /loop/5 takes five of them to
        // arrive.
        home.Get(R"(/loop/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            const int left = std::stoi(request.matches[1]);
            if (left == 0)
                response.set_content("arrived", "text/plain");
            else
                response.set_redirect("/loop/" + std::to_string(left - 1), 301);
        });
        home.Post("/see-other", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/method", 303);
        });
        // Echoes method and body, so an answer of "GET " with nothing after the space shows that a
        // posted body was dropped.
        home.Get("/method", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(request.method + " " + request.body, "text/plain");
        });
        // The length is known up front and goes out as Content-Length, unlike with the chunked
        // route below.
        home.Get(R"(/bytes/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(std::string(std::stoul(request.matches[1]), 'b'),
                                 "application/octet-stream");
        });
        // No total length is announced, so a client can notice an oversized reply just by counting
        // what arrives. The provider runs again for each piece after this handler has returned, so
        // the remaining count lives in a shared pointer. For 2500 bytes the pieces are 1000, 1000
        // and 500.
        home.Get(R"(/chunked/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            auto left = std::make_shared<size_t>(std::stoul(request.matches[1]));
            response.set_chunked_content_provider("application/octet-stream",
                                                  [left](size_t, httplib::DataSink& sink) {
                                                      const size_t count = std::min<size_t>(*left, 1000);
                                                      *left -= count;
                                                      sink.write(std::string(count, 'c').data(), count);
                                                      if (*left == 0)
                                                          sink.done();
                                                      return true;
                                                  });
        });
        // 1 GiB of zeros as gzip, made as it goes: about 1 MiB on the wire.
        home.Get("/bomb", [](const httplib::Request&, httplib::Response& response) {
            response.set_header("Content-Encoding", "gzip");
            // Held by shared pointer because the provider is stored as a copyable function, while
            // the writer cannot be copied, and because it has to outlive this handler.
            auto gzip = std::make_shared<GzipWriter>();
            // 1024 pieces of 1 MiB each make the 1 GiB.
            auto left = std::make_shared<int>(1024);
            response.set_chunked_content_provider(
                "application/octet-stream", [gzip, left](size_t, httplib::DataSink& sink) {
                    // Counted down first, so the last piece sees 0 and closes the gzip stream.
                    --*left;
                    const std::string bytes = gzip->write(std::string(MIB, '\0'), *left == 0);
                    // Empty output is skipped, since a chunk of length 0 would mark the end of a
                    // chunked body. A failed write means that the client has gone, and returning
                    // false stops the production of zeros.
                    if (!bytes.empty() && !sink.write(bytes.data(), bytes.size()))
                        return false;
                    if (*left == 0)
                        sink.done();
                    return true;
                });
        });
        // 100 bytes every 100 ms, `n` times.
        home.Get(R"(/slow/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            auto left = std::make_shared<int>(std::stoi(request.matches[1]));
            response.set_chunked_content_provider(
                "application/octet-stream", [left](size_t, httplib::DataSink& sink) {
                    // The pause holds the rate to at most 1000 bytes a second, and /slow/8 lasts
                    // at least 0.8 seconds.
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    if (!sink.write(std::string(100, 's').data(), 100))
                        return false;
                    if (--*left == 0)
                        sink.done();
                    return true;
                });
        });
        // Sends back the encodings that the client asked for, as the body.
        home.Get("/encoding", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(request.get_header_value("Accept-Encoding"), "text/plain");
        });
        httplib::Server& other = m_other.server();
        // The count shows whether a refused redirect reached this server all the same.
        const auto count = [this](const httplib::Request&, httplib::Response& response) {
            ++m_otherHits;
            response.set_content("other", "text/plain");
        };
        other.Get("/landing", count);
        other.Post("/landing", count);
        m_home.start();
        m_other.start();
    }

    // The settings are one shared instance, so a limit set by one test would otherwise hold in the
    // next.
    void TearDown() override { util::Settings::instance().reset(); }

    std::string home(const std::string& path) const { return m_home.url(path); }
    // Scheme, address and port without a path, as the client's messages write an origin.
    std::string homeOrigin() const { return "http://127.0.0.1:" + std::to_string(m_home.port()); }
    std::string otherOrigin() const { return "http://127.0.0.1:" + std::to_string(m_other.port()); }

    /// "<status> <body>" of a GET of `path`, or the message of the exception it throws.
    static std::string outcome(net::HttpRequest& request, const std::string& url) {
        // Another type of exception is not turned into text and fails the test.
        try {
            const net::HttpResponse response = request.get(url);
            return std::to_string(response.status) + " " + response.body;
        } catch (const net::HttpRequestException& e) {
            return e.what();
        }
    }

    nettest::LoopbackServer m_home;
    nettest::LoopbackServer m_other;
    // Atomic because the server's handlers add to it while the test reads it.
    std::atomic<int> m_otherHits{0};
};

TEST_F(HttpRequestBoundsTest, ARequestWithSecretsFollowsRedirectsOnlyWithinItsOrigin) {
    const std::string leaves =
        "Redirect from " + homeOrigin() + " to " + otherOrigin() + " refused: it leaves the request's origin";
    // What a game-server request sends: a device id in the path, a hash and a version in its headers.
    lang::Ptr<net::HttpRequest> request = new net::HttpRequest;
    request->setHeader("x-hash: 0123456789ABCDEF");
    request->setHeader("x-client-version: 1.0.0");
    EXPECT_EQ(outcome(*request, home("/leave")), leaves);
    // A signed login form.
    EXPECT_EQ(messageOf<net::HttpRequestException>(
                  [&] { request->post(home("/leave"), "clientId=a&clientSignature=b&persistentGuid=c"); }),
              leaves);
    // The message alone would not prove that nothing was sent; the count covers both the GET and
    // the POST.
    EXPECT_EQ(m_otherHits, 0);

    // Another name of the same machine is another origin too.
    EXPECT_EQ(outcome(*request, home("/leave-by-name")),
              "Redirect from " + homeOrigin() + " to http://localhost:" + std::to_string(m_home.port()) +
                  " refused: it leaves the request's origin");

    // Within the origin: at most five, a 303 continues as a GET without the body.
    EXPECT_EQ(outcome(*request, home("/loop/5")), "200 arrived");
    // /loop/5 arrived with its fifth redirect, so the sixth is the first one refused.
    EXPECT_EQ(outcome(*request, home("/loop/6")), "More than 5 redirects");
    EXPECT_EQ(request->post(home("/see-other"), "form").body, "GET ");
}

TEST_F(HttpRequestBoundsTest, AMediaDownloadFollowsAtMostFiveRedirectsToAllowedAddresses) {
    lang::Ptr<net::HttpRequest> media = new net::HttpRequest;
    // The argument true admits plain http on loopback as a redirect target, which these servers
    // need; the strict request below passes false.
    media->setMediaDownload(true);
    // Changes its origin five times and still arrives: a media download is not bound to the origin
    // it started from.
    EXPECT_EQ(outcome(*media, home("/hops/5")), "200 arrived");
    EXPECT_EQ(outcome(*media, home("/hops/6")), "More than 5 redirects");

    // Without development's loopback rule, plain http is no redirect target.
    lang::Ptr<net::HttpRequest> strict = new net::HttpRequest;
    strict->setMediaDownload(false);
    // The first address is plain http too and is still fetched. The rule is applied to the target
    // of the redirect.
    EXPECT_EQ(outcome(*strict, home("/leave")),
              "Redirect to " + otherOrigin() + " refused: media are fetched over https only");
    EXPECT_EQ(m_otherHits, 0);
}

TEST_F(HttpRequestBoundsTest, AReplyOverItsLimitFails) {
    struct Case {
        const char* setting; // nullptr: none
        std::uint64_t limit; // 0: the default
        const char* path;
        std::string expected;
    };
    // The default and the setting are tried at the limit and one byte above it, with and without
    // an announced length. A limit set on the request wins over the setting: with 100 in the
    // settings and 1000 on the request, 1000 bytes pass. A setting that is not a whole number in
    // its range fails the request and does not fall back to the default.
    const Case cases[] = {
        {nullptr, 0, "/bytes/65536", "200 " + std::string(65536, 'b')},
        {nullptr, 0, "/bytes/65537", "Reply larger than 65536 bytes"},
        {nullptr, 0, "/chunked/65537", "Reply larger than 65536 bytes"},
        {"100", 0, "/chunked/100", "200 " + std::string(100, 'c')},
        {"100", 0, "/chunked/101", "Reply larger than 100 bytes"},
        {"100", 0, "/bytes/101", "Reply larger than 100 bytes"},
        {"100", 1000, "/bytes/1000", "200 " + std::string(1000, 'b')},
        {nullptr, 1000, "/bytes/1001", "Reply larger than 1000 bytes"},
        {"0", 0, "/bytes/1", "Setting \"jsonReplyLimitBytes\" must be a whole number from 1 to 67108864"},
        {"a lot", 0, "/bytes/1", "Setting \"jsonReplyLimitBytes\" must be a whole number from 1 to 67108864"},
        {"1e30", 0, "/bytes/1", "Setting \"jsonReplyLimitBytes\" must be a whole number from 1 to 67108864"},
    };
    for (const Case& c : cases) {
        // Clears the previous row's setting, which would otherwise still hold in a row that has
        // none.
        util::Settings::instance().reset();
        if (c.setting != nullptr)
            util::Settings::instance().set("jsonReplyLimitBytes", c.setting);
        lang::Ptr<net::HttpRequest> request = new net::HttpRequest;
        if (c.limit != 0)
            request->setReplyLimit(c.limit);
        EXPECT_EQ(outcome(*request, home(c.path)), c.expected) << c.path << " " << c.limit;
    }

    // A receive function never gets more than the limit.
    Counter counter;
    lang::Ptr<net::HttpRequest> request = new net::HttpRequest;
    request->setReplyLimit(5000);
    request->setReceiveFunction(net::HttpRequest::ReceiveFunction(&counter, &Counter::receive));
    EXPECT_EQ(outcome(*request, home("/chunked/20000")), "Reply larger than 5000 bytes");
    // Pieces that came before the limit was crossed may already have been handed over, so a
    // receiver has to expect partial data from a request that fails.
    EXPECT_LE(counter.bytes, 5000u);
}

TEST_F(HttpRequestBoundsTest, AGzipBombStopsAtTheLimit) {
    lang::Ptr<net::HttpRequest> collecting = new net::HttpRequest;
    EXPECT_EQ(outcome(*collecting, home("/bomb")), "Reply larger than 65536 bytes");

    Counter counter;
    lang::Ptr<net::HttpRequest> receiving = new net::HttpRequest;
    // The whole reply is about 1 MiB on the wire, well below this limit, so the request can fail
    // just because the decoded bytes are counted.
    receiving->setReplyLimit(8 * MIB);
    receiving->setReceiveFunction(net::HttpRequest::ReceiveFunction(&counter, &Counter::receive));
    EXPECT_EQ(outcome(*receiving, home("/bomb")), "Reply larger than 8388608 bytes");
    EXPECT_LE(counter.bytes, 8 * MIB);
    // The lower bound shows that data flowed until close to the limit and that the reply was not
    // refused at its start.
    EXPECT_GT(counter.bytes, 7 * MIB);
}

TEST_F(HttpRequestBoundsTest, ACancelEndsAGzipBombPromptly) {
    std::atomic<bool> cancel{false};
    Counter counter;
    lang::Ptr<net::HttpRequest> request = new net::HttpRequest;
    // 2 to the power of 40 is 1 TiB, far above the 1 GiB that the server sends, so the limit
    // cannot end the transfer before the cancel does.
    request->setReplyLimit(std::uint64_t(1) << 40);
    request->setCancelFlag(&cancel);
    request->setReceiveFunction(net::HttpRequest::ReceiveFunction(&counter, &Counter::receive));
    std::atomic<bool> returned{false};
    // Not atomic: the canceller writes it, and it is read here after the join, which orders the
    // two.
    std::chrono::steady_clock::time_point cancelledAt;
    // It gives up once the exchange has returned, or after five minutes: a transfer that ends early leaves no
    // thread waiting for bytes that never come.
    std::thread canceller([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        // Waiting for 4 MiB makes the cancel fall into the middle of a running transfer.
        while (counter.bytes < 4 * MIB && !returned && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Taken before the flag is raised, so the measured time holds the client's whole reaction.
        cancelledAt = std::chrono::steady_clock::now();
        cancel = true;
    });
    const std::string message = outcome(*request, home("/bomb"));
    const auto returnedAt = std::chrono::steady_clock::now();
    // Has to come before the join; after an early end the canceller would otherwise sleep on until
    // its deadline.
    returned = true;
    canceller.join();
    EXPECT_EQ(message, "HTTP request was cancelled");
    EXPECT_GE(counter.bytes, 4 * MIB) << "the exchange ended before the cancel";
    EXPECT_LT(returnedAt - cancelledAt, std::chrono::seconds(2));
    // Fewer bytes than the full 1024 MiB show that the transfer was cut off and did not merely
    // finish.
    EXPECT_LT(counter.bytes, 1024 * MIB);
}

TEST_F(HttpRequestBoundsTest, ASlowButSteadyTransferCompletesPastTheConnectionTimeOut) {
    lang::Ptr<net::HttpRequest> request = new net::HttpRequest;
    // The reply takes at least 8 * 100 = 800 ms, past this value, so it arrives whole just if the
    // timeout does not cover the body.
    request->setConnectionTimeout(300);
    EXPECT_EQ(outcome(*request, home("/slow/8")), "200 " + std::string(800, 's'));

    // Slower than the low-speed limit: the transfer fails.
    lang::Ptr<net::HttpRequest> demanding = new net::HttpRequest;
    // The server delivers about a hundredth of this speed, and its 50 pieces would take 5 seconds,
    // long enough for the limit to act.
    demanding->setLowSpeedLimit(100000, 1);
    EXPECT_EQ(outcome(*demanding, home("/slow/50")), "HTTP request did timeout");
}

TEST_F(HttpRequestBoundsTest, AsksForGzipDocumentsAndUndecodedMedia) {
    lang::Ptr<net::HttpRequest> document = new net::HttpRequest;
    EXPECT_EQ(outcome(*document, home("/encoding")), "200 gzip");
    lang::Ptr<net::HttpRequest> media = new net::HttpRequest;
    media->setMediaDownload(true);
    EXPECT_EQ(outcome(*media, home("/encoding")), "200 identity");

    // A medium sent gzip-encoded anyway comes as sent.
    const std::string hello = GzipWriter().write("hello", true);
    for (const bool isMedia : {false, true}) {
        nettest::RawServer raw;
        // Sends gzip whatever was asked for, as a raw server ignores Accept-Encoding.
        // Content-Length is the size of the compressed bytes.
        raw.answerOnce("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " +
                       std::to_string(hello.size()) + "\r\nConnection: close\r\n\r\n" + hello);
        lang::Ptr<net::HttpRequest> request = new net::HttpRequest;
        if (isMedia)
            request->setMediaDownload(true);
        // The document is decoded; the medium keeps its gzip bytes, so decoding them is left to
        // the caller.
        EXPECT_EQ(request->get(raw.url("/")).body, isMedia ? hello : "hello");
    }
}

TEST_F(HttpRequestBoundsTest, TheHeadFunctionSeesTheFinalHeadBeforeTheBody) {
    // Both functions work on one object, so the head function can note how many body bytes had
    // come by the time it was called.
    struct Watcher {
        bool head(const net::HttpResponse& response) {
            heads.push_back(std::to_string(response.status) + " " + response.url + " " +
                            std::to_string(response.body.size()) + " " + std::to_string(received));
            return accept;
        }
        unsigned long receive(const char*, unsigned long length) {
            received += length;
            return length;
        }
        std::vector<std::string> heads;
        size_t received = 0;
        bool accept = true;
    } watcher;
    lang::Ptr<net::HttpRequest> request = new net::HttpRequest;
    request->setHeadFunction(net::HttpRequest::HeadFunction(&watcher, &Watcher::head));
    request->setReceiveFunction(net::HttpRequest::ReceiveFunction(&watcher, &Watcher::receive));
    EXPECT_EQ(request->get(home("/loop/2")).status, 200);
    // Just one entry: the heads of the two redirects are not shown, the address is the final one,
    // and both zeros say that no body had arrived yet.
    EXPECT_EQ(watcher.heads, std::vector<std::string>{"200 " + home("/loop/0") + " 0 0"});
    // The body is "arrived", 7 bytes.
    EXPECT_EQ(watcher.received, 7u);

    // The same request is used again with its functions still set; the answer of the head function
    // is all that changes.
    watcher.accept = false;
    watcher.received = 0;
    EXPECT_EQ(outcome(*request, home("/bytes/10")), "Operation was aborted by a call-back function");
    // Refusing the head keeps the whole body from the receiver, even one as small as 10 bytes.
    EXPECT_EQ(watcher.received, 0u);
}

} // namespace
