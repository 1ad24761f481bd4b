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

    /// Runs the program prepared by prepareRun() headless on the cloud at `cloudUrl` until its script ends;
    /// the seconds from its last frame to its exit, or a negative number when it did not end normally.
    double secondsFromLastFrameToExit(const std::string& cloudUrl) {
        const std::string command = "cd '" + m_run + "run' && exec '" DASHMOOR_EXECUTABLE
                                    "' --headless --script quit.script > output 2>&1";
        support::ChildEnvironment environment(
            {
                "XDG_DATA_HOME=" + m_run + "xdg",
                "XDG_CACHE_HOME=" + m_run + "xdg-cache",
                "ZELMAR_CONFIGURE_DELAY_MS=0",
                "ZELMAR_BUNDLE=" DASHMOOR_BUNDLE_DIR,
                "ZELMAR_SETTINGS=" DASHMOOR_SOURCE_DIR "/settings/development.json",
                "ZELMAR_GAME_SERVER_ADDRESS=" + m_gameServer.url(),
                "ZELMAR_CLOUD_ADDRESS=" + cloudUrl,
            },
            [](const std::string& name) {
                return name != "XDG_DATA_HOME" && name != "XDG_CACHE_HOME" && name.rfind("ZELMAR_", 0) != 0;
            });
        const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
        if (::posix_spawn(&m_pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environment.envp()) != 0) {
            m_pid = -1;
            return -1;
        }
        // The capture is written in the last frame; the time is read when the file appears.
        const std::string capture = m_run + "run/last.png";
        const Clock::time_point deadline = Clock::now() + std::chrono::minutes(5);
        Clock::time_point lastFrame{};
        int status = 0;
        while (::waitpid(m_pid, &status, WNOHANG) == 0) {
            if (lastFrame == Clock::time_point{} && ::access(capture.c_str(), F_OK) == 0) {
                lastFrame = Clock::now();
            }
            if (Clock::now() > deadline) {
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const Clock::time_point exit = Clock::now();
        m_pid = -1;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || lastFrame == Clock::time_point{}) {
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
        nettest::RawServer ads; // takes the connection and never answers
        nettest::RawServer silentCloud;
        cloudtest::FakeCloudServer cloud;
        cloud.setConfigReply({200, cloudtest::FakeCloudServer::configWith(ads.url("/ads/1.0/")), {}});
        prepareRun(c.name, ads.url("/ads/1.0/"));
        const double seconds = secondsFromLastFrameToExit(c.loginAnswered ? cloud.url() : silentCloud.url(""));
        ASSERT_GE(seconds, 0.0) << output();
        // Waiting for the silent server would take the 30 s after which a transfer that moves nothing fails;
        // the bound leaves a busy machine and the sanitizers their time for the rest of the shutdown.
        EXPECT_LT(seconds, 20.0) << output();
        EXPECT_EQ(cloud.logins().size(), c.loginAnswered ? 1u : 0u);
    }
}

} // namespace
