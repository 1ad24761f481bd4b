// The requests of the application object against the local game server, and against a server that
// answers texts byte for byte: what goes on the wire, when, and what each kind of failure leaves.

#include "Components/Qr.h"
#include "app/core/GameServerFixture.h"
#include "app/core/RawReplyFixture.h"
#include "support/LogCapture.h"

#include <chrono>
#include <core/GameServerSettings.h>
#include <gtest/gtest.h>
#include <io/TestFiles.h>
#include <lang/Exception.h>
#include <lang/System.h>
#include <lang/log/OutsideText.h>
#include <linux/DeviceID.h>
#include <unistd.h>
#include <util/SHA1.h>
#include <vector>

namespace {

using apptest::TEST_SALT;

class GameServerRequestTest : public apptest::StoppedClockFixture {};

bool isUpperHex(const std::string& text) {
    return text.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

TEST_F(GameServerRequestTest, TheFirstRefreshAsksForTheStateOnceWithTheFramedHeaders) {
    gameserver::GameServer& server = startServer(apptest::QUIET_SCENARIO);
    GameApp& app = startApp();
    app.refreshState();
    app.refreshState(); // in flight: nothing more goes out
    ASSERT_TRUE(pumpUntil([&app] { return !app.isRequestInFlight(); }));
    app.refreshState(); // the next state request is not due yet

    const auto requests = server.received();
    ASSERT_EQ(requests.size(), 1u);
    const std::string deviceId = getDeviceID();
    EXPECT_EQ(deviceId.size(), 40u);
    EXPECT_TRUE(isUpperHex(deviceId));
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/getstate/" + deviceId);
    EXPECT_EQ(requests[0].hash, util::SHA1::hash(deviceId + TEST_SALT));
    EXPECT_EQ(requests[0].clientVersion, "1.0.0");
    EXPECT_EQ(requests[0].status, 200);
    EXPECT_EQ(app.getPlayerScore(), 1000);
    EXPECT_NEAR(app.getSecondsUntilLaunch(), 100, 2); // give or take the seconds it took
}

TEST_F(GameServerRequestTest, TheDeviceIdIsTheSameAcrossRunsAndNotTheMachineId) {
    const std::string first = getDeviceID();
    EXPECT_EQ(getDeviceID(), first);
    EXPECT_NE(first, util::SHA1::hash(""));
    // A new installation (fresh application data) gets another id.
    io::test::TemporaryFolder other;
    io::detail::setAppdataPath(other.path() + "/");
    EXPECT_NE(getDeviceID(), first);
}

TEST_F(GameServerRequestTest, TheNextRaceEventIsNeverAskedWithoutARace) {
    gameserver::GameServer& server = startServer(apptest::QUIET_SCENARIO);
    GameApp& app = startApp();
    runFrames(1); // the state: no race
    // Race events left without a race that names its id.
    app.mergeState(
        util::JSON().parse(R"({"upcomingRace": {"raceIncidents": {"secondsToNextIncident": 0}}})"));
    runFrames(600);
    EXPECT_TRUE(server.received("/startnextincident").empty());
}

/// A race that runs for a day, so that only trouble asks for the state again, with a race event at second 5;
/// its karts are chosen, so that no vote is open.
const char* const LONG_RACE = R"("races": [{"raceId": 7, "track": "CANYON", "endAt": 86400,
    "defaultKarts": ["1.A", "2.B", "3.C"], "events": [{"at": 5, "duration": 30, "incidentId": "7-1", )"
                              R"("kart": "1.A", "type": "BOOST", "points": 5}]}])";

TEST_F(GameServerRequestTest, TroubleIsAskedAFewTimesAMinuteAndSaidOnce) {
    struct Case {
        const char* name;
        const char* failures;    // the scenario's "failures", or null for no server at all
        const char* replacement; // the state document the server answers instead, if any
        const char* path;        // the requests counted
        const char* said;        // the one line of the trouble, or null for none
        lang::log::Priority priority;
    };
    const Case cases[] = {
        {"500", R"([{"path": "/getstate", "times": 1000, "kind": "status", "status": 500}])", nullptr,
         "/getstate", "REQUEST_GETSTATE failed: status 500", lang::log::PRIORITY_WARNING},
        {"404", R"([{"path": "/getstate", "times": 1000, "kind": "status", "status": 404}])", nullptr,
         "/getstate", "REQUEST_GETSTATE failed: status 404", lang::log::PRIORITY_WARNING},
        {"not JSON", R"([{"path": "/getstate", "times": 1000, "kind": "notJson"}])", nullptr, "/getstate",
         "REQUEST_GETSTATE failed: the reply is not JSON", lang::log::PRIORITY_WARNING},
        {"dropped", R"([{"path": "/getstate", "times": 1000, "kind": "drop"}])", nullptr, "/getstate",
         "REQUEST_GETSTATE failed: no reply", lang::log::PRIORITY_WARNING},
        {"score beyond 32 bits", "[]", R"({"secondsToRelease": 0, "score": 4294967303, "level": 1})",
         "/getstate", "REQUEST_GETSTATE failed: \"score\" is out of range", lang::log::PRIORITY_ERROR},
        {"level beyond int", "[]", R"({"secondsToRelease": 0, "score": 1, "level": 1e10})", "/getstate",
         "REQUEST_GETSTATE failed: \"level\" is out of range", lang::log::PRIORITY_ERROR},
        {"race end beyond 32 bits", "[]",
         R"({"secondsToRelease": 0, "score": 1, "level": 1,
             "upcomingRace": {"raceId": 7, "secondsToRaceEnd": 2147483648}})",
         "/getstate", "REQUEST_GETSTATE failed: \"upcomingRace.secondsToRaceEnd\" is out of range",
         lang::log::PRIORITY_ERROR},
        // A race without its id would be voted for, and its race events asked for, as race -1.
        {"race without an id", "[]",
         R"({"secondsToRelease": 0, "score": 1, "level": 1,
             "upcomingRace": {"secondsToRaceEnd": 86400, "raceIncidents": {"secondsToNextIncident": 1}}})",
         "/getstate", "REQUEST_GETSTATE failed: \"upcomingRace.raceId\" is missing",
         lang::log::PRIORITY_ERROR},
        {"race over at once", R"([{"path": "/getstate", "times": 1000, "kind": "pastDue"}])", nullptr,
         "/getstate", nullptr, lang::log::PRIORITY_WARNING},
        {"race event 500",
         R"([{"path": "/startnextincident", "times": 1000, "kind": "status", "status": 500}])", nullptr,
         "/startnextincident", "REQUEST_STARTNEXTINCIDENT failed: status 500", lang::log::PRIORITY_WARNING},
        {"next race event due at once",
         R"([{"path": "/startnextincident", "times": 1000, "kind": "pastDue"}])", nullptr,
         "/startnextincident", nullptr, lang::log::PRIORITY_WARNING},
        {"race event reply without race events", "[]",
         R"({"secondsToRelease": 0, "score": 1, "level": 1,
             "upcomingRace": {"raceId": 99, "secondsToRaceEnd": 86400, )"
         R"("raceIncidents": {"secondsToNextIncident": 1}}})",
         "/startnextincident", nullptr, lang::log::PRIORITY_WARNING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gameserver::GameServer& server = startServer(std::string(R"({"launchAt": 100, )") + LONG_RACE +
                                                     R"(, "failures": )" + c.failures + "}");
        if (c.replacement) {
            server.replaceStateDocument(util::JSON().parse(c.replacement));
        }
        startApp();
        support::LogCapture log;
        runFrames(60 * 60); // a minute
        const auto requests = server.received(c.path);
        EXPECT_GE(requests.size(), 4u);
        EXPECT_LE(requests.size(), 7u)
            << "1 s, doubling: at 0, 1, 3, 7, 15 and 31 s, give or take the jitter";
        int said = 0;
        for (const lang::log::Event& record : log.records) {
            if (record.priority <= lang::log::PRIORITY_WARNING) {
                EXPECT_TRUE(c.said && record.message == c.said) << record.message;
                EXPECT_EQ(record.priority, c.priority) << record.message;
                ++said;
            }
        }
        EXPECT_EQ(said, c.said ? 1 : 0);
        for (const auto& request : server.received("/startnextincident")) {
            EXPECT_EQ(request.body.find("\"raceId\":-1"), std::string::npos);
        }
        m_app.reset();
        m_server.reset();
    }
}

TEST_F(GameServerRequestTest, ARaceThatStillWaitsForAVoteAfterItsCloseIsAskedAgainPaced) {
    // The race runs, but the server never fills its karts: a vote is still asked for after its close, the
    // first race event.
    gameserver::GameServer& server =
        startServer(R"({"launchAt": 100, "races": [{"raceId": 7, "track": "CANYON",
        "endAt": 86400, "events": [{"at": 5, "duration": 30, "incidentId": "7-1", "kart": "1.A", )"
                    R"("type": "BOOST",
        "points": 5}]}]})");
    startApp();
    runFrames(60 * 60); // the server's clock stands at 0: a race event is due every 5 s
    EXPECT_GE(server.received("/startnextincident").size(), 5u);
    const auto states = server.received("/getstate");
    EXPECT_GE(states.size(), 5u) << "asked again after the close until the vote is no longer needed";
    EXPECT_LE(states.size(), 8u)
        << "the first state, then at 5 s and after pauses of 1 s doubling: 6, 8, 12, 20 "
           "and 36 s, give or take the jitter";
}

TEST_F(GameServerRequestTest, ARefusedConnectionIsAskedAgainAfterAPauseThatDoubles) {
    startApp(); // the settings name a port nobody listens on
    support::LogCapture log;
    runFrames(60 * 20);
    EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "", "REQUEST_GETSTATE failed: connection refused"), 1);
    EXPECT_EQ(log.count(lang::log::PRIORITY_INFO, "", "/getstate/"), 5) << "at 0, 1, 3, 7 and 15 s";
    EXPECT_TRUE(m_app->getState().isNull());
}

TEST_F(GameServerRequestTest, TheFirstAnswerAfterTroubleEndsThePauseAndSaysSo) {
    gameserver::GameServer& server =
        startServer(std::string(R"({"launchAt": 100, )") + LONG_RACE +
                    R"(, "failures": [{"path": "/getstate", "times": 2, "kind": "drop"}]})");
    GameApp& app = startApp();
    support::LogCapture log;
    runFrames(60 * 60);
    const auto requests = server.received("/getstate");
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].status, 200);
    EXPECT_TRUE(app.getState().isObject());
    EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "", "REQUEST_GETSTATE failed: no reply"), 1);
    EXPECT_EQ(log.count(lang::log::PRIORITY_INFO, "", "REQUEST_GETSTATE succeeds again"), 1);
}

TEST_F(GameServerRequestTest, AScreenRequestAskedEveryFrameGoesOutOncePerPause) {
    static const lang::event::Event<void(net::HttpResponse)> ANSWERED;
    static const lang::event::Event<void()> FAILED;
    gameserver::GameServer& server = startServer(
        R"({"launchAt": 100, "failures": [{"path": "/handleincident", "times": 1000, "kind": "status", )"
        R"("status": 500}]})");
    GameApp& app = startApp();
    support::LogCapture log;
    util::JSON body = util::JSON::Members();
    body["deviceId"] = app.deviceId();
    body["incidentId"] = "7-1";
    const GameServerRequest claim = GameServerRequest::post("/handleincident", app.deviceId() + "7-1", body);
    for (int frame = 0; frame < 60 * 60; ++frame) {
        app.sendScreenRequest(claim, ANSWERED, FAILED); // a tap every frame
        runFrames(1);
    }
    EXPECT_GE(server.received("/handleincident").size(), 4u);
    EXPECT_LE(server.received("/handleincident").size(), 7u);
    EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "", "REQUEST_INCIDENT failed: status 500"), 1);
}

TEST_F(GameServerRequestTest, A409RaisesTheForceUpdateFlagAtTheNextEventProcessing) {
    gameserver::GameServer& server = startServer(apptest::QUIET_SCENARIO, "2.0.0");
    GameApp& app = startApp();
    app.refreshState();
    // Wait for the reply's handler only: it posts the force update for the processing after.
    ASSERT_TRUE(pumpUntil([&server] { return !server.received().empty(); }));
    while (app.isRequestInFlight()) {
        lang::event::process(0);
    }
    EXPECT_FALSE(app.isForceUpdateNeeded());
    lang::event::process(0);
    EXPECT_TRUE(app.isForceUpdateNeeded());
    EXPECT_EQ(server.received()[0].status, 409);
    EXPECT_TRUE(app.getState().isNull());
}

TEST_F(GameServerRequestTest, AKartIdentificationRefusedWith409RaisesTheForceUpdateFlag) {
    startServer(apptest::QUIET_SCENARIO);
    GameApp& app = startApp();
    net::HttpResponse refused;
    refused.status = 500;
    lang::event::post(dmma::Qr::KART_IDENTIFICATION_ERROR, refused);
    lang::event::process(0);
    lang::event::process(0);
    EXPECT_FALSE(app.isForceUpdateNeeded()) << "other failures are the scan screen's";
    refused.status = 409;
    lang::event::post(dmma::Qr::KART_IDENTIFICATION_ERROR, refused);
    lang::event::process(0);
    lang::event::process(0);
    EXPECT_TRUE(app.isForceUpdateNeeded());
}

TEST_F(GameServerRequestTest, ARefusedReplyKeepsThePreviousDocument) {
    // A race that ends one second in makes the next state request due after that second.
    const char* const replies[] = {"notJson", "score beyond 32 bits"};
    for (const char* reply : replies) {
        SCOPED_TRACE(reply);
        const bool notJson = std::string(reply) == "notJson";
        gameserver::GameServer& server = startServer(std::string(R"({
            "launchAt": 100, "score": 5, "races": [{"raceId": 1, "track": "CANYON", "endAt": 1}],
            "failures": [)") + (notJson ? R"({"path": "/getstate", "at": 1, "kind": "notJson"})" : "") +
                                                     "]}");
        GameApp& app = startApp();
        runFrames(1);
        const util::JSON first = app.getState();
        ASSERT_TRUE(first.hasObject("upcomingRace"));
        server.advanceClock(1);
        if (!notJson) {
            server.replaceStateDocument(
                util::JSON().parse(R"({"secondsToRelease": 0, "score": 4294967303, "level": 1})"));
        }
        for (int frame = 0; frame < 120 && server.received("/getstate").size() < 2; ++frame) {
            runFrames(1);
        }
        runFrames(30); // within the pause that follows
        EXPECT_EQ(server.received("/getstate").size(), 2u);
        EXPECT_EQ(app.getState(), first);
        EXPECT_EQ(app.getPlayerScore(), 5);
        m_app.reset();
        m_server.reset();
    }
}

TEST_F(GameServerRequestTest, TheDocumentIsLoggedWithoutVoucherCodeOrDeviceId) {
    gameserver::GameServer& server = startServer(R"({"launchAt": 0, "voucherCode": "SECRET-VOUCHER"})");
    server.replaceStateDocument(util::JSON().parse(
        R"({"secondsToRelease": 0, "score": 1, "level": 1, "voucherCode": "SECRET-VOUCHER", )"
        R"("deviceId": "X"})"));
    GameApp& app = startApp();
    support::LogCapture log;
    ASSERT_TRUE(refreshAndWait());
    std::string code;
    EXPECT_TRUE(app.getIsGameLiveAndVoucherCode(code));
    EXPECT_EQ(code, "SECRET-VOUCHER");
    const std::string deviceId = getDeviceID();
    bool logged = false;
    for (const lang::log::Event& record : log.records) {
        EXPECT_EQ(record.message.find("SECRET-VOUCHER"), std::string::npos) << record.message;
        EXPECT_EQ(record.message.find(deviceId), std::string::npos) << record.message;
        logged |= record.message.rfind("REQUEST_GETSTATE_COMPLETE ", 0) == 0;
    }
    EXPECT_TRUE(logged);
}

/// The requests of the application object against a server that answers texts the test sets, byte for
/// byte, so that a reply can hold what no JSON writer writes.
class RawReplyTest : public apptest::RawReplyFixture {
protected:
    /// The records at WARNING or above.
    static std::vector<std::string> troubles(const support::LogCapture& log) {
        std::vector<std::string> said;
        for (const lang::log::Event& record : log.records) {
            if (record.priority <= lang::log::PRIORITY_WARNING) {
                said.push_back(record.message);
            }
        }
        return said;
    }
};

TEST_F(RawReplyTest, AStateReplyThatIsNotStrictJSONIsRefusedAndTheGoodStateKept) {
    const char* const texts[] = {
        R"({"secondsToRelease": 100, "score": -, "level": 3})",
        R"({"secondsToRelease": 100, "score": 0700, "level": 3})",
        R"({"secondsToRelease": 100, "score" 700, "level": 3})",
        R"({"secondsToRelease": 100, "score": 700 "level": 3})",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        reply("/getstate", R"({"secondsToRelease": 100, "score": 5, "level": 3})");
        GameApp& app = startApp();
        runFrames(1);
        ASSERT_EQ(app.getPlayerScore(), 5);
        const std::string good = app.getState().toString(false);
        const std::string saved = io::test::readFile(appdata("save.json"));
        ASSERT_NE(saved.find(R"("score":5,)"), std::string::npos) << saved;

        reply("/getstate", text);
        const int before = asked("/getstate");
        support::LogCapture log;
        // The state is due again after the slow period of a document without a race; then a minute.
        lang::System::advanceStoppedClock(GameApp::NO_RACE_POLL_SECONDS * 1000000LL);
        runFrames(60 * 60);
        EXPECT_EQ(app.getPlayerScore(), 5);
        EXPECT_EQ(app.getState().toString(false), good);
        EXPECT_EQ(io::test::readFile(appdata("save.json")), saved);
        EXPECT_EQ(troubles(log), std::vector<std::string>{"REQUEST_GETSTATE failed: the reply is not JSON"});
        EXPECT_GE(asked("/getstate") - before, 4) << "asked again after each pause";
        EXPECT_LE(asked("/getstate") - before, 7)
            << "1 s, doubling: at 0, 1, 3, 7, 15 and 31 s, give or take";
        m_app.reset();
        ::unlink(appdata("save.json").c_str());
    }
}

TEST_F(RawReplyTest, AnEmptyRaceEventReplyIsRefusedWhileNullMeansNoRaceEvents) {
    struct Case {
        const char* name;
        const char* text;
        const char* open; // the id of the race event open after a minute, or empty for none
        const char* said; // the one trouble logged, or null for none
    };
    const Case cases[] = {
        {"empty", "", "5-1", "REQUEST_STARTNEXTINCIDENT failed: the reply is not JSON"},
        {"blank", " \r\n\t ", "5-1", "REQUEST_STARTNEXTINCIDENT failed: the reply is not JSON"},
        {"null", "null", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A race on, its karts chosen, with a race event open and the next one due at once.
        reply("/getstate", R"({"secondsToRelease": 0, "score": 1, "level": 1, "upcomingRace": {"raceId": 5,
            "secondsToRaceEnd": 600, "selectedKarts": ["a", "b", "c"],
            "raceIncidents": {"secondsToNextIncident": 0, "currentIncident": {"secondsToEnd": 300,
            "kart": "1.A", "incidentType": "BOOST", "points": 5, "resolution": "TAP",
            "incidentId": "5-1"}}}})");
        reply("/startnextincident", c.text);
        const int before = asked("/startnextincident");
        GameApp& app = startApp();
        support::LogCapture log;
        runFrames(1);
        ASSERT_TRUE(app.getRaceIncident());
        runFrames(60 * 60); // a minute
        const int raceEventRequests = asked("/startnextincident") - before;
        EXPECT_GE(raceEventRequests, 4) << "asked again after each pause";
        EXPECT_LE(raceEventRequests, 7) << "1 s, doubling, give or take the jitter";
        EXPECT_EQ(app.getRaceIncident() ? app.getRaceIncident()->incidentId : "", c.open);
        EXPECT_EQ(troubles(log), c.said ? std::vector<std::string>{c.said} : std::vector<std::string>{});
        m_app.reset();
    }
}

TEST(GameServerSettingsTest, TheBaseAddressMustBeHttpsButForLoopbackInDevelopment) {
    struct Case {
        std::string address;
        const char* loopbackHttp;
        /// The base address the requests start with; empty: refused.
        const char* base;
        /// What the refusal says after the address, if anything.
        std::string why = "";
        /// How the refusal shows the address, when not as lang::log::outside() shows it.
        std::string shown = "";
    };
    const std::string host = "its host is neither a host name nor an IP address";
    const std::string port = "its port is not a number from 1 to 65535";
    const Case cases[] = {
        {"https://games.example.org", "false", "https://games.example.org"},
        {"https://games.example.org/", "false", "https://games.example.org"},
        {"https://games.example.org:8443/api/", "false", "https://games.example.org:8443/api"},
        {"https://[2001:db8::1]:8443", "false", "https://[2001:db8::1]:8443"},
        {"http://127.0.0.1:8440", "true", "http://127.0.0.1:8440"},
        {"http://localhost:8440", "true", "http://localhost:8440"},
        {"http://[::1]:8440", "true", "http://[::1]:8440"},
        {"http://games.example.org", "true", ""},
        {"http://127.0.0.1:8440", "false", "", "\"gameServerLoopbackHttp\" is false"},
        {"http://127.0.0.1@games.example.org", "true", "", "it holds a user name or a password",
         "http://***@games.example.org"},
        {"http://games.example.org#127.0.0.1", "true", "",
         "it has a query or a fragment, which the request paths would follow"},
        {"ftp://127.0.0.1", "true", ""},
        {"https://", "false", "", "it names no host"},
        {"https://:443", "false", "", "it names no host"},
        {"https:// ", "false", "", host},
        {"https://exa mple.com", "false", "", host},
        {"https://exa_mple.com", "false", "", host},
        {"https://256.1.1.1", "false", "", host},
        {"https://[::1", "false", "", host},
        {"https://games.example.org:99999", "false", "", port},
        {"https://games.example.org:port", "false", "", port},
        {"https://games.example.org:0", "false", "", port},
        {"https://user@games.example.org", "false", "", "it holds a user name or a password",
         "https://***@games.example.org"},
        {"https://games.example.org?season=2", "false", "",
         "it has a query or a fragment, which the request paths would follow"},
        {"https://games.example.org#", "false", "",
         "it has a query or a fragment, which the request paths would follow"},
        {"https://games.example.org/a b", "false", "", "it is not a well-formed absolute URL"},
        {"http://localhost:8440/\x1B[2J", "true", "", "it is not a well-formed absolute URL"},
    };
    util::Settings& settings = util::Settings::instance();
    settings.set("clientVersion", "1.0.0");
    settings.set("requestSalt", TEST_SALT);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address + " loopback http " + c.loopbackHttp);
        settings.set("gameServerAddress", c.address);
        settings.set("gameServerLoopbackHttp", c.loopbackHttp);
        std::string base;
        std::string refusal;
        try {
            base = GameServerSettings::read().baseAddress;
        } catch (const lang::Exception& e) {
            refusal = e.what();
        }
        EXPECT_EQ(base, c.base);
        if (*c.base == '\0') {
            // Set by util::Settings::set(): from no file or variable.
            const std::string why = c.why.empty() ? "" : ": " + c.why;
            EXPECT_EQ(refusal,
                      "Setting \"gameServerAddress\" must be an https address, or an http one on this "
                      "machine (localhost, 127.x.x.x or [::1]) when \"gameServerLoopbackHttp\" is true, "
                      "not \"" +
                          (c.shown.empty() ? lang::log::outside(c.address) : c.shown) + "\"" + why);
        }
    }
    settings.reset();
}

TEST(GameServerSettingsTest, ARefusedAddressShowsNoUserPartAndNoRawControlByte) {
    util::Settings& settings = util::Settings::instance();
    const std::pair<std::string, std::string> cases[] = {
        {"https://player:hunter2@games.example.org/", "\"https://***@games.example.org/\""},
        {"https://a:b@c@exa mple.com", "\"https://***@exa mple.com\""},
        // Whatever a URL parser would take for the user part, everything before the last "@" is hidden
        // but for the scheme and its slashes: libcurl reads a user part after one to three slashes or
        // none, and a value pasted with a blank first, or with a tab after the colon, has no scheme.
        {"https://user:secretpass@games.example", "\"https://***@games.example\""},
        {"https:/user:secretpass@games.example", "\"https:/***@games.example\""},
        {"https:///user:secretpass@games.example/x@y", "\"https:///***@y\""},
        {"https:user:secretpass@games.example?a@b", "\"https:***@b\""},
        {"user:secretpass@games.example", "\"user:***@games.example\""},
        {" https://user:secretpass@games.example", "\"***@games.example\""},
        {"//user:secretpass@games.example", "\"***@games.example\""},
        {"https:\t//user:secretpass@games.example", "\"https:***@games.example\""},
        {"https://user:secret#pass@games.example", "\"https://***@games.example\""},
        {"https://user:secret/pass@games.example", "\"https://***@games.example\""},
        {"https://user:secret?pass@games.example", "\"https://***@games.example\""},
        {"https://user:secretpass/@games.example", "\"https://***@games.example\""},
        {"https://user:secretpass?@games.example", "\"https://***@games.example\""},
        {"https://user:secretpass#@games.example", "\"https://***@games.example\""},
        {"https://games.example.org/\x1B]0;x\x07\n[ERROR]: forged",
         "\"https://games.example.org/\\u001B]0;x\\u0007\\n[ERROR]: forged\""},
    };
    for (const auto& [address, shown] : cases) {
        SCOPED_TRACE(lang::log::outside(address));
        settings.set("gameServerAddress", address);
        std::string refusal;
        try {
            GameServerSettings::checkAddress();
        } catch (const lang::Exception& e) {
            refusal = e.what();
        }
        EXPECT_NE(refusal.find(", not " + shown), std::string::npos) << refusal;
        EXPECT_EQ(refusal.find("hunter2"), std::string::npos);
        EXPECT_EQ(refusal.find("secret"), std::string::npos);
        EXPECT_EQ(refusal.find('\n'), std::string::npos);
    }
    settings.reset();
}

} // namespace
