/*
 * Turns the command line into a ShellOptions value and tests, before the run starts, that the
 * files and folders it names can be used. parse() looks only at the arguments and at the rules
 * between options; check() works on the parsed fields afterwards and goes to the file system. The
 * bundle folder is picked and tested by functions of its own, and setUpDirectories() then creates
 * the data and cache folders and hands all three paths to io. Bad input is reported by throwing.
 */
#include "framework/ScriptFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <framework/HeadlessHost.h>
#include <framework/RunScript.h>
#include <framework/ShellOptions.h>
#include <framework/Startup.h>
#include <img/ImageWriter.h>
#include <io/BasicFileSystem.h>
#include <io/DirectoryRoots.h>
#include <io/FileFormat.h>
#include <io/InputFile.h>
#include <io/ReadBounds.h>
#include <lang/Exception.h>
#include <optional>
#include <pf/Camera.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace framework {

namespace {

// An empty path becomes "/", the root folder, not the current one; "a/b" becomes "a/b/" and "a/b/"
// stays as it is.
std::string withSlash(std::string path) {
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    return path;
}

// An unset variable and one set to nothing both come back as an empty string, so callers test only
// for empty.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// An XDG base folder for the program: $variable, else $HOME/fallback; an absolute path with a slash.
std::string xdgFolder(const char* variable, const char* fallback) {
    std::string base = environment(variable);
    // A relative value counts as unset, so the folder never depends on where the program was
    // started. With HOME=/home/u and no XDG_CACHE_HOME, the cache folder is
    // /home/u/.cache/dashmoor-companion/.
    if (base.empty() || base[0] != '/') {
        const std::string home = environment("HOME");
        if (home.empty() || home[0] != '/') {
            throw lang::Exception(lang::Format("Cannot find the home folder: HOME is not an absolute path"));
        }
        base = withSlash(home) + fallback;
    }
    return withSlash(base) + "dashmoor-companion/";
}

/// The options, with what the value of those that take one is.
struct Option {
    const char* name;
    const char* value; // null for a switch
};

// parse() looks names up here, then tells the options with a value apart in its own chain of
// comparisons, whose last branch takes what is left as --camera-frames. A new option with a value
// needs a branch there, or its value lands in cameraFrames.
constexpr Option OPTIONS[] = {
    {"--bundle", "a folder"},        {"--settings", "a file"},
    {"--headless", nullptr},         {"--frames", "a number from 1 to 1000000000"},
    {"--dt", "a number of seconds"}, {"--touches", "a file"},
    {"--capture", "a file name"},    {"--capture-at", "FRAME:FILE"},
    {"--camera-frames", "a folder"}, {"--script", "a file"},
    {"--help", nullptr},             {"--version", nullptr},
    {"--editor", nullptr},
};

/// The options that may be given more than once.
bool repeatable(const std::string& name) {
    return name == "--capture-at";
}

const Option* findOption(const std::string& name) {
    for (const Option& option : OPTIONS) {
        if (name == option.name) {
            return &option;
        }
    }
    return nullptr;
}

lang::Exception unknownOption(const std::string& name) {
    return lang::Exception(lang::Format("Unknown option {0}; --help lists the options", name));
}

int frameCount(const std::string& text) {
    char* end = nullptr;
    // strtol() reports a number too large for a long through errno and does not clear it on
    // success, so an old error would otherwise refuse a good number.
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    // "12x" leaves `end` on the x and is refused. The range is tested on the long, before the cast
    // to int could cut it.
    if (*end != '\0' || errno != 0 || value < 1 || value > ShellOptions::MAX_FRAMES) {
        throw lang::Exception(lang::Format("--frames needs a number from 1 to {0}, not \"{1}\"",
                                           std::to_string(ShellOptions::MAX_FRAMES), text));
    }
    return static_cast<int>(value);
}

double frameTimeValue(const std::string& text) {
    char* end = nullptr;
    errno = 0;
    // Besides lying in the range, the value must round to at least one whole microsecond:
    // 0.0000004 gives 0.4, which rounds to 0 and is refused, while 0.0000006 gives 0.6, which
    // rounds to 1.
    const double value = std::strtod(text.c_str(), &end);
    // The comparisons are false for NaN.
    if (*end != '\0' || errno != 0 || !(value > 0.0 && value <= ShellOptions::MAX_FRAME_TIME) ||
        std::llround(value * 1e6) < 1) {
        throw lang::Exception(
            lang::Format("--dt needs a number of seconds above 0 and at most 0.1, not \"{0}\"", text));
    }
    return value;
}

ShellOptions::FrameCapture frameCapture(const std::string& text) {
    // The first colon splits the text, so the file name may hold more of them: "12:a:b.png" is
    // frame 12 and file "a:b.png". A colon at either end leaves one part empty and falls through
    // to the exception.
    const size_t colon = text.find(':');
    ShellOptions::FrameCapture capture;
    if (colon != std::string::npos && colon > 0 && colon + 1 < text.size()) {
        const std::string frame = text.substr(0, colon);
        char* end = nullptr;
        errno = 0;
        const long value = std::strtol(frame.c_str(), &end, 10);
        // strtol() alone would take leading blanks and a sign; the digit test refuses " 5", "+5"
        // and "-1", so no lower bound is needed. Frames count from 0, which is why MAX_FRAMES
        // itself is refused.
        if (*end == '\0' && errno == 0 && std::isdigit(static_cast<unsigned char>(frame[0])) &&
            value < ShellOptions::MAX_FRAMES) {
            capture.frame = static_cast<int>(value);
            capture.file = text.substr(colon + 1);
            return capture;
        }
    }
    throw lang::Exception(lang::Format(
        "--capture-at needs FRAME:FILE, a frame from 0 to {0} and a file name, not \"{1}\"",
        std::to_string(ShellOptions::MAX_FRAMES - 1), text));
}

/// Looks at the settings file `path` as util::Settings reads it (a regular file within its bound), so that
/// the run does not start with one it would refuse; util::Settings reads it once, later.
void checkSettingsFile(const std::string& path) {
    try {
        io::checkInputFile(path, io::bounds::SETTINGS_FILE);
    } catch (const io::FileRefusal& e) {
        throw lang::Exception(lang::Format("Cannot read the settings file {0}: {1}", path, e.why()));
    }
}

/// The error number of using `path` as a folder, or 0 when it is one.
int folderError(const std::string& path) {
    struct stat status {};
    // stat() follows symbolic links, so a link to a folder passes as a folder.
    if (::stat(path.c_str(), &status) != 0) {
        return errno;
    }
    return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
}

/// Takes bytes and forgets them.
class DiscardingStream : public io::OutputStream {
public:
    DiscardingStream() : OutputStream(lang::Ptr<io::OutputStream>()) {}
    void write(const void*, int) override {}
    std::string toString() const override { return "discarded"; }
};

/// Whether an image writer knows `format`: it writes one pixel in it.
bool canWriteImage(io::FileFormat format) {
    const unsigned char pixel[4] = {0, 0, 0, 0xFF};
    lang::Ptr<DiscardingStream> stream = new DiscardingStream;
    try {
        // Asking the writer itself avoids a second list of formats here that could fall out of
        // step with it. An exception from the trial counts as "no".
        img::ImageWriter::write(*stream, format, pixel, 1, 1, img::SurfaceFormat::A8B8G8R8);
        return true;
    } catch (const lang::Exception&) {
        return false;
    }
}

/// The error number of making a file in the folder `folder`, or 0 when one can be made there; what write
/// permission does not tell (/proc and /sys take no new file, even from root). Leaves no file behind: an
/// unnamed file (O_TMPFILE) is made and closed, and only where the file system makes none, a named one is
/// made and removed at once.
int fileMakingError(const std::string& folder) {
    int file = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (file >= 0) {
        ::close(file);
        return 0;
    }
    // Only these three errors lead on to the named probe file. Any other one, such as EACCES or
    // EROFS, is already the answer about the folder.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return errno;
    }
    // The process number keeps two programs that probe one folder at the same time from choosing
    // the same name.
    const std::string probe = withSlash(folder) + ".capture-probe-" + std::to_string(::getpid());
    file = ::open(probe.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NONBLOCK, 0600);
    if (file < 0) {
        // EEXIST counts as success. O_EXCL leaves the file already there unopened, and returning
        // here keeps unlink() from removing a file this call did not make.
        return errno == EEXIST ? 0 : errno;
    }
    ::close(file);
    ::unlink(probe.c_str());
    return 0;
}

/// Checks that the capture `path` can be written. `takesNewFile` holds the folders found to take a new
/// file so far, so that a run with many captures in one folder makes its probe file there once.
void checkCapture(const std::string& path, std::set<std::string>& takesNewFile) {
    const size_t slash = path.rfind('/');
    // For "out/" the slash is at 3 and size() - 1 is 3. An empty path is caught too: rfind() gives
    // npos, and 0 - 1 wraps round to the same largest value. A bare "a.png" also gives npos, but
    // its size() - 1 is 4.
    if (slash == path.size() - 1) {
        throw lang::Exception(lang::Format("Cannot write the capture {0}: it names a folder", path));
    }
    // "a.png" gives ".", "/a.png" gives "/" and "out/x/a.png" gives "out/x". The root needs its
    // own case because the text before its slash is empty.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    int error = folderError(folder);
    if (error == 0 && ::access(folder.c_str(), W_OK) != 0) {
        error = errno;
    }
    if (error != 0) {
        throw lang::Exception(lang::Format("Cannot write the capture {0}: folder {1}: {2}", path, folder,
                                           io::errnoText(error)));
    }
    struct stat status {};
    // A path that is already there is refused only when it is a folder; the probe is for names
    // that stat() cannot find.
    if (::stat(path.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) {
            throw lang::Exception(lang::Format("Cannot write the capture {0}: it names a folder", path));
        }
    } else if (takesNewFile.count(folder) == 0) {
        if ((error = fileMakingError(folder)) != 0) {
            throw lang::Exception(
                lang::Format("Cannot write the capture {0}: no file can be made in the folder {1}: {2}", path,
                             folder, io::errnoText(error)));
        }
        takesNewFile.insert(folder);
    }
    if (!canWriteImage(io::guessFileFormat(path))) {
        throw lang::Exception(lang::Format(
            "Cannot write the capture {0}: no image writer knows its extension; use .png, .jpg or .webp",
            path));
    }
}

} // namespace

// Walks the arguments once, from left to right, and applies the rules that join several options
// only after the loop, so their order on the command line does not matter. The first argument that
// is not an option lands at index 1 of `arguments`, where configName() looks for it.
ShellOptions ShellOptions::parse(int argc, const char* const argv[]) {
    ShellOptions options;
    // Index 0 is filled even when argc is 0, which keeps the first plain argument at index 1.
    options.arguments.emplace_back(argc > 0 && argv[0] ? argv[0] : "dashmoor-companion");
    std::set<std::string> given;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i] ? argv[i] : "";
        // A null or empty argument is kept as a plain one. So is whatever follows "--", which lets
        // a start-up file's name begin with a dash.
        if (optionsEnded || argument.empty() || argument[0] != '-') {
            options.arguments.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument == "-h") {
            options.help = true;
            continue;
        }
        const size_t equals = argument.find('=');
        // Without '=' find() gives npos and substr() takes the whole argument; "--dt=0.05" gives
        // the name "--dt".
        const std::string name = argument.substr(0, equals);
        const Option* option = argument.rfind("--", 0) == 0 ? findOption(name) : nullptr;
        if (!option) {
            throw unknownOption(name);
        }
        if (!option->value) {
            if (equals != std::string::npos) {
                throw lang::Exception(lang::Format("{0} takes no value", name));
            }
            // The |= keeps what an earlier argument set; a plain assignment would clear `headless`
            // when --version follows it. Switches are not entered in `given`, so repeating one is
            // no error.
            options.headless |= name == "--headless";
            options.help |= name == "--help";
            options.version |= name == "--version";
            options.editor |= name == "--editor";
            continue;
        }
        // The insert() stands first in the condition so that it runs for a repeatable option as
        // well. The checks after the loop use `given` to tell an option that was written from a
        // field's default.
        if (!given.insert(name).second && !repeatable(name)) {
            throw lang::Exception(lang::Format("{0} is given twice", name));
        }
        // The next argument serves as the value only if it does not begin with a dash, so
        // "--capture --headless" is reported as a missing value. A file name that begins with a
        // dash has to be written as --capture=-a.png.
        std::string value;
        if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < argc && argv[i + 1] && argv[i + 1][0] != '-') {
            value = argv[++i];
        }
        // Catches both "--frames=" and an option at the end of the line, so the converters below
        // never get an empty text.
        if (value.empty()) {
            throw lang::Exception(lang::Format("{0} needs {1}", name, option->value));
        }
        if (name == "--bundle") {
            options.bundle = value;
        } else if (name == "--settings") {
            options.settings = value;
        } else if (name == "--frames") {
            options.frames = frameCount(value);
        } else if (name == "--touches") {
            options.touches = value;
        } else if (name == "--script") {
            options.script = value;
        } else if (name == "--dt") {
            options.frameTime = frameTimeValue(value);
            options.frameTimeGiven = true;
        } else if (name == "--capture") {
            options.capture = value;
        } else if (name == "--capture-at") {
            options.captureAt.push_back(frameCapture(value));
        } else {
            options.cameraFrames = value;
        }
    }
    // -1 means that no numbered capture was asked for: lastCapture + 1 is then 0, and the test
    // against the run's length cannot fail.
    int lastCapture = -1;
    for (const FrameCapture& capture : options.captureAt) {
        lastCapture = std::max(lastCapture, capture.frame);
    }
    if (!options.script.empty()) {
        for (const char* other : {"--touches", "--frames", "--capture"}) {
            if (given.count(other) != 0) {
                throw lang::Exception(lang::Format("--script plays its own touches, takes its own captures "
                                                   "and ends the run: give it without {0}",
                                                   other));
            }
        }
    }
    // A headless run has no window to close, so it needs a length. Captures at frames 0 and 7 give
    // max(1, 8) = 8 frames, and no capture gives 1. A script ends the run itself, so `frames` is
    // left alone.
    if (options.headless && options.script.empty() && given.count("--frames") == 0) {
        options.frames = std::max(1, lastCapture + 1);
    }
    // A run of N frames ends with frame N - 1: --frames 8 allows --capture-at 7:a.png and refuses
    // 8:a.png. The test is skipped when `frames` is not above 0.
    if (options.frames > 0 && lastCapture >= options.frames) {
        throw lang::Exception(lang::Format(
            "--capture-at asks for frame {0}, but the run ends after {1} frames (frames count from 0)",
            std::to_string(lastCapture), std::to_string(options.frames)));
    }
    return options;
}

// The limits are written out in this text, so a change to MAX_FRAMES or MAX_FRAME_TIME has to be
// made here too, as well as in the OPTIONS table and in the message of frameTimeValue().
std::string ShellOptions::usage(const std::string& program) {
    return "Usage: " + program +
           " [OPTION]... [CONFIG]\n"
           "Runs the program in a window; CONFIG names its start-up file in the bundle (default "
           "config.lua).\n"
           "\n"
           "Options (each value also as --option=VALUE):\n"
           "  --bundle DIR          the folder holding config.lua and data/ (else $ZELMAR_BUNDLE, else the\n"
           "                        bundle its build generated: bundle/ in the build folder)\n"
           "  --settings FILE       the settings file (else $ZELMAR_SETTINGS)\n"
           "  --headless            run without a window, for tests and scripts: 1 frame unless --frames\n"
           "                        or --capture-at says more\n"
           "  --frames N            quit after N frames, 1 to 1000000000; also with a window\n"
           "  --dt SECONDS          each frame lasts SECONDS (above 0, at most 0.1; default 1/60); the\n"
           "                        program's clock follows the frames; with --headless only\n"
           "  --touches FILE        play the touch script FILE; with --headless only\n"
           "  --script FILE         play the run script FILE, which waits on log messages, touches and\n"
           "                        takes captures, and ends the run; with --headless only\n"
           "  --capture FILE        write the last frame to FILE (.png, .jpg or .webp); also with a window\n"
           "  --capture-at N:FILE   write frame N (from 0) to FILE; repeatable; also with a window\n"
           "  --camera-frames DIR   the camera plays the .pgm and .png frames of DIR; also with a window\n"
           "  --editor              add the in-app editor with its console to the scene; also with a window\n"
           "  -h, --help            print this text and quit\n"
           "  --version             print the client version and quit\n"
           "\n"
           "A touch script holds one touch per line, \"<frame> <phase> <id> <x> <y>\": frames count from 0,\n"
           "phase is began, moved, ended or cancelled, x and y are pixels.\n"
           "\n"
           "Before it reads config.lua the program waits 1000 ms, as it does on the phone. The setting\n"
           "\"configureDelayMs\" (or $ZELMAR_CONFIGURE_DELAY_MS) changes the wait; 0 skips it.\n"
           "A window needs a display ($DISPLAY); close it to quit. Log lines go to standard output, errors\n"
           "to standard error.\n";
}

std::string ShellOptions::configName() const {
    // Two entries are needed because index 0 is the program's name. configure() applies the same
    // index and default to the arguments it gets, so the two must change together.
    return arguments.size() >= 2 ? arguments[1] : "config.lua";
}

// Expects the fields as parse() left them and throws at the first problem. The rules that tie an
// option to --headless are here, not in parse(), so parsing alone does not enforce them.
void ShellOptions::check() const {
    // The option wins over $ZELMAR_SETTINGS; when both are empty there is no file to test.
    const std::string settingsFile = settings.empty() ? environment("ZELMAR_SETTINGS") : settings;
    if (!settingsFile.empty()) {
        checkSettingsFile(settingsFile);
    }
    if (!touches.empty()) {
        if (!headless) {
            throw lang::Exception(lang::Format("--touches plays a touch script only with --headless"));
        }
        // The result is dropped: the script is read here so that a bad one shows up before the run
        // starts.
        HeadlessHost::readTouchScript(touches);
    }
    std::set<std::string> takesNewFile;
    if (!script.empty()) {
        if (!headless) {
            throw lang::Exception(lang::Format("--script plays a run script only with --headless"));
        }
        // Testing the captures of the whole script now spares a long run from failing only when it
        // reaches one of them.
        for (const RunScript::Command& command : RunScript::read(script)) {
            if (command.kind == RunScript::Command::CAPTURE) {
                checkCapture(command.text, takesNewFile);
            }
        }
    }
    if (frameTimeGiven && !headless) {
        throw lang::Exception(lang::Format("--dt sets the frame time only with --headless"));
    }
    if (!capture.empty()) {
        checkCapture(capture, takesNewFile);
    }
    for (const FrameCapture& frameCapture : captureAt) {
        checkCapture(frameCapture.file, takesNewFile);
    }
    if (!cameraFrames.empty()) {
        pf::Camera::checkFramesFolder(cameraFrames);
    }
}

// Picks a folder without looking at the disk, which is left to checkBundle(). An empty
// $ZELMAR_BUNDLE counts as unset and falls through to `buildDefault`.
std::string chooseBundleFolder(const std::string& option, const std::string& buildDefault) {
    if (!option.empty()) {
        return withSlash(option);
    }
    const std::string fromEnvironment = environment("ZELMAR_BUNDLE");
    if (!fromEnvironment.empty()) {
        return withSlash(fromEnvironment);
    }
    return withSlash(buildDefault);
}

void checkBundle(const std::string& bundle, const std::string& configName) {
    if (const int error = folderError(bundle)) {
        throw lang::Exception(lang::Format("Cannot open the bundle {0}: {1}", bundle, io::errnoText(error)));
    }
    if (folderError(withSlash(bundle) + "data") != 0) {
        throw lang::Exception(lang::Format("The bundle {0} has no data/ folder", bundle));
    }
    // Has to come before the name is joined to the bundle's path, since a ".." in it would take
    // the file test outside the bundle.
    checkConfigName(configName);
    try {
        io::checkInputFile(withSlash(bundle) + configName);
    } catch (const io::FileRefusal& e) {
        throw lang::Exception(
            lang::Format("Cannot read {0} in the bundle {1}: {2}", configName, bundle, e.why()));
    }
}

// Both names are worked out before anything is created, so a HOME that cannot be used throws while
// the disk and the paths held by io are still untouched.
void setUpDirectories(const std::string& bundle) {
    const std::string appdata = xdgFolder("XDG_DATA_HOME", ".local/share");
    const std::string cache = xdgFolder("XDG_CACHE_HOME", ".cache");
    io::BasicFileSystem::createDirectory(appdata, true);
    io::BasicFileSystem::createDirectory(cache, true);
    io::detail::setAppdataPath(appdata);
    io::detail::setFileCachePath(cache);
    io::detail::setBundlePath(withSlash(bundle));
}

} // namespace framework
