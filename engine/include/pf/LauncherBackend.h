#pragma once

#include <string>

namespace pf {

/// How pf::Launcher reaches the system: the narrow seam between the portable launcher and the desktop.
///
/// The launcher checks every URL before it gets here: open only ever sees http and https URLs and the
/// "<name>://open" URLs of the programs the launcher may open; canOpen sees "<scheme>://open" for any
/// well-formed scheme. The desktop back end hands the first to `xdg-open` and answers the second from the
/// desktop's handler files;
/// pf::RecordingLauncherBackend keeps them for tests and headless runs. Install one with
/// pf::Launcher::setBackend.
class LauncherBackend {
public:
    virtual ~LauncherBackend() = default;

    /// Asks the system to open `url`.
    /// @return true when the system accepted the URL.
    virtual bool open(const std::string& url) = 0;

    /// Whether the system has a program for the scheme of `url`; opens nothing.
    virtual bool canOpen(const std::string& url) = 0;
};

} // namespace pf
