#pragma once

#include <string>
#include <vector>

namespace framework {

/// The command line of the shell:
///
/// ```
/// dashmoor-companion [--bundle DIR] [--settings FILE] [--headless] [--frames N] [--dt SECONDS]
///                    [--touches FILE | --script FILE] [--capture FILE.png]
///                    [--capture-at FRAME:FILE.png]... [--camera-frames DIR] [--editor]
///                    [-h | --help] [--version] [CONFIG]
/// ```
///
/// Each option that takes a value takes it as the next argument or after "=" ("--frames 5" or
/// "--frames=5"); a value is never empty and never starts with "-" unless it comes after "=". Only
/// --capture-at may be given more than once. Every argument
/// that starts with "-" is an option (a lone "--" ends the options); the others are handed to the
/// application, the first of them naming the configuration file. parse() only reads the arguments; check()
/// and checkBundle() look at the files they name before the run starts.
struct ShellOptions {
    /// The most frames --frames takes.
    static constexpr int MAX_FRAMES = 1000000000;
    /// The longest frame --dt takes, in seconds: the frame's time step is never longer.
    static constexpr double MAX_FRAME_TIME = 0.1;

    /// --capture-at FRAME:FILE: the frame to write (counted from 0) and its file.
    struct FrameCapture {
        int frame = 0;
        std::string file;
    };

    std::string bundle;
    /// --settings FILE: read by util::Settings::configure; kept here for check().
    std::string settings;
    bool headless = false;
    /// Frames to run before quitting; 0 runs until the user quits (or the script ends). Headless runs
    /// without a script default to 1, or to one past the last --capture-at frame.
    int frames = 0;
    /// --dt SECONDS: how long each frame of a headless run lasts, whatever the machine's speed.
    double frameTime = 1.0 / 60.0;
    bool frameTimeGiven = false;
    std::string touches;
    /// --script FILE: the run script (framework::RunScript) that drives a headless run and ends it.
    std::string script;
    std::string capture;
    /// In the order given.
    std::vector<FrameCapture> captureAt;
    /// --camera-frames DIR: the folder of frames the camera plays (the shell sets it as the setting
    /// "cameraFrames").
    std::string cameraFrames;
    /// --editor: the scene gets the in-app editor (the application adds it).
    bool editor = false;
    /// -h or --help: print usage() and stop.
    bool help = false;
    /// --version: print the version and stop.
    bool version = false;
    /// The program name, then the arguments not consumed above.
    std::vector<std::string> arguments;

    /// @throws lang::Exception naming the option for an unknown option (pointing to --help), an option
    ///         without its value or with an empty one, a value for an option that takes none, an option
    ///         given twice, a number of frames outside 1 to MAX_FRAMES, a frame time outside
    ///         (0, MAX_FRAME_TIME], a --capture-at frame that the run never reaches, or --script with
    ///         --touches, --frames or --capture.
    static ShellOptions parse(int argc, const char* const argv[]);

    /// The text --help prints: every option with one line each, the start-up wait and its setting.
    static std::string usage(const std::string& program);

    /// The configuration file the run reads from the bundle: the first argument after the program name,
    /// else "config.lua".
    std::string configName() const;

    /// Checks what the options name before the run starts, so that nothing fails after it: the settings
    /// file, the touch script and the run script are regular files that can be read (and parse), touches,
    /// scripts and --dt come with --headless, each capture's folder exists and takes a new file (found
    /// without leaving one), the capture is not a folder, and a writer knows its extension, and the
    /// camera-frames folder holds a readable frame and no frame that is not a regular file. The files to read
    /// are read whole through io::readInputFile(), as the run reads them: opened without blocking (a FIFO
    /// that nobody writes would otherwise hold the open), refused when they are not regular files or are
    /// above the bound of their kind (io/ReadBounds.h).
    /// @throws lang::Exception naming the option or the file, with the error number and its text for a
    ///         failure of the system.
    void check() const;
};

/// The bundle root: `option` when set, else $ZELMAR_BUNDLE when set, else `buildDefault`; with a trailing
/// "/".
std::string chooseBundleFolder(const std::string& option, const std::string& buildDefault);

/// Checks that `bundle` is a folder holding a folder "data/" and a readable regular file `configName`, a name
/// inside the bundle (framework::checkConfigName); a file of another kind is not opened.
/// @throws lang::Exception naming the bundle (and the error number and its text) when it does not.
void checkBundle(const std::string& bundle, const std::string& configName);

/// Sets the three roots (io::detail): the bundle to `bundle`, the application data to
/// $XDG_DATA_HOME/dashmoor-companion/ (default ~/.local/share/...) and the file cache to
/// $XDG_CACHE_HOME/dashmoor-companion/ (default ~/.cache/...), creating the last two with mode 0700.
/// @throws lang::Exception when a folder cannot be created or the home folder is unknown.
void setUpDirectories(const std::string& bundle);

} // namespace framework
