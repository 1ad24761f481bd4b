// The environment of a program started through the desktop launcher: the one the user gave this program,
// with the user's ALSOFT_LOGLEVEL or none, and not the 0 that the sound library sets for this program alone
// at its start (the library is linked here for that, as in the app).
//
// The test runs itself again in a child process, so that the sound library meets the environment of each
// case at its start, and reads the child's report from a file.

#include "io/TestFiles.h"
#include "pf/linux/XdgLauncherBackend.h"
#include "support/TestInChild.h"

#include <audio/AudioOutput.h>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <lang/Ptr.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr const char* LAUNCHER_CHILD_TEST =
    "XdgLauncherEnvironment.AProgramStartedThroughTheLauncherGetsTheUsersLogLevel";

/// The environment variable that tells the child process what it is.
constexpr const char* LAUNCHER_CHILD_VARIABLE = "ZELMAR_LAUNCHER_ENVIRONMENT_CHILD";

/// The line the child writes on standard output for its parent.
constexpr const char* LAUNCHER_CHILD_REPORT = "launcher-environment-child level=%s opened=%d\n";

/// The child's part: opens the sound output as the app does at its start, then reads the level OpenAL Soft
/// reads and opens a URL through the desktop launcher. Reports on standard output.
void openThroughTheLauncher() {
    const lang::Ptr<audio::AudioOutput> output = new audio::AudioOutput({2, 16, 44100});
    const char* level = std::getenv("ALSOFT_LOGLEVEL");
    const bool opened = pf::detail::XdgLauncherBackend().open("https://example.org/");
    std::printf(LAUNCHER_CHILD_REPORT, level ? level : "(unset)", int(opened));
    std::fflush(stdout);
}

/// Runs this test as the child in this process's environment, with ALSOFT_LOGLEVEL set to `level` (unset when
/// null) and the folder `folder` first on the PATH; gives its standard output, and its standard error too
/// when it failed.
bool runLauncherChild(const char* level, const std::string& folder, std::string& out) {
    const char* path = std::getenv("PATH");
    std::vector<std::string> own{"PATH=" + folder + ":" + (path ? path : "/usr/bin:/bin"),
                                 std::string(LAUNCHER_CHILD_VARIABLE) + "=1"};
    if (level)
        own.push_back(std::string("ALSOFT_LOGLEVEL=") + level);
    support::ChildEnvironment environment(
        own, [](const std::string& name) { return name != "PATH" && name != "ALSOFT_LOGLEVEL"; });
    const std::string outFile = folder + "/out", errorFile = folder + "/error";
    const bool succeeded = support::runTestInChild(LAUNCHER_CHILD_TEST, environment, outFile, errorFile);
    out = io::test::readFile(outFile);
    if (!succeeded)
        out += io::test::readFile(errorFile);
    return succeeded;
}

TEST(XdgLauncherEnvironment, AProgramStartedThroughTheLauncherGetsTheUsersLogLevel) {
    if (std::getenv(LAUNCHER_CHILD_VARIABLE)) {
        openThroughTheLauncher();
        return;
    }
    const struct {
        const char* level;   // ALSOFT_LOGLEVEL as the user gave it, unset when null
        const char* program; // as the program itself reads it
        const char* started; // as the program it started reads it
    } cases[] = {
        {nullptr, "0", "(unset)"},
        {"0", "0", "0"},
        {"2", "2", "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level ? c.level : "unset");
        io::test::TemporaryFolder folder;
        // A stand-in for xdg-open, first on the PATH, that writes the level it sees.
        const std::string seen = folder / "seen";
        io::test::writeFile(folder / "xdg-open",
                            "#!/bin/sh\nprintf '%s' \"${ALSOFT_LOGLEVEL-(unset)}\" > '" + seen + "'\n");
        ASSERT_EQ(::chmod((folder / "xdg-open").c_str(), 0700), 0);
        std::string out;
        ASSERT_TRUE(runLauncherChild(c.level, folder.path(), out)) << "the child failed:\n" << out;
        const std::size_t report = out.find("launcher-environment-child ");
        ASSERT_NE(report, std::string::npos) << out;
        char level[32] = {};
        int opened = 0;
        ASSERT_EQ(std::sscanf(out.c_str() + report, "launcher-environment-child level=%31s opened=%d", level,
                              &opened),
                  2)
            << out;
        EXPECT_STREQ(level, c.program);
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(io::test::readFile(seen), c.started);
    }
}

} // namespace
