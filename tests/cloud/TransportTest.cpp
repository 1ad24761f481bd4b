/*
 * Tests the layer that carries requests to the cloud service, from the escaping of single bytes up
 * to real exchanges over HTTP. Plain values come first: encoding, form bodies, header lines, the
 * zone offset and the rule for which addresses are accepted. The client tests then run against a
 * scripted local server, where a transport failure or a malformed header is thrown with status -1,
 * while an HTTP error status is returned like a success.
 */
#include "cloud/FakeCloudServer.h"

#include <cloud/Cloud.h>
#include <cloud/CloudServiceException.h>
#include <cloud/CompressGzip.h>
#include <cloud/FormData.h>
#include <cloud/FormDataBody.h>
#include <cloud/HttpClient.h>
#include <cloud/ProtoBufBody.h>
#include <cloud/Request.h>
#include <cloud/Utils.h>
#include <cstdlib>
#include <ctime>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <util/Settings.h>

namespace {

using nimbl::Utils;

TEST(URLEncodeTest, EscapesEveryByteButTheUnreservedOnes) {
    struct Case {
        std::string text;
        std::string encoded;
    };
    // The row with a zero byte gives its length, as a constructor that takes only the literal
    // would stop at the NUL and yield an empty text.
    const Case cases[] = {
        {"a b&c=d/\xC3\xA9", "a%20b%26c%3Dd%2F%C3%A9"},
        {std::string(1, '\x05'), "%05"},
        {"-_.~", "-_.~"},
        {"1+1\n", "1%2B1%0A"},
        {std::string("\0\xff", 2), "%00%FF"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utils::URLEncode(c.text), c.encoded) << c.text;

    // Every byte, as libcurl's escaping (also RFC 3986's unreserved set) writes it.
    std::string all;
    for (int byte = 0; byte < 256; ++byte)
        all += static_cast<char>(byte);
    // The length has to be passed: given 0, curl would measure with strlen, and the first of the
    // 256 bytes is a NUL. The result is curl's own allocation, hence curl_free below.
    char* escaped = curl_easy_escape(nullptr, all.data(), static_cast<int>(all.size()));
    ASSERT_NE(escaped, nullptr);
    EXPECT_EQ(Utils::URLEncode(all), escaped);
    curl_free(escaped);
}

TEST(FormDataTest, EncodesPairsInOrder) {
    nimbl::FormData form;
    EXPECT_EQ(form.to_url_encoded_string(), "");
    form.append("a", "1");
    form.append("b", "");
    EXPECT_EQ(form.to_url_encoded_string(), "a=1&b=");

    form.append("k", "x");
    form.append("k", "y");
    // update changes both pairs named k, in their places, so x and y each become "v w"; a key that
    // is not there yet is appended at the end.
    form.update("k", "v w");
    form.update("new key", "z");
    EXPECT_EQ(form.to_url_encoded_string(), "a=1&b=&k=v%20w&k=v%20w&new%20key=z");
}

TEST(RequestTest, KeepsEachHeaderLineOnceInByteOrderAndAppendsBodies) {
    nimbl::Request request("https://cloud.example/path");
    request << "X-Access-Token: t";
    request << "X-Access-Token: t";
    const nimbl::ProtoBufBody proto(std::string("\x08\x96\x01", 3));
    request << nimbl::CompressGzip(proto);
    EXPECT_EQ(std::vector<std::string>(request.getHeaders().begin(), request.getHeaders().end()),
              (std::vector<std::string>{"Content-Encoding: gzip", "Content-Type: application/protobuf",
                                        "X-Access-Token: t"}));
    EXPECT_EQ(request.getBody(), std::string("\x08\x96\x01", 3));

    nimbl::Request form("https://cloud.example/form");
    form << nimbl::FormDataBody(nimbl::FormData());
    EXPECT_EQ(form.getBody(), "");
    EXPECT_EQ(form.getHeaders().count("Content-type: application/x-www-form-urlencoded"), 1u);

    // The copy starts with the same three lines, yet what is added to it must not show in the
    // original.
    nimbl::Request copy = request;
    copy.addQueryPair("q", "a b");
    copy << "Other: line";
    EXPECT_EQ(copy.getUrl(), "https://cloud.example/path?q=a%20b");
    EXPECT_EQ(request.getUrl(), "https://cloud.example/path");
    EXPECT_EQ(request.getHeaders().size(), 3u);
}

TEST(UtcOffsetTest, GivesTheStandardOffsetAlsoInSummer) {
    const char* saved = std::getenv("TZ");
    // Copied at once, since setenv may invalidate the text that getenv pointed to. Afterwards
    // saved only tells whether the variable was set at all.
    const std::string previous = saved ? saved : "";
    struct Case {
        const char* zone;
        const char* offset;
    };
    // POSIX zone rules, so that no time-zone database is needed; summer time is in force for half the year.
    const Case cases[] = {{"UTC0", "0"},
                          {"EST5EDT,M3.2.0,M11.1.0", "-18000"},
                          {"IST-5:30", "19800"},
                          {"CET-1CEST,M3.5.0,M10.5.0/3", "3600"},
                          {"AEST-10AEDT,M10.1.0,M4.1.0/3", "36000"}};
    // The sign in a POSIX rule counts westwards, so EST5 is -5 * 3600 = -18000 and IST-5:30 is 5.5
    // * 3600 = 19800. Between them the European and the Australian row cover the year: on any date
    // at least one of the two is in summer time.
    for (const Case& c : cases) {
        ::setenv("TZ", c.zone, 1);
        ::tzset();
        EXPECT_EQ(Utils::getOffsetFromUTC(), c.offset) << c.zone;
    }
    if (saved)
        ::setenv("TZ", previous.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST(TrustedAddressTest, AcceptsHttpsAndLoopbackHttpOnlyInDevelopment) {
    struct Case {
        const char* url;
        bool trusted;
        bool trustedInDevelopment;
    };
    const Case cases[] = {
        {"https://cloud.example/ads/", true, true},
        {"HTTPS://cloud.example:8443", true, true},
        {"http://cloud.example/ads/", false, false},
        {"http://127.0.0.1:8080/", false, true},
        {"http://127.8.9.10/", false, true},
        {"http://localhost/", false, true},
        {"http://[::1]:80/", false, true},
        {"http://127.0.0.1.example/", false, false},
        {"ftp://127.0.0.1/", false, false},
        {"cloud.example/ads", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        util::Settings::instance().reset();
        EXPECT_EQ(nimbl::Cloud::isTrustedAddress(c.url), c.trusted) << c.url;
        util::Settings::instance().set("cloudLoopbackHttp", "true");
        EXPECT_EQ(nimbl::Cloud::isTrustedAddress(c.url), c.trustedInDevelopment) << c.url;
    }
    util::Settings::instance().reset();
}

TEST(HttpClientTest, ReportsTransportFailuresWithoutAStatus) {
    std::string deadUrl;
    {
        cloudtest::FakeCloudServer gone;
        // The server ends with this block, so the port in the url has no listener left when the
        // request goes out.
        deadUrl = gone.url("/identity/2.0/config");
    }
    try {
        nimbl::Cloud::getClientInstance().get(nimbl::Request(deadUrl));
        FAIL() << "no exception";
    } catch (const nimbl::CloudServiceException& e) {
        EXPECT_EQ(std::string(e.what()).rfind("HTTP Exception: ", 0), 0u) << e.what();
        EXPECT_EQ(e.getStatus(), -1);
    }

    cloudtest::FakeCloudServer server;
    nimbl::Request malformed(server.url("/ads/1.0/x"));
    // Without a colon the line is refused before anything is sent, which the empty call list at
    // the end confirms.
    malformed << "No colon here";
    try {
        nimbl::Cloud::getClientInstance().get(malformed);
        FAIL() << "no exception";
    } catch (const nimbl::CloudServiceException& e) {
        EXPECT_EQ(std::string(e.what()), "HTTP Exception: Malformed header No colon here");
        EXPECT_EQ(e.getStatus(), -1);
    }
    EXPECT_TRUE(server.serviceCalls().empty());
}

TEST(HttpClientTest, ReturnsEveryStatusAsReceived) {
    cloudtest::FakeCloudServer server;
    // Replies are handed out in the order queued: the post takes the 404 and the get after it the
    // 500, both with the same request object.
    server.queueServiceReplies({{404, "missing", {}}, {500, "broken", {}}});
    nimbl::Request request(server.url("/ads/1.0/x"));
    request << nimbl::FormDataBody(nimbl::FormData());
    EXPECT_EQ(nimbl::Cloud::getClientInstance().post(request).status, 404);
    const net::HttpResponse response = nimbl::Cloud::getClientInstance().get(request);
    EXPECT_EQ(response.status, 500);
    EXPECT_EQ(response.body, "broken");
}

} // namespace
