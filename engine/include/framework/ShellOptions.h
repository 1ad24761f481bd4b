#pragma once

#include <string>
#include <vector>

namespace framework {

/// The command line of the shell:
///
/// ```
/// dashmoor-companion [--bundle DIR] [--settings FILE] [--headless] [--frames N] [--touches FILE]
///                    [--capture FILE.png] [CONFIG]
/// ```
///
/// "--settings" belongs to util::Settings and is only skipped here. Anything that does not start with
/// "--" is handed to the application (the first such argument names the configuration file).
struct ShellOptions {
    std::string bundle;
    bool headless = false;
    /// Frames to run before quitting; 0 runs until the user quits (headless runs default to 1).
    int frames = 0;
    std::string touches;
    std::string capture;
    /// --camera-frames DIR: the folder of frames the camera plays (also set as the setting "cameraFrames").
    std::string cameraFrames;
    /// The program name, then the arguments not consumed above.
    std::vector<std::string> arguments;

    /// @throws lang::Exception for an unknown option, an option without its value or a bad number.
    static ShellOptions parse(int argc, const char* const argv[]);
};

/// The bundle root: `option` when set, else $ZELMAR_BUNDLE when set, else `buildDefault`; with a trailing
/// "/".
std::string chooseBundleFolder(const std::string& option, const std::string& buildDefault);

/// Sets the three roots (io::detail): the bundle to `bundle`, the application data to
/// $XDG_DATA_HOME/dashmoor-companion/ (default ~/.local/share/...) and the file cache to
/// $XDG_CACHE_HOME/dashmoor-companion/ (default ~/.cache/...), creating the last two with mode 0700.
/// @throws lang::Exception when a folder cannot be created or the home folder is unknown.
void setUpDirectories(const std::string& bundle);

} // namespace framework
