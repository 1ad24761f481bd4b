#pragma once

#include <framework/OSInterface.h>
#include <string>

namespace framework {

class AppController;

/// The platform services of the Linux shell, bound to its application controller: resolution and
/// orientation changes reach the render context and the application; startUpdate() and stopUpdate() hold
/// the frame driver. The default data path is empty (names are relative to the bundle); the
/// command-line arguments are the program name followed by the arguments the shell did not consume.
class ShellOSInterface : public OSInterface {
public:
    /// `argv` (of `argc` entries) must outlive the object.
    ShellOSInterface(AppController& controller, int argc, char* argv[]);

    /// Loads nothing: effects load their own shaders.
    void loadShaders(const std::string&, bool) override {}
    std::string getDefaultDataPath() override { return m_dataPath; }
    /// Resets the render context to the window's new size (whatever its orientation), then tells the
    /// application (resolutionChanged()).
    void setResolution(int width, int height) override;
    /// Turns the render context, keeping the window's size, and tells the application (orientationChanged());
    /// nothing when the context already has that orientation.
    void setOrientation(OrientationType orientation) override;
    /// Nothing: a desktop screen saver is the user's business.
    void allowSleep(bool) override {}
    bool isSilentProfile() override { return false; }
    /// Lets the frame driver run again; it starts when the program is active.
    void startUpdate() override;
    /// Stops the frame driver and keeps it off across activation changes until startUpdate().
    void stopUpdate() override;
    void setFullscreen(bool) override {}
    bool isFullscreen() const override { return false; }
    bool captureMouse(bool) override { return true; }
    bool isMouseCaptured() const override { return false; }
    bool setMousePosition(int, int) override { return false; }
    void setCursor(const std::string&) override {}

    OrientationType orientation() const { return m_orientation; }
    /// Whether stopUpdate() holds the frame driver off.
    bool updateStopped() const { return m_updateStopped; }

private:
    AppController& m_controller;
    OrientationType m_orientation = 0;
    std::string m_dataPath;
    bool m_updateStopped = false;
};

} // namespace framework
