#include <algorithm>
#include <cmath>
#include <core/GameApp.h>
#include <core/GameServerSettings.h>
#include <core/SettingRules.h>
#include <cstdint>
#include <cstdio>
#include <ecs/Entity.h>
#include <ecs/Host.h>
#include <editor/Editor.h>
#include <exception>
#include <framework/AppController.h>
#include <framework/DesktopHost.h>
#include <framework/HeadlessHost.h>
#include <framework/QuitSignals.h>
#include <framework/RunScript.h>
#include <framework/ShellOptions.h>
#include <framework/Startup.h>
#include <framework/StdoutLogger.h>
#include <lang/Exception.h>
#include <lang/log/PrintedLine.h>
#include <memory>
#include <screens/SplashState.h>
#include <string>
#include <vector>
#include <util/Settings.h>

#ifndef DASHMOOR_DEFAULT_BUNDLE
#define DASHMOOR_DEFAULT_BUNDLE "."
#endif
#ifndef DASHMOOR_VERSION
#define DASHMOOR_VERSION "0"
#endif

namespace {

constexpr const char* PROGRAM = "dashmoor-companion";
constexpr int WINDOW_WIDTH = 1024;
constexpr int WINDOW_HEIGHT = 768;

/// The application with the in-app editor on its scene root (--editor): the whole scene shows in the
/// editor's tables, and its console takes commands.
class GameAppWithEditor : public GameApp {
public:
    using GameApp::GameApp;

    void init() override {
        GameApp::init();
        ecs::host::getEntityRoot()->addComponent(lang::Identifier(ecs::Editor::TYPE.name()));
    }
};

int runShell(int argc, char* argv[]) {
    const framework::ShellOptions options = framework::ShellOptions::parse(argc, argv);
    if (options.help) {
        std::fputs(framework::ShellOptions::usage(PROGRAM).c_str(), stdout);
        return 0;
    }
    // Everything the options name is looked at before anything runs, so that no run fails half-way.
    options.check();
    util::Settings::instance().configure(argc, argv);
    if (options.version) {
        lang::log::print(stdout, std::string(PROGRAM) + " " +
                                     util::Settings::instance().getString("clientVersion", DASHMOOR_VERSION) +
                                     "\n");
        return 0;
    }
    util::Settings::instance().check(settingRules());
    GameServerSettings::checkAddress();
    if (!options.cameraFrames.empty()) {
        util::Settings::instance().set("cameraFrames", options.cameraFrames);
    }
    const std::string bundle = framework::chooseBundleFolder(options.bundle, DASHMOOR_DEFAULT_BUNDLE);
    framework::checkBundle(bundle, options.configName());
    framework::setUpDirectories(bundle);
    // The splash picture, the font names and the HTTP transport load while the GL driver does.
    const framework::StartUpPreparation preparation = framework::prepareStartUp(SplashState::firstImages());
    framework::setAppFactory([editor = options.editor](framework::OSInterface* os,
                                                       gr::Context* context) -> framework::App* {
        return editor ? new GameAppWithEditor(os, context) : new GameApp(os, context);
    });

    std::unique_ptr<framework::Host> host;
    std::unique_ptr<framework::RunScript> script;
    if (options.headless) {
        auto headless = std::make_unique<framework::HeadlessHost>(WINDOW_WIDTH, WINDOW_HEIGHT);
        headless->setFrameTime(std::max<std::int64_t>(1, std::llround(options.frameTime * 1e6)));
        if (!options.touches.empty()) {
            headless->setTouches(framework::HeadlessHost::readTouchScript(options.touches));
        }
        if (!options.script.empty()) {
            // It listens to the log from the start, so that a wait sees what the start-up logs.
            script = std::make_unique<framework::RunScript>(framework::RunScript::read(options.script),
                                                            options.script);
            headless->setScript(script.get());
        }
        host = std::move(headless);
    } else {
        auto desktop = std::make_unique<framework::DesktopHost>(WINDOW_WIDTH, WINDOW_HEIGHT, PROGRAM);
        try {
            desktop->startVideo();
        } catch (const std::exception& e) {
            throw lang::Exception(lang::Format(
                "{0}. Set DISPLAY to a running X server, or run without a window with --headless", e.what()));
        }
        host = std::move(desktop);
    }

    framework::AppController controller(*host, options.arguments);
    controller.setCaptureFile(options.capture);
    for (const framework::ShellOptions::FrameCapture& capture : options.captureAt) {
        controller.addCapture(capture.frame, capture.file);
    }
    std::vector<std::string> scriptCaptures;
    if (script) {
        script->setCapture([&controller, &scriptCaptures](int frame, const std::string& fileName) {
            controller.addCapture(frame, fileName);
            scriptCaptures.push_back(fileName + " (frame " + std::to_string(frame) + ")");
        });
    }
    // Nobody watches a scripted run: only its captures are drawn where they can be seen.
    controller.setDrawOnlyWhatIsCaptured(script != nullptr);
    controller.setPacing(!options.headless);
    controller.launch();
    controller.becomeActive();
    int status = controller.run(options.frames);
    controller.terminate();
    if (script && !script->error().empty()) {
        lang::log::printError(PROGRAM, script->error());
        status = 1;
    } else if (status != 0) {
        lang::log::printError(PROGRAM, controller.captureError());
    } else {
        // The names are the user's, shown as every line of the program shows text: a control byte escaped.
        std::fflush(stdout);
        for (const framework::ShellOptions::FrameCapture& capture : options.captureAt) {
            lang::log::print(stderr,
                             "Wrote frame " + std::to_string(capture.frame) + " to " + capture.file + "\n");
        }
        for (const std::string& capture : scriptCaptures) {
            lang::log::print(stderr, "Wrote " + capture + "\n");
        }
        if (!options.capture.empty()) {
            lang::log::print(stderr, "Wrote the last frame to " + options.capture + "\n");
        }
    }
    return status;
}

} // namespace

int main(int argc, char* argv[]) {
    framework::StdoutLogger logger;
    // Ctrl+C and SIGTERM end the run as closing the window does: the program shuts down as usual.
    const framework::QuitSignals quitSignals;
    try {
        return runShell(argc, argv);
    } catch (const std::exception& e) {
        // The one line of an error that ends the run, on standard error (the log keeps standard output).
        lang::log::printError(PROGRAM, e.what());
        return 1;
    }
}
