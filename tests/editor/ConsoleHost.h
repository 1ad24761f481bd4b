#pragma once

// The headless host for the console's tests: a bundle folder with the generated shaders and the console's
// sheet and font, a clock that moves one frame per call, and runs of an application around the test's scene,
// with a touch script.

#include <cstdint>
#include <ecs/Entity.h>
#include <ecs/Host.h>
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
#include <lang/Ptr.h>
#include <memory>
#include <string>
#include <support/SceneFrame.h>
#include <util/Settings.h>
#include <vector>

namespace editortest {

/// Makes the scene of a test application, before the host installs it.
using SceneBuilder = std::function<lang::Ptr<ecs::Entity>()>;

/// An application whose scene `buildScene` makes, with the input, graphics, layer and resource systems.
/// `onFrame` runs at the start of each update with the frame's number.
class ConsoleHostApp : public framework::App {
public:
    ConsoleHostApp(framework::OSInterface* os, gr::Context* context, SceneBuilder buildScene,
                   std::function<void(int)> onFrame)
        : App(os), m_context(context), m_buildScene(std::move(buildScene)), m_onFrame(std::move(onFrame)) {}

    ~ConsoleHostApp() override {
        ecs::host::reset();
        ecs::host::detail::setContext(nullptr);
    }

    void init() override {
        ecs::host::reset();
        ecs::host::detail::setContext(m_context);
        m_context->setShaderPath("data/shaders/gles2");
        support::addSceneSystems(
            {"ecs::InputSystem", "ecs::GraphicsSystem", "ecs::LayerSystem", "ecs::ResourceSystem"});
        m_root = m_buildScene();
        ecs::host::detail::setRootEntity(m_root.get());
    }

    void update(float dt, gr::Context* context, int flags) override {
        if (m_onFrame)
            m_onFrame(m_frame++);
        support::runSceneFrame(m_root.get(), dt, context, flags, 0xFF405060);
    }

    ecs::Entity* root() const { return m_root.get(); }

private:
    gr::Context* m_context;
    SceneBuilder m_buildScene;
    std::function<void(int)> m_onFrame;
    int m_frame = 0;
    lang::Ptr<ecs::Entity> m_root;
};

class ConsoleHost : public testing::Test {
protected:
    ConsoleHost(int width, int height) : host(width, height) {}

    /// Prepares the bundle and the clock; each run makes a ConsoleHostApp around the scene of `buildScene`.
    void setUpHost(SceneBuilder buildScene) {
        const std::string bundle = m_folder.path() + "/";
        io::detail::setBundlePath(bundle);
        util::Settings::instance().set("configureDelayMs", "0");
        std::ofstream(bundle + "config.lua") << "renderer = { \"gles2\" }\n";
        std::filesystem::create_directories(bundle + "data/shaders");
        std::filesystem::copy(ZELMAR_BUNDLE_DIR "/data/shaders/gles2", bundle + "data/shaders/gles2");
        std::filesystem::copy(ZELMAR_BUNDLE_DIR "/editor", bundle + "editor");
        host.setClock([this] { return m_now += 16667; });
        framework::setAppFactory([this, buildScene](framework::OSInterface* os, gr::Context* context) {
            app = new ConsoleHostApp(os, context, buildScene, [this](int frame) {
                if (onFrame)
                    onFrame(frame);
            });
            return static_cast<framework::App*>(app);
        });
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

public:
    /// Taps (began, ended) at the screen point (x, y) on `frame` and the one after, as script lines.
    static std::string tap(int frame, int id, int x, int y) {
        return std::to_string(frame) + " began " + std::to_string(id) + " " + std::to_string(x) + " " +
               std::to_string(y) + "\n" + std::to_string(frame + 1) + " ended " + std::to_string(id) + " " +
               std::to_string(x) + " " + std::to_string(y) + "\n";
    }

protected:
    framework::HeadlessHost host;
    std::unique_ptr<framework::AppController> controller;
    /// The application of the current run.
    ConsoleHostApp* app = nullptr;
    /// Runs at the start of each frame's update with the frame's number.
    std::function<void(int)> onFrame;

private:
    io::test::TemporaryFolder m_folder;
    std::int64_t m_now = 1000000;
};

} // namespace editortest
