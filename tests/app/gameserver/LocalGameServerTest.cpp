// The local game server: its checks of the request frame and the timeline it plays.

#include <GameServer.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>
#include <core/GameServerRequest.h>
#include <core/GameServerSettings.h>
#include <core/StateDocumentCheck.h>
#include <core/Util.h>
#include <gtest/gtest.h>
#include <lang/Exception.h>
#include <net/HttpRequestException.h>
#include <util/JSON.h>
#include <util/SHA1.h>

namespace {

// Server and client settings both take this salt; a test that wants a refused hash changes the
// client's copy.
const std::string SALT = "LocalServerTestSalt1";
// The id appears in the request path or body and also begins the text that is hashed, so both uses
// must take the same value.
const std::string DEVICE = util::SHA1::hash("local game server test");

/// The demo-like scenario the timeline tests play.
const char* const TIMELINE = R"({
    "launchAt": 50, "voucherCode": "V-50", "score": 100, "level": 2, "myRaceCount": 1,
    "glimmets": {"QR-A": "1.AmberArrow"},
    "races": [{
        "raceId": 7, "track": "HARBOUR", "announceAt": 10, "startAt": 20, "endAt": 40,
        "defaultKarts": ["a", "b", "c"],
        "events": [
            {"at": 22, "duration": 5, "incidentId": "7-1", "kart": "1.AmberArrow", "type": "BIG_AIR", )"
            R"("points": 30, "resolution": "SCAN"},
            {"at": 30, "duration": 5, "incidentId": "7-2", "kart": "b", "type": "BOOST", "points": 10}
        ],
        "result": {"level": 3, "score": 180, "ranking": [{"kart": "b", "pos": 1, "points": 9, )"
        R"("selected": true}]}
    }]})";

// Each test gets a new server within the test process, playing TIMELINE on a fake clock, and talks
// to it over HTTP with the application's own request class. Time moves only when a test moves it,
// so the seconds in the replies can be compared exactly.
class LocalGameServerTest : public ::testing::Test {
protected:
    // The clock is set before the server starts, so no request can see the real time. The address
    // is read after the start, because port 0 leaves the choice of a free port to the system.
    LocalGameServerTest() : m_server(scenario(TIMELINE), "1.0.0", SALT) {
        m_server.useFakeClock(0);
        m_server.start(0);
        m_settings.baseAddress = m_server.url();
        m_settings.clientVersion = "1.0.0";
        m_settings.requestSalt = SALT;
    }

    // It is static because the constructor calls it while `m_server` is still being built. A text
    // that breaks the scenario's rules makes it throw, which the tests of bad scenarios rely on.
    static gameserver::Scenario scenario(const char* text) {
        util::JSON document;
        document.parse(text);
        return gameserver::Scenario::fromJSON(document);
    }

    // A status other than 200 is recorded as a failure but does not stop the test, and the body is
    // parsed all the same.
    util::JSON state() {
        const net::HttpResponse response =
            GameServerRequest::get("/getstate/" + DEVICE, DEVICE).send(m_settings, nullptr);
        EXPECT_EQ(response.status, 200);
        return util::JSON().parse(response.body);
    }

    // `parameter` is hashed after the device id and must match what the server derives from the
    // request, such as the race id of a vote or the code of a scan. It is not sent by this helper
    // as a member; the body must name it too.
    net::HttpResponse post(const std::string& path, const std::string& parameter,
                           const std::string& bodyText) {
        return GameServerRequest::post(path, DEVICE + parameter, util::JSON().parse(bodyText))
            .send(m_settings, nullptr);
    }

    gameserver::GameServer m_server;
    GameServerSettings m_settings;
};

// Each request is wrong in one respect only: the salt, the hashed text, or the version. That way
// the 403 and the 409 can be told apart by cause.
TEST_F(LocalGameServerTest, AWrongHashOrVersionIsRefused) {
    GameServerSettings wrongSalt = m_settings;
    wrongSalt.requestSalt = "AnotherSaltOfTwenty!";
    EXPECT_EQ(GameServerRequest::get("/getstate/" + DEVICE, DEVICE).send(wrongSalt, nullptr).status, 403);
    // The hash must cover the parameter: a vote hashed without its race id is refused too.
    EXPECT_EQ(GameServerRequest::post("/selectcontestants", DEVICE,
                                      util::JSON().parse(R"({"deviceId": ")" + DEVICE + R"(", "raceId": 7,
                                          "selectedKarts": ["a", "b", "c"]})"))
                  .send(m_settings, nullptr)
                  .status,
              403);
    // The salt is still right, so the hash passes and the version alone causes the 409.
    GameServerSettings oldVersion = m_settings;
    oldVersion.clientVersion = "0.9.0";
    EXPECT_EQ(GameServerRequest::get("/getstate/" + DEVICE, DEVICE).send(oldVersion, nullptr).status, 409);
    // Refused requests are recorded as well: the wrong salt and the old version make two. The vote
    // went to another path and is not counted.
    EXPECT_EQ(m_server.received("/getstate").size(), 2u);
}

// One walk through the timeline, where later steps depend on earlier ones: the vote sets the karts
// seen during the race, and the claimed points raise the score. `advanceClock` adds to the current
// second, so moving one step shifts all that follow.
TEST_F(LocalGameServerTest, TheTimelineMovesWithTheFakeClock) {
    util::JSON at = state();
    // At second 0 the launch at 50 is 50 seconds away. The race, announced at 10, and the voucher,
    // due at the launch, must both be absent.
    EXPECT_EQ(at.getInt("secondsToRelease"), 50);
    EXPECT_FALSE(at.has("upcomingRace"));
    EXPECT_FALSE(at.has("voucherCode"));

    m_server.advanceClock(12); // the vote is open
    at = state();
    EXPECT_EQ(at["upcomingRace"].getInt("raceId"), 7);
    // The race ends at 40 and the clock shows 12, which leaves 28.
    EXPECT_EQ(at["upcomingRace"].getInt("secondsToRaceEnd"), 28);
    EXPECT_TRUE(at["upcomingRace"]["selectedKarts"].getArray().empty());
    // While the vote is open, race events are due from the start on (second 20), before the first (22).
    EXPECT_EQ(at["upcomingRace"]["raceIncidents"].toString(), R"({"secondsToNextIncident":8})");
    // Second 12 lies between the announcement at 10 and the start at 20, so the vote is taken. The
    // karts differ from the default a, b and c, so that the check after the start can tell which
    // list is served.
    EXPECT_EQ(post("/selectcontestants", "7", R"({"deviceId": ")" + DEVICE + R"(", "raceId": 7,
                   "selectedKarts": ["x", "y", "z"]})").body,
              R"({"upcomingRace":{"selectedKarts":["x","y","z"]}})");

    m_server.advanceClock(11); // second 23: the first race event is open, the second comes at 30
    at = state();
    EXPECT_EQ(at["upcomingRace"]["selectedKarts"].toString(), R"(["x","y","z"])");
    const util::JSON& incidents = at["upcomingRace"]["raceIncidents"];
    // The count is to the event after the open one: 30 - 23 = 7.
    EXPECT_EQ(incidents.getInt("secondsToNextIncident"), 7);
    // The event opened at 22 for 5 seconds, so it ends at 27 and has 4 left at second 23.
    // Comparing the whole text also fixes which members are served.
    EXPECT_EQ(incidents["currentIncident"].toString(),
              R"({"incidentId":"7-1","incidentType":"BIG_AIR","kart":"1.AmberArrow","points":30,)"
              R"("resolution":"SCAN","secondsToEnd":4})");

    // A scan claim with the wrong kart fails; with the named kart it brings the points.
    EXPECT_EQ(
        post("/handleincident", "7-1", R"({"deviceId": ")" + DEVICE + R"(", "incidentId": "7-1"})").status,
        400);
    // The earlier claim carried no code and got 400, since this event's resolution is SCAN. QR-A
    // stands for 1.AmberArrow in the scenario's glimmets, which is the kart the event names.
    const net::HttpResponse claim =
        post("/handleincident", "7-1",
             R"({"deviceId": ")" + DEVICE + R"(", "incidentId": "7-1", "qrCode": "QR-A"})");
    EXPECT_EQ(claim.status, 200);
    EXPECT_EQ(claim.body, R"({"glimmetType":"1.AmberArrow","incidentId":"7-1","qrCode":"QR-A"})");
    // The points count at once, while the race still runs: 100 from the scenario plus 30 claimed.
    EXPECT_EQ(state().getInt("score"), 130);

    m_server.advanceClock(7); // second 30
    // The second event opens at 30, the very second of this request, so the answer already holds
    // it as the current one.
    const net::HttpResponse next =
        post("/startnextincident", "7", R"({"deviceId": ")" + DEVICE + R"(", "raceId": 7})");
    EXPECT_EQ(util::JSON().parse(next.body)["upcomingRace"]["raceIncidents"]["currentIncident"]
                  .getString("incidentId"),
              "7-2");

    m_server.advanceClock(30); // second 60: the race is over and launched
    at = state();
    EXPECT_FALSE(at.has("upcomingRace"));
    EXPECT_EQ(at.getString("voucherCode"), "V-50");
    // The launch was at 50, and ten seconds later the count stays at 0 instead of going to -10.
    EXPECT_EQ(at.getInt("secondsToRelease"), 0);
    EXPECT_EQ(at.getInt("level"), 3);
    // The scenario starts with one race, and the race now over adds another.
    EXPECT_EQ(at.getInt("myRaceCount"), 2);
    EXPECT_EQ(at["previousRaceResult"].getInt("raceId"), 7);
    EXPECT_EQ(at["previousRaceResult"].getInt("previousLevel"), 2);
    // The previous score is the one before the race, without the 30 points claimed during it: 100,
    // not 130.
    EXPECT_EQ(at["previousRaceResult"].getInt("previousScore"), 100);
}

// One ask for a vote: the second on the timeline, and the status the server must answer with.
struct VoteSecondCase {
    const char* name;
    double second;
    int status;
};

// Each case is a test of its own and so gets a new server; a vote accepted in one case cannot be
// seen by the next.
class VoteSecondTest : public LocalGameServerTest, public ::testing::WithParamInterface<VoteSecondCase> {};

// The announcement's second is inside the voting period and the start's second is outside it: 10
// and 19 are accepted, 9 and 20 refused.
TEST_P(VoteSecondTest, AVoteIsTakenFromTheAnnouncementUntilTheStart) {
    const VoteSecondCase& c = GetParam();
    m_server.useFakeClock(c.second);
    const net::HttpResponse vote =
        post("/selectcontestants", "7", R"({"deviceId": ")" + DEVICE + R"(", "raceId": 7,
                                        "selectedKarts": ["x", "y", "z"]})");
    EXPECT_EQ(vote.status, c.status) << vote.body;
    if (c.status != 200) {
        EXPECT_EQ(vote.body, R"({"error":"No vote open for this race"})");
        // The race keeps the karts it had.
        m_server.useFakeClock(std::max(c.second, 20.0));
        const util::JSON at = state();
        if (at.has("upcomingRace")) {
            EXPECT_EQ(at["upcomingRace"]["selectedKarts"].toString(), R"(["a","b","c"])");
        }
    }
}

// Race 7 of the timeline is announced at 10, starts at 20 and ends at 40.
INSTANTIATE_TEST_SUITE_P(Seconds, VoteSecondTest,
                         ::testing::Values(VoteSecondCase{"BeforeTheAnnouncement", 9, 400},
                                           VoteSecondCase{"AtTheAnnouncement", 10, 200},
                                           VoteSecondCase{"TheLastSecondBeforeTheStart", 19, 200},
                                           VoteSecondCase{"AtTheStart", 20, 400},
                                           VoteSecondCase{"DuringTheRace", 32, 400},
                                           VoteSecondCase{"AfterTheEnd", 40, 400}),
                         [](const ::testing::TestParamInfo<VoteSecondCase>& param) {
                             // The case's name becomes part of the test's name, so it must be
                             // unique and made of letters, digits or underscores.
                             return std::string(param.param.name);
                         });

// Before the start, the time to the next event is the time to the start, even for a race that has
// no events. From the start on it is the time to the next real event, and the member is left out
// if there is none.
TEST_F(LocalGameServerTest, WhileTheVoteIsOpenRaceEventsAreDueAtTheStart) {
    // A race without race events, and the timeline's, whose first event comes after the start.
    gameserver::GameServer quiet(scenario(R"({"races": [{"raceId": 8, "track": "HARBOUR", "announceAt": 0,
        "startAt": 30, "endAt": 90, "defaultKarts": ["a", "b", "c"], "events": []}]})"),
                                 "1.0.0", SALT);
    // The expected counts follow from the scenarios: 30 - 5 = 25 for the quiet race, then 20 - 15
    // = 5 to the start of race 7 and 22 - 20 = 2 to its first event.
    const struct {
        gameserver::GameServer* server;
        double second;
        const char* raceIncidents;
    } cases[] = {
        {&quiet, 5, R"({"secondsToNextIncident":25})"},
        {&quiet, 30, "{}"},
        {&m_server, 15, R"({"secondsToNextIncident":5})"},
        {&m_server, 20, R"({"secondsToNextIncident":2})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        c.server->useFakeClock(c.second);
        // The document is taken from the object itself, so `quiet` needs no port and is never
        // started.
        EXPECT_EQ(c.server->stateDocument()["upcomingRace"]["raceIncidents"].toString(), c.raceIncidents);
    }
}

// A code found in the scenario's glimmets brings its type; one that is not there gets 404 instead
// of an empty answer. The code is both hashed and sent in the body.
TEST_F(LocalGameServerTest, KartsAreIdentifiedByTheirCodes) {
    net::HttpResponse known =
        post("/scanglimmet", "QR-A", R"({"deviceId": ")" + DEVICE + R"(", "qrCode": "QR-A"})");
    EXPECT_EQ(known.status, 200);
    EXPECT_EQ(known.body, R"({"glimmetType":"1.AmberArrow","qrCode":"QR-A"})");
    EXPECT_EQ(post("/scanglimmet", "QR-B", R"({"deviceId": ")" + DEVICE + R"(", "qrCode": "QR-B"})").status,
              404);
}

// The failures are used up in the order listed, one for each matching request, so the requests
// below must keep that order too. The path given is a prefix: "/getstate" also covers the path
// with the device id.
TEST_F(LocalGameServerTest, ScriptedFailuresReplaceTheirAnswers) {
    gameserver::GameServer failing(scenario(R"({"failures": [
        {"path": "/getstate", "kind": "status", "status": 503},
        {"path": "/getstate", "kind": "notJson"},
        {"path": "/getstate", "kind": "refuse", "refuseMs": 300},
        {"path": "/getstate", "kind": "slow", "delayMs": 200}]})"), "1.0.0", SALT);
    failing.start(0);
    GameServerSettings settings = m_settings;
    settings.baseAddress = failing.url();
    const GameServerRequest request = GameServerRequest::get("/getstate/" + DEVICE, DEVICE);
    EXPECT_EQ(request.send(settings, nullptr).status, 503);
    // This failure keeps the status 200, so a client can notice it only by parsing the body.
    const net::HttpResponse notJson = request.send(settings, nullptr);
    EXPECT_EQ(notJson.status, 200);
    EXPECT_THROW(util::JSON().parse(notJson.body), util::JSON::ParseError);
    EXPECT_THROW(request.send(settings, nullptr), net::HttpRequestException); // dropped
    EXPECT_THROW(request.send(settings, nullptr), net::HttpRequestException); // refused meanwhile
    bool answered = false;
    // The refusal lasts 300 ms of real time, and requests are tried until one gets through. With a
    // pause of 20 ms after each refused one, 15000 attempts allow at least 300 seconds, so a
    // loaded machine does not fail the test.
    for (int attempt = 0; attempt < 15000 && !answered; ++attempt) {
        try {
            answered = request.send(settings, nullptr).status == 200; // slow, then served again
        } catch (const net::HttpRequestException&) {
            // An exception here means the server still refuses connections; the pause keeps the
            // loop from spinning until it listens again.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    EXPECT_TRUE(answered);
}

// The refusal must name the member at fault by its path within the body, such as selectedKarts[1]
// for the second kart. A null counts as missing, not as a value of the wrong type.
TEST_F(LocalGameServerTest, ARequestBodyThatDoesNotFollowItsSchemaGets400NamingTheMember) {
    // Second 12 lies within the voting period from 10 to 20. The one valid body needs that to get
    // its 200, which shows that the others fail for their contents and not for the time.
    m_server.useFakeClock(12); // race 7's vote is open
    const std::string device = R"("deviceId": ")" + DEVICE + R"(")";
    const struct {
        const char* path;
        const char* parameter; // hashed after the device id
        std::string body;
        const char* refusal;   // the answer's "error", or null for a 200
    } cases[] = {
        {"/selectcontestants", "7", "{" + device + R"(, "raceId": 7, "selectedKarts": ["a", "b", "c"]})",
         nullptr},
        {"/selectcontestants", "-1", "{" + device + R"(, "raceId": -1, "selectedKarts": ["a", "b", "c"]})",
         "\"raceId\" is out of range"},
        {"/selectcontestants", "7", "{" + device + R"(, "raceId": null, "selectedKarts": ["a", "b", "c"]})",
         "\"raceId\" is missing"},
        {"/selectcontestants", "7", "{" + device + R"(, "raceId": 7, "selectedKarts": ["a", 2, "c"]})",
         "\"selectedKarts[1]\" is not a string"},
        {"/startnextincident", "-1", "{" + device + R"(, "raceId": -1})", "\"raceId\" is out of range"},
        {"/startnextincident", "7", "{" + device + R"(, "raceId": 7.5})", "\"raceId\" is not a whole number"},
        {"/handleincident", "7-1", "{" + device + R"(, "incidentId": "7-1", "qrCode": 5})",
         "\"qrCode\" is not a string"},
        {"/scanglimmet", "", "{" + device + "}", "\"qrCode\" is missing"},
        {"/scanglimmet", "", "[1]", "The document is not an object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // The incident 7-1 opens only at second 22, yet its claim must be refused for the type of
        // its code: the body's form is reported ahead of the state of the race.
        const net::HttpResponse response = post(c.path, c.parameter, c.body);
        if (!c.refusal) {
            EXPECT_EQ(response.status, 200);
            continue;
        }
        EXPECT_EQ(response.status, 400);
        EXPECT_EQ(util::JSON().parse(response.body).getString("error"), c.refusal);
    }
}

// Takes the largest scenario the server accepts and checks its replies with the application's own
// schema, before and after the race. A sum that passes its limit by one would make that check
// throw.
TEST_F(LocalGameServerTest, AScenarioAtItsBoundsServesOnlyWhatTheApplicationTakes) {
    // Every number at the end of its range: the seconds ahead, the lowest score before the race and the
    // highest after it with the points claimed, a ranking whose points add up to the most.
    gameserver::GameServer bounds(scenario(R"({
        "launchAt": 134217728, "score": -1073741824, "level": 2147483520, "myRaceCount": 2147483646,
        "races": [{"raceId": 2147483647, "track": "T", "announceAt": -134217728, "endAt": 134217728,
            "events": [{"at": 0, "duration": 134217728, "incidentId": "e", "kart": "k", "type": "BOOST",
                        "points": 1000}],
            "result": {"level": -2147483648, "score": 1073740823, "ranking": [{"kart": "k", "pos": 2147483647,
                "points": 2147483600, "selected": true,
                "incidentBonuses": [{"incidentType": "BOOST", "bonus": 47}]}]}}]})"),
                                  "1.0.0", SALT);
    // At second 0 the race has been announced and runs, and its only event, open from 0, can be
    // claimed.
    bounds.useFakeClock(0);
    bounds.start(0);
    GameServerSettings settings = m_settings;
    settings.baseAddress = bounds.url();
    // Sends to the server of this test; the fixture's `state` would ask `m_server` instead.
    const auto served = [&settings] {
        const net::HttpResponse response =
            GameServerRequest::get("/getstate/" + DEVICE, DEVICE).send(settings, nullptr);
        EXPECT_EQ(response.status, 200);
        return util::JSON().parse(response.body);
    };
    const util::JSON during = served();
    EXPECT_EQ(during["upcomingRace"]["secondsToRaceEnd"].getInt64(), 134217728);
    // The schema is built from the current clocks for each check, so the times in a reply are
    // judged against the moment it is read.
    EXPECT_NO_THROW(stateDocumentSchema(monotonicSeconds(), wallClockSeconds()).check(during));
    // The event has no resolution member, so the claim succeeds without a code. Its 1000 points
    // are needed for the highest score checked after the race.
    EXPECT_EQ(
        GameServerRequest::post("/handleincident", DEVICE + "e",
                                util::JSON().parse(R"({"deviceId": ")" + DEVICE + R"(", "incidentId": "e"})"))
            .send(settings, nullptr)
            .status,
        200);

    // The clock lands exactly on the race's end, and at that second the result is already served.
    bounds.advanceClock(134217728);
    const util::JSON after = served();
    // The result's 1073740823 and the 1000 points claimed add up to 1073741823.
    EXPECT_EQ(after["score"].getInt64(), 1073741823);
    // The starting score comes back unchanged, though 1000 points were claimed before the race
    // ended.
    EXPECT_EQ(after["previousRaceResult"]["previousScore"].getInt64(), -1073741824);
    // The count starts one below the top of its range, and the single race brings it there:
    // 2147483646 + 1.
    EXPECT_EQ(after["myRaceCount"].getInt64(), 2147483647);
    EXPECT_NO_THROW(stateDocumentSchema(monotonicSeconds(), wallClockSeconds()).check(after));
}

// Covers both ways a held answer can go out. The delay of 600000 ms is ten minutes, so an answer
// that comes promptly in those cases can only be due to the release.
TEST_F(LocalGameServerTest, ASlowAnswerGoesOutAfterItsDelayOrWhenReleased) {
    const struct {
        const char* what;
        int delayMs;
        int requests; ///< sent at once
        bool release;
    } cases[] = {
        {"after its delay", 100, 1, false},
        {"when released", 600000, 1, true},
        {"two held at once, on one release", 600000, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // `times` equals the number of requests, so each of them is held; with 1, the second of
        // two would be answered at once and the wait for two held answers could not succeed.
        const std::string failures = R"({"failures": [{"path": "/getstate", "kind": "slow", "times": )" +
                                     std::to_string(c.requests) + R"(, "delayMs": )" +
                                     std::to_string(c.delayMs) + "}]}";
        gameserver::GameServer slow(scenario(failures.c_str()), "1.0.0", SALT);
        slow.start(0);
        GameServerSettings settings = m_settings;
        settings.baseAddress = slow.url();
        // The time is taken before the first request goes out, so the span measured below covers
        // the server's whole delay.
        const auto sent = std::chrono::steady_clock::now();
        std::vector<std::future<net::HttpResponse>> answers;
        for (int i = 0; i < c.requests; ++i) {
            // `std::launch::async` runs each request on its own thread; a deferred one would not
            // be sent until its result was asked for, and nothing would be held. The settings are
            // captured by reference and outlive the futures, which are declared after them.
            answers.push_back(std::async(std::launch::async, [&settings] {
                return GameServerRequest::get("/getstate/" + DEVICE, DEVICE).send(settings, nullptr);
            }));
        }
        if (c.release) {
            // The release must wait until the answers are held, because it acts only on those
            // waiting at that moment. Coming too early, it would leave a later request waiting for
            // ten minutes.
            EXPECT_TRUE(slow.waitForHeldAnswers(c.requests));
            EXPECT_EQ(slow.heldAnswers(), static_cast<std::size_t>(c.requests));
            slow.releaseHeldAnswers();
        }
        for (auto& answer : answers) {
            // A slow answer is otherwise an ordinary one, so the status is still 200 after a delay
            // or a release.
            EXPECT_EQ(answer.get().status, 200);
        }
        if (!c.release) {
            // Only a lower bound is checked, since a busy machine may take longer than the delay.
            EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(c.delayMs));
        }
        // Answers that have gone out must leave the count, after a delay as well as after a
        // release.
        EXPECT_EQ(slow.heldAnswers(), 0u);
    }
}

// A release is not stored for later: one given while nothing waits has no effect, and one that
// frees the first request does not free the second.
TEST_F(LocalGameServerTest, AReleaseEndsOnlyTheWaitsUnderWay) {
    // Two slow answers are scripted, one for each request sent below. Both have a ten-minute
    // delay, so neither can go out by itself during the test.
    gameserver::GameServer slow(
        scenario(R"({"failures": [{"path": "/getstate", "kind": "slow", "times": 2, "delayMs": 600000}]})"),
        "1.0.0", SALT);
    slow.start(0);
    GameServerSettings settings = m_settings;
    settings.baseAddress = slow.url();
    const auto send = [&settings] {
        // The thread starts at once and the future is handed back, so the test can release the
        // answer while the request is still waiting. Called directly, `send` would block until the
        // answer came.
        return std::async(std::launch::async, [&settings] {
            return GameServerRequest::get("/getstate/" + DEVICE, DEVICE).send(settings, nullptr);
        });
    };
    slow.releaseHeldAnswers(); // with nothing held
    auto first = send();
    // An assertion that ends the test is used because the steps after it make sense only with an
    // answer held.
    ASSERT_TRUE(slow.waitForHeldAnswers(1)) << "an earlier release does not carry over";
    slow.releaseHeldAnswers();
    EXPECT_EQ(first.get().status, 200);
    auto second = send();
    ASSERT_TRUE(slow.waitForHeldAnswers(1)) << "held again after a release";
    slow.releaseHeldAnswers();
    EXPECT_EQ(second.get().status, 200);
}

// The same clash is tried twice, with a server object in this process and with the server program.
// The object must throw and the program must print the same message and exit with 1.
TEST_F(LocalGameServerTest, APortInUseIsRefused) {
    const std::string inUse = "Port " + std::to_string(m_server.port()) + " of 127.0.0.1 is in use";
    gameserver::GameServer second(scenario(TIMELINE), "1.0.0", SALT);
    try {
        // The fixture's server already holds this port, so asking for it by number must fail; port
        // 0 would simply get another one.
        second.start(m_server.port());
        ADD_FAILURE() << "a second server listens on the port";
    } catch (const lang::Exception& e) {
        EXPECT_EQ(std::string(e.what()), inUse);
    }

    // The shell sends the error output to the pipe as well, so the text read holds what the
    // program prints on either stream.
    const std::string program = "'" DASHMOOR_GAMESERVER_EXECUTABLE "' --settings '" DASHMOOR_SOURCE_DIR
                                "/settings/development.json' --port " +
                                std::to_string(m_server.port()) + " '" +
                                DASHMOOR_SOURCE_DIR "/tools/gameserver/scenarios/demo.json' 2>&1";
    std::FILE* output = ::popen(program.c_str(), "r");
    ASSERT_NE(output, nullptr);
    std::string printed;
    char buffer[256];
    // The output is read to its end before the pipe is closed: `fread` returns 0 once the program
    // has gone, and a message longer than the buffer is put together from several reads.
    for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, output)) > 0;) {
        printed.append(buffer, count);
    }
    // `pclose` waits for the program and returns a wait status, not the exit code itself, hence
    // the two macros below.
    const int status = ::pclose(output);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    // The whole output is compared, so an address line printed before the failure would be noticed
    // too.
    EXPECT_EQ(printed, "dashmoor-gameserver: " + inUse + "\n");
}

TEST_F(LocalGameServerTest, ABadScenarioNamesItsFault) {
    // A fraction of 1,000 digits, whose double is 0.
    const std::string tinyScore = R"({"score": 0.)" + std::string(998, '0') + "1}";
    // Each text is paired with the message after "Scenario: ". Several values would look harmless
    // once cut to 32 bits: 4294967303 is 2^32 + 7 and the status 4294967796 is 2^32 + 500. Others
    // are legal alone and fail only in a sum: an event at 100000000 lasting 100000000 ends at
    // 200000000, past the limit of 134217728, and a score of 1073741000 with 1000 points passes
    // 1073741823.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"races": [{"raceId": 1, "endAt": 5}]})", "\"races[0].track\" is missing"},
        {R"({"races": [{"raceId": 1, "track": null, "endAt": 5}]})", "\"races[0].track\" is missing"},
        {R"({"races": [{"raceId": 1, "track": "T", "startAt": 9, "endAt": 5}]})",
         "\"races[0]\" needs announceAt <= startAt < endAt"},
        {R"({"failures": [{"kind": "explode"}]})", "\"failures[0].kind\" is not one it knows"},
        {R"({"failures": [{"kind": "status"}]})", "\"failures[0].status\" is missing"},
        {R"({"score": "many"})", "\"score\" is not a number"},
        // Numbers out of their range, or out of what the server then does with them: the application's
        // bounds.
        {R"({"launchAt": -2147483648})", "\"launchAt\" is out of range"},
        {R"({"launchAt": 200000000})", "\"launchAt\" is out of range"},
        {R"({"launchAt": 134217729})", "\"launchAt\" is out of range"},
        {R"({"level": 1e10})", "\"level\" is out of range"},
        {R"({"score": 4294967303})", "\"score\" is out of range"},
        {R"({"score": -2147483648})", "\"score\" is out of range"},
        {R"({"myRaceCount": -1})", "\"myRaceCount\" is out of range"},
        {R"({"myRaceCount": 2147483647, "races": [{"raceId": 1, "track": "T", "endAt": 5}]})",
         "\"myRaceCount\" is brought out of range by the races run"},
        {R"({"races": [{"raceId": 4294967297, "track": "T", "endAt": 5}]})",
         "\"races[0].raceId\" is out of range"},
        {R"({"races": [{"raceId": -1, "track": "T", "endAt": 5}]})", "\"races[0].raceId\" is out of range"},
        {R"({"races": [{"raceId": 1, "track": "T", "endAt": 5}, {"raceId": 1, "track": "T", "endAt": 9}]})",
         "\"races[1].raceId\" is an earlier race's too"},
        {R"({"races": [{"raceId": 1, "track": "T", "endAt": 5,
             "result": {"ranking": [], "level": 3e9, "score": 1}}]})",
         "\"races[0].result.level\" is out of range"},
        {R"({"score": -2147483648, "races": [{"raceId": 1, "track": "T", "endAt": 5,
             "result": {"ranking": [], "level": 3, "score": 2147483647}}]})",
         "\"score\" is out of range"},
        {R"({"races": [{"raceId": 1, "track": "T", "endAt": 5,
             "result": {"ranking": [], "level": 3, "score": 2147483647}}]})",
         "\"races[0].result.score\" is out of range"},
        {R"({"races": [{"raceId": 1, "track": "T", "endAt": 5, "events": [{"at": 1000000, )"
         R"("duration": 2000000000,
             "incidentId": "e", "kart": "k", "type": "BOOST", "points": 1}]}]})",
         "\"races[0].events[0].duration\" is out of range"},
        {R"({"races": [{"raceId": 1, "track": "T", "endAt": 5, "events": [{"at": 100000000, )"
         R"("duration": 100000000,
             "incidentId": "e", "kart": "k", "type": "BOOST", "points": 1}]}]})",
         "\"races[0].events[0]\" ends after the last second of the timeline"},
        {R"({"races": [{"raceId": 1, "track": "T", "endAt": 5, "events": [{"at": 1, "duration": -3,
             "incidentId": "e", "kart": "k", "type": "BOOST", "points": 1}]}]})",
         "\"races[0].events[0].duration\" is out of range"},
        {R"({"races": [{"raceId": 1, "track": "T", "endAt": 5, "events": [{"at": 1, "duration": 3,
             "incidentId": "e", "kart": "k", "type": "BOOST", "points": -1}]}]})",
         "\"races[0].events[0].points\" is out of range"},
        {R"({"score": 1073741000, "races": [{"raceId": 1, "track": "T", "endAt": 5, "events": [{"at": 1,
             "duration": 3, "incidentId": "e", "kart": "k", "type": "BOOST", "points": 1000}]}]})",
         "\"races\" have scores and \"points\" whose sums are out of range"},
        {R"({"failures": [{"kind": "drop", "times": -1}]})", "\"failures[0].times\" is out of range"},
        {R"({"failures": [{"kind": "status", "status": 4294967796}]})",
         "\"failures[0].status\" is out of range"},
        // The ranking is served as it stands: it is read by the application's own schema of it, and a row
        // the application would refuse names its member.
        {R"({"races": [{"raceId": 1, "track": "T", "endAt": 5, "result": {"level": 3, "score": 1,
             "ranking": [{"kart": "k", "pos": 1, "points": 1e300, "selected": true}]}}]})",
         "\"races[0].result.ranking[0].points\" is out of range"},
        {R"({"races": [{"raceId": 1, "track": "T", "endAt": 5, "result": {"level": 3, "score": 1,
             "ranking": [{"kart": "k", "pos": 1, "points": 1, "selected": true}, {"kart": "j", "pos": 2,
             "points": null, "selected": false}]}}]})",
         "\"races[0].result.ranking[1].points\" is missing"},
        {R"({"races": [{"raceId": 1, "track": "T", "endAt": 5, "result": {"level": 3, "score": 1,
             "ranking": [{"pos": 1, "points": 1, "selected": true}]}}]})",
         "\"races[0].result.ranking[0].kart\" is missing"},
        {R"({"races": [{"raceId": 1, "track": "T", "endAt": 5, "result": {"level": 3, "score": 1,
             "ranking": [{"kart": "k", "pos": "1", "points": 1, "selected": true}]}}]})",
         "\"races[0].result.ranking[0].pos\" is not a number"},
        {R"({"races": [{"raceId": 1, "track": "T", "endAt": 5, "result": {"level": 3, "score": 1,
             "ranking": [{"kart": "k", "pos": 1, "points": 1, "selected": true,
                          "incidentBonuses": [{"incidentType": "BOOST", "bonus": -1}]}]}}]})",
         "\"races[0].result.ranking[0].incidentBonuses[0].bonus\" is out of range"},
        {R"({"races": [{"raceId": 1, "track": "T", "endAt": 5, "result": {"level": 3, "score": 1,
             "ranking": [{"kart": "k", "pos": 1, "points": 2147483647, "selected": true,
                          "incidentBonuses": [{"incidentType": "DRIFTING", "bonus": 50}]}]}}]})",
         "\"races[0].result.ranking\" has points and bonuses that add up out of range"},
        // A fraction where a whole number belongs, a misspelt member and an unknown resolution.
        {R"({"launchAt": 10.5})", "\"launchAt\" is not a whole number"},
        {R"({"score": 1e-400})", "\"score\" is not a whole number"},
        {tinyScore.c_str(), "\"score\" is not a whole number"},
        {R"({"races": [{"raceId": 1, "track": "T", "endAt": 5.5}]})",
         "\"races[0].endAt\" is not a whole number"},
        {R"({"lanchAt": 10})", "\"lanchAt\" is unknown"},
        {R"({"races": [{"raceId": 1, "track": "T", "endAt": 5, "evnets": []}]})",
         "\"races[0].evnets\" is unknown"},
        {R"({"races": [{"raceId": 1, "track": "T", "endAt": 5, "events": [{"at": 1, "duration": 3,
             "incidentId": "e", "kart": "k", "type": "BOOST", "points": 1, "resolution": "SCAN_IT"}]}]})",
         "\"races[0].events[0].resolution\" is not one it knows"},
        {R"({"failures": [{"kind": "drop", "time": 3}]})", "\"failures[0].time\" is unknown"},
    };
    for (const auto& [text, message] : cases) {
        try {
            scenario(text);
            // Reached only when a scenario is accepted that should not be. The failure does not
            // end the loop, so one run reports all such texts.
            ADD_FAILURE() << text;
        } catch (const lang::Exception& e) {
            // The full message is compared, so a text refused for another reason than the one
            // meant fails as well.
            EXPECT_EQ(std::string(e.what()), std::string("Scenario: ") + message);
        }
    }
}

// An unknown member is refused even if the right one stands beside it. Where the misspelling
// replaces a required member, the message names the misspelt one and does not say that the right
// one is missing.
TEST_F(LocalGameServerTest, AMisspeltMemberOfTheRankingIsRefusedByItsName) {
    // A race whose result holds one ranking row with one race-event bonus, each member spelt as given.
    const auto withRow = [](const std::string& row, const std::string& bonus) {
        // The members kart, pos, points and incidentType are fixed and correct, so what a case
        // passes in is the only thing that can be refused.
        return R"({"races": [{"raceId": 1, "track": "T", "endAt": 5, "result": {"level": 3, "score": 1,
            "ranking": [{"kart": "k", "pos": 1, "points": 1, )" +
               row + R"(, "incidentBonuses": [{"incidentType": "BOOST", )" + bonus + "}]}]}}]}";
    };
    // The start of the path shared by the expected messages; each case adds the member and the
    // closing quote.
    const std::string row = "\"races[0].result.ranking[0].";
    // The cases cover both levels, the row and the bonus inside it, each with a misspelling in
    // place of the right name and beside it. Names are compared with their case, so "Kart" is
    // unknown although "kart" is there.
    const std::pair<std::string, std::string> cases[] = {
        {withRow(R"("selected": true, "incidentBonus": [])", R"("bonus": 5)"),
         row + "incidentBonus\" is unknown"},
        {withRow(R"("selectd": true)", R"("bonus": 5)"), row + "selectd\" is unknown"},
        {withRow(R"("selected": true, "selectd": false)", R"("bonus": 5)"), row + "selectd\" is unknown"},
        {withRow(R"("selected": true, "Kart": "j")", R"("bonus": 5)"), row + "Kart\" is unknown"},
        {withRow(R"("selected": true)", R"("bonuss": 5)"), row + "incidentBonuses[0].bonuss\" is unknown"},
        {withRow(R"("selected": true)", R"("bonus": 5, "bonuss": 6)"),
         row + "incidentBonuses[0].bonuss\" is unknown"},
        {withRow(R"("selected": true)", R"("bonus": 5, "incidentTyp": "BOOST")"),
         row + "incidentBonuses[0].incidentTyp\" is unknown"},
    };
    // The texts are held as strings because they are built at run time; `c_str` is valid here for
    // as long as the table lives.
    for (const auto& [text, message] : cases) {
        try {
            scenario(text.c_str());
            ADD_FAILURE() << text;
        } catch (const lang::Exception& e) {
            EXPECT_EQ(std::string(e.what()), "Scenario: " + message) << text;
        }
    }
    // Spelt right, the same ranking is served with its bonus.
    const gameserver::Scenario right = scenario(withRow(R"("selected": true)", R"("bonus": 5)").c_str());
    // The size is asserted first, since the next line indexes the first race.
    ASSERT_EQ(right.races.size(), 1u);
    EXPECT_EQ(right.races[0].ranking[0].getArray("incidentBonuses")[0].getInt64("bonus"), 5);
}

} // namespace
