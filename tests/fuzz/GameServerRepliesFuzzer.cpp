// Reads arbitrary bytes as the game server's replies and plays them through the application and its screens,
// headless, as a start of the program would. The input holds up to three bodies, each ended by a line "--":
//
//     <the state document, the answer of "/getstate/<device id>">
//     --
//     <the race-event reply, the answer of "/startnextincident">
//     --
//     <the vote reply, the answer of "/selectcontestants">
//
// A loopback server answers each request with its body (status 200; a missing body is "{}"). A fresh
// application object on a 1024 x 768 headless screen (the bundle the build generated, fresh folders, a
// clock that moves with the frames) passes the splash screen, takes the state and, when it asks for them,
// the race events, with a few frames after each; when the vote bar stands, the vote reply comes as its
// answer; when the document holds a new race result, the results screen opens and plays its score sequence.
// Nothing of it may throw, and the sanitizers watch every sum; which documents the application refuses is
// for its own tests to say.

#include "ScratchFolder.h"

#include <Components/Registration.h>
#include <atomic>
#include <core/GameApp.h>
#include <core/GameStateManager.h>
#include <core/Singleton.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <framework/App.h>
#include <gr/gles2/GL_Context.h>
#include <gr/gles2/HeadlessGLHost.h>
#include <httplib.h>
#include <io/DirectoryRoots.h>
#include <lang/EventQueue.h>
#include <lang/OutsideWork.h>
#include <lang/System.h>
#include <memory>
#include <mutex>
#include <net/HttpResponse.h>
#include <pf/AlertBox.h>
#include <pf/Launcher.h>
#include <pf/RecordingLauncherBackend.h>
#include <pf/ScriptedAlertBackend.h>
#include <screens/MainState.h>
#include <screens/MainVoteState.h>
#include <string>
#include <thread>
#include <util/Settings.h>

namespace {

constexpr int SCREEN_WIDTH = 1024;
constexpr int SCREEN_HEIGHT = 768;
constexpr float FRAME_DT = 1.0f / 30.0f;

/// The three bodies of an input.
struct Replies {
    std::string state = "{}";
    std::string raceEvents = "{}";
    std::string vote = "{}";
};

Replies splitReplies(const std::string& input) {
    Replies replies;
    std::string* bodies[] = {&replies.state, &replies.raceEvents, &replies.vote};
    std::size_t start = 0;
    for (std::string* body : bodies) {
        if (start > input.size()) {
            break;
        }
        const std::size_t end = input.find("\n--\n", start);
        *body = input.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? input.size() + 1 : end + 4;
    }
    return replies;
}

/// Answers the game server's paths with the bodies of the input being played.
class ReplyServer {
public:
    ReplyServer() {
        const auto answer = [this](const std::string Replies::*body) {
            return [this, body](const httplib::Request&, httplib::Response& response) {
                std::lock_guard<std::mutex> lock(m_mutex);
                response.set_content(m_replies.*body, "application/json");
            };
        };
        m_server.Get(R"(/getstate/.*)", answer(&Replies::state));
        m_server.Post("/startnextincident", answer(&Replies::raceEvents));
        m_server.Post("/selectcontestants", answer(&Replies::vote));
        m_server.Post("/handleincident", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("{}", "application/json");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        if (m_port <= 0) {
            std::abort();
        }
        // Bound and listening already: a request made before the loop runs waits in the backlog.
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }

    ~ReplyServer() {
        m_server.stop();
        m_thread.join();
    }

    ReplyServer(const ReplyServer&) = delete;
    ReplyServer& operator=(const ReplyServer&) = delete;

    void serve(const Replies& replies) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_replies = replies;
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port); }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::mutex m_mutex;
    Replies m_replies;
};

void presentNothing() {}

/// What lives from one input to the next: the screen, the server and the platform's stand-ins.
struct Stage {
    gr::gles2::HeadlessGLHost host{SCREEN_WIDTH, SCREEN_HEIGHT};
    lang::Ptr<gr::Context> context =
        gr::gles2::GL_createContext(SCREEN_WIDTH, SCREEN_HEIGHT, gr::Context::ORIENTATION_0, &presentNothing);
    ReplyServer server;
    std::shared_ptr<pf::RecordingLauncherBackend> launcher = std::make_shared<pf::RecordingLauncherBackend>();
    std::shared_ptr<pf::ScriptedAlertBackend> alerts = std::make_shared<pf::ScriptedAlertBackend>();
};

Stage* stage = nullptr;

/// Runs `count` frames of FRAME_DT, the clock moving with them; the replies under way are queued first, so
/// that each reaches the same frame on every run.
void frames(GameApp& app, int count) {
    auto& context = static_cast<gr::gles2::GL_Context&>(*stage->context);
    for (int frame = 0; frame < count; ++frame) {
        lang::OutsideWork::waitUntilIdle(300000);
        lang::System::advanceStoppedClock(static_cast<std::int64_t>(FRAME_DT * 1e6f));
        context.setScreenFramebuffer(stage->host.unseenFramebuffer());
        app.update(FRAME_DT, stage->context.get(), framework::App::FLAG_UPDATE | framework::App::FLAG_DRAW);
    }
}

/// Runs frames until no game-server request is under way, at most `limit`.
void framesUntilAnswered(GameApp& app, int limit) {
    for (int frame = 0; frame < limit && app.isRequestInFlight(); ++frame) {
        frames(app, 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::filesystem::path& folder = fuzz::makeScratchFolder("zelmar-game-server-replies-fuzz");
    for (const char* name : {"appdata", "cache"}) {
        std::filesystem::create_directory(folder / name);
    }
    io::detail::setAppdataPath((folder / "appdata").string() + "/");
    io::detail::setFileCachePath((folder / "cache").string() + "/");
    io::detail::setBundlePath(ZELMAR_BUNDLE_DIR "/");
    dmma::registerTypes();
    lang::System::stopClock();
    stage = new Stage; // kept to the end of the process, which the GL driver outlives badly
    util::Settings& settings = util::Settings::instance();
    settings.set("registryKey", std::string(64, 'A'));
    settings.set("clientVersion", "1.0.0");
    settings.set("requestSalt", "FuzzSaltOfTwentyChrs");
    settings.set("gameServerLoopbackHttp", "true");
    settings.set("gameServerAddress", stage->server.url());
    // No cloud: the login fails at once and is logged.
    settings.set("cloudAddress", "http://127.0.0.1:1");
    settings.set("cloudLoopbackHttp", "true");
    settings.set("clientId", "fuzz");
    settings.set("clientSecret", "FuzzClientSecretOfThirtyTwoChars");
    settings.set("keyDerivationIterations", "1");
    pf::Launcher::setBackend(stage->launcher);
    pf::AlertBox::setBackend(stage->alerts);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Replies replies = splitReplies(std::string(reinterpret_cast<const char*>(data), size));
    stage->server.serve(replies);
    const std::filesystem::path appdata = fuzz::scratchFolder() / "appdata";
    std::filesystem::remove_all(appdata);
    std::filesystem::create_directory(appdata);

    auto app = std::make_unique<GameApp>(nullptr, stage->context.get());
    app->createEcsRoot();
    app->setTutorialDisplayed(true);
    app->listenToGameServer();
    // The splash screen, then the state; a race event that falls due is asked for and answered.
    for (int step = 0; step < 4; ++step) {
        frames(*app, 10);
        framesUntilAnswered(*app, 60);
    }
    if (Singleton<MainVoteState>::m_instance) {
        net::HttpResponse answer;
        answer.status = 200;
        answer.body = replies.vote;
        lang::event::post(SELECTION_RESPONSE, answer);
        frames(*app, 10);
    }
    if (Singleton<MainState>::m_instance && app->isNewRaceResultAvailable()) {
        app->stateManager().applyTransition("SHOW_RESULTS");
        frames(*app, 90);
    }
    app.reset();
    lang::event::process(0);
    return 0;
}
