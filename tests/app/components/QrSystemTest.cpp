// The QR system: decoded codes, the scan request to the local game server and what its answers do.

#include "Components/Qr.h"
#include "Components/QrScanner.h"
#include "Components/QrSystem.h"
#include "GameServer.h"
#include "app/QrTestImages.h"
#include "ecs/SceneSupport.h"
#include "support/LogCapture.h"

#include <chrono>
#include <ecs/Host.h>
#include <gtest/gtest.h>
#include <io/TestFiles.h>
#include <lang/EventQueue.h>
#include <string>
#include <thread>
#include <util/SHA1.h>
#include <util/Settings.h>
#include <vector>

namespace {

using lang::Ptr;

const std::string QR_TEST_SALT = "QrTestSaltQrTestSalt";

/// A scene with a QR system, a camera that plays one frame of a folder, and the local game server, which
/// knows the code "Q" as the kart "G".
class QrSystemTest : public test::SceneTest {
protected:
    void SetUp() override {
        util::Settings& settings = util::Settings::instance();
        settings.set("cameraFrameRate", "200");
        settings.set("cameraDevices", "false");
        settings.set("clientVersion", "1.0.0");
        settings.set("requestSalt", QR_TEST_SALT);
        settings.set("gameServerLoopbackHttp", "true");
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
        m_links.push_back(lang::event::listen(dmma::Qr::KART_IDENTIFICATION_ERROR,
                                              [this](const net::HttpResponse& response) {
                                                  m_events.push_back("error " + std::to_string(response.status));
                                              }));
    }

    void TearDown() override {
        SceneTest::TearDown();
        m_links.clear();
        lang::event::clearEvents();
        util::Settings::instance().set("cameraFrames", "");
    }

    void addSystems() override {
        SceneTest::addSystems();
        m_system = new dmma::QrSystem;
        m_system->setFailurePause(0);
        ecs::host::addSystem(dmma::QrSystem::TYPE, m_system.get());
    }

    /// Starts the local game server with `failures` and points the settings at it.
    void serve(std::vector<gameserver::ScenarioFailure> failures = {}) {
        gameserver::Scenario scenario;
        scenario.glimmets["Q"] = "G";
        scenario.failures = std::move(failures);
        m_server = std::make_unique<gameserver::GameServer>(scenario, "1.0.0", QR_TEST_SALT);
        m_server->start(0);
        util::Settings::instance().set("gameServerAddress", m_server->url());
    }

    /// A dmma::Qr on a new entity under the root.
    dmma::Qr* qr(bool identify) {
        auto* component = new dmma::Qr;
        component->setIdentify(identify);
        m_root->addChild(new ecs::Entity("scan"))->addComponent(component);
        ecs::flushEntityEvents();
        return component;
    }

    /// One frame: the logic pass, the deferred events, the entity-event flush.
    void frame() {
        m_system->call(ecs::System::UPDATE_LOGIC, 1.0f / 60);
        lang::event::process(1.0f / 60);
        ecs::flushEntityEvents();
    }

    /// Frames until `done` or ten seconds.
    template <class F>
    void frameUntil(F done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < end) {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    /// Has the scanner report `code`, as its worker would.
    void decode(const std::string& code) {
        ASSERT_TRUE(m_system->scanner());
        m_system->scanner()->qrRecognized(true, code);
    }

    bool cameraOpen() const { return m_system->scanner() && m_system->scanner()->isCameraOpen(); }

    io::test::TemporaryFolder m_frames;
    Ptr<dmma::QrSystem> m_system;
    std::unique_ptr<gameserver::GameServer> m_server;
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
        EXPECT_EQ(record.message.find("\"Q\""), std::string::npos) << "the code reached the log: " << record.message;
    }

    const std::vector<gameserver::GameServer::Received> requests = m_server->received("/scanglimmet");
    ASSERT_EQ(requests.size(), 1u);
    const std::string deviceId = requests[0].body.substr(13, 40);
    EXPECT_EQ(deviceId.find_first_not_of("0123456789ABCDEF"), std::string::npos) << deviceId;
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, "{\"deviceId\":\"" + deviceId + "\",\"qrCode\":\"Q\"}");
    EXPECT_EQ(requests[0].hash, util::SHA1::hash(deviceId + "Q" + QR_TEST_SALT));
    EXPECT_EQ(requests[0].clientVersion, "1.0.0");
    EXPECT_EQ(requests[0].contentType, "application/json");
}

TEST_F(QrSystemTest, AnAnswerThatIsNoIdentificationPostsTheErrorAndReopensTheCamera) {
    gameserver::ScenarioFailure conflict;
    conflict.path = "/scanglimmet";
    conflict.status = 409;
    gameserver::ScenarioFailure notJson = conflict;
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
        EXPECT_TRUE(cameraOpen()) << c.what;
    }
}

TEST_F(QrSystemTest, ARefusedConnectionLogsAndReopensTheCamera) {
    serve();
    const std::string address = m_server->url();
    m_server.reset(); // nobody listens there any more
    util::Settings::instance().set("gameServerAddress", address);
    support::LogCapture log;
    qr(true);
    frame();
    decode("Q");
    frame();
    EXPECT_FALSE(cameraOpen()) << "closed while the request runs";
    frameUntil([this] { return cameraOpen(); });
    EXPECT_TRUE(cameraOpen());
    EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, "", "Error in HTTP thread"), 1);
    EXPECT_EQ(m_events, std::vector<std::string>{"decoded Q"});
}

TEST_F(QrSystemTest, OneCodeIsAnnouncedOnceAndSentOnceWhateverTheNumberOfComponents) {
    serve();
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
    EXPECT_EQ(m_events, (std::vector<std::string>{"decoded Q", "decoded Q"}));
    EXPECT_TRUE(cameraOpen());
    EXPECT_TRUE(m_server->received("/scanglimmet").empty());
}

TEST_F(QrSystemTest, TheLastComponentToLeaveEndsTheScannerAndTheRequestUnderWay) {
    gameserver::ScenarioFailure slow;
    slow.path = "/scanglimmet";
    slow.kind = gameserver::ScenarioFailure::Kind::Slow;
    slow.delayMs = 5000;
    serve({slow});
    dmma::Qr* component = qr(true);
    frame();
    decode("Q");
    frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the server holds the request
    const auto before = std::chrono::steady_clock::now();
    component->getEntity()->detachFromParent();
    ecs::flushEntityEvents();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3)) << "cancelled, not waited out";
    EXPECT_EQ(m_system->scanner(), nullptr);
    EXPECT_EQ(m_system->requestsRunning(), 0);
    lang::event::process(0);
    EXPECT_EQ(m_events, std::vector<std::string>{"decoded Q"});

    qr(true);
    frame();
    ASSERT_TRUE(m_system->scanner()) << "a new scanner for the next component";
    EXPECT_EQ(m_system->scanner()->getPosition(), pf::Camera::POSITION_BACK) << "tried the front camera first";
}

TEST_F(QrSystemTest, ACodeHeldToTheCameraLeadsToOneRequest) {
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
