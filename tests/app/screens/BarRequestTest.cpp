// The requests of the main screen's bars on the wire, against the local game server: the vote and the
// race-event claims, their framing, their log lines, and what a failed or abandoned exchange posts.

#include "app/core/GameServerFixture.h"
#include "net/LoopbackServer.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <lang/Event.h>
#include <optional>
#include <screens/BarRequest.h>
#include <util/SHA1.h>
#include <vector>

namespace {

using apptest::TEST_SALT;

// Sends the vote and claim requests through the application to a server in the same process and
// compares what arrives with text built by hand. In the tests that exchange something, send()
// hands a request to the application and waitForOutcomes() pumps the event queue until the two
// listeners have recorded enough in m_answers and m_failures. The remaining tests call BarRequest
// directly, for its log lines and for its reading of a body. These two events belong to the tests
// alone, so an outcome recorded here comes from a request sent here.
const lang::event::Event<void(net::HttpResponse)> BAR_REQUEST_ANSWERED;
const lang::event::Event<void()> BAR_REQUEST_FAILED;

/// A race open for the vote (race 7) with a tap race event "tap1" and a scan race event "scan1" for kart
/// "2.BoltBuggy", whose toy carries the code "QR-BOLT".
const char* const BAR_REQUEST_SCENARIO = R"({
    "launchAt": 1000, "glimmets": {"QR-BOLT": "2.BoltBuggy"},
    "races": [{"raceId": 7, "track": "CANYON", "announceAt": 0, "startAt": 100, "endAt": 200,
               "defaultKarts": ["1.A", "2.B", "3.C"],
               "events": [{"at": 0, "duration": 60, "incidentId": "tap1", "kart": "1.A", "type": "BOOST", )"
               R"("points": 10},
                          {"at": 0, "duration": 60, "incidentId": "scan1", "kart": "2.BoltBuggy", )"
                          R"("type": "DRIFTING",
                           "points": 20, "resolution": "SCAN"}]}]})";

class BarRequestTest : public apptest::GameServerFixture {
protected:
    void SetUp() override {
        GameServerFixture::SetUp();
        // The listener captures this fixture, so its link is kept in m_links and dropped in
        // TearDown(), before the fixture's vectors go away.
        m_links.push_back(
            lang::event::listen(BAR_REQUEST_ANSWERED, [this](const net::HttpResponse& response) {
                m_answers.push_back(response);
            }));
        m_links.push_back(lang::event::listen(BAR_REQUEST_FAILED, [this] { ++m_failures; }));
    }

    void TearDown() override {
        // The links go before the base class takes the application down, so an outcome posted
        // during the shutdown finds no listener here.
        m_links.clear();
        GameServerFixture::TearDown();
    }

    // Only starts the exchange. The outcome comes later as one of the two events, and only while
    // the event queue is processed, so a test calls waitForOutcomes() before it looks at the
    // results.
    void send(const GameServerRequest& request) {
        m_app->sendScreenRequest(request, BAR_REQUEST_ANSWERED, BAR_REQUEST_FAILED);
    }

    /// Pumps the event queue until `count` outcomes (answers and failures) have arrived.
    bool waitForOutcomes(std::size_t count) {
        // Failures count as well as answers, so a request that fails ends the wait too and the
        // test can say which outcome it got. With a count of 2, one answer and one failure are
        // enough: 1 + 1 >= 2.
        return pumpUntil([this, count] { return m_answers.size() + m_failures >= count; });
    }

    std::vector<lang::Ptr<lang::event::Link>> m_links;
    std::vector<net::HttpResponse> m_answers;
    std::size_t m_failures = 0;
};

TEST_F(BarRequestTest, TheVoteIsFramedForTheServerWithItsKartsInSlotOrder) {
    gameserver::GameServer& server = startServer(BAR_REQUEST_SCENARIO);
    GameApp& app = startApp();
    const std::string deviceId = app.deviceId();
    // The expected hash and body below are built from this same id, so an empty one would match on
    // both sides and go unnoticed.
    ASSERT_EQ(deviceId.size(), 40u);

    // The karts are neither sorted nor in the scenario's default order (1.A, 2.B, 3.C), so a
    // request that reordered them would show in the body.
    send(BarRequest::vote(deviceId, 7, {"3.C", "1.A", "2.B"}));
    ASSERT_TRUE(waitForOutcomes(1));

    const auto requests = server.received("/selectcontestants");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    // The hash covers the device id, the race id as decimal text and the salt, joined without
    // separators.
    EXPECT_EQ(requests[0].hash, util::SHA1::hash(deviceId + "7" + TEST_SALT));
    EXPECT_EQ(requests[0].clientVersion, "1.0.0");
    EXPECT_EQ(requests[0].contentType, "application/json");
    // Comparing the whole text pins the order of the keys, the absence of spaces and the race id
    // as a number without quotes.
    EXPECT_EQ(requests[0].body,
              R"({"deviceId":")" + deviceId + R"(","raceId":7,"selectedKarts":["3.C","1.A","2.B"]})");
    ASSERT_EQ(m_answers.size(), 1u);
    EXPECT_EQ(m_answers[0].status, 200);
    // The scenario's default for the first slot is "1.A", so "3.C" here shows that the server took
    // the vote.
    EXPECT_EQ(util::JSON().parse(m_answers[0].body)["upcomingRace"]["selectedKarts"][0ul].getString(), "3.C");
}

TEST_F(BarRequestTest, ClaimsHashTheRaceEventIdAndAScanClaimCarriesItsCode) {
    struct Case {
        const char* incidentId;
        std::optional<std::string> qrCode;
        const char* body; // after the device id
    };
    // A claim without a code leaves the key "qrCode" out instead of sending it empty. Each tail
    // starts with the quote that closes the device id, so the first body reads
    // {"deviceId":"<id>","incidentId":"tap1"}.
    const Case cases[] = {
        {"tap1", std::nullopt, R"(","incidentId":"tap1"})"},
        {"scan1", std::string("QR-BOLT"), R"(","incidentId":"scan1","qrCode":"QR-BOLT"})"},
    };
    gameserver::GameServer& server = startServer(BAR_REQUEST_SCENARIO);
    GameApp& app = startApp();
    const std::string deviceId = app.deviceId();
    for (const Case& c : cases) {
        send(BarRequest::claim(deviceId, c.incidentId, c.qrCode));
    }
    ASSERT_TRUE(waitForOutcomes(2));

    const auto requests = server.received("/handleincident");
    ASSERT_EQ(requests.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(cases[i].incidentId);
        // The worker threads may reach the server in either order.
        const auto& request =
            requests[0].body.find(cases[i].incidentId) != std::string::npos ? requests[0] : requests[1];
        // The code is no part of the hash: for "scan1" it covers the device id, "scan1" and the
        // salt, as it does for the claim without a code.
        EXPECT_EQ(request.hash, util::SHA1::hash(deviceId + cases[i].incidentId + TEST_SALT));
        EXPECT_EQ(request.body, R"({"deviceId":")" + deviceId + cases[i].body);
        EXPECT_EQ(request.contentType, "application/json");
        EXPECT_EQ(request.status, 200);
    }
}

TEST_F(BarRequestTest, TheHeadersGoOutInTheirOrder) {
    // A raw server keeps the head of the request as text, which the order of the headers has to be
    // read from.
    nettest::RawServer server;
    // The body "{}" is the two bytes that Content-Length announces, so the client sees a complete
    // reply.
    server.answerOnce("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
    util::Settings::instance().set("gameServerAddress", server.url(""));
    GameApp& app = startApp();
    send(BarRequest::vote(app.deviceId(), 7, {"1.A", "2.B", "3.C"}));
    ASSERT_TRUE(waitForOutcomes(1));
    ASSERT_EQ(m_answers.size(), 1u);

    // Header names go out in lower case; HTTP compares them without case.
    const std::string text = server.receivedHead();
    // rfind() with position 0 can match only at the very start, so this is a test for a prefix.
    ASSERT_EQ(text.rfind("POST /selectcontestants HTTP/1.1\r\n", 0), 0u) << text;
    // The line break on either side makes the search match a whole header line, not a part of a
    // longer value.
    const std::size_t hash =
        text.find("\r\nx-hash: " + util::SHA1::hash(app.deviceId() + "7" + TEST_SALT) + "\r\n");
    const std::size_t version = text.find("\r\nx-client-version: 1.0.0\r\n");
    const std::size_t type = text.find("\r\ncontent-type: application/json\r\n");
    // These checks must stop the test before the comparisons: npos is the largest size_t, so a
    // missing version header would still satisfy hash < version.
    ASSERT_NE(hash, std::string::npos) << text;
    ASSERT_NE(version, std::string::npos) << text;
    ASSERT_NE(type, std::string::npos) << text;
    EXPECT_LT(hash, version);
    EXPECT_LT(version, type);
}

TEST_F(BarRequestTest, TheBodiesAreLoggedWithoutTheDeviceId) {
    startServer(BAR_REQUEST_SCENARIO);
    GameApp& app = startApp();
    // Capturing starts once the application runs, so its start-up lines do not count towards the
    // two records expected.
    support::LogCapture log;
    // The request is built and dropped without being sent: building it is what writes the log
    // line.
    BarRequest::vote(app.deviceId(), 7, {"1.A", "2.B", "3.C"});
    BarRequest::claim(app.deviceId(), "scan1", std::string("QR-BOLT"));
    ASSERT_EQ(log.records.size(), 2u);
    for (const lang::log::Event& record : log.records) {
        EXPECT_EQ(record.priority, lang::log::PRIORITY_INFO);
        EXPECT_EQ(record.tag, "");
        EXPECT_EQ(record.message.rfind("Sending: {", 0), 0u) << record.message;
        EXPECT_EQ(record.message.find(app.deviceId()), std::string::npos) << record.message;
        // The raw string keeps its backslashes, so the message must contain \"(hidden)\" with the
        // quotes escaped: the body is logged as a quoted string within the line.
        EXPECT_NE(record.message.find(R"(\"(hidden)\")"), std::string::npos) << record.message;
    }
    EXPECT_NE(log.records[0].message.find(R"(\"selectedKarts\")"), std::string::npos);
    EXPECT_NE(log.records[1].message.find(R"(\"QR-BOLT\")"), std::string::npos);
}

TEST_F(BarRequestTest, AnExchangeWithoutAReplyPostsTheFailureAtOnce) {
    GameApp& app = startApp(); // the settings name a port nobody listens on
    send(BarRequest::claim(app.deviceId(), "tap1", std::nullopt));
    ASSERT_TRUE(waitForOutcomes(1));
    EXPECT_EQ(m_failures, 1u);
    EXPECT_TRUE(m_answers.empty());
}

TEST_F(BarRequestTest, TheApplicationGoingWhileAReplyIsAwaitedEndsTheExchangeAndPostsNothing) {
    startServer(
        R"({"launchAt": 1000, "failures": [{"path": "/handleincident", "kind": "slow", "delayMs": 300000}]})");
    GameApp& app = startApp();
    send(BarRequest::claim(app.deviceId(), "tap1", std::nullopt));
    // The server holds its answer back for 300000 ms, five minutes, so the exchange is certainly
    // still open when the application goes.
    ASSERT_TRUE(m_server->waitForHeldAnswers(1));
    m_app.reset(); // cancels the exchange without waiting for its worker
    // The listeners are still linked here, so an outcome left in the queue would reach them in one
    // of these rounds and fail the checks below.
    for (int i = 0; i < 20; ++i) {
        lang::event::process(0);
    }
    EXPECT_TRUE(m_answers.empty());
    EXPECT_EQ(m_failures, 0u);
}

TEST_F(BarRequestTest, ABodyMustBeAJsonObject) {
    struct Case {
        const char* body;
        bool read;
    };
    // The last body is valid JSON but an array, so being parseable is not enough. The status is
    // 200 throughout, which leaves the body alone to decide.
    const Case cases[] = {
        {R"({"incidentId": "tap1"})", true},
        {"<html>not JSON</html>", false},
        {"[1, 2]", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        support::LogCapture log;
        net::HttpResponse response;
        response.status = 200;
        response.body = c.body;
        util::JSON document;
        EXPECT_EQ(BarRequest::readBody(response, document), c.read);
        EXPECT_TRUE(log.records.empty()) << "the pacing of the request says it, once";
        if (c.read) {
            EXPECT_EQ(document["incidentId"].getString(), "tap1");
        }
    }
}

} // namespace
