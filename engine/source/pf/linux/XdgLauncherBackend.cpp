#include "pf/linux/XdgLauncherBackend.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <lang/Environment.h>
#include <lang/Log.h>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace pf::detail {

namespace {

/// How long open waits for `xdg-open` to report, and how often a wait for a process looks.
constexpr std::chrono::milliseconds ACCEPT_WAIT(2000);
constexpr int POLL_MS = 10;

/// The exit status with which xdg-open says that it found no program for the URL ("a required tool could
/// not be found": no browser is installed).
constexpr int XDG_NO_PROGRAM = 3;

/// Starts `args[0]`, looked up on the PATH, with `args` as its arguments, standard input from /dev/null and
/// standard output and error to /dev/null: what it writes (xdg-open names each browser it did not find) is
/// not the program's to show. It gets the environment the user gave the program, without the variables the
/// program set for its own libraries (lang::environment).
/// @return the process id, or -1 with `error` set to the error number.
pid_t spawn(const std::vector<std::string>& args, int& error) {
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<std::string> variables = lang::environment::userVariables();
    std::vector<char*> envp;
    for (std::string& variable : variables) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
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

/// How a process ended, from its wait status: "exit code 4", or "signal 9, SIGKILL".
std::string howItEnded(int status) {
    if (WIFEXITED(status)) {
        return "exit code " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        const int number = WTERMSIG(status);
        const char* name = ::sigabbrev_np(number);
        return "signal " + std::to_string(number) + (name ? std::string(", SIG") + name : std::string());
    }
    return "wait status " + std::to_string(status);
}

using Clock = std::chrono::steady_clock;

/// The whole milliseconds left until `deadline`, at least 0.
int millisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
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

XdgLauncherBackend::~XdgLauncherBackend() {
    reapEnded();
}

void XdgLauncherBackend::reapEnded() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_running.erase(std::remove_if(m_running.begin(), m_running.end(),
                                   [](pid_t pid) {
                                       int status = 0;
                                       // ended, or reaped elsewhere
                                       return waitFor(pid, &status, WNOHANG) != 0;
                                   }),
                    m_running.end());
}

void XdgLauncherBackend::noProgramOpensLinks(const char* why) {
    if (!m_toldNoProgram.exchange(true)) {
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "No program opens links: %s", why);
    }
}

bool XdgLauncherBackend::open(const std::string& url) {
    reapEnded();
    int error = 0;
    const pid_t pid = spawn({"xdg-open", url}, error);
    if (pid < 0) {
        if (error == ENOENT) {
            noProgramOpensLinks("xdg-open is not installed");
        } else {
            lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                           "Failed to start xdg-open: %s", std::strerror(error));
        }
        return false;
    }
    const std::optional<int> status = reapBy(pid, Clock::now() + ACCEPT_WAIT);
    if (!status) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running.push_back(pid);
        return true;
    }
    if (WIFEXITED(*status) && WEXITSTATUS(*status) == XDG_NO_PROGRAM) {
        noProgramOpensLinks("xdg-open found no browser");
        return false;
    }
    if (!exitedCleanly(*status)) {
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "xdg-open could not open the URL (%s)", howItEnded(*status).c_str());
        return false;
    }
    return true;
}

bool XdgLauncherBackend::canOpen(const std::string& url) {
    std::string scheme = url.substr(0, url.find("://"));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_handlers.has(scheme);
}

} // namespace pf::detail
