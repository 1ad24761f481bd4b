// The real program quits soon after its last frame whatever the cloud does: its login, its ad requests and
// its install tracker's request wait for no reply when it ends, nor for a host name that never resolves.

#include "app/AppFixture.h"
#include "cloud/FakeCloudServer.h"
#include "net/LoopbackServer.h"

#include <GameServer.h>
#include <chrono>
#include <cloud/SecureStorage.h>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <io/DirectoryRoots.h>
#include <io/TestFiles.h>
#include <memory>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <support/ChildEnvironment.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <util/Settings.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

class AppShutdownTest : public io::test::RootsFixture {
protected:
    void SetUp() override {
        RootsFixture::SetUp();
        apptest::useDevelopmentSettings();
        m_gameServer.start(0);
    }

    void TearDown() override {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        util::Settings::instance().reset();
    }

    /// Fresh folders for a run of the program in "<name>/", whose cached service configuration lists the
    /// service "ads" at `adsUrl`, so that its ad manager comes with its first frame, before any login.
    void prepareRun(const std::string& name, const std::string& adsUrl) {
        m_run = outside(name + "/");
        for (const char* folder : {"", "xdg", "xdg/dashmoor-companion", "xdg-cache", "run"}) {
            ASSERT_EQ(::mkdir((m_run + folder).c_str(), 0700), 0);
        }
        io::test::writeFile(m_run + "run/quit.script", "frames 120\ncapture last.png\n");
        io::detail::setAppdataPath(m_run + "xdg/dashmoor-companion/");
        nimbl::SecureStorage().set("IdentityLevel1ConfigCache",
                                   cloudtest::FakeCloudServer::configWith(adsUrl));
        io::detail::setAppdataPath(appdata(""));
    }

    /// Starts the program prepared by prepareRun() headless with `arguments`, on the cloud at `cloudUrl` and
    /// the game server at `gameServerUrl`, with the variables `extra` ("NAME=value") added to its
    /// environment; false when it could not be started.
    bool start(const std::string& arguments, const std::string& cloudUrl, const std::string& gameServerUrl,
               const std::vector<std::string>& extra = {}) {
        return startProgram("--headless " + arguments, cloudUrl, gameServerUrl, extra);
    }

    /// As start(), with the program's own `arguments` (a window unless they say --headless).
    bool startProgram(const std::string& arguments, const std::string& cloudUrl,
                      const std::string& gameServerUrl, const std::vector<std::string>& extra) {
        const std::string command =
            "cd '" + m_run + "run' && exec '" DASHMOOR_EXECUTABLE "' " + arguments + " > output 2>&1";
        std::vector<std::string> variables = {
            "XDG_DATA_HOME=" + m_run + "xdg",
            "XDG_CACHE_HOME=" + m_run + "xdg-cache",
            "ZELMAR_CONFIGURE_DELAY_MS=0",
            "ZELMAR_BUNDLE=" DASHMOOR_BUNDLE_DIR,
            "ZELMAR_SETTINGS=" DASHMOOR_SOURCE_DIR "/settings/development.json",
            "ZELMAR_GAME_SERVER_ADDRESS=" + gameServerUrl,
            "ZELMAR_CLOUD_ADDRESS=" + cloudUrl,
        };
        variables.insert(variables.end(), extra.begin(), extra.end());
        support::ChildEnvironment environment(variables, [&extra](const std::string& name) {
            for (const std::string& variable : extra) {
                if (variable.compare(0, name.size() + 1, name + "=") == 0) {
                    return false;
                }
            }
            return name != "XDG_DATA_HOME" && name != "XDG_CACHE_HOME" && name.rfind("ZELMAR_", 0) != 0;
        });
        const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
        if (::posix_spawn(&m_pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv),
                          environment.envp()) != 0) {
            m_pid = -1;
            return false;
        }
        return true;
    }

    /// Waits for the started program to end, calling `watch` every few milliseconds meanwhile; its exit
    /// status, or -1 when it did not end normally within `bound`.
    int waitForExit(
        const std::function<void()>& watch = [] {}, Clock::duration bound = std::chrono::minutes(5)) {
        const Clock::time_point deadline = Clock::now() + bound;
        int status = 0;
        while (::waitpid(m_pid, &status, WNOHANG) == 0) {
            watch();
            if (Clock::now() > deadline) {
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    /// Runs the program prepared by prepareRun() headless on the cloud at `cloudUrl` until its script ends;
    /// the seconds from its last frame to its exit, or a negative number when it did not end normally.
    double secondsFromLastFrameToExit(const std::string& cloudUrl) {
        if (!start("--script quit.script", cloudUrl, m_gameServer.url())) {
            return -1;
        }
        // The capture is written in the last frame; the time is read when the file appears.
        const std::string capture = m_run + "run/last.png";
        Clock::time_point lastFrame{};
        const int status = waitForExit([&capture, &lastFrame] {
            if (lastFrame == Clock::time_point{} && ::access(capture.c_str(), F_OK) == 0) {
                lastFrame = Clock::now();
            }
        });
        const Clock::time_point exit = Clock::now();
        if (status != 0 || lastFrame == Clock::time_point{}) {
            return -1;
        }
        return std::chrono::duration<double>(exit - lastFrame).count();
    }

    std::string output() const { return io::test::readFile(m_run + "run/output"); }

    /// The lines of `text` that hold `part`.
    static std::vector<std::string> linesWith(const std::string& text, const std::string& part) {
        std::vector<std::string> lines;
        std::istringstream stream(text);
        for (std::string line; std::getline(stream, line);) {
            if (line.find(part) != std::string::npos) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    gameserver::GameServer m_gameServer{
        gameserver::Scenario::fromFile(DASHMOOR_SOURCE_DIR "/tools/gameserver/scenarios/demo.json"),
        util::Settings::instance().getString("clientVersion", "1.0.0"),
        util::Settings::instance().getString("requestSalt", "FakeDevelopmentSalt1")};
    pid_t m_pid = -1;
    /// The folder of the current run, ending in "/".
    std::string m_run;
};

TEST_F(AppShutdownTest, QuitsAfterItsLastFrameWithoutWaitingForTheCloudsReplies) {
    struct Case {
        const char* name;
        /// Whether the cloud answers the login; when it does not, the ad fetch and the install tracker's
        /// request wait for the login's token, else they wait for the ads service.
        bool loginAnswered;
    };
    for (const Case& c : {Case{"silent-cloud", false}, Case{"silent-ads", true}}) {
        SCOPED_TRACE(c.name);
        nettest::TricklingServer ads; // its replies never end
        nettest::TricklingServer silentCloud;
        cloudtest::FakeCloudServer cloud;
        cloud.setConfigReply({200, cloudtest::FakeCloudServer::configWith(ads.url("/ads/1.0/")), {}});
        prepareRun(c.name, ads.url("/ads/1.0/"));
        const double seconds =
            secondsFromLastFrameToExit(c.loginAnswered ? cloud.url() : silentCloud.url(""));
        ASSERT_GE(seconds, 0.0) << output();
        // Waiting for a reply of those servers would take minutes; the order of the shutdown's steps and its
        // one deadline, the tests of lang::Shutdown and of the application's end tell. The bound is only a
        // safety net that leaves a busy machine and the sanitizers their time.
        EXPECT_LT(seconds, 60.0) << output();
        EXPECT_EQ(output().find("left to end"), std::string::npos)
            << "every worker ended before the deadline";
        EXPECT_EQ(cloud.logins().size(), c.loginAnswered ? 1u : 0u);
    }
}

TEST_F(AppShutdownTest, ASignalDuringAStateRequestThatNeverEndsQuitsWithoutWaitingForItsReply) {
    // Several runs, the signal at different moments of the request: under the sanitizers, a worker still
    // inside the HTTP library while the process ends would be reported and fail the run.
    for (const int delayMs : {0, 500, 2000}) {
        SCOPED_TRACE(delayMs);
        nettest::TricklingServer gameServer; // the state request's reply never ends
        nettest::TricklingServer ads;
        cloudtest::FakeCloudServer cloud;
        cloud.setConfigReply({200, cloudtest::FakeCloudServer::configWith(ads.url("/ads/1.0/")), {}});
        prepareRun("signal-" + std::to_string(delayMs), ads.url("/ads/1.0/"));
        ASSERT_TRUE(start("--frames 1000000000", cloud.url(), gameServer.url("")));
        Clock::time_point signalled{};
        const int status = waitForExit([&] {
            if (signalled == Clock::time_point{} && gameServer.connections() > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
                ::kill(m_pid, SIGTERM);
                signalled = Clock::now();
            }
        });
        ASSERT_NE(signalled, Clock::time_point{}) << output();
        EXPECT_EQ(status, 0) << output();
        // The frame's wait for the reply would last a minute; the bound is only a safety net.
        EXPECT_LT(Clock::now() - signalled, std::chrono::seconds(30)) << output();
        EXPECT_EQ(output().find("left to end"), std::string::npos)
            << "every worker ended before the deadline";
        EXPECT_NE(output().find("[INFO]: Quitting on SIGTERM\n"), std::string::npos) << output();
    }
}

} // namespace

namespace {

TEST_F(AppShutdownTest, ASignalWhileHostNamesNeverResolveQuitsWithoutWaitingForTheLookupsAndLogsNoFailure) {
    // A name server that never answers, for every name under ".invalid": each lookup of those hosts hangs
    // until the process ends. The program runs in a window (SDL's offscreen driver), whose frames go on while
    // the requests hang, so that the ad manager gets to its banner.
    struct Case {
        const char* name;
        /// Whether the cloud answers the login; when it does not, its host name never resolves, and the
        /// ad manager's requests wait for the login's token.
        bool cloudAnswers;
        /// The lookups that hang before the signal.
        std::set<std::string> hanging;
    };
    const std::string banner = R"({"type": "ad", "adType": "banner", "contentType": "image",
                                   "content": "https://banner.invalid/banner.png"})";
    for (const Case& c : {Case{"login-and-game-server", false, {"cloud.invalid", "game.invalid"}},
                          Case{"banner-and-game-server", true, {"banner.invalid", "game.invalid"}}}) {
        SCOPED_TRACE(c.name);
        cloudtest::FakeCloudServer cloud;
        cloud.queueServiceReplies({{200, banner, {}}});
        prepareRun(c.name, cloud.serviceUrl());
        const std::string lookups = m_run + "lookups";
        ASSERT_TRUE(startProgram("--frames 1000000000",
                                 c.cloudAnswers ? cloud.url() : "https://cloud.invalid",
                                 "https://game.invalid",
                                 {"LD_PRELOAD=" NEVER_RESOLVES_LIBRARY, "NEVER_RESOLVES_LOG=" + lookups,
                                  "SDL_VIDEODRIVER=offscreen",
                                  // The sanitizer's runtime is then not the first library, which is fine
                                  // here. The run is leak-checked: the GL driver stays loaded to the end, so
                                  // what it keeps for the window is still reachable then.
                                  "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1"}));
        bool signalled = false;
        const int status = waitForExit(
            [&] {
                if (signalled) {
                    return;
                }
                std::set<std::string> hung;
                for (const std::string& line : linesWith(io::test::readFile(lookups), ".invalid")) {
                    hung.insert(line);
                }
                if (hung == c.hanging) {
                    ::kill(m_pid, SIGTERM);
                    signalled = true;
                }
            },
            // Before the lookups were abandoned, the program waited for them for good.
            std::chrono::minutes(5));
        ASSERT_TRUE(signalled) << io::test::readFile(lookups) << output();
        EXPECT_EQ(status, 0) << output();
        const std::string log = output();
        EXPECT_NE(log.find("[INFO]: Quitting on SIGTERM\n"), std::string::npos) << log;
        // Nothing was left at the shutdown's deadline, and the cancelled login is no failure to tell.
        EXPECT_EQ(log.find("left to end"), std::string::npos) << log;
        EXPECT_EQ(log.find("Cloud login at"), std::string::npos) << log;
        EXPECT_EQ(linesWith(log, "[ERROR]"), std::vector<std::string>{}) << log;
        // What the run keeps is on disk: the registry with the installation id, and the analytics store.
        const std::string data = m_run + "xdg/dashmoor-companion/";
        EXPECT_EQ(::access((data + "zelmar.registry").c_str(), F_OK), 0) << log;
        EXPECT_EQ(::access((data + "nimbl_analog.pb").c_str(), F_OK), 0) << log;
        EXPECT_EQ(cloud.logins().size(), c.cloudAnswers ? 1u : 0u);
    }
}

} // namespace
