#include "pf/linux/XdgLauncherBackend.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <lang/Log.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace pf::detail {

namespace {

/// How long open waits for `xdg-open` to report, and how often a wait for a process looks.
constexpr std::chrono::milliseconds ACCEPT_WAIT(2000);
constexpr int POLL_MS = 10;
/// How long canOpen waits for `xdg-mime` to answer.
constexpr std::chrono::milliseconds QUERY_WAIT(2000);
/// The most of xdg-mime's answer that is kept; a desktop file name is far shorter.
constexpr size_t MAX_ANSWER = 4096;

/// Starts `args[0]`, looked up on the PATH, with `args` as its arguments, standard input from /dev/null and
/// standard output into `outputFd` (inherited when -1); with `ownGroup` it leads a process group of its own,
/// so that it can be stopped with all it starts. @return the process id, or -1 (logged).
pid_t spawn(const std::vector<std::string>& args, int outputFd, bool ownGroup) {
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (outputFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (ownGroup) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR, "Failed to start %s: %s",
                       argv[0], std::strerror(error));
        return -1;
    }
    return pid;
}

/// waitpid that retries when a signal interrupts it.
pid_t waitFor(pid_t pid, int* status, int options) {
    pid_t result;
    do {
        result = ::waitpid(pid, status, options);
    } while (result < 0 && errno == EINTR);
    return result;
}

bool exitedCleanly(int status) {
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

using Clock = std::chrono::steady_clock;

/// The whole milliseconds left until `deadline`, at least 0.
int millisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

/// Reads `fd` until its end or `deadline`, keeping the first MAX_ANSWER bytes in `text`.
/// @return false when the deadline came first.
bool readUntil(int fd, Clock::time_point deadline, std::string& text) {
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, millisecondsLeft(deadline));
        if (polled == 0) {
            return false;
        }
        if (polled < 0) {
            if (errno == EINTR) {
                continue;
            }
            return true;
        }
        char buffer[256];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer,
                        std::min(static_cast<size_t>(got), MAX_ANSWER - std::min(MAX_ANSWER, text.size())));
        } else if (got == 0 || errno != EINTR) {
            return true;
        }
    }
}

/// Waits until `pid` ends or `deadline`.
/// @return its wait status (that of a clean exit when it was reaped elsewhere), or nothing when it still runs
///         at the deadline (it is not reaped then).
std::optional<int> reapBy(pid_t pid, Clock::time_point deadline) {
    for (;;) {
        int status = 0;
        const pid_t result = waitFor(pid, &status, WNOHANG);
        if (result == pid) {
            return status;
        }
        if (result < 0) {
            // Reaped elsewhere (SIGCHLD ignored): it started, which is all that can be told.
            return 0;
        }
        if (millisecondsLeft(deadline) == 0) {
            return std::nullopt;
        }
        ::usleep(POLL_MS * 1000);
    }
}

} // namespace

bool XdgLauncherBackend::open(const std::string& url) {
    const pid_t pid = spawn({"xdg-open", url}, -1, false);
    if (pid < 0) {
        return false;
    }
    const std::optional<int> status = reapBy(pid, Clock::now() + ACCEPT_WAIT);
    if (!status) {
        std::thread([pid] {
            int ended = 0;
            waitFor(pid, &ended, 0);
        }).detach();
        return true;
    }
    if (!exitedCleanly(*status)) {
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "xdg-open could not open the URL (status %d)", *status);
        return false;
    }
    return true;
}

bool XdgLauncherBackend::canOpen(const std::string& url) {
    std::string scheme = url.substr(0, url.find("://"));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "Failed to make a pipe: %s", std::strerror(errno));
        return false;
    }
    const Clock::time_point deadline = Clock::now() + QUERY_WAIT;
    const pid_t pid = spawn({"xdg-mime", "query", "default", "x-scheme-handler/" + scheme}, pipeFds[1], true);
    ::close(pipeFds[1]);
    if (pid < 0) {
        ::close(pipeFds[0]);
        return false;
    }
    std::string handler;
    const bool ended = readUntil(pipeFds[0], deadline, handler);
    ::close(pipeFds[0]);
    const std::optional<int> status = ended ? reapBy(pid, deadline) : std::nullopt;
    if (!status) {
        // It leads its own group and is not reaped yet, so the group id still names what it started.
        ::kill(-pid, SIGKILL);
        int killed = 0;
        waitFor(pid, &killed, 0);
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO,
                       "xdg-mime gave no answer within %d ms", static_cast<int>(QUERY_WAIT.count()));
        return false;
    }
    return exitedCleanly(*status) &&
           std::any_of(handler.begin(), handler.end(), [](unsigned char c) { return !std::isspace(c); });
}

} // namespace pf::detail
