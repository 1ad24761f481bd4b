/*
 * Stands in for the platform layer in tests. Requests that matter by their order become text lines
 * in one list, while others set a public field that a test, or the matching getter, reads back. A
 * test fills in the data path before the code under test asks for it and looks at the fields
 * afterwards.
 */
#pragma once

#include <framework/OSInterface.h>
#include <string>
#include <vector>

namespace framework::test {

/// Platform services that only record what the application asks of them.
class FakeOSInterface : public OSInterface {
public:
    FakeOSInterface() = default;
    FakeOSInterface(int argc, char* argv[]) : OSInterface(argc, argv) {}

    std::string dataPath;
    // Holds shader, resolution and update requests in call order: setResolution(64, 48) adds
    // "setResolution 64x48". Changes of orientation, fullscreen and mouse capture add no entry.
    std::vector<std::string> calls;
    OrientationType orientation = 0;
    bool fullscreen = false;
    bool mouseCaptured = false;

    void loadShaders(const std::string& path, bool) override { calls.push_back("loadShaders " + path); }
    std::string getDefaultDataPath() override { return dataPath; }
    void setResolution(int width, int height) override {
        calls.push_back("setResolution " + std::to_string(width) + "x" + std::to_string(height));
    }
    void setOrientation(OrientationType value) override { orientation = value; }
    void allowSleep(bool) override {}
    bool isSilentProfile() override { return false; }
    void startUpdate() override { calls.push_back("startUpdate"); }
    void stopUpdate() override { calls.push_back("stopUpdate"); }
    void setFullscreen(bool value) override { fullscreen = value; }
    bool isFullscreen() const override { return fullscreen; }
    bool captureMouse(bool capture) override {
        mouseCaptured = capture;
        return true;
    }
    bool isMouseCaptured() const override { return mouseCaptured; }
    bool setMousePosition(int, int) override { return false; }
    void setCursor(const std::string&) override {}
};

} // namespace framework::test
