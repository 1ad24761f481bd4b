#pragma once

// Runs a test of this program again in a child process, in an environment of the caller's making, with the
// child's standard output and error written to files; the test tells by a variable of that environment that
// it runs as the child.
//
//   support::ChildEnvironment environment({"ZELMAR_MY_CHILD=1"});
//   ASSERT_TRUE(support::runTestInChild("Suite.Name", environment, folder + "/out", folder + "/error"));

#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <support/ChildEnvironment.h>
#include <sys/wait.h>
#include <unistd.h>

namespace support {

/// Runs the test `testName` ("Suite.Name") of this program in a child process with `environment`, its
/// standard output written to `outFile` and its standard error to `errorFile` (each made or emptied first),
/// and waits for it to end.
/// @return whether it started and exited with status 0.
inline bool runTestInChild(const std::string& testName, ChildEnvironment& environment,
                           const std::string& outFile, const std::string& errorFile) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::string self = "/proc/self/exe";
    std::string filter = "--gtest_filter=" + testName;
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t child = 0;
    const bool started = posix_spawn(&child, self.c_str(), &actions, nullptr, argv, environment.envp()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return started && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace support
