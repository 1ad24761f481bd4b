/*
 * Checks which responses CachedURLProtocol keeps on disk, for how long, and what it does with
 * files it cannot use. Most tests put a scripted transport under the cache that numbers its
 * answers, so a repeated number shows a cache hit and a new one a request to the server. A
 * settable clock moves time past the expiry without waiting. The last test uses a real loopback
 * server and the default transport.
 */
#include "io/RootsFixture.h"
#include "net/LoopbackServer.h"

#include <channel/CachedURLData.h>
#include <channel/CachedURLProtocol.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <support/AllocationCount.h>
#include <support/LogCapture.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using nimbl::CachedURLProtocol;

// Kept outside the fixture so that the free function handed to setClock can read it. SetUp puts it
// back to a fixed time, because a test may move it forward.
std::int64_t s_cachedUrlTestNow = 0;

std::int64_t cachedUrlTestClock() {
    return s_cachedUrlTestNow;
}

/// A cache in the test's file-cache folder over a scripted transport that counts what reaches the server.
class CachedURLProtocolTest : public io::test::RootsFixture {
protected:
    void SetUp() override {
        RootsFixture::SetUp();
        s_cachedUrlTestNow = 1700000000;
        CachedURLProtocol::setClock(&cachedUrlTestClock);
    }

    // The clock is set for the whole class, not for one object, so it would otherwise stay in
    // force for later tests.
    void TearDown() override { CachedURLProtocol::setClock(nullptr); }

    // The lambda keeps copies of the headers and status but reaches the counter and redirect
    // through the fixture, so the returned cache must not outlive the test. Caches made by one
    // test share the counter: the second fetch answers "GET body 2" whichever object made it.
    CachedURLProtocol cacheAnswering(const std::vector<std::string>& headers, int status = 200) {
        return CachedURLProtocol(
            std::string(), [this, headers, status](const std::string& method, const std::string& url,
                                                   const std::string&, const std::vector<std::string>&) {
                ++m_hits;
                net::HttpResponse response;
                response.status = status;
                // A final URL that differs from the requested one is how the transport reports a
                // followed redirect.
                response.url = m_redirectTo.empty() ? url : m_redirectTo;
                response.body = method + " body " + std::to_string(m_hits);
                response.headers = headers;
                return response;
            });
    }

    int m_hits = 0;
    std::string m_redirectTo;
};

TEST_F(CachedURLProtocolTest, ASecureGetAllowedForSevenDaysIsAnsweredFromTheCacheUntilItExpires) {
    CachedURLProtocol cached =
        cacheAnswering({"Content-Type: image/png", "Cache-Control: public, max-age=604800"});
    const std::string url = "https://cdn.example/logo.png";
    const net::HttpResponse first = cached.get(url, {"Accept: image/png"});
    const net::HttpResponse second = cached.get(url, {"Accept: image/png"});
    // Both calls gave "GET body 1"; a second trip to the server would have given "GET body 2".
    EXPECT_EQ(m_hits, 1);
    EXPECT_EQ(second.body, first.body);
    EXPECT_EQ(second.status, 200);
    EXPECT_EQ(second.headers, first.headers);

    struct stat info {};
    ASSERT_EQ(::stat(cached.cachePathForRequest(url).c_str(), &info), 0);
    // The mask drops the file-type bits and leaves the permissions, which must allow the owner
    // alone to read and write.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(cached.cachePathForRequest(url),
              cache("CachedURLs/") + "49198987129f659138bab60d653263868497a764")
        << "the name is the SHA-1 of the URL in lower-case hexadecimal";

    // Another object over the same folder finds the file; after 7 days the entry is fetched again.
    CachedURLProtocol other = cacheAnswering({"Cache-Control: max-age=604800"});
    // At 604799 seconds the entry has one second left and is still used. One second later its age
    // equals max-age, which already counts as expired.
    s_cachedUrlTestNow += 604799;
    EXPECT_EQ(other.get(url, {}).body, first.body);
    EXPECT_EQ(m_hits, 1);
    s_cachedUrlTestNow += 1;
    EXPECT_EQ(other.get(url, {}).body, "GET body 2");
}

TEST_F(CachedURLProtocolTest, WhatMayNotBeCachedAlwaysGoesToTheServer) {
    struct Case {
        const char* why;
        std::string method;
        std::string url;
        std::vector<std::string> requestHeaders;
        std::vector<std::string> responseHeaders;
        int status;
        std::string redirect;
    };
    // This header alone would make a response cacheable, as the test above shows, so a row using
    // it fails to be cached for the one reason it names.
    const std::vector<std::string> week{"Cache-Control: public, max-age=604800"};
    // The first row is one second below the 604800 that is accepted. Rows that refuse "no-store"
    // and "private" have a max-age well above it, so the age cannot be what rules them out. The
    // lower-case "authorization" and the capitals in "Access_Token" require these names to be
    // recognised in other letter cases too.
    const Case cases[] = {
        {"a day short",
         "GET",
         "https://cdn.example/a",
         {},
         {"Cache-Control: public, max-age=604799"},
         200,
         ""},
        {"no max-age", "GET", "https://cdn.example/a", {}, {"Cache-Control: public"}, 200, ""},
        {"no-store",
         "GET",
         "https://cdn.example/a",
         {},
         {"Cache-Control: no-store, max-age=999999"},
         200,
         ""},
        {"private", "GET", "https://cdn.example/a", {}, {"Cache-Control: private, max-age=999999"}, 200, ""},
        {"plain http", "GET", "http://cdn.example/a", {}, week, 200, ""},
        {"a POST", "POST", "https://cdn.example/a", {}, week, 200, ""},
        {"not 200", "GET", "https://cdn.example/a", {}, week, 203, ""},
        {"redirected", "GET", "https://cdn.example/a", {}, week, 200, "https://cdn.example/b"},
        {"sets a cookie", "GET", "https://cdn.example/a", {}, {week[0], "Set-Cookie: id=1"}, 200, ""},
        {"an access token", "GET", "https://cdn.example/a", {"X-Access-Token: secret"}, week, 200, ""},
        {"authorisation", "GET", "https://cdn.example/a", {"authorization: Bearer x"}, week, 200, ""},
        {"a cookie", "GET", "https://cdn.example/a", {"Cookie: id=1"}, week, 200, ""},
        {"a token in the query", "GET", "https://cdn.example/a?Access_Token=x", {}, week, 200, ""},
    };
    for (const Case& c : cases) {
        m_hits = 0;
        m_redirectTo = c.redirect;
        CachedURLProtocol cached = cacheAnswering(c.responseHeaders, c.status);
        // The second, identical request is the one that would be answered from the cache if the
        // first had been stored.
        for (int i = 0; i < 2; ++i) {
            if (c.method == "POST")
                cached.post(c.url, "form", c.requestHeaders);
            else
                cached.get(c.url, c.requestHeaders);
        }
        EXPECT_EQ(m_hits, 2) << c.why;
        // Opening for reading creates nothing, so a stream that is not good means no file was
        // written. Many rows share one URL, and a file left by one would disturb the next.
        std::ifstream stored(cached.cachePathForRequest(c.url));
        EXPECT_FALSE(stored.good()) << c.why;
    }
}

TEST_F(CachedURLProtocolTest, MaxAgeReadsTheNumberAfterItsKey) {
    // The value has to be a whole number: "12abc" gives 0 and not 12, and a negative one gives 0
    // as well. Zero therefore stands for both a missing and an unusable max-age.
    const std::pair<std::string, std::int64_t> cases[] = {
        {"public, max-age=604800", 604800},
        {"max-age=60,public", 60},
        {"MAX-AGE=5", 5},
        {"public", 0},
        {"max-age=", 0},
        {"max-age=12abc", 0},
        {"max-age=-5", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CachedURLProtocol::maxAge(c.first), c.second) << c.first;
}

TEST_F(CachedURLProtocolTest, ADamagedFileIsAMiss) {
    CachedURLProtocol cached = cacheAnswering({"Cache-Control: max-age=604800"});
    const std::string url = "https://cdn.example/logo.png";
    cached.get(url, {});
    std::string bytes;
    {
        // The block closes the file before the loop below rewrites it.
        std::ifstream file(cached.cachePathForRequest(url), std::ios::binary);
        std::ostringstream read;
        read << file.rdbuf();
        bytes = read.str();
    }
    // Cuts the file to nothing, to its first 4 bytes, to half and to all but the last byte. Each
    // round starts again from the intact bytes, since the miss before it stored a new response in
    // the same place.
    for (const std::size_t length : {std::size_t(0), std::size_t(4), bytes.size() / 2, bytes.size() - 1}) {
        std::ofstream(cached.cachePathForRequest(url), std::ios::binary | std::ios::trunc)
            << bytes.substr(0, length);
        EXPECT_FALSE(nimbl::CachedURLData::read(bytes.substr(0, length))) << length;
        const int before = m_hits;
        cached.get(url, {});
        EXPECT_EQ(m_hits, before + 1) << length;
    }
    // The uncut bytes are accepted, so the refusals above come from the cutting alone.
    EXPECT_TRUE(nimbl::CachedURLData::read(bytes));
}

TEST_F(CachedURLProtocolTest, AFileThatIsNoRegularFileWithinItsBoundIsAMissNamedAndReplaced) {
    using io::test::Unfit;
    const struct {
        const char* name;
        Unfit make;
        std::string why;
    } cases[] = {
        {"fifo", Unfit::FIFO, "it is not a regular file"},
        {"zero", Unfit::LINK_TO_ZERO, "it is not a regular file"},
        {"large", Unfit::ABOVE_BOUND,
         "it is larger than " + std::to_string(CachedURLProtocol::MAX_FILE_BYTES) +
             " bytes, the most read of such a file"},
    };
    // The folders are made by hand, parent first, because the unfit files must be in place before
    // the cache has stored anything.
    ASSERT_EQ(::mkdir(cache("").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(cache("CachedURLs").c_str(), 0700), 0);
    CachedURLProtocol cached = cacheAnswering({"Cache-Control: max-age=604800"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string url = std::string("https://cdn.example/") + c.name;
        const std::string path = cached.cachePathForRequest(url);
        // One byte over the bound is the smallest size the warning's "larger than" covers.
        io::test::makeUnfit(path, c.make, CachedURLProtocol::MAX_FILE_BYTES + 1);
        // Were the read to wait for a writer of the FIFO, it would be let go after a while, and fail.
        const io::test::FifoWriterLater writer(path);
        support::LogCapture log;
        const int hits = m_hits;
        // Reset just before the request so that the check after it sees the allocations of this
        // read and not those of the setup.
        test::resetLargestAllocation();
        EXPECT_EQ(cached.get(url, {}).body, "GET body " + std::to_string(hits + 1));
        // Staying below 1 MiB shows that the endless or oversized file was not read into memory
        // before it was refused.
        EXPECT_LT(test::largestAllocation(), std::size_t(1) << 20);
        EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "CachedURLProtocol",
                            "Ignoring the cached file " + path + ": " + c.why),
                  1);
        // The response fetched took its place.
        EXPECT_EQ(cached.get(url, {}).body, "GET body " + std::to_string(hits + 1));
        // Of the two requests just the first reached the server.
        EXPECT_EQ(m_hits, hits + 1);
    }
}

TEST_F(CachedURLProtocolTest, ThePlainHttpClientIsTheDefaultTransport) {
    nettest::LoopbackServer server;
    int hits = 0;
    server.server().Get("/a", [&hits](const httplib::Request&, httplib::Response& response) {
        ++hits;
        response.set_header("Cache-Control", "public, max-age=604800");
        response.set_content("hello", "text/plain");
    });
    server.start();
    CachedURLProtocol cached;
    // The max-age is long enough to be cached, but the address is plain http, so both requests
    // reach the server. That the body arrives at all shows that a cache built without a transport
    // has one of its own.
    EXPECT_EQ(cached.get(server.url("/a"), {}).body, "hello");
    EXPECT_EQ(cached.get(server.url("/a"), {}).body, "hello");
    EXPECT_EQ(hits, 2);
}

} // namespace
