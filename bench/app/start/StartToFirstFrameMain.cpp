// The program the start-up benchmark starts: `start_to_first_frame TIME_FILE [main-screen]` reads the
// settings (ZELMAR_SETTINGS and the other variables of the environment), sets up the folders of the generated
// bundle and of XDG_DATA_HOME and XDG_CACHE_HOME, and runs framework::AppController over a
// framework::HeadlessHost with the application object for one frame of 1/60 s, as `dashmoor-companion
// --headless --frames 1` does; once that frame is drawn (glFinish), it writes the monotonic clock's
// nanoseconds and its processor time to TIME_FILE, then ends the run. With `main-screen` it goes on running
// frames on the real clock, 60 a second, through the splash, until a frame is drawn while the main screen is
// open, and writes that frame's moment instead. Exit status 0, or 1 after printing why it failed.
//
// It links what dashmoor-companion links and nothing of the benchmark runner (Google Benchmark, the game
// server and its HTTP and TLS libraries), so that its start loads the libraries a user's start loads.

#include <GLES2/gl2.h>
#include <chrono>
#include <core/GameApp.h>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <framework/AppController.h>
#include <framework/HeadlessHost.h>
#include <framework/ShellOptions.h>
#include <framework/Startup.h>
#include <framework/StdoutLogger.h>
#include <gr/Context.h>
#include <screens/MainState.h>
#include <screens/SplashState.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <time.h>
#include <util/Settings.h>

namespace {

/// How many frames after the first the main screen may take to open: a minute at 60 frames a second.
constexpr int MAIN_SCREEN_FRAMES = 3600;

/// Runs frames paced to 60 a second until one is drawn while the main screen is open (the screen skips
/// the drawing of its first frames), or throws after MAIN_SCREEN_FRAMES frames.
void runToMainScreen(framework::AppController& controller) {
    const auto interval = std::chrono::microseconds(1000000 / 60);
    auto next = std::chrono::steady_clock::now();
    for (int frame = 0; frame < MAIN_SCREEN_FRAMES; ++frame) {
        next += interval;
        std::this_thread::sleep_until(next);
        const int presented = controller.context()->presentedFrames();
        controller.update();
        if (Singleton<MainState>::m_instance && controller.context()->presentedFrames() > presented) {
            return;
        }
    }
    throw std::runtime_error("The main screen did not open within " + std::to_string(MAIN_SCREEN_FRAMES) +
                             " frames");
}

} // namespace

int main(int argc, char* argv[]) {
    const bool toMainScreen = argc == 3 && std::string(argv[2]) == "main-screen";
    if (argc != 2 && !toMainScreen) {
        std::fprintf(stderr, "usage: %s TIME_FILE [main-screen]\n", argv[0]);
        return 1;
    }
    framework::StdoutLogger logger;
    try {
        const char* const program[] = {argv[0]};
        util::Settings::instance().configure(1, program);
        framework::setUpDirectories(DASHMOOR_BUNDLE_DIR);
        // The splash picture, the font names and the HTTP transport load while the GL driver does.
        const framework::StartUpPreparation preparation =
            framework::prepareStartUp(SplashState::firstImages());
        framework::setAppFactory([](framework::OSInterface* os, gr::Context* context) -> framework::App* {
            return new GameApp(os, context);
        });
        framework::HeadlessHost host(1024, 768);
        host.setFrameTime(1000000 / 60);
        framework::AppController controller(host, {argv[0]});
        controller.launch();
        controller.becomeActive();
        controller.run(1);
        if (toMainScreen) {
            runToMainScreen(controller);
        }
        glFinish();
        const auto drawn = std::chrono::steady_clock::now().time_since_epoch();
        timespec cpu{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
        std::ofstream(argv[1]) << std::chrono::duration_cast<std::chrono::nanoseconds>(drawn).count() << ' '
                               << std::int64_t{cpu.tv_sec} * 1000000000 + cpu.tv_nsec << '\n';
        controller.terminate();
        return 0;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
}
