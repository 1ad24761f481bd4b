// The time from the program's start to its first drawn frame, headless over the generated bundle, against
// its peers: a minimal EGL + GLES2 program that opens the same headless window and draws one textured quad
// (bench/app/peer), and the splash screen's own loads of the shared sprite sheets
// (SplashState::loadSharedSheets, the same files through the same scene resource scope), which a run makes
// in its second frame.
//
// Each start is a process of its own (start/StartToFirstFrameMain.cpp, which links what the application's
// executable links), so that the whole start-up counts: loading the libraries, making the GL context,
// compiling shaders, reading the bundle's fonts and sounds. The process runs the application the way the
// program's headless shell does, with the development settings, against a local game server playing the
// demo scenario in this process, and writes the moment its first frame was drawn and the processor time it
// had taken; the time counted runs from just before the process is started to that moment. A later start
// keeps the data and cache folders of an earlier one (the registry, the save file and the GL driver's
// shader cache); a first start has empty ones, and is set against the peer's own first start, on empty
// folders too.

#include "HeadlessAppScene.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <core/GameApp.h>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <io/FileInputStream.h>
#include <memory>
#include <screens/SplashState.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <support/ChildEnvironment.h>
#include <sys/wait.h>
#include <util/JSON.h>

#include "GameServer.h"
#include "Scenario.h"

namespace {

const std::string SOURCE_DIR = DASHMOOR_SOURCE_DIR;
const std::string SETTINGS_FILE = SOURCE_DIR + "/settings/development.json";

std::string developmentSetting(const std::string& key) {
    io::FileInputStream stream(SETTINGS_FILE);
    return util::toJSON(stream).getString(key);
}

/// The local game server the started programs ask, playing the demo scenario on its real clock.
gameserver::GameServer& demoServer() {
    static gameserver::GameServer* server = [] {
        auto* made = new gameserver::GameServer(
            gameserver::Scenario::fromFile(SOURCE_DIR + "/tools/gameserver/scenarios/demo.json"),
            developmentSetting("clientVersion"), developmentSetting("requestSalt"));
        made->start(0);
        return made;
    }();
    return *server;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// What a start took up to its first frame, in seconds.
struct StartTimes {
    double wall = -1; ///< from just before the process started; negative after SkipWithError
    double cpu = 0;   ///< the processor time of all its threads
};

/// Starts `program` with the time file's name and then `mode`, when given, as its arguments, on the data and
/// cache folders below `folder`, and waits for it.
StartTimes startProgram(benchmark::State& state, const std::string& folder, std::string program,
                        const char* mode) {
    const std::string timeFile = folder + "/first-frame";
    const std::string output = folder + "/output";
    std::remove(timeFile.c_str());

    support::ChildEnvironment environment({
        "ALSOFT_DRIVERS=null",
        "MESA_GLES_VERSION_OVERRIDE=2.0",
        "ZELMAR_CONFIGURE_DELAY_MS=0",
        "ZELMAR_SETTINGS=" + SETTINGS_FILE,
        "ZELMAR_GAME_SERVER_ADDRESS=" + demoServer().url(),
        "XDG_DATA_HOME=" + folder + "/data",
        "XDG_CACHE_HOME=" + folder + "/cache",
    });
    std::string argument = timeFile;
    std::string modeArgument = mode ? mode : "";
    char* const argv[] = {program.data(), argument.data(), mode ? modeArgument.data() : nullptr, nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);

    const auto started = std::chrono::steady_clock::now().time_since_epoch();
    pid_t child = 0;
    const int error = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environment.envp());
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (error != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        state.SkipWithError(("the started program failed:\n" + readFile(output)).c_str());
        return {};
    }
    std::int64_t drawn = 0;
    std::int64_t cpu = 0;
    std::istringstream(readFile(timeFile)) >> drawn >> cpu;
    StartTimes times;
    times.wall =
        static_cast<double>(drawn - std::chrono::duration_cast<std::chrono::nanoseconds>(started).count()) /
        1e9;
    times.cpu = static_cast<double>(cpu) / 1e9;
    return times;
}

/// The application, up to its first frame.
const char* const APPLICATION = START_TO_FIRST_FRAME;
/// The peer: a minimal EGL + GLES2 program opening the same headless window and drawing one textured quad.
const char* const MINIMAL = MINIMAL_FIRST_FRAME;

/// Times each iteration's start of `program`: the wall time as the benchmark's (manual) time, the started
/// program's processor time in the counter "cpu_s" (seconds per start; the table's CPU column is this
/// process's). A later start finds the data and cache folders of an untimed earlier one; a `first` start
/// has new, empty ones each time. `mode`, when given, is the program's second argument.
void timeStarts(benchmark::State& state, const char* program, bool first, const char* mode = nullptr) {
    const io::test::TemporaryFolder shared;
    if (!first && startProgram(state, shared.path(), program, mode).wall < 0) {
        return;
    }
    double cpu = 0;
    for (auto _ : state) {
        std::unique_ptr<io::test::TemporaryFolder> own;
        if (first) {
            own = std::make_unique<io::test::TemporaryFolder>();
        }
        const StartTimes times = startProgram(state, (first ? *own : shared).path(), program, mode);
        if (times.wall < 0) {
            return;
        }
        state.SetIterationTime(times.wall);
        cpu += times.cpu;
    }
    state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}

void BM_StartToFirstFrame(benchmark::State& state) {
    timeStarts(state, APPLICATION, false);
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_FirstStartToFirstFrame(benchmark::State& state) {
    timeStarts(state, APPLICATION, true);
}
BENCHMARK(BM_FirstStartToFirstFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// What a user waits for: a later start through the splash to the first frame drawn while the main screen is
// open, so that work moved past the first frame counts too. Its peer is the minimal program's later start
// plus the splash's sheet loads.
void BM_StartToMainScreen(benchmark::State& state) {
    timeStarts(state, APPLICATION, false, "main-screen");
}
BENCHMARK(BM_StartToMainScreen)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The peer's starts, timed the same way: the later start against the application's later start, the first
// start (where the GL driver's shader cache starts empty too) against the application's first start.
void BM_MinimalEGLFirstFrame(benchmark::State& state) {
    timeStarts(state, MINIMAL, false);
}
BENCHMARK(BM_MinimalEGLFirstFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_MinimalEGLFirstStart(benchmark::State& state) {
    timeStarts(state, MINIMAL, true);
}
BENCHMARK(BM_MinimalEGLFirstStart)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_SplashSheetLoads(benchmark::State& state) {
    gr::Context* context = appbench::headlessAppScene().context.get();
    std::unique_ptr<GameApp> app;
    int loaded = 0;
    for (auto _ : state) {
        state.PauseTiming();
        app.reset(); // its scene root's scope releases the sheets, so that each iteration loads them
        app = std::make_unique<GameApp>(nullptr, context);
        app->createEcsRoot();
        state.ResumeTiming();
        loaded = SplashState::loadSharedSheets();
        glFinish();
    }
    state.counters["sheets"] = loaded;
}
BENCHMARK(BM_SplashSheetLoads)->Iterations(5)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

} // namespace
