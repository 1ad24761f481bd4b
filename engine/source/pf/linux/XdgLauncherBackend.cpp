#include "pf/linux/XdgLauncherBackend.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <lang/Log.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace pf::detail {

namespace {

/// How long open waits for `xdg-open` to report, and how often it looks.
constexpr int ACCEPT_WAIT_MS = 2000;
constexpr int POLL_MS = 10;

/// Starts `args[0]`, looked up on the PATH, with `args` as its arguments, standard input from /dev/null and
/// standard output into `outputFd` (inherited when -1). @return the process id, or -1 (logged).
pid_t spawn(const std::vector<std::string>& args, int outputFd) {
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
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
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

} // namespace

bool XdgLauncherBackend::open(const std::string& url) {
    const pid_t pid = spawn({"xdg-open", url}, -1);
    if (pid < 0) {
        return false;
    }
    for (int waited = 0; waited < ACCEPT_WAIT_MS; waited += POLL_MS) {
        int status = 0;
        const pid_t result = waitFor(pid, &status, WNOHANG);
        if (result == pid) {
            if (!exitedCleanly(status)) {
                lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                               "xdg-open could not open the URL (status %d)", status);
            }
            return exitedCleanly(status);
        }
        if (result < 0) {
            // Reaped elsewhere (SIGCHLD ignored): it started, which is all that can be told.
            return true;
        }
        ::usleep(POLL_MS * 1000);
    }
    std::thread([pid] {
        int status = 0;
        waitFor(pid, &status, 0);
    }).detach();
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
    const pid_t pid = spawn({"xdg-mime", "query", "default", "x-scheme-handler/" + scheme}, pipeFds[1]);
    ::close(pipeFds[1]);
    std::string handler;
    char buffer[256];
    for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
        if (got > 0) {
            handler.append(buffer, static_cast<size_t>(got));
        } else if (errno != EINTR) {
            break;
        }
    }
    ::close(pipeFds[0]);
    if (pid < 0) {
        return false;
    }
    int status = 0;
    const bool answered = waitFor(pid, &status, 0) == pid && exitedCleanly(status);
    const bool named =
        std::any_of(handler.begin(), handler.end(), [](unsigned char c) { return !std::isspace(c); });
    return answered && named;
}

} // namespace pf::detail
