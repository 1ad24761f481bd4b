// Reading the start-up file of the bundle before the window exists.

#include "framework/FakeOSInterface.h"
#include "io/RootsFixture.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <framework/App.h>
#include <framework/QuitSignals.h>
#include <framework/Startup.h>
#include <gtest/gtest.h>
#include <io/IOException.h>
#include <future>
#include <lang/Thread.h>
#include <lua/LuaException.h>
#include <net/HttpRequest.h>
#include <poll.h>
#include <string>
#include <support/ExceptionMessage.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <util/Settings.h>
#include <vector>

namespace {

class StartupFileTest : public io::test::RootsFixture {
protected:
    void SetUp() override {
        RootsFixture::SetUp();
        util::Settings::instance().set("configureDelayMs", "0");
        io::test::writeFile(bundle("config.lua"), "name = \"from config.lua\"\n");
        io::test::writeFile(bundle("x.lua"), "name = \"from x.lua\"\n");
    }
    void TearDown() override { util::Settings::instance().reset(); }

    /// The configuration that configure() reads for a command line of `arguments`.
    static framework::App::Configuration configureWith(std::vector<std::string> arguments) {
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        framework::test::FakeOSInterface os(static_cast<int>(argv.size()), argv.data());
        framework::App::Configuration config;
        framework::configure(config, os);
        return config;
    }
};

TEST_F(StartupFileTest, TheProgramAloneReadsConfigLuaAndAnArgumentNamesAnotherFile) {
    EXPECT_EQ(configureWith({"prog"}).name, "from config.lua");
    EXPECT_EQ(configureWith({"prog", "x.lua"}).name, "from x.lua");
    EXPECT_EQ(configureWith({"prog", "x.lua", "ignored.lua"}).name, "from x.lua");
}

TEST_F(StartupFileTest, ANameThatCouldLeaveTheBundleIsRefusedBeforeAnythingIsRead) {
    io::test::writeFile(outside("escape.lua"), "name = \"escaped\"\n");
    for (const char* name :
         {"../escape.lua", "/etc/hostname", "sub/../../escape.lua", "..", "a/..", "\\x.lua"}) {
        SCOPED_TRACE(name);
        try {
            configureWith({"prog", name});
            ADD_FAILURE() << "read";
        } catch (const io::IOException& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("The start-up file \"") + name + "\" must be a path inside the bundle");
        }
    }
    // A name that only looks alike is a name like any other.
    io::test::writeFile(bundle("..x.lua"), "name = \"dots\"\n");
    EXPECT_EQ(configureWith({"prog", "..x.lua"}).name, "dots");
}

TEST_F(StartupFileTest, TheFileCannotReachTheInterpretersLoaders) {
    for (const char* loader : {"dofile", "loadfile", "loadstring", "require"}) {
        SCOPED_TRACE(loader);
        io::test::writeFile(bundle("config.lua"),
                            std::string("name = ") + loader + " == nil and \"absent\" or \"there\"\n");
        EXPECT_EQ(configureWith({"prog"}).name, "absent");
        io::test::writeFile(bundle("config.lua"), std::string(loader) + "(\"x.lua\")\n");
        EXPECT_THROW(configureWith({"prog"}), lua::LuaException);
    }
}

/// The steps of configure() at which a quit signal can land.
enum class Step {
    WAITING, ///< blocked in the wait before reading the start-up file
    RUNNING, ///< past the wait: the start-up file is open and its chunk about to run or running
};

/// Whether the thread `tid` of this process is blocked in poll(), as QuitSignals::waitFor() waits: the
/// number of the system call it is in heads /proc/self/task/<tid>/syscall ("running" while it runs).
bool blockedInPoll(pid_t tid) {
    std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long number = -1;
    if (!(file >> number)) {
        return false;
    }
#ifdef SYS_poll
    if (number == SYS_poll) {
        return true;
    }
#endif
    return number == SYS_ppoll;
}

/// Waits, for five minutes at most, until the thread `tid` that runs configure() reaches `step`; `watch` is
/// an inotify descriptor that watches the start-up file being opened. Returns whether it got there.
bool reachStep(Step step, pid_t tid, int watch) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (std::chrono::steady_clock::now() < end) {
        if (step == Step::WAITING) {
            if (blockedInPoll(tid)) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        // The file is opened only after the wait and its last look for a signal.
        pollfd opened = {watch, POLLIN, 0};
        if (::poll(&opened, 1, 100) > 0) {
            alignas(inotify_event) char events[4096];
            if (::read(watch, events, sizeof events) > 0) {
                return true;
            }
        }
    }
    return false;
}

TEST_F(StartupFileTest, AQuitSignalEndsTheWaitAndAFileThatNeverEnds) {
    const struct {
        const char* delayMs;
        const char* file;
        Step step;
        int signal;
        const char* message;
    } cases[] = {
        {"600000", "name = \"slow start\"\n", Step::WAITING, SIGTERM,
         "Stopped by SIGTERM while waiting to read config.lua"},
        {"0", "while true do end\n", Step::RUNNING, SIGINT, "Stopped by SIGINT while running config.lua"},
        {"0", "name = \"x\"\nrepeat name = name .. \"\" until false\n", Step::RUNNING, SIGTERM,
         "Stopped by SIGTERM while running config.lua"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        util::Settings::instance().set("configureDelayMs", c.delayMs);
        io::test::writeFile(bundle("config.lua"), c.file);
        const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, bundle("config.lua").c_str(), IN_OPEN), 0);
        const framework::QuitSignals signals;
        const pid_t configuring = ::gettid();
        std::thread sender([&c, configuring, watch] {
            // Sent in any case, so that configure() ends even when the step was not seen.
            EXPECT_TRUE(reachStep(c.step, configuring, watch))
                << "configure() did not reach the step in 30 s";
            ::kill(::getpid(), c.signal);
        });
        EXPECT_EQ(support::messageOf<lang::Exception>([] { configureWith({"prog"}); }), c.message);
        sender.join();
        ::close(watch);
    }
}

} // namespace

namespace {

bool httpTransportLoaded() {
    void* loaded = ::dlopen("libcurl.so.4", RTLD_LAZY | RTLD_NOLOAD);
    if (loaded != nullptr) {
        ::dlclose(loaded);
    }
    return loaded != nullptr;
}

} // namespace

// The program may end as soon as the preparation does: a load still under way at exit would run while the
// process tears down, where libcurl's TLS library finds its own state gone.
TEST(StartupPreparation, EndingThePreparationWaitsForItsLoads) {
    std::promise<void> loads;
    std::atomic<bool> loaded{false};
    // The loads end a while after the preparation is asked to end, which must wait for them.
    std::thread loader([&loads, &loaded] {
        lang::Thread::sleep(200);
        loaded = true;
        loads.set_value();
    });
    { const framework::StartUpPreparation preparation(loads.get_future()); }
    EXPECT_TRUE(loaded);
    loader.join();
}

// In a process of its own, so that nothing has loaded the transport or gathered the font names yet.
TEST(StartupPreparation, ThePreparationLoadsTheHttpTransport) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const bool loadedBefore = httpTransportLoaded();
            { const framework::StartUpPreparation preparation = framework::prepareStartUp(); }
            std::exit(!loadedBefore && httpTransportLoaded() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
