// The real program quits soon after its last frame whatever the cloud does: its login, its ad requests and
// its install tracker's request wait for no reply when it ends.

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
#include <spawn.h>
#include <string>
#include <support/ChildEnvironment.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <util/Settings.h>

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
        nimbl::SecureStorage().set("IdentityLevel1ConfigCache", cloudtest::FakeCloudServer::configWith(adsUrl));
        io::detail::setAppdataPath(appdata(""));
    }

    /// Starts the program prepared by prepareRun() headless with `arguments`, on the cloud at `cloudUrl` and
    /// the game server at `gameServerUrl`; false when it could not be started.
    bool start(const std::string& arguments, const std::string& cloudUrl, const std::string& gameServerUrl) {
        const std::string command = "cd '" + m_run + "run' && exec '" DASHMOOR_EXECUTABLE "' --headless " +
                                    arguments + " > output 2>&1";
        support::ChildEnvironment environment(
            {
                "XDG_DATA_HOME=" + m_run + "xdg",
                "XDG_CACHE_HOME=" + m_run + "xdg-cache",
                "ZELMAR_CONFIGURE_DELAY_MS=0",
                "ZELMAR_BUNDLE=" DASHMOOR_BUNDLE_DIR,
                "ZELMAR_SETTINGS=" DASHMOOR_SOURCE_DIR "/settings/development.json",
                "ZELMAR_GAME_SERVER_ADDRESS=" + gameServerUrl,
                "ZELMAR_CLOUD_ADDRESS=" + cloudUrl,
            },
            [](const std::string& name) {
                return name != "XDG_DATA_HOME" && name != "XDG_CACHE_HOME" && name.rfind("ZELMAR_", 0) != 0;
            });
        const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
        if (::posix_spawn(&m_pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environment.envp()) != 0) {
            m_pid = -1;
            return false;
        }
        return true;
    }

    /// Waits for the started program to end, calling `watch` every few milliseconds meanwhile; its exit
    /// status, or -1 when it did not end normally within five minutes.
    int waitForExit(const std::function<void()>& watch = [] {}) {
        const Clock::time_point deadline = Clock::now() + std::chrono::minutes(5);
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

    gameserver::GameServer m_gameServer{
        gameserver::Scenario::fromFile(DASHMOOR_SOURCE_DIR "/tools/gameserver/scenarios/demo.json"),
        util::Settings::instance().getString("clientVersion", "1.0.0"),
        util::Settings::instance().getString("requestSalt", "FakeDevelopmentSalt1")};
    pid_t m_pid = -1;
    /// The folder of the current run, ending in "/".
    std::string m_run;
};

TEST_F(AppShutdownTest, QuitsSoonAfterItsLastFrameWhateverTheCloudDoes) {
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
        const double seconds = secondsFromLastFrameToExit(c.loginAnswered ? cloud.url() : silentCloud.url(""));
        ASSERT_GE(seconds, 0.0) << output();
        // Waiting for a reply of those servers would take minutes; how prompt the shutdown is, the tests of
        // the parts tell. The bound leaves a busy machine and the sanitizers their time for the rest of it.
        EXPECT_LT(seconds, 60.0) << output();
        EXPECT_EQ(cloud.logins().size(), c.loginAnswered ? 1u : 0u);
    }
}

TEST_F(AppShutdownTest, ASignalDuringAStateRequestThatNeverEndsQuitsAtOnce) {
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
        // The frame's wait for the reply would last a minute; the bound leaves the shutdown its time.
        EXPECT_LT(Clock::now() - signalled, std::chrono::seconds(30)) << output();
        EXPECT_NE(output().find("[INFO]: Quitting on SIGTERM\n"), std::string::npos) << output();
    }
}

} // namespace
