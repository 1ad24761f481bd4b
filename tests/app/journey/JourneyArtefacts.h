#pragma once

// What a failed journey leaves to look at: its captures, their difference pictures and the program's log,
// copied out of the run's temporary folder into the tests' artefacts folder (build/tests/artefacts, where
// the screens' tests keep their captures too).
//
//   if (::testing::Test::HasFailure()) {
//       keepArtefacts(runFolder, logFile, artefactFolder()); // build/tests/artefacts/journeys/Suite.Test
//   }

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <system_error>

namespace journey {

/// A folder for the artefacts of a run of the current test: "journeys/<Suite>.<Test>" in the tests'
/// artefacts folder, with "-2", "-3" ... added for the test's later runs in this process.
inline std::string artefactFolder() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "outside-a-test";
    static std::map<std::string, int> runs;
    const int run = ++runs[name];
    if (run > 1) {
        name += "-" + std::to_string(run);
    }
    return std::string(DASHMOOR_ARTEFACT_DIR "/journeys/") + name;
}

/// Copies each file of `runFolder` (the captures and their difference pictures) and the log `logFile`, as
/// "output.txt", into `destination`, made afresh: what an earlier run left there goes first.
/// @return whether every file was copied; the first error, if any, in `error`.
inline bool keepArtefacts(const std::string& runFolder, const std::string& logFile,
                          const std::string& destination, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code failure;
    fs::remove_all(destination, failure);
    fs::create_directories(destination, failure);
    if (!failure) {
        for (const fs::directory_entry& entry : fs::directory_iterator(runFolder, failure)) {
            if (entry.is_regular_file()) {
                std::error_code copied;
                fs::copy_file(entry.path(), destination / entry.path().filename(), copied);
                failure = failure ? failure : copied;
            }
        }
    }
    if (!failure && fs::exists(logFile)) {
        fs::copy_file(logFile, fs::path(destination) / "output.txt", failure);
    }
    if (failure) {
        error = failure.message();
    }
    return !failure;
}

} // namespace journey
