/*
 * SetUp points the process at a temporary bundle, writes a configuration there, ties the host's
 * clock to `now` and installs a factory for the recording application. start() then builds a
 * controller and takes it through launch and activation. The application and the factory write to
 * one shared list, which take() empties, so a test can check one stretch of calls at a time.
 */
#pragma once

// A shell on the headless host with a bundle of its own, a test clock and an application that records
// what the shell asks of it.

#include <cstdint>
#include <cstdlib>
#include <framework/App.h>
#include <framework/AppController.h>
#include <framework/HeadlessHost.h>
#include <framework/Startup.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <io/DirectoryRoots.h>
#include <io/TestFiles.h>
#include <lang/Event.h>
#include <lang/EventQueue.h>
#include <memory>
#include <string>
#include <util/Settings.h>
#include <vector>

namespace framework::test {

/// Records its calls in `calls`; update() records "update" and its dt, and runs `onUpdate` when set.
class RecordingApp : public App {
public:
    // Keeps a reference to the caller's list, which must therefore outlive the application.
    RecordingApp(OSInterface* os, std::vector<std::string>& calls) : App(os), m_calls(calls) {}

    void init() override { m_calls.push_back("init"); }
    void update(float dt, gr::Context* context, int flags) override {
        m_calls.push_back("update");
        dts.push_back(dt);
        lastContext = context;
        lastFlags = flags;
        // Runs after "update" is recorded, so anything the callback adds to the list follows that
        // entry.
        if (onUpdate) {
            onUpdate();
        }
    }
    void activate(bool active) override {
        // Unlike the other overrides here, this one also runs the base class, so App's own
        // handling of activity stays in force.
        App::activate(active);
        m_calls.push_back(std::string("activate ") + (active ? "true" : "false"));
    }
    bool activateAudio(bool active) override {
        m_calls.push_back(std::string("activateAudio ") + (active ? "true" : "false"));
        return true;
    }
    void mouseMove(int x, int y) override {
        m_calls.push_back("mouseMove " + std::to_string(x) + "," + std::to_string(y));
    }
    void keyDown(KeyType key) override { m_calls.push_back("keyDown " + std::to_string(key)); }
    void keyUp(KeyType key) override { m_calls.push_back("keyUp " + std::to_string(key)); }
    void resolutionChanged() override { m_calls.push_back("resolutionChanged"); }

    std::vector<float> dts;
    gr::Context* lastContext = nullptr;
    int lastFlags = 0;
    std::function<void()> onUpdate;

private:
    std::vector<std::string>& m_calls;
};

class ShellFixture : public ::testing::Test {
protected:
    static constexpr int WIDTH = 64;
    static constexpr int HEIGHT = 48;

    void SetUp() override {
        io::detail::setBundlePath(m_bundle);
        // Sets the start-up wait to 0 ms so that launching does not hold up each test.
        util::Settings::instance().set("configureDelayMs", "0");
        writeConfig("renderer = { \"gles2\" }\n");
        host.setClock([this] { return now; });
        // The fixture does not delete the application it hands over; `app` is only a plain pointer
        // for looking at it. It and contextAtInit stay null until the factory runs.
        setAppFactory([this](OSInterface* os, gr::Context* context) -> App* {
            contextAtInit = context;
            calls.push_back("factory");
            app = new RecordingApp(os, calls);
            return app;
        });
    }

    void TearDown() override {
        // The controller goes first, while the factory, events and settings it ran with still
        // exist. Those are shared by the process and are cleared for the next test.
        controller.reset();
        setAppFactory(nullptr);
        lang::event::clearEvents();
        util::Settings::instance().reset();
    }

    void writeConfig(const std::string& text, const std::string& name = "config.lua") {
        // Opening the file truncates it, so a second call with the same name replaces the text.
        // The stream closes at the end of the statement, so the file is complete on return.
        std::ofstream(m_bundle + name) << text;
    }

    /// A launched, active controller.
    void start(std::vector<std::string> arguments = {"program"}) {
        controller = std::make_unique<AppController>(host, std::move(arguments));
        controller->launch();
        controller->becomeActive();
    }

    /// The calls recorded since the last take.
    std::vector<std::string> take() {
        std::vector<std::string> taken;
        taken.swap(calls);
        return taken;
    }

    HeadlessHost host{WIDTH, HEIGHT};
    // In microseconds; it moves only when a test changes it.
    std::int64_t now = 1000000;
    std::vector<std::string> calls;
    RecordingApp* app = nullptr;
    gr::Context* contextAtInit = nullptr;
    std::unique_ptr<AppController> controller;

private:
    // Must stay above m_bundle, whose initializer reads its path: members are initialized in the
    // order of declaration.
    io::test::TemporaryFolder m_folder;
    const std::string m_bundle = m_folder.path() + "/";
};

} // namespace framework::test
