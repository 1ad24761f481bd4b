// Standard error while an audio device opens on a machine without a sound card: the sound libraries' own
// lines stay off it unless ALSOFT_LOGLEVEL asks for them, and everything else written to it meanwhile, by
// another thread in pieces or by a program started then, reaches it whole.
//
// The test runs itself again in a child process with the environment of a normal run (no ALSOFT_DRIVERS,
// so that OpenAL Soft tries ALSA) and reads the child's standard output and error from files.

#include "io/TestFiles.h"
#include "support/SoundFiles.h"
#include "support/TestInChild.h"

#include <algorithm>
#include <atomic>
#include <audio/AudioOutput.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <lang/Ptr.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* QUIET_TEST_NAME = "QuietLibraries.StandardErrorWhileTheDeviceOpens";

/// The environment variable that tells the child process what it is.
constexpr const char* CHILD_VARIABLE = "ZELMAR_QUIET_LIBRARIES_CHILD";

/// What the child's other thread writes, a few bytes per write() as ALSA writes its own lines.
constexpr const char* THREAD_LINE = "Unhandled exception, terminating\n";
constexpr std::size_t PIECE = 3;

/// What each program that the child starts while the device opens writes once the device is open.
constexpr const char* PROGRAM_LINE = "a line of a program started meanwhile\n";

/// The programs started while the device opens, at most.
constexpr int MOST_PROGRAMS = 8;

/// The line the child writes on standard output for its parent, with its counts.
constexpr const char* REPORT = "quiet-libraries-child lines=%d programs=%d wrote=%d\n";

void writePieces(const char* text) {
    for (std::size_t at = 0, length = std::strlen(text); at < length;) {
        const ssize_t written = ::write(STDERR_FILENO, text + at, std::min(PIECE, length - at));
        if (written <= 0)
            std::abort();
        at += std::size_t(written);
    }
}

/// Starts `/bin/sh` to write PROGRAM_LINE on standard error once `wait`, its standard input, ends.
pid_t startProgram(int wait) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, wait, STDIN_FILENO);
    const std::string script = std::string("read line; printf '%s' '") + PROGRAM_LINE + "' >&2";
    std::string shell = "/bin/sh", option = "-c", text = script;
    char* argv[] = {shell.data(), option.data(), text.data(), nullptr};
    pid_t child = 0;
    const bool started = posix_spawn(&child, shell.c_str(), &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return started ? child : -1;
}

/// The child's part: opens an output while another thread writes THREAD_LINE in pieces and starts
/// programs, until the device is open. Reports on standard output.
void openWhileWriting() {
    int wait[2];
    ASSERT_EQ(::pipe2(wait, O_CLOEXEC), 0);
    std::atomic<bool> writing{false}, opened{false};
    int lines = 0;
    std::vector<pid_t> programs;
    std::thread writer([&] {
        auto lastStart = std::chrono::steady_clock::time_point();
        do {
            writePieces(THREAD_LINE);
            ++lines;
            writing = true;
            const auto now = std::chrono::steady_clock::now();
            if (int(programs.size()) < MOST_PROGRAMS && now - lastStart > std::chrono::milliseconds(1)) {
                lastStart = now;
                programs.push_back(startProgram(wait[0]));
            }
        } while (!opened);
    });
    while (!writing)
        std::this_thread::yield();
    {
        const lang::Ptr<audio::AudioOutput> output = new audio::AudioOutput({2, 16, 44100});
        opened = true;
        writer.join();
    }
    ::close(wait[1]); // the programs write now
    ::close(wait[0]);
    int written = 0;
    for (const pid_t program : programs) {
        int status = 0;
        if (program > 0 && ::waitpid(program, &status, 0) == program && WIFEXITED(status) &&
            WEXITSTATUS(status) == 0)
            ++written;
    }
    std::printf(REPORT, lines, int(programs.size()), written);
    std::fflush(stdout);
}

/// Runs this test as the child with ALSOFT_LOGLEVEL set to `level` (unset when null); gives its standard
/// output and standard error.
bool runChild(const char* level, const std::string& folder, std::string& out, std::string& error) {
    std::vector<std::string> own{std::string(CHILD_VARIABLE) + "=1"};
    if (level)
        own.push_back(std::string("ALSOFT_LOGLEVEL=") + level);
    support::ChildEnvironment environment(
        own, [](const std::string& name) { return name.rfind("ALSOFT_", 0) != 0; });
    const std::string outFile = folder + "/out", errorFile = folder + "/error";
    if (!support::runTestInChild(QUIET_TEST_NAME, environment, outFile, errorFile))
        return false;
    const support::Bytes outBytes = support::readBytes(outFile), errorBytes = support::readBytes(errorFile);
    out.assign(outBytes.begin(), outBytes.end());
    error.assign(errorBytes.begin(), errorBytes.end());
    return true;
}

std::string repeated(const char* line, int times) {
    std::string text;
    for (int i = 0; i < times; ++i)
        text += line;
    return text;
}

TEST(QuietLibraries, StandardErrorWhileTheDeviceOpens) {
    if (std::getenv(CHILD_VARIABLE)) {
        openWhileWriting();
        return;
    }
    const struct {
        const char* name;
        const char* level; // ALSOFT_LOGLEVEL, unset when null
        bool quiet;
    } cases[] = {
        {"a normal run", nullptr, true},
        {"OpenAL Soft's log level 0", "0", true},
        {"OpenAL Soft's log level 1 (errors)", "1", false},
        {"OpenAL Soft's log level 3 (everything)", "3", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        io::test::TemporaryFolder folder;
        std::string out, error;
        ASSERT_TRUE(runChild(c.level, folder.path(), out, error)) << "the child failed:\n" << out << error;
        const std::size_t report = out.find("quiet-libraries-child ");
        ASSERT_NE(report, std::string::npos) << out;
        int lines = 0, programs = 0, wrote = 0;
        ASSERT_EQ(std::sscanf(out.c_str() + report, REPORT, &lines, &programs, &wrote), 3) << out;
        ASSERT_GT(lines, 0);
        ASSERT_GT(programs, 0);
        EXPECT_EQ(wrote, programs) << "a program started while the device opened failed";
        if (c.quiet) {
            // Nothing but the other thread's lines, whole and in their order, then the programs'.
            EXPECT_EQ(error, repeated(THREAD_LINE, lines) + repeated(PROGRAM_LINE, wrote));
            continue;
        }
        // The libraries speak; what else was written still reaches standard error.
        // The output logs on standard output when no device opened (a machine without a sound card).
        if (out.find("No audio device: ") != std::string::npos) {
            EXPECT_NE(error.find("ALSA lib "), std::string::npos) << error;
            EXPECT_NE(error.find("AL lib: (EE) "), std::string::npos) << error;
        }
        EXPECT_NE(error.find(repeated(PROGRAM_LINE, wrote)), std::string::npos) << error;
    }
}

} // namespace
