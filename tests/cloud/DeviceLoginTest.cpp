/*
 * Exercises the device login against a scripted cloud: a signed form is posted, the answer gives
 * tokens, and the access token then fetches the service configuration, which is cached for later
 * runs. Further tests make single steps fail and check that tokens, services and cache change
 * together or not at all, and that neither form nor token goes to an address it should not reach.
 * The rest cover expiry, logging of failures, cancelling, and queries from one thread while
 * another logs in.
 */
#include "cloud/CloudFixture.h"
#include "cloud/ReferenceSignature.h"

#include <chrono>
#include <cloud/CloudServiceException.h>
#include <cloud/Utils.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <pf/DeviceID.h>
#include <pf/DeviceInfo.h>
#include <pf/InstallationID.h>
#include <support/LogCapture.h>
#include <thread>
#include <util/RegistryAccessor.h>

namespace {

using cloudtest::Reply;
using nimbl::CloudServiceException;

// Percent-encodes everything but letters, digits and "-", ".", "_", "~". The text returned by curl
// belongs to the caller, so it is copied before curl_free releases it.
std::string curlEscaped(const std::string& text) {
    char* escaped = curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
    const std::string result = escaped;
    curl_free(escaped);
    return result;
}

/// The message and status of the CloudServiceException that `action` throws.
template <class Action>
std::pair<std::string, int> failureOf(Action action) {
    // Another exception, or none, becomes a text with status 0, so a comparison with the expected
    // pair fails with a readable message instead of the exception ending the test.
    try {
        action();
    } catch (const CloudServiceException& e) {
        return {e.what(), e.getStatus()};
    } catch (const std::exception& e) {
        return {std::string("other exception: ") + e.what(), 0};
    }
    return {"no exception", 0};
}

/// The 40 hexadecimal digits of the form's "clientSalt" pair; empty when there are none.
std::string saltOf(const std::string& body) {
    const std::string::size_type at = body.find("&clientSalt=");
    if (at == std::string::npos)
        return {};
    // Skips the 12 characters of "&clientSalt=" and takes one more than the 40 digits, so that the
    // "&" starting the next pair is included.
    const std::string salt = body.substr(at + 12, 41);
    // The first character that is no upper-case hexadecimal digit must be that "&" at index 40. A
    // shorter or longer salt, or one at the very end of the form, does not pass.
    const bool wellFormed = salt.size() == 41 && salt.back() == '&' &&
                            salt.find_first_not_of("0123456789ABCDEF") == 40;
    return wellFormed ? salt.substr(0, 40) : std::string();
}

// The expiry test measures token lifetimes from this value, so the seconds it grants do not shrink
// while the test runs.
std::int64_t g_fakeNow = 1'900'000'000;

std::int64_t fakeClock() {
    return g_fakeNow;
}

class DeviceLoginTest : public cloudtest::CloudFixture {};

TEST_F(DeviceLoginTest, PostsTheSignedFormThenFetchesAndCachesTheConfiguration) {
    lang::Ptr<nimbl::KavrelDeviceIdentity> identity = makeIdentity();
    EXPECT_FALSE(identity->isLoggedIn());
    EXPECT_FALSE(identity->isServiceAvailable("ads"));

    support::LogCapture log;
    identity->login();
    // Looks through the whole log of the login, whatever the tag or priority, for the client
    // secret, the client ID and the access token.
    for (const lang::log::Event& record : log.records) {
        for (const std::string& secret :
             {std::string(SECRET), std::string(CLIENT_ID), std::string("access-1")})
            EXPECT_EQ(record.message.find(secret), std::string::npos) << record.message;
    }

    const std::vector<cloudtest::Received> logins = m_server.logins();
    ASSERT_EQ(logins.size(), 1u);
    const std::string& body = logins[0].body;
    // The salt differs from login to login, so it is taken from the form sent and the expected
    // signature is computed from it.
    const std::string salt = saltOf(body);
    ASSERT_FALSE(salt.empty()) << body;
    lang::Ptr<pf::DeviceInfo> device = new pf::DeviceInfo;
    lang::Ptr<pf::DeviceID> deviceId = new pf::DeviceID;
    // The body is compared as one string, so the order of the pairs counts as well as their
    // values.
    const std::pair<std::string, std::string> expectedPairs[] = {
        {"clientId", CLIENT_ID},
        {"clientSignature", cloudtest::referenceSignature(SECRET, CLIENT_ID, salt, ITERATIONS)},
        {"clientSalt", salt},
        {"clientVersion", "1.0.0"},
        {"persistentGuid", deviceId->getDeviceIDHash()},
        {"installationId", pf::getInstallationID()},
        {"deviceType", device->getModel()},
        {"os", device->getOSName()},
        {"osVersion", device->getOSVersion()},
        {"distributionChannel", "apple"},
        {"utcOffset", nimbl::Utils::getOffsetFromUTC()},
    };
    std::string expected;
    // The separator goes in front of each pair but the first. Keys and values are escaped one by
    // one, which keeps an "&" or "=" inside a value from being taken for a separator.
    for (const auto& [key, value] : expectedPairs)
        expected += (expected.empty() ? "" : "&") + curlEscaped(key) + "=" + curlEscaped(value);
    EXPECT_EQ(body, expected);
    // Spelled out by hand, so that the check does not rest on curl alone: blank is %20, "+" is
    // %2B, "/" is %2F, and the last letter is the two bytes C3 A9.
    EXPECT_NE(body.find("clientId=fake%20client%2Bid%2F%C3%A9&"), std::string::npos) << body;
    // In a form a bare "+" is read as a blank, so none may be left in the body.
    EXPECT_EQ(body.find('+'), std::string::npos) << body;
    EXPECT_EQ(body.find(SECRET), std::string::npos);
    EXPECT_EQ(logins[0].contentType, "application/x-www-form-urlencoded");
    // There is no token yet when the form is posted; the fetch that follows carries the one just
    // received.
    EXPECT_EQ(logins[0].accessToken, "");

    const std::vector<cloudtest::Received> fetches = m_server.configFetches();
    ASSERT_EQ(fetches.size(), 1u);
    EXPECT_EQ(fetches[0].path, "/identity/2.0/config");
    EXPECT_EQ(fetches[0].accessToken, "access-1");

    EXPECT_TRUE(identity->isLoggedIn());
    EXPECT_TRUE(identity->isServiceAvailable("ads"));
    EXPECT_EQ(identity->getAccessTokenValue(), "access-1");
    EXPECT_EQ(identity->getRefreshTokenValue(), "refresh-1");
    EXPECT_EQ(identity->getServiceConfiguration("ads").getUrl(), m_server.serviceUrl());
    EXPECT_EQ(identity->getServiceConfiguration("ads").getParameters(),
              (nimbl::ServiceConfiguration::Parameters{{"enabled", "true"}, {"retries", "3"}}));
    EXPECT_EQ(identity->getAllServiceConfigurations().size(), 2u);
    {
        util::RegistryAccessor accessor;
        // The registry holds the configuration exactly as the server sent it, not a rewritten
        // form.
        EXPECT_EQ(accessor.registry().get("cloud").getString("IdentityLevel1ConfigCache"),
                  cloudtest::FakeCloudServer::configWith(m_server.serviceUrl()));
    }

    // A later run knows the services before it logs in, with no server to ask.
    const std::string dead = deadServerUrl();
    // The child builds its identity from what is on disk and has no server to turn to. The
    // services come back from the cache, but it is not logged in, so a stored configuration does
    // not count as a login.
    EXPECT_EQ(inAnotherRun([this, dead] {
                  lang::Ptr<nimbl::KavrelDeviceIdentity> later = makeIdentity(dead);
                  return std::string(later->isServiceAvailable("ads") ? "ads" : "none") +
                         (later->isLoggedIn() ? " logged in" : " logged out");
              }),
              "ads logged out");

    // Each login draws a new salt.
    identity->login();
    const std::vector<cloudtest::Received> again = m_server.logins();
    ASSERT_EQ(again.size(), 2u);
    const std::string secondSalt = saltOf(again[1].body);
    EXPECT_EQ(secondSalt.size(), 40u);
    EXPECT_NE(secondSalt, salt);
    // The new token shows that the second login replaced the first one's tokens.
    EXPECT_EQ(identity->getAccessTokenValue(), "access-2");
}

TEST_F(DeviceLoginTest, FailuresLeaveTokensServicesAndCacheAsTheyWere) {
    struct Case {
        Reply access;
        Reply config;
        std::string message;
        int status;
    };
    // Status 0 leaves the fake cloud's own reply in place. Every case uses it on one side, so a
    // single reply is at fault.
    const Reply defaults{0, {}, {}};
    // A reply refused for its HTTP status reports that status, and even 201 is refused. A 200
    // whose content cannot be used reports -1, with the offending field in the message where the
    // JSON itself could be read.
    const Case cases[] = {
        {{201, R"({"accessToken": "x", "refreshToken": "y", "expiresIn": 1})", {}}, defaults,
         "Login level 1 failure: 201", 201},
        {{401, "", {}}, defaults, "Login level 1 failure: 401", 401},
        {{200, R"({"accessToken": "x", "refreshToken": "", "expiresIn": 1})", {}}, defaults,
         "Server responded with empty access token", -1},
        {{200, R"({"accessToken": "x", "refreshToken": "y", "expiresIn": "3600"})", {}}, defaults,
         R"(JSON parse error when parsing access response: "expiresIn" is not a number)", -1},
        {{200, R"({"accessToken": "x", "refreshToken": "y", "expiresIn": 0.5})", {}}, defaults,
         R"(JSON parse error when parsing access response: "expiresIn" is not a whole number)", -1},
        {{200, "<html>", {}}, defaults, "JSON parse error when parsing access response", -1},
        {defaults, {500, "down", {}}, "Login level 1 failure while fetching configuration: 500", 500},
        {defaults,
         {200, R"({"services": [{"name": "ads", "url": "https://a/", "parameters": {"p": [1]}}]})", {}},
         "JSON parse error when parsing service configuration: unsupported property value type: "
         R"("services[0].parameters.p" is an array)",
         -1},
        {defaults,
         {200, R"({"services": [{"name": "ads", "url": "https://a/", "parameters": {"p": null}}]})", {}},
         "JSON parse error when parsing service configuration: unsupported property value type: "
         R"("services[0].parameters.p" is null)",
         -1},
        {defaults,
         {200, R"({"services": [{"name": "ads", "url": "https://a/", "parameters": {"p": -1}}]})", {}},
         R"(JSON parse error when parsing service configuration: "services[0].parameters.p" is out of range)",
         -1},
        {defaults, {200, "{\"services\": [", {}}, "JSON parse error when parsing service configuration", -1},
    };
    lang::Ptr<nimbl::KavrelDeviceIdentity> identity = makeIdentity();
    // A successful login first, so that there are tokens, services and a cached text to be left
    // alone.
    identity->login();
    const std::string cache = cachedConfiguration();
    for (const Case& c : cases) {
        m_server.setAccessReply(c.access);
        m_server.setConfigReply(c.config);
        EXPECT_EQ(failureOf([&] { identity->login(); }), std::make_pair(c.message, c.status));
        // In the cases with a bad configuration the access request succeeds and delivers a new
        // token. It must still be discarded: tokens are taken over only once the configuration has
        // been fetched and understood.
        EXPECT_EQ(identity->getAccessTokenValue(), "access-1") << c.message;
        EXPECT_EQ(identity->getRefreshTokenValue(), "refresh-1") << c.message;
        EXPECT_TRUE(identity->isServiceAvailable("ads")) << c.message;
        EXPECT_TRUE(identity->isServiceAvailable("collector")) << c.message;
        EXPECT_EQ(cachedConfiguration(), cache) << c.message;
    }

    // A fresh identity whose configuration cannot be fetched stays logged out.
    m_server.setAccessReply(defaults);
    m_server.setConfigReply({503, "", {}});
    lang::Ptr<nimbl::KavrelDeviceIdentity> fresh = makeIdentity();
    // Without earlier tokens to fall back on, a failed fetch leaves the identity with none,
    // although the access request was answered.
    EXPECT_EQ(failureOf([&] { fresh->login(); }).second, 503);
    EXPECT_FALSE(fresh->isLoggedIn());
}

TEST_F(DeviceLoginTest, AnUnreachableServerFailsWithoutAStatus) {
    lang::Ptr<nimbl::KavrelDeviceIdentity> identity = makeIdentity(deadServerUrl());
    // Asking for a valid token when there is none starts a login, so the connection failure
    // surfaces here.
    const auto [message, status] =
        failureOf([&] { identity->getAccessToken(nimbl::Identity::RETRIEVE_VALID); });
    // Checks the start of the message only, since the rest is the transport's own wording. No
    // answer came, hence the status of -1.
    EXPECT_EQ(message.rfind("HTTP Exception: ", 0), 0u) << message;
    EXPECT_EQ(status, -1);
    EXPECT_FALSE(identity->isLoggedIn());
}

TEST_F(DeviceLoginTest, ATransportFailureCarriesItsKindWhichTheLogNames) {
    lang::Ptr<nimbl::KavrelDeviceIdentity> identity = makeIdentity(deadServerUrl());
    try {
        identity->login();
        ADD_FAILURE() << "no exception";
    } catch (const CloudServiceException& e) {
        // The kind of failure is kept apart from the message, so a caller can tell a refused
        // connection from other failures without searching the text.
        EXPECT_EQ(e.getFailure(), net::HttpFailure::ConnectionRefused);
        EXPECT_EQ(e.cause(), "connection refused");
        EXPECT_EQ(nimbl::causeOf(e), "connection refused");
    }
    // A failure of the server's answer keeps its message as its cause.
    m_server.setAccessReply({500, "down", {}});
    try {
        makeIdentity()->login();
        ADD_FAILURE() << "no exception";
    } catch (const CloudServiceException& e) {
        // The connection worked and the server answered, so there is no transport failure to
        // report.
        EXPECT_FALSE(e.getFailure().has_value());
        EXPECT_EQ(e.cause(), "Login level 1 failure: 500");
    }
}

TEST_F(DeviceLoginTest, AFailedConfigurationFetchIsLoggedWhenItStartsAndWhenItEnds) {
    cloudtest::FakeCloudServer elsewhere;
    lang::Ptr<nimbl::KavrelDeviceIdentity> identity = makeIdentity();
    support::LogCapture log;
    struct Step {
        Reply config; // {0, ...}: the fake cloud's own configuration
        std::vector<std::string> logged;
    };
    const std::string failed = "Service configuration fetch failed: ";
    // A line is logged when the outcome changes, not at each failure. Three times 500 gives one
    // line; the redirect and the unreadable answer are new causes and give one each. The first
    // success reports the recovery and the next is silent, and the last 500 is logged again
    // because a success came between.
    const Step steps[] = {
        {{500, "down", {}}, {failed + "Login level 1 failure while fetching configuration: 500"}},
        {{500, "down", {}}, {}},
        {{500, "down", {}}, {}},
        {{302, "", elsewhere.url("/identity/2.0/config")}, {failed + "redirect refused"}},
        {{302, "", elsewhere.url("/identity/2.0/config")}, {}},
        {{200, R"({"services": {}})", {}},
         {failed + R"(JSON parse error when parsing service configuration: "services" is not an array)"}},
        {{0, {}, {}}, {"Service configuration fetch succeeds again"}},
        {{0, {}, {}}, {}},
        {{500, "down", {}}, {failed + "Login level 1 failure while fetching configuration: 500"}},
    };
    for (const Step& step : steps) {
        // Emptied before each login, so that a step is compared with its own lines alone.
        log.records.clear();
        m_server.setConfigReply(step.config);
        // Most steps fail on purpose; the exception is dropped because this test looks at the log.
        try {
            identity->login();
        } catch (const CloudServiceException&) {
        }
        std::vector<std::string> logged;
        for (const lang::log::Event& record : log.records) {
            // Lines under other tags may come and go without bearing on this rule.
            if (record.tag == "Cloud")
                logged.push_back(record.message);
        }
        EXPECT_EQ(logged, step.logged) << step.config.status;
    }
}

TEST_F(DeviceLoginTest, ARedirectToAnotherOriginGetsNeitherTheSignedFormNorTheToken) {
    cloudtest::FakeCloudServer elsewhere;
    // Two servers on the loopback address differ by port, which is enough to make them different
    // origins.
    const std::pair<std::string, int> refused{
        "HTTP Exception: Redirect from " + m_server.url() + " to " + elsewhere.url() +
            " refused: it leaves the request's origin",
        -1};
    lang::Ptr<nimbl::KavrelDeviceIdentity> identity = makeIdentity();
    // 307 asks the client to repeat the same method and body, so following it would hand the
    // signed form to the other server.
    m_server.setAccessReply({307, "", elsewhere.url("/identity/2.0/access")});
    EXPECT_EQ(failureOf([&] { identity->login(); }), refused);
    EXPECT_FALSE(identity->isLoggedIn());

    // The access request must succeed again, or the login would end before the configuration is
    // fetched and its redirect met.
    m_server.setAccessReply({0, {}, {}});
    m_server.setConfigReply({302, "", elsewhere.url("/identity/2.0/config")});
    EXPECT_EQ(failureOf([&] { identity->login(); }), refused);
    EXPECT_FALSE(identity->isLoggedIn());
    // The refusal has to come before anything is sent: the other server saw no request of either
    // kind.
    EXPECT_TRUE(elsewhere.logins().empty());
    EXPECT_TRUE(elsewhere.configFetches().empty());
}

TEST_F(DeviceLoginTest, LogsInAgainOnceLessThanTenMinutesRemain) {
    nimbl::Cloud::setClock(&fakeClock);
    lang::Ptr<nimbl::KavrelDeviceIdentity> identity = makeIdentity();
    EXPECT_EQ(identity->getAccessToken(nimbl::Identity::RETRIEVE_VALID), "access-1");
    struct Case {
        std::int64_t secondsLeft;
        size_t logins;
    };
    // More than 600 seconds must remain for a token to be kept. At 601 it is returned as it is,
    // while at exactly 600, at 599 and after expiry (-1) one new login is made.
    for (const Case c : {Case{599, 1}, Case{600, 1}, Case{601, 0}, Case{-1, 1}}) {
        // Puts a known token in place for every case, so that the result does not depend on the
        // login an earlier case caused.
        identity->updateTokens(nimbl::Tokens("stored", "refresh", g_fakeNow + c.secondsLeft));
        const size_t before = m_server.logins().size();
        const std::string token = identity->getAccessToken(nimbl::Identity::RETRIEVE_VALID);
        EXPECT_EQ(m_server.logins().size() - before, c.logins) << c.secondsLeft;
        // Both sides are true or both false: the stored token comes back exactly when no login was
        // made.
        EXPECT_EQ(token == "stored", c.logins == 0) << c.secondsLeft;
    }

    // A token without expiry is kept while it is there; logout drops it but not the services.
    identity->updateTokens(nimbl::Tokens("forever", "refresh", 0));
    EXPECT_EQ(identity->getRefreshToken(), "refresh");
    identity->logout();
    EXPECT_FALSE(identity->isLoggedIn());
    EXPECT_TRUE(identity->isServiceAvailable("ads"));
    // Counted after the logout, so the one login found below is the one that replaces the dropped
    // token.
    const size_t before = m_server.logins().size();
    EXPECT_NE(identity->getAccessToken(nimbl::Identity::RETRIEVE_VALID), "");
    EXPECT_EQ(m_server.logins().size() - before, 1u);
}

TEST_F(DeviceLoginTest, ADamagedCacheIsDroppedAndFetchedAgain) {
    // Has to be stored before the identity is made, because the constructor is what reads the
    // cache.
    nimbl::SecureStorage().set("IdentityLevel1ConfigCache", "{\"services\": [ damaged");
    support::LogCapture log;
    lang::Ptr<nimbl::KavrelDeviceIdentity> identity = makeIdentity();
    EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "Cloud",
                        "Cached service configuration dropped: JSON parse error when parsing service "
                        "configuration"),
              1);
    EXPECT_FALSE(identity->isServiceAvailable("ads"));
    // The damaged text is removed from storage as well, so the next run does not stumble over it
    // again.
    EXPECT_EQ(cachedConfiguration(), "");
    // Asking for a service that is not known throws, so callers check isServiceAvailable first or
    // handle the exception.
    EXPECT_EQ(failureOf([&] { identity->getServiceConfiguration("ads"); }),
              std::make_pair(std::string("Service ads is not available with this identity"), -1));

    identity->login();
    EXPECT_TRUE(identity->isServiceAvailable("ads"));
    EXPECT_EQ(cachedConfiguration(), cloudtest::FakeCloudServer::configWith(m_server.serviceUrl()));
}

TEST_F(DeviceLoginTest, SendsTokensOnlyToHttpsOrLoopbackInDevelopment) {
    const std::string refused = "Refusing to send the access token to an address that is not https";
    // Names under "invalid" are reserved and resolve to no host, so no real server could be
    // contacted even if the check failed.
    lang::Ptr<nimbl::KavrelDeviceIdentity> remote = makeIdentity("http://cloud.example.invalid");
    EXPECT_EQ(failureOf([&] { remote->login(); }), std::make_pair(refused, -1));

    // Plain http to the loopback address is accepted only while this setting is "true", as the
    // fixture sets it.
    util::Settings::instance().set("cloudLoopbackHttp", "false");
    lang::Ptr<nimbl::KavrelDeviceIdentity> loopback = makeIdentity();
    EXPECT_EQ(failureOf([&] { loopback->login(); }), std::make_pair(refused, -1));
    // The table is built directly here, without a login, to show that it applies the same rule to
    // the token it is given.
    EXPECT_EQ(failureOf([&] { nimbl::ServiceConfigurationTable(m_server.url(), "token"); }),
              std::make_pair(refused, -1));
    // The server was running and reachable, so the empty lists show that the refusal came before
    // any request.
    EXPECT_TRUE(m_server.logins().empty());
    EXPECT_TRUE(m_server.configFetches().empty());
}

TEST_F(DeviceLoginTest, TheOwnerCancelsALoginThatWaitsForTheServer) {
    lang::Ptr<nimbl::KavrelDeviceIdentity> identity = makeIdentity();
    m_server.holdLogins();
    std::pair<std::string, int> failure;
    std::thread loginThread([&] { failure = failureOf([&] { identity->login(); }); });
    // Cancelling waits until the request has reached the server, so that it interrupts a login
    // under way and not one still to start.
    ASSERT_TRUE(m_server.waitForLogins(1));
    const auto cancelled = std::chrono::steady_clock::now();
    identity->cancelLogin();
    loginThread.join();
    // The login ends long before the server would answer or the HTTP time-out would strike.
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, std::chrono::seconds(5));
    // The server is still holding its answer, so it was the cancelling that ended the login.
    EXPECT_TRUE(m_server.holdingLogins());
    // Written by the login thread and read here without a lock, which is sound because the join
    // came first.
    EXPECT_EQ(failure, std::make_pair(std::string("HTTP Exception: HTTP request was cancelled"), -1));
    m_server.releaseLogins();

    // Cancelling is lasting: a later login on the same identity fails at once, and the count of
    // one below shows that it sends nothing.
    EXPECT_EQ(failureOf([&] { identity->login(); }), std::make_pair(std::string("Login cancelled"), -1));
    EXPECT_EQ(m_server.logins().size(), 1u);
    EXPECT_FALSE(identity->isLoggedIn());
}

TEST_F(DeviceLoginTest, ServiceQueriesDoNotWaitForARunningLogin) {
    lang::Ptr<nimbl::KavrelDeviceIdentity> identity = makeIdentity();
    identity->login();
    m_server.holdLogins();
    std::thread loginThread([&] { identity->login(); });
    // Counts from the start of the test: the first login above is one, the held one the second.
    ASSERT_TRUE(m_server.waitForLogins(2));
    // The login thread holds the token mutex and waits for the server; the table answers all the same.
    EXPECT_TRUE(identity->isServiceAvailable("ads"));
    EXPECT_EQ(identity->getAllServiceConfigurations().size(), 2u);
    // Checked after the queries, to show that they were answered while the login was still
    // waiting.
    EXPECT_TRUE(m_server.holdingLogins());
    m_server.releaseLogins();
    loginThread.join();
    EXPECT_EQ(identity->getAccessTokenValue(), "access-2");

    // Tables replaced on one thread while another reads them.
    std::atomic<bool> done{false};
    std::thread logins([&] {
        for (int i = 0; i < 10; ++i)
            identity->login();
        done = true;
    });
    while (!done) {
        ASSERT_TRUE(identity->isServiceAvailable("ads"));
        // Whichever login is under way, a reader must find a complete table, old or new; an empty
        // one in between would make this throw.
        ASSERT_EQ(identity->getServiceConfiguration("collector").getUrl(), m_server.serviceUrl());
    }
    logins.join();
}

} // namespace
