#include <ClearScreenApp.h>
#include <cstdio>
#include <exception>
#include <framework/AppController.h>
#include <framework/DesktopHost.h>
#include <framework/HeadlessHost.h>
#include <framework/ShellOptions.h>
#include <framework/Startup.h>
#include <framework/StdoutLogger.h>
#include <lang/Log.h>
#include <memory>
#include <util/Settings.h>

#ifndef DASHMOOR_DEFAULT_BUNDLE
#define DASHMOOR_DEFAULT_BUNDLE "."
#endif

namespace {

constexpr int WINDOW_WIDTH = 1024;
constexpr int WINDOW_HEIGHT = 768;

int runShell(int argc, char* argv[]) {
    util::Settings::instance().configure(argc, argv);
    const framework::ShellOptions options = framework::ShellOptions::parse(argc, argv);
    framework::setUpDirectories(framework::chooseBundleFolder(options.bundle, DASHMOOR_DEFAULT_BUNDLE));
    framework::setAppFactory(
        [](framework::OSInterface* os, gr::Context*) -> framework::App* { return new ClearScreenApp(os); });

    std::unique_ptr<framework::Host> host;
    if (options.headless) {
        auto headless = std::make_unique<framework::HeadlessHost>(WINDOW_WIDTH, WINDOW_HEIGHT);
        if (!options.touches.empty()) {
            headless->setTouches(framework::HeadlessHost::readTouchScript(options.touches));
        }
        host = std::move(headless);
    } else {
        host = std::make_unique<framework::DesktopHost>(WINDOW_WIDTH, WINDOW_HEIGHT, "dashmoor-companion");
    }

    framework::AppController controller(*host, options.arguments);
    controller.setCaptureFile(options.capture);
    controller.setPacing(!options.headless);
    controller.launch();
    controller.becomeActive();
    const int status = controller.run(options.frames);
    controller.terminate();
    return status;
}

} // namespace

int main(int argc, char* argv[]) {
    framework::StdoutLogger logger;
    try {
        return runShell(argc, argv);
    } catch (const std::exception& e) {
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR, "%s", e.what());
        std::fflush(stdout);
        return 1;
    }
}
