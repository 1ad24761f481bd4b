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
        for (const char* name : {"xdg", "xdg/dashmoor-companion", "xdg-cache", "run"}) {
            ASSERT_EQ(::mkdir(outside(name).c_str(), 0700), 0);
        }
        io::test::writeFile(outside("run/quit.script"), "frames 120\ncapture last.png\n");
        m_gameServer.start(0);
    }

    void TearDown() override {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        util::Settings::instance().reset();
    }

    /// Lists the service "ads" at `adsUrl` in the program's cached service configuration, so that its ad
    /// manager comes with its first frame, before any login.
    void cacheAdsService(const std::string& adsUrl) {
        io::detail::setAppdataPath(outside("xdg/dashmoor-companion/"));
        nimbl::SecureStorage().set("IdentityLevel1ConfigCache", cloudtest::FakeCloudServer::configWith(adsUrl));
        io::detail::setAppdataPath(appdata(""));
    }

    /// Runs the program headless on the cloud at `cloudUrl` until its script ends; the seconds from its last
    /// frame to its exit, or a negative number when it did not end normally.
    double secondsFromLastFrameToExit(const std::string& cloudUrl) {
        const std::string command = "cd '" + outside("run") + "' && exec '" DASHMOOR_EXECUTABLE
                                    "' --headless --script quit.script > output 2>&1";
        support::ChildEnvironment environment(
            {
                "XDG_DATA_HOME=" + outside("xdg"),
                "XDG_CACHE_HOME=" + outside("xdg-cache"),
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
        const std::string capture = outside("run/last.png");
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

    std::string output() const { return io::test::readFile(outside("run/output")); }

    gameserver::GameServer m_gameServer{
        gameserver::Scenario::fromFile(DASHMOOR_SOURCE_DIR "/tools/gameserver/scenarios/demo.json"),
        util::Settings::instance().getString("clientVersion", "1.0.0"),
        util::Settings::instance().getString("requestSalt", "FakeDevelopmentSalt1")};
    pid_t m_pid = -1;
};

TEST_F(AppShutdownTest, QuitsSoonAfterItsLastFrameWhenTheCloudNeverAnswers) {
    // The login's request hangs; the ad fetch and the install tracker's request wait for its token.
    nettest::RawServer cloud;
    nettest::RawServer ads;
    cacheAdsService(ads.url("/ads/1.0/"));
    const double seconds = secondsFromLastFrameToExit(cloud.url(""));
    ASSERT_GE(seconds, 0.0) << output();
    EXPECT_LT(seconds, 5.0) << output();
    std::printf("TIMING %f\n", seconds);
}

TEST_F(AppShutdownTest, QuitsSoonAfterItsLastFrameWhenTheAdsServiceNeverAnswers) {
    // The login succeeds; the ad fetch and the install tracker's request hang.
    cloudtest::FakeCloudServer cloud;
    nettest::RawServer ads;
    cloud.setConfigReply({200, cloudtest::FakeCloudServer::configWith(ads.url("/ads/1.0/")), {}});
    cacheAdsService(ads.url("/ads/1.0/"));
    const double seconds = secondsFromLastFrameToExit(cloud.url());
    ASSERT_GE(seconds, 0.0) << output();
    EXPECT_LT(seconds, 5.0) << output();
    std::printf("TIMING %f\n", seconds);
    EXPECT_EQ(cloud.logins().size(), 1u);
}

} // namespace
