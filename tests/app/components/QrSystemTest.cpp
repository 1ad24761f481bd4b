// The QR system: decoded codes, the scan request to the local game server and what its answers do.

#include "Components/QrSystem.h"

#include "Components/Qr.h"
#include "Components/QrScanner.h"
#include "GameServer.h"
#include "app/QrTestImages.h"
#include "ecs/SceneSupport.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ecs/Host.h>
#include <gtest/gtest.h>
#include <io/TestFiles.h>
#include <iterator>
#include <lang/EventQueue.h>
#include <lang/OutsideWork.h>
#include <lang/System.h>
#include <string>
#include <thread>
#include <util/SHA1.h>
#include <util/Settings.h>
#include <vector>

namespace {

using lang::Ptr;

// Given to the client's settings and to the game server alike, and used once more to recompute the
// hash of a request. All three uses have to agree.
const std::string QR_TEST_SALT = "QrTestSaltQrTestSalt";

/// A scene with a QR system, a camera that plays one frame of a folder, and the local game server, which
/// knows the code "Q" as the kart "G". The clock is stopped: it moves with the frames, as in a headless run.
class QrSystemTest : public test::SceneTest {
protected:
    void SetUp() override {
        // The clock is stopped and the settings are written before the base class builds the
        // scene, so the QR system meets them from its first moment.
        lang::System::stopClock();
        util::Settings& settings = util::Settings::instance();
        settings.set("cameraFrameRate", "200");
        settings.set("cameraDevices", "false");
        settings.set("clientVersion", "1.0.0");
        settings.set("requestSalt", QR_TEST_SALT);
        settings.set("gameServerLoopbackHttp", "true");
        // An empty text gives a blank picture, so the camera never finds a code by itself and
        // decode() alone decides what is reported and when. The test that needs a real picture
        // overwrites this file.
        qrtest::writeCameraFrame(m_frames.path() + "/frame.pgm", "");
        settings.set("cameraFrames", m_frames.path());
        SceneTest::SetUp();
        m_links.push_back(lang::event::listen(dmma::Qr::QRCODE_DECODED, [this](const std::string& code) {
            m_events.push_back("decoded " + code);
        }));
        m_links.push_back(lang::event::listen(
            dmma::Qr::KART_IDENTIFIED, [this](const std::string& kind, const std::string& code) {
                m_events.push_back("identified " + kind + " " + code);
            }));
        m_links.push_back(lang::event::listen(
            dmma::Qr::KART_IDENTIFICATION_ERROR, [this](const net::HttpResponse& response) {
                m_events.push_back("error " + std::to_string(response.status));
            }));
    }

    void TearDown() override {
        // The scene goes first, while the listeners are still in place; then the links are
        // released and events still queued are thrown away, so none reaches the next test.
        // Settings and clock belong to the whole process and are therefore put back.
        SceneTest::TearDown();
        m_links.clear();
        lang::event::clearEvents();
        util::Settings::instance().set("cameraFrames", "");
        lang::System::startClock();
    }

    void addSystems() override {
        SceneTest::addSystems();
        m_system = new dmma::QrSystem;
        ecs::host::addSystem(dmma::QrSystem::TYPE, m_system.get());
    }

    /// Starts the local game server with `failures` and points the settings at it.
    void serve(std::vector<gameserver::ScenarioFailure> failures = {}) {
        gameserver::Scenario scenario;
        scenario.glimmets["Q"] = "G";
        scenario.failures = std::move(failures);
        m_server = std::make_unique<gameserver::GameServer>(scenario, "1.0.0", QR_TEST_SALT);
        // The address is read only after the start, because with port 0 the system picks a free
        // port at that moment. Calling serve() again replaces the server, along with its address
        // and the requests it has recorded.
        m_server->start(0);
        util::Settings::instance().set("gameServerAddress", m_server->url());
    }

    /// A dmma::Qr on a new entity under the root.
    dmma::Qr* qr(bool identify) {
        auto* component = new dmma::Qr;
        // The flag is set before the component joins the scene, and the flush below completes the
        // attachment, so the caller gets a component that is already in use.
        component->setIdentify(identify);
        m_root->addChild(new ecs::Entity("scan"))->addComponent(component);
        ecs::flushEntityEvents();
        return component;
    }

    /// One frame of `dt` seconds, by which the clock moves first: the logic pass, the deferred events, the
    /// entity-event flush.
    void frame(float dt = 1.0f / 60) {
        // Seconds become whole microseconds, and the added half rounds to the nearest: 1/60 s
        // gives 16667 instead of 16666. A frame of 0 s leaves the clock where it is.
        lang::System::advanceStoppedClock(static_cast<std::int64_t>(dt * 1e6f + 0.5f));
        m_system->call(ecs::System::UPDATE_LOGIC, dt);
        // Events go out after the logic pass, so what that pass posts reaches m_events within the
        // same frame.
        lang::event::process(dt);
        ecs::flushEntityEvents();
    }

    /// `count` frames.
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            frame();
        }
    }

    /// Moves the clock by `milliseconds`, then runs a frame in which no more time passes.
    void passMs(std::int64_t milliseconds) {
        lang::System::advanceStoppedClock(milliseconds * 1000);
        frame(0.0f);
    }

    /// Frames in which no time passes, until `done` or five minutes of real time, which only a hang takes:
    /// for what the game server delivers. Before each frame the request under way is waited for, so that its
    /// outcome arrives in that frame however busy the machine is.
    template <class F>
    void frameUntil(F done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        // The limit uses real time because the application's clock stands still here. Running out
        // of time ends the loop without an error, so callers check the result afterwards.
        while (!done() && std::chrono::steady_clock::now() < end) {
            lang::OutsideWork::waitUntilIdle(1000);
            frame(0.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    /// Expects the pause after a failure to lie within a tenth of `stepMs` (and within 1 s to 60 s), the
    /// camera to stay closed until its last millisecond and to open when it has passed.
    void expectPauseOf(std::int64_t stepMs) {
        const std::int64_t pause = m_system->pacer().waitMs();
        // For a step of 1000 ms the lower limit is 1000, not 900, and the upper one 1100. For
        // 60000 ms the range is 54000 to 60000, because the ceiling cuts off the upper tenth.
        EXPECT_GE(pause, std::max<std::int64_t>(stepMs - stepMs / 10, 1000)) << stepMs;
        EXPECT_LE(pause, std::min<std::int64_t>(stepMs + stepMs / 10, 60000)) << stepMs;
        // With the clock stopped the pause can be cut to the millisecond: one short of its end the
        // camera must still be closed, and the last one must open it.
        passMs(pause - 1);
        EXPECT_FALSE(cameraOpen()) << "before the pause of " << stepMs << " ms ends";
        passMs(1);
        EXPECT_TRUE(cameraOpen()) << "once the pause of " << stepMs << " ms has passed";
    }

    /// Has the scanner report `code`, as its worker would.
    void decode(const std::string& code) {
        // A failure here leaves this helper only, which is enough to keep a missing scanner from
        // being used; the calling test goes on.
        ASSERT_TRUE(m_system->scanner());
        m_system->scanner()->qrRecognized(true, code);
    }

    // False also when there is no scanner at all, so a closed camera and a missing one look the
    // same to the checks.
    bool cameraOpen() const { return m_system->scanner() && m_system->scanner()->isCameraOpen(); }

    io::test::TemporaryFolder m_frames;
    Ptr<dmma::QrSystem> m_system;
    // Empty until serve() is called; a test resets it to make the address refuse connections.
    std::unique_ptr<gameserver::GameServer> m_server;
    // The listeners stay connected through these links, which is why TearDown() releases them
    // before the fixture's members go.
    std::vector<Ptr<lang::event::Link>> m_links;
    std::vector<std::string> m_events;
};

TEST_F(QrSystemTest, AnIdentifiedCodePostsTheKartAndKeepsTheCameraClosed) {
    serve();
    support::LogCapture log;
    qr(true);
    frame();
    ASSERT_TRUE(cameraOpen());
    decode("Q");
    frameUntil([this] { return m_events.size() == 2; });
    EXPECT_EQ(m_events, (std::vector<std::string>{"decoded Q", "identified G Q"}));
    EXPECT_FALSE(cameraOpen());
    for (const lang::log::Event& record : log.records) {
        // The code is looked for with its quotation marks, since a lone letter Q could turn up in
        // an unrelated message.
        EXPECT_EQ(record.message.find("\"Q\""), std::string::npos)
            << "the code reached the log: " << record.message;
    }

    const std::vector<gameserver::GameServer::Received> requests = m_server->received("/scanglimmet");
    ASSERT_EQ(requests.size(), 1u);
    // The body opens with {"deviceId":" which is 13 characters long, so the id starts at index 13.
    // It is 40 hexadecimal digits, and the whole body is rebuilt from it below to check that
    // nothing else was sent.
    const std::string deviceId = requests[0].body.substr(13, 40);
    EXPECT_EQ(deviceId.find_first_not_of("0123456789ABCDEF"), std::string::npos) << deviceId;
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, "{\"deviceId\":\"" + deviceId + "\",\"qrCode\":\"Q\"}");
    // The hash covers the device id, the code and the salt in this order, with no separators
    // between them.
    EXPECT_EQ(requests[0].hash, util::SHA1::hash(deviceId + "Q" + QR_TEST_SALT));
    EXPECT_EQ(requests[0].clientVersion, "1.0.0");
    EXPECT_EQ(requests[0].contentType, "application/json");
}

TEST_F(QrSystemTest, AnAnswerThatIsNoIdentificationPostsTheErrorAndReopensTheCameraOnceDue) {
    gameserver::ScenarioFailure conflict;
    conflict.path = "/scanglimmet";
    conflict.status = 409;
    gameserver::ScenarioFailure notJson = conflict;
    // The copy still carries status 409, but its kind decides the answer: the error event reports
    // status 200 for a reply whose body cannot be read as JSON.
    notJson.kind = gameserver::ScenarioFailure::Kind::NotJson;
    const struct {
        const char* what;
        gameserver::ScenarioFailure failure;
        const char* error;
    } cases[] = {{"409", conflict, "error 409"}, {"a 200 that is not JSON", notJson, "error 200"}};
    qr(true);
    frame();
    for (const auto& c : cases) {
        serve({c.failure});
        m_events.clear();
        decode("Q");
        frameUntil([this] { return m_events.size() == 2; });
        EXPECT_EQ(m_events, (std::vector<std::string>{"decoded Q", c.error})) << c.what;
        EXPECT_FALSE(cameraOpen()) << c.what << ": the next identification is not due yet";
        // The wait is asked for instead of written out, because the second case is the second
        // failure in a row and its pause is longer than the first.
        passMs(m_system->pacer().waitMs());
        EXPECT_TRUE(cameraOpen()) << c.what;
    }
}

TEST_F(QrSystemTest, ARefusedConnectionIsLoggedOnceAndTheCameraReopensOnceDue) {
    serve();
    const std::string address = m_server->url();
    m_server.reset(); // nobody listens there any more
    util::Settings::instance().set("gameServerAddress", address);
    support::LogCapture log;
    qr(true);
    frame();
    const std::int64_t steps[] = {1000, 2000, 4000};
    for (int attempt = 0; attempt < 3; ++attempt) {
        decode("Q");
        frame();
        EXPECT_FALSE(cameraOpen()) << "closed while the request runs";
        // A refused connection yields no HTTP response and no error event, so the end of the
        // attempt is recognised by the growing streak instead of by m_events.
        frameUntil([this, attempt] { return m_system->pacer().streak() == attempt + 1; });
        ASSERT_EQ(m_system->pacer().streak(), attempt + 1);
        EXPECT_EQ(m_system->requestsRunning(), 0);
        expectPauseOf(steps[attempt]); // 1 s, then 2 s, then 4 s
        ASSERT_TRUE(cameraOpen());
    }
    // The three attempts fail for the same reason, so a single warning covers them all.
    EXPECT_EQ(
        log.count(lang::log::PRIORITY_WARNING, "", "Scan request /scanglimmet failed: connection refused"),
        1);
    EXPECT_EQ(m_events, (std::vector<std::string>(3, "decoded Q")));
}

TEST_F(QrSystemTest, FailuresInARowDoubleThePauseUpToAMinuteAndASuccessEndsIt) {
    serve();
    support::LogCapture log;
    qr(true);
    frame();
    // The step doubles with each failure. After 32000 it would reach 64000, which the ceiling
    // turns into 60000, and it stays there for the eighth failure.
    const std::int64_t expected[] = {1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000};
    for (const std::int64_t step : expected) {
        // The scenario knows only the code "Q", so this one is answered with status 404 each time.
        decode("UNKNOWN");
        frameUntil([this] { return m_events.size() == 2; });
        ASSERT_EQ(m_events, (std::vector<std::string>{"decoded UNKNOWN", "error 404"}));
        m_events.clear();
        expectPauseOf(step);
    }
    EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "", "Scan request /scanglimmet failed: status 404"), 1);

    decode("Q");
    frameUntil([this] { return m_events.size() == 2; });
    EXPECT_EQ(m_events, (std::vector<std::string>{"decoded Q", "identified G Q"}));
    EXPECT_EQ(m_system->pacer().streak(), 0);
    EXPECT_TRUE(m_system->pacer().isDue());
    EXPECT_EQ(m_system->pacer().nextStepMs(), 1000) << "a later failure pauses 1 s again";
    EXPECT_EQ(log.count(lang::log::PRIORITY_INFO, "", "Scan request /scanglimmet answered again"), 1);
    // One request for each of the eight failures and one for the success, 9 in all: the pauses
    // cause no repeated sending by themselves.
    EXPECT_EQ(m_server->received("/scanglimmet").size(), std::size(expected) + 1);
}

TEST_F(QrSystemTest, EachKindOfFailureIsLoggedWhenItBegins) {
    gameserver::ScenarioFailure notJson;
    notJson.path = "/scanglimmet";
    notJson.kind = gameserver::ScenarioFailure::Kind::NotJson;
    notJson.times = 2;
    gameserver::ScenarioFailure down = notJson;
    down.kind = gameserver::ScenarioFailure::Kind::Status;
    down.status = 500;
    down.times = 1;
    // The failures are used up in the order given: two replies that are not JSON, then one status
    // 500. The fourth attempt meets a working server with an unknown code and gets 404.
    serve({notJson, down});
    support::LogCapture log;
    qr(true);
    frame();
    for (int attempt = 0; attempt < 4; ++attempt) {
        decode(attempt == 3 ? "UNKNOWN" : "Q");
        frameUntil([this] { return m_events.size() == 2; });
        m_events.clear();
        passMs(m_system->pacer().waitMs());
    }
    std::vector<std::string> warnings;
    for (const lang::log::Event& record : log.records) {
        if (record.priority == lang::log::PRIORITY_WARNING) {
            warnings.push_back(record.message);
        }
    }
    // Four failed attempts leave three warnings, because the second repeats the kind of the first.
    // A new kind is reported at once, although no success came in between.
    EXPECT_EQ(warnings, (std::vector<std::string>{"Scan request /scanglimmet failed: the reply is not JSON",
                                                  "Scan request /scanglimmet failed: status 500",
                                                  "Scan request /scanglimmet failed: status 404"}));
}

TEST_F(QrSystemTest, WhileEveryComponentIsPausedTheCameraStaysClosedAndNothingIsSent) {
    serve();
    dmma::Qr* asking = qr(true);
    dmma::Qr* listening = qr(false);
    frame();
    ASSERT_TRUE(cameraOpen());
    listening->setPaused(true);
    frame();
    EXPECT_TRUE(cameraOpen()) << "one component still asks";
    asking->setPaused(true);
    frame();
    EXPECT_FALSE(cameraOpen());
    // The scanner still exists while everything is paused, so a late result can arrive. It must be
    // dropped without an announcement, not kept for the time after the pause.
    decode("Q"); // a decode that was under way
    // Two seconds of the application's clock, long enough for a delayed announcement or request to
    // show up.
    frames(120);
    lang::event::process(0);
    EXPECT_TRUE(m_events.empty());
    EXPECT_TRUE(m_server->received("/scanglimmet").empty());

    asking->setPaused(false);
    frame();
    EXPECT_TRUE(cameraOpen());
}

TEST_F(QrSystemTest, OneCodeIsAnnouncedOnceAndSentOnceWhateverTheNumberOfComponents) {
    serve();
    // One component that asks for identification is enough to send the code. The listening one
    // neither prevents that nor adds an announcement or a request of its own.
    qr(false);
    qr(true);
    frame();
    decode("Q");
    frameUntil([this] { return m_events.size() == 2; });
    EXPECT_EQ(m_events, (std::vector<std::string>{"decoded Q", "identified G Q"}));
    EXPECT_EQ(m_server->received("/scanglimmet").size(), 1u);
}

TEST_F(QrSystemTest, WithoutIdentificationTheCameraStaysOpenAndNothingIsSent) {
    serve();
    qr(false);
    frame();
    decode("Q");
    frame();
    decode("Q");
    frame();
    lang::event::process(0);
    // Reading the same code twice announces it twice: without identification there is no pause and
    // no filter for repeats.
    EXPECT_EQ(m_events, (std::vector<std::string>{"decoded Q", "decoded Q"}));
    EXPECT_TRUE(cameraOpen());
    EXPECT_TRUE(m_server->received("/scanglimmet").empty());
}

TEST_F(QrSystemTest, TheLastComponentToLeaveEndsTheScannerAndTheRequestUnderWay) {
    gameserver::ScenarioFailure slow;
    slow.path = "/scanglimmet";
    slow.kind = gameserver::ScenarioFailure::Kind::Slow;
    // Five minutes, far beyond the 3 s allowed below, so a quick end can only come from cancelling
    // the request.
    slow.delayMs = 300000;
    serve({slow});
    dmma::Qr* component = qr(true);
    frame();
    decode("Q");
    frame();
    // Makes sure the server has received the request and is holding back its answer. Without this
    // the component could leave before there was anything to cancel.
    ASSERT_TRUE(m_server->waitForHeldAnswers(1));
    const auto before = std::chrono::steady_clock::now();
    component->getEntity()->detachFromParent();
    // The component's departure takes effect in this flush, so the measured time includes shutting
    // down the scanner and the request.
    ecs::flushEntityEvents();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3))
        << "cancelled, not waited out";
    EXPECT_EQ(m_system->scanner(), nullptr);
    EXPECT_EQ(m_system->requestsRunning(), 0);
    lang::event::process(0);
    // A cancelled request is not reported as an error; only the earlier decode was announced.
    EXPECT_EQ(m_events, std::vector<std::string>{"decoded Q"});

    qr(true);
    frame();
    ASSERT_TRUE(m_system->scanner()) << "a new scanner for the next component";
    EXPECT_EQ(m_system->scanner()->getPosition(), pf::Camera::POSITION_BACK)
        << "tried the front camera first";
}

TEST_F(QrSystemTest, ACodeHeldToTheCameraLeadsToOneRequest) {
    // The picture is replaced before the component starts the camera, so the code takes the whole
    // way from the image file through the decoder to the server, without decode().
    qrtest::writeCameraFrame(m_frames.path() + "/frame.pgm", "Q");
    serve();
    qr(true);
    frameUntil([this] { return m_events.size() == 2; });
    EXPECT_EQ(m_events, (std::vector<std::string>{"decoded Q", "identified G Q"}));
    // Decodes still under way when the camera closed end meanwhile, and send nothing.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    frameUntil([&end] { return std::chrono::steady_clock::now() > end; });
    EXPECT_EQ(m_server->received("/scanglimmet").size(), 1u);
    EXPECT_EQ(m_events.size(), 2u);
    EXPECT_FALSE(cameraOpen());
}

} // namespace
