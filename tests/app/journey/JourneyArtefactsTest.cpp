// A failed journey keeps its captures, their difference pictures and the program's log in the tests'
// artefacts folder.

#include "JourneyArtefacts.h"
#include "JourneyRun.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <io/TestFiles.h>
#include <string>
#include <support/ImageComparison.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace journey {
namespace {

/// A 4 × 3 grey picture written to `path`, its pixel (1, 2) redder by `change`.
void writePicture(const std::string& path, int change) {
    support::RgbaImage image;
    image.width = 4;
    image.height = 3;
    image.pixels.assign(4 * 3 * 4, 100);
    image.at(1, 2)[0] = static_cast<std::uint8_t>(100 + change);
    support::writePng(path, image);
}

TEST(JourneyArtefacts, AFailingComparisonLeavesTheCaptureItsDifferenceAndTheLogInTheArtefactsFolder) {
    // Not while the references are being remade: the comparison would pass and overwrite the reference.
    const char* updating = std::getenv("ZELMAR_UPDATE_REFERENCES");
    const std::string updatingValue = updating ? updating : "";
    ::unsetenv("ZELMAR_UPDATE_REFERENCES");

    // A run's temporary folder as JourneyRun lays it out: the captures in "run", the log beside it.
    io::test::TemporaryFolder temporary;
    const std::string run = temporary / "run";
    ASSERT_EQ(::mkdir(run.c_str(), 0700), 0);
    writePicture(run + "/main.png", 60);
    writePicture(temporary / "reference.png", 0);
    EXPECT_FALSE(support::matchesReference(run + "/main.png", temporary / "reference.png",
                                           run + "/main-difference.png"));
    io::test::writeFile(temporary / "output.txt", "[INFO]: > SplashState\n");

    const std::string kept = artefactFolder();
    EXPECT_EQ(kept, std::string(DASHMOOR_ARTEFACT_DIR "/journeys/JourneyArtefacts.") +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    EXPECT_EQ(artefactFolder(), kept + "-2") << "a second run of the same test has a folder of its own";
    // What an earlier failure left there.
    io::test::removeFolder(kept);
    std::filesystem::create_directories(kept);
    io::test::writeFile(kept + "/old-difference.png", "from an earlier run");

    std::string error;
    ASSERT_TRUE(keepArtefacts(run, temporary / "output.txt", kept, error)) << error;
    for (const char* name : {"main.png", "main-difference.png"}) {
        EXPECT_EQ(io::test::readFile(kept + "/" + name), io::test::readFile(run + "/" + name)) << name;
    }
    EXPECT_NE(io::test::readFile(kept + "/main-difference.png"), "(missing)");
    EXPECT_EQ(io::test::readFile(kept + "/output.txt"), "[INFO]: > SplashState\n");
    EXPECT_FALSE(io::test::fileExists(kept + "/old-difference.png"));
    io::test::removeFolder(kept);

    if (updating) {
        ::setenv("ZELMAR_UPDATE_REFERENCES", updatingValue.c_str(), 1);
    }
}

/// Set in the environment of the process that AFailingJourneyRunKeepsItsCapturesTheirDifferencesAndItsLog
/// starts: there the test is the failing journey.
constexpr const char* FAIL_A_JOURNEY = "ZELMAR_TEST_FAIL_A_JOURNEY";

TEST(JourneyArtefacts, AFailingJourneyRunKeepsItsCapturesTheirDifferencesAndItsLog) {
    const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
    if (std::getenv(FAIL_A_JOURNEY)) {
        // The process started below: a journey whose first capture is compared with the reference of
        // another screen, and differs. The run keeps its files as it ends, the test having failed.
        JourneyRun run("countdown.json", 0);
        ASSERT_EQ(run.start("countdown.script"), 0) << run.output();
        const std::string capture = run.folder("run") + "/countdown-tutorial.png";
        EXPECT_TRUE(support::matchesReference(capture, referenceFile("countdown-main.png"),
                                              run.folder("run") + "/countdown-tutorial-difference.png"));
        return;
    }
    // This test runs again in a process of its own, where it fails: its failure is that process's, not this
    // one's, and what the failing run leaves is looked at here.
    const std::string kept = std::string(DASHMOOR_ARTEFACT_DIR "/journeys/") + test.test_suite_name() + "." +
                             test.name();
    io::test::removeFolder(kept);
    char program[PATH_MAX] = {};
    ASSERT_GT(::readlink("/proc/self/exe", program, sizeof program - 1), 0);
    io::test::TemporaryFolder temporary;
    // The references stay as they are, whatever this process was asked to do with them.
    const std::string command = std::string("env -u ZELMAR_UPDATE_REFERENCES ") + FAIL_A_JOURNEY + "=1 '" +
                                program + "' --gtest_filter=" + test.test_suite_name() + "." + test.name() +
                                " > '" + (temporary / "printed.txt") + "' 2>&1";
    const int status = std::system(command.c_str());
    const std::string printed = io::test::readFile(temporary / "printed.txt");
    ASSERT_TRUE(WIFEXITED(status)) << printed;
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the journey failed: " << printed;
    EXPECT_NE(printed.find("The run's captures, difference pictures and log are in " + kept + "\n"),
              std::string::npos)
        << printed;
    for (const char* picture :
         {"countdown-tutorial.png", "countdown-main.png", "countdown-tutorial-difference.png"}) {
        EXPECT_EQ(io::test::readFile(kept + "/" + picture).rfind("\x89PNG", 0), 0u) << picture;
    }
    EXPECT_NE(io::test::readFile(kept + "/output.txt").find("[INFO]: > MainState\n"), std::string::npos)
        << "the program's log";
    io::test::removeFolder(kept);
}

} // namespace
} // namespace journey
