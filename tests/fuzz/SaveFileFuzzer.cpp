// Reads arbitrary bytes as the application's save file: each input is written as "save.json" into an
// application-data folder made for this run, and an application object (without a render context, on the
// bundle the build generated) reads it as at start-up. Reading must never throw, and never lose the file:
// afterwards its bytes are either still "save.json", or were moved aside whole into one other file of the
// folder, with nothing in their place or, when some members read, a fresh "save.json" that the next
// application object reads to the same values. A file that read must be written back by the application as a
// file that the next application object reads to the same values.

#include "ScratchFolder.h"

#include <Components/Registration.h>
#include <algorithm>
#include <core/GameApp.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <io/DirectoryRoots.h>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

/// The values of the save file as an application object holds them.
struct Saved {
    std::int32_t launchTime;
    std::int32_t lastResults;
    std::vector<std::string> scannedCars;
    float level;
    std::int32_t score;
    bool tutorial;

    explicit Saved(const GameApp& app)
        : launchTime(app.getLaunchTime()), lastResults(app.getLastDisplayedResultRaceID()),
          scannedCars(app.getScannedCars()), level(app.getLevel()), score(app.getScore()),
          tutorial(app.isTutorialDisplayed()) {}

    bool operator==(const Saved& other) const {
        return launchTime == other.launchTime && lastResults == other.lastResults &&
               scannedCars == other.scannedCars && level == other.level && score == other.score &&
               tutorial == other.tutorial;
    }
};

std::filesystem::path appdataFolder() { return fuzz::scratchFolder() / "appdata"; }

std::string readFile(const std::filesystem::path& path) {
    return fuzz::readWholeFile(path);
}

/// The save file and the files it was moved to, with what they hold.
std::vector<std::pair<std::string, std::string>> saveFiles() {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : std::filesystem::directory_iterator(appdataFolder())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(GameApp::SAVE_FILE, 0) == 0) {
            files.emplace_back(name, readFile(entry.path()));
        }
    }
    return files;
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::makeScratchFolder("zelmar-save-file-fuzz");
    std::filesystem::create_directory(appdataFolder());
    io::detail::setAppdataPath(appdataFolder().string() + "/");
    io::detail::setFileCachePath((fuzz::scratchFolder() / "cache").string() + "/");
    io::detail::setBundlePath(ZELMAR_BUNDLE_DIR "/");
    dmma::registerTypes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::filesystem::remove_all(appdataFolder());
    std::filesystem::create_directory(appdataFolder());
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fuzz::writeScratchFile("appdata/" + GameApp::SAVE_FILE, bytes);

    auto app = std::make_unique<GameApp>(nullptr, nullptr);
    const auto files = saveFiles();
    const auto holdsBytes = [&bytes](const std::pair<std::string, std::string>& file) {
        return file.second == bytes;
    };
    const auto whole = std::find_if(files.begin(), files.end(), holdsBytes);
    if (whole == files.end() || std::count_if(files.begin(), files.end(), holdsBytes) != 1) {
        fail("The save file's bytes are not kept whole in one file");
    }
    const Saved read(*app);
    if (whole->first != GameApp::SAVE_FILE) {
        // Moved aside: nothing in its place when nothing read, else a fresh file of what read.
        if (files.size() == 1) {
            return 0;
        }
        if (files.size() != 2 || std::none_of(files.begin(), files.end(), [](const auto& file) {
                return file.first == GameApp::SAVE_FILE;
            })) {
            fail("Beside the file moved aside stands something other than a fresh save file");
        }
        app.reset();
        app = std::make_unique<GameApp>(nullptr, nullptr);
        if (saveFiles() != files || !(Saved(*app) == read)) {
            fail("The fresh save file does not read back as the values that read");
        }
        return 0;
    }

    // Written again as the application writes it (when that differs from what it read); read at the next
    // start.
    if (!app->saveLocalState()) {
        fail("The values read could not be saved");
    }
    app.reset();
    app = std::make_unique<GameApp>(nullptr, nullptr);
    if (saveFiles().size() != 1 || !(Saved(*app) == read)) {
        fail("The values saved do not read back as they were");
    }
    return 0;
}
