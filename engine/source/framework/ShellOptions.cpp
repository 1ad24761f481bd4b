#include <cerrno>
#include <cstdlib>
#include <framework/ShellOptions.h>
#include <io/BasicFileSystem.h>
#include <io/DirectoryRoots.h>
#include <lang/Exception.h>
#include <util/Settings.h>

namespace framework {

namespace {

std::string withSlash(std::string path) {
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    return path;
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// An XDG base folder for the program: $variable, else $HOME/fallback; an absolute path with a slash.
std::string xdgFolder(const char* variable, const char* fallback) {
    std::string base = environment(variable);
    if (base.empty() || base[0] != '/') {
        const std::string home = environment("HOME");
        if (home.empty() || home[0] != '/') {
            throw lang::Exception(lang::Format("Cannot find the home folder: HOME is not an absolute path"));
        }
        base = withSlash(home) + fallback;
    }
    return withSlash(base) + "dashmoor-companion/";
}

int positiveNumber(const std::string& option, const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || value < 1 || value > 1000000000) {
        throw lang::Exception(lang::Format("{0} needs a positive number, not \"{1}\"", option, text));
    }
    return static_cast<int>(value);
}

} // namespace

ShellOptions ShellOptions::parse(int argc, const char* const argv[]) {
    ShellOptions options;
    options.arguments.emplace_back(argc > 0 && argv[0] ? argv[0] : "dashmoor-companion");
    bool framesGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                throw lang::Exception(lang::Format("{0} needs a value", argument));
            }
            return argv[++i];
        };
        if (argument == "--bundle") {
            options.bundle = value();
        } else if (argument == "--settings") {
            value();
        } else if (argument == "--headless") {
            options.headless = true;
        } else if (argument == "--frames") {
            options.frames = positiveNumber(argument, value());
            framesGiven = true;
        } else if (argument == "--touches") {
            options.touches = value();
        } else if (argument == "--capture") {
            options.capture = value();
        } else if (argument == "--camera-frames") {
            options.cameraFrames = value();
            util::Settings::instance().set("cameraFrames", options.cameraFrames);
        } else if (argument.rfind("--", 0) == 0) {
            throw lang::Exception(lang::Format("Unknown option {0}", argument));
        } else {
            options.arguments.push_back(argument);
        }
    }
    if (options.headless && !framesGiven) {
        options.frames = 1;
    }
    return options;
}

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
