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
#include <string>
#include <system_error>

namespace journey {

/// Counts the artefact folders handed out while one test runs, from 0 again whenever a test starts, also
/// when the same test runs again in the process (--gtest_repeat): it listens to GoogleTest's events from its
/// first use on. Main thread only.
class ArtefactRuns : public ::testing::EmptyTestEventListener {
public:
    /// The number of the next folder of the test that runs: 1, 2, ...
    static int next() { return ++instance().m_count; }

private:
    void OnTestStart(const ::testing::TestInfo&) override { m_count = 0; }

    static ArtefactRuns& instance() {
        // GoogleTest owns the listener from here on and deletes it when the program ends.
        static ArtefactRuns* const runs = [] {
            auto* listener = new ArtefactRuns;
            ::testing::UnitTest::GetInstance()->listeners().Append(listener);
            return listener;
        }();
        return *runs;
    }

    int m_count = 0;
};

/// A folder for the artefacts of a run of the current test: "journeys/<Suite>.<Test>" in the tests'
/// artefacts folder, with "-2", "-3" ... added for the test's later runs; each time the test runs, its first
/// folder is the same.
inline std::string artefactFolder() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "outside-a-test";
    const int run = ArtefactRuns::next();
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
