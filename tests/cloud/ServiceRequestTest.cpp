/*
 * Runs service requests from an identity through the HTTP client against a fake cloud server in
 * the same process. The fixture logs in once and prepares one request; a test queues the server's
 * replies, posts, and compares the outcome string with what the server recorded. The numbers of
 * logins and service calls show when the client logs in again, follows a redirect or sends
 * nothing. Those records grow during a test, so the expected counts include the login made in the
 * setup.
 */
#include "cloud/CloudFixture.h"

#include <cloud/CloudServiceException.h>
#include <cloud/FormData.h>
#include <cloud/FormDataBody.h>
#include <cloud/core/BrellowRequest.h>
#include <cloud/core/HttpCloudClient.h>
#include <cloud/core/ServiceUrl.h>
#include <gtest/gtest.h>

namespace {

using cloudtest::Reply;
using nimbl::CloudServiceException;

// Six posts in a row under this mode get by with the setup's single login, so a higher login count
// in these tests points to a refused token or an explicit login().
constexpr nimbl::Identity::AccessTokenRetrievalMode VALID = nimbl::Identity::RETRIEVE_VALID;

/// A logged-in identity and a service request on "ads".
class ServiceRequestTest : public cloudtest::CloudFixture {
protected:
    void SetUp() override {
        CloudFixture::SetUp();
        m_identity = makeIdentity();
        // This is login number one, whose token the server records as "access-1".
        m_identity->login();
        nimbl::FormData form;
        // The space is there to be encoded: the server must receive it as %20.
        form.append("placement", "Main Menu");
        m_request << nimbl::FormDataBody(form);
    }

    /// The outcome of posting the request: "<status> <body>" or "throws <status> <message>".
    std::string post() {
        try {
            const net::HttpResponse response = nimbl::HttpCloudClient().post(*m_identity, m_request, VALID);
            return std::to_string(response.status) + " " + response.body;
        } catch (const CloudServiceException& e) {
            // Failures that brought no usable HTTP answer show up as "throws -1", so they cannot
            // be confused with a refusal by the server.
            return "throws " + std::to_string(e.getStatus()) + " " + e.what();
        }
    }

    lang::Ptr<nimbl::KavrelDeviceIdentity> m_identity;
    // Service, version and the rest of the path, posted as /ads/1.0/ad. The same object is posted
    // many times, so sending must leave its body intact.
    nimbl::BrellowRequest m_request{"ads", "1.0", "ad"};
};

TEST_F(ServiceRequestTest, LogsInOnceMoreWhenTheTokenIsRefused) {
    // Two refusals in a row: the first leads to a new login and a second try with "access-2", the
    // second is passed on to the caller. A client that retried without limit would not stop here.
    m_server.queueServiceReplies({{401, "first refusal", {}}, {401, "second refusal", {}}});
    EXPECT_EQ(post(), "throws 401 second refusal");
    const std::vector<cloudtest::Received> calls = m_server.serviceCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].accessToken, "access-1");
    EXPECT_EQ(calls[1].accessToken, "access-2");
    EXPECT_EQ(calls[1].body, "placement=Main%20Menu");
    EXPECT_EQ(m_server.logins().size(), 2u);

    // 403 leads to a new login just as 401 does, and this time the second try succeeds.
    m_server.queueServiceReplies({{403, "refused", {}}, {200, "granted", {}}});
    EXPECT_EQ(post(), "200 granted");
    EXPECT_EQ(m_server.logins().size(), 3u);
}

TEST_F(ServiceRequestTest, AcceptsOnly2xxAnswers) {
    struct Case {
        int status;
        std::string outcome;
    };
    // 299 and 300 sit on either side of the limit. A 204 has no content by definition, so its
    // queued "body" does not arrive.
    const Case cases[] = {
        {200, "200 body"}, {204, "204 "}, {299, "299 body"}, {300, "throws 300 body"},
        {404, "throws 404 body"}, {500, "throws 500 body"},
    };
    for (const Case& c : cases) {
        m_server.queueServiceReplies({{c.status, "body", {}}});
        EXPECT_EQ(post(), c.outcome) << c.status;
    }
    // Still the setup's login alone: 300, 404 and 500 say nothing about the token and must not
    // cost another one.
    EXPECT_EQ(m_server.logins().size(), 1u);
}

TEST_F(ServiceRequestTest, ARefusalCarriesItsBodyCappedAndEscapedForTheLog) {
    // The body is 5 + 600 = 605 bytes. Escaping turns the first 5 into 11 characters, and 501 of
    // the x's bring the text to 512, so the cap counts escaped characters while the note in
    // brackets gives the original size.
    m_server.queueServiceReplies({{500, "\x1B[2J\n" + std::string(600, 'x'), {}}});
    EXPECT_EQ(post(), "throws 500 \\u001B[2J\\n" + std::string(501, 'x') + "... (605 bytes)");
}

TEST_F(ServiceRequestTest, RefusesAnInformationalFinalStatus) {
    // A server that answers 199 and closes: whatever the transport makes of it, the call fails.
    nettest::RawServer raw;
    raw.answerOnce("HTTP/1.1 199 Odd\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    nimbl::Request request(raw.url("/ads/1.0/ad"));
    request.setConnectionTimeout(2000);
    // A 1xx status is interim in HTTP, so a transport may report it or complain that no final
    // answer came. Hence the exception's type is checked but not its status or message.
    EXPECT_THROW(nimbl::HttpCloudClient().get(*m_identity, request, VALID), CloudServiceException);
}

TEST_F(ServiceRequestTest, AddressesTheServiceByItsConfiguredUrl) {
    struct Case {
        std::string serviceUrl;
        std::string path;
    };
    // The request's version replaces the one at the end of the configured address, so /ads/0.9/
    // still leads to /ads/1.0/ad, and an address without a version gains it.
    const Case cases[] = {
        {m_server.url("/ads/1.0/"), "/ads/1.0/ad"},
        {m_server.url("/ads/0.9/"), "/ads/1.0/ad"},
        {m_server.url("/ads/"), "/ads/1.0/ad"},
    };
    for (const Case& c : cases) {
        m_server.setConfigReply({200, cloudtest::FakeCloudServer::configWith(c.serviceUrl), {}});
        // The new configuration takes effect through a login, so it has to be queued before this
        // call.
        m_identity->login();
        // The configured address is returned unchanged, old version included; the version is
        // exchanged only when the request's path is built.
        EXPECT_EQ(nimbl::getServiceUrl(*m_identity, "ads"), c.serviceUrl);
        const size_t before = m_server.serviceCalls().size();
        EXPECT_EQ(post(), "200 ok");
        ASSERT_EQ(m_server.serviceCalls().size(), before + 1);
        EXPECT_EQ(m_server.serviceCalls().back().path, c.path) << c.serviceUrl;
    }

    nimbl::BrellowRequest unlisted("nope", "1.0", "x");
    // The listed service still answers at this point, so the failure below comes from the unknown
    // name and not from the identity or the server.
    EXPECT_EQ(nimbl::HttpCloudClient().post(*m_identity, m_request, VALID).status, 200);
    try {
        nimbl::HttpCloudClient().post(*m_identity, unlisted, VALID);
        FAIL() << "no exception";
    } catch (const CloudServiceException& e) {
        EXPECT_EQ(std::string(e.what()), "Service nope is not available with this identity");
        EXPECT_EQ(e.getStatus(), -1);
    }
}

TEST(RemoveVersionInfoTest, DropsOnlyATrailingVersionSegment) {
    struct Case {
        const char* url;
        const char* expected;
    };
    // The segment goes only when it looks like 1.0 and a slash follows it: "v1/", a bare "2" and
    // "1/" all stay. The slash in front of it is kept, so /1.0/ becomes /.
    const Case cases[] = {
        {"https://cloud.example/ads/1.0/", "https://cloud.example/ads/"},
        {"https://cloud.example/ads/", "https://cloud.example/ads/"},
        {"https://cloud.example/ads/v1/", "https://cloud.example/ads/v1/"},
        {"https://cloud.example/ads/2", "https://cloud.example/ads/2"},
        {"https://cloud.example/ads", "https://cloud.example/ads"},
        {"https://cloud.example/1.0/", "https://cloud.example/"},
        {"/a/1/", "/a/1/"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nimbl::removeVersionInfoFromUrl(c.url), c.expected) << c.url;
}

TEST_F(ServiceRequestTest, KeepsTheTokenAwayFromOtherHostsAndPlainHttp) {
    cloudtest::FakeCloudServer elsewhere;
    // A redirect within the same server is followed, and the token goes along.
    m_server.queueServiceReplies({{307, "", m_server.url("/ads/1.0/moved")}, {200, "moved here", {}}});
    EXPECT_EQ(post(), "200 moved here");
    ASSERT_EQ(m_server.serviceCalls().size(), 2u);
    EXPECT_EQ(m_server.serviceCalls()[1].path, "/ads/1.0/moved");
    EXPECT_EQ(m_server.serviceCalls()[1].accessToken, "access-1");

    m_server.queueServiceReplies({{302, "gone", elsewhere.url("/ads/1.0/ad")}});
    EXPECT_EQ(post(), "throws -1 HTTP Exception: Redirect from " + m_server.url() + " to " + elsewhere.url() +
                          " refused: it leaves the request's origin");
    // The second server differs in its address, and it must not see even a request without the
    // token.
    EXPECT_TRUE(elsewhere.serviceCalls().empty());

    util::Settings::instance().set("cloudLoopbackHttp", "false");
    EXPECT_EQ(post(), "throws -1 Refusing to send the access token to an address that is not https");
    // Two calls from the followed redirect and one from the refused redirect make 3, so the last
    // post was stopped before anything was sent.
    EXPECT_EQ(m_server.serviceCalls().size(), 3u);
}

} // namespace
