#pragma once

// The headless host for the console's tests: a bundle folder with the generated shaders and the console's
// sheet and font, a clock that moves one frame per call, and a run of the application that the test's factory
// makes, with a touch script.

#include <cstdint>
#include <filesystem>
#include <framework/App.h>
#include <framework/AppController.h>
#include <framework/HeadlessHost.h>
#include <framework/Startup.h>
#include <fstream>
#include <functional>
#include <gr/Context.h>
#include <gtest/gtest.h>
#include <io/DirectoryRoots.h>
#include <io/TestFiles.h>
#include <lang/EventQueue.h>
#include <memory>
#include <string>
#include <util/Settings.h>
#include <vector>

namespace editortest {

class ConsoleHost : public testing::Test {
protected:
    using AppFactory = std::function<framework::App*(framework::OSInterface*, gr::Context*)>;

    ConsoleHost(int width, int height) : host(width, height) {}

    /// Prepares the bundle and the clock; the runs make their application with `factory`.
    void setUpHost(AppFactory factory) {
        const std::string bundle = m_folder.path() + "/";
        io::detail::setBundlePath(bundle);
        util::Settings::instance().set("configureDelayMs", "0");
        std::ofstream(bundle + "config.lua") << "renderer = { \"gles2\" }\n";
        std::filesystem::create_directories(bundle + "data/shaders");
        std::filesystem::copy(ZELMAR_BUNDLE_DIR "/data/shaders/gles2", bundle + "data/shaders/gles2");
        std::filesystem::copy(ZELMAR_BUNDLE_DIR "/editor", bundle + "editor");
        host.setClock([this] { return m_now += 16667; });
        framework::setAppFactory(std::move(factory));
    }

    void TearDown() override {
        controller.reset();
        framework::setAppFactory(nullptr);
        lang::event::clearEvents();
        util::Settings::instance().reset();
    }

    /// Runs `frames` frames with the touches of `script`, capturing the last one into `capture` if not empty.
    void run(const std::string& script, int frames, const std::string& capture = "") {
        io::test::writeFile(m_folder.path() + "/touches", script);
        host.setTouches(framework::HeadlessHost::readTouchScript(m_folder.path() + "/touches"));
        controller = std::make_unique<framework::AppController>(host, std::vector<std::string>{"program"});
        if (!capture.empty()) {
            std::filesystem::create_directories(std::filesystem::path(capture).parent_path());
            controller->setCaptureFile(capture);
        }
        controller->launch();
        controller->becomeActive();
        EXPECT_EQ(controller->run(frames), 0) << controller->captureError();
    }

    /// Taps (began, ended) at the screen point (x, y) on `frame` and the one after, as script lines.
    static std::string tap(int frame, int id, int x, int y) {
        return std::to_string(frame) + " began " + std::to_string(id) + " " + std::to_string(x) + " " +
               std::to_string(y) + "\n" + std::to_string(frame + 1) + " ended " + std::to_string(id) + " " +
               std::to_string(x) + " " + std::to_string(y) + "\n";
    }

    framework::HeadlessHost host;
    std::unique_ptr<framework::AppController> controller;

private:
    io::test::TemporaryFolder m_folder;
    std::int64_t m_now = 1000000;
};

} // namespace editortest
