#pragma once

#include <framework/ContextTypes.h>
#include <string>
#include <vector>

namespace framework {

/// The platform services that the shell hands to the application: data folder, display, sleep, update
/// driver, fullscreen and mouse. Each platform's shell derives its own and owns it for the whole run; the
/// application keeps a plain pointer.
///
/// ```
/// class DesktopOSInterface : public framework::OSInterface {
/// public:
///     DesktopOSInterface(int argc, char* argv[]) : OSInterface(argc, argv) {}
///     std::string getDefaultDataPath() override { return ""; }
///     ...
/// };
/// ```
class OSInterface {
public:
    OSInterface(const OSInterface&) = delete;
    OSInterface& operator=(const OSInterface&) = delete;
    virtual ~OSInterface() = default;

    /// Loads the platform's shader programs from `path`; what `flag` selects is the platform's own
    /// business (the mobile shells load nothing here).
    virtual void loadShaders(const std::string& path, bool flag) = 0;

    /// The folder below which the application finds its files; may be empty.
    virtual std::string getDefaultDataPath() = 0;

    /// Asks for a display of `width` × `height` pixels.
    virtual void setResolution(int width, int height) = 0;

    /// Asks for the display to be turned to `orientation`.
    virtual void setOrientation(OrientationType orientation) = 0;

    /// Lets the device sleep or keeps it awake.
    virtual void allowSleep(bool allow) = 0;

    /// True when the device is set to stay silent.
    virtual bool isSilentProfile() = 0;

    /// Starts the driver that runs a frame per display refresh (while the application is active).
    virtual void startUpdate() = 0;

    /// Stops the frame driver and keeps it stopped across activation changes until the next startUpdate().
    virtual void stopUpdate() = 0;

    virtual void setFullscreen(bool fullscreen) = 0;
    virtual bool isFullscreen() const = 0;

    /// Confines the mouse to the window, or frees it; true when the platform did so.
    virtual bool captureMouse(bool capture) = 0;
    virtual bool isMouseCaptured() const = 0;

    /// Moves the mouse pointer; true when the platform did so.
    virtual bool setMousePosition(int x, int y) = 0;

    /// Shows the named cursor.
    virtual void setCursor(const std::string& name) = 0;

    /// The program's argument vector as the platform handed it to `main`; empty where there is none.
    const std::vector<const char*>& getArgv() const { return m_argv; }

    /// The command-line arguments, the program name first; empty where there are none.
    const std::vector<std::string>& getCommandLineArguments() const { return m_arguments; }

protected:
    /// No arguments.
    OSInterface() = default;

    /// Keeps the `argc` arguments of `argv` (which must outlive the object) and copies of their texts.
    OSInterface(int argc, char* argv[]);

private:
    std::vector<const char*> m_argv;
    std::vector<std::string> m_arguments;
};

} // namespace framework
