// Reading the start-up file of the bundle before the window exists.

#include "framework/FakeOSInterface.h"
#include "io/RootsFixture.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <framework/App.h>
#include <framework/QuitSignals.h>
#include <framework/Startup.h>
#include <gtest/gtest.h>
#include <io/IOException.h>
#include <future>
#include <lang/Thread.h>
#include <lua/LuaException.h>
#include <net/HttpRequest.h>
#include <string>
#include <support/ExceptionMessage.h>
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

TEST_F(StartupFileTest, AQuitSignalEndsTheWaitAndAFileThatNeverEnds) {
    const struct {
        const char* delayMs;
        const char* file;
        int signal;
        const char* message;
    } cases[] = {
        {"600000", "name = \"slow start\"\n", SIGTERM, "Stopped by SIGTERM while waiting to read config.lua"},
        {"0", "while true do end\n", SIGINT, "Stopped by SIGINT while running config.lua"},
        {"0", "name = \"x\"\nrepeat name = name .. \"\" until false\n", SIGTERM,
         "Stopped by SIGTERM while running config.lua"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        util::Settings::instance().set("configureDelayMs", c.delayMs);
        io::test::writeFile(bundle("config.lua"), c.file);
        const framework::QuitSignals signals;
        const auto start = std::chrono::steady_clock::now();
        std::thread sender([signal = c.signal] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            ::kill(::getpid(), signal);
        });
        EXPECT_EQ(support::messageOf<lang::Exception>([] { configureWith({"prog"}); }), c.message);
        sender.join();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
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
