#include "pf/linux/XdgLauncherBackend.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <lang/Environment.h>
#include <lang/EventQueue.h>
#include <lang/Log.h>
#include <memory>
#include <mutex>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace pf::detail {

namespace {

/// How long open waits for `xdg-open` to report, and how often a wait for a process looks.
constexpr std::chrono::milliseconds ACCEPT_WAIT(2000);
constexpr int POLL_MS = 10;
/// How often the frame loop looks whether a process left running has ended, in seconds.
constexpr float WATCH_SECONDS = 0.25f;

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

struct XdgLauncherBackend::Helpers {
    std::mutex mutex;
    std::vector<pid_t> running;             ///< xdg-open processes left running by open(), not yet reaped
    std::atomic<bool> toldNoProgram{false}; ///< whether the log said that no program opens links

    /// Logs "No program opens links: <why>" the first time only.
    void noProgramOpensLinks(const char* why) {
        if (!toldNoProgram.exchange(true)) {
            lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                           "No program opens links: %s", why);
        }
    }

    /// Says how an xdg-open that failed ended, from its wait status.
    /// @return whether it exited cleanly.
    bool report(int status) {
        if (WIFEXITED(status) && WEXITSTATUS(status) == XDG_NO_PROGRAM) {
            noProgramOpensLinks("xdg-open found no browser");
            return false;
        }
        if (!exitedCleanly(status)) {
            lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                           "xdg-open could not open the URL (%s)", howItEnded(status).c_str());
            return false;
        }
        return true;
    }

    /// Reaps the processes left running that have ended since, and reports each.
    void reapEnded() {
        std::vector<int> ended;
        {
            std::lock_guard<std::mutex> lock(mutex);
            running.erase(std::remove_if(running.begin(), running.end(),
                                         [&ended](pid_t pid) {
                                             int status = 0;
                                             const pid_t result = waitFor(pid, &status, WNOHANG);
                                             if (result == pid) {
                                                 ended.push_back(status);
                                             }
                                             // ended, or reaped elsewhere
                                             return result != 0;
                                         }),
                          running.end());
        }
        for (const int status : ended) {
            report(status);
        }
    }

    /// Looks on the frame loop, every WATCH_SECONDS, whether the processes left running have ended, while
    /// `pid` is one of them and the back end is there.
    static void watch(std::weak_ptr<Helpers> helpers, pid_t pid) {
        lang::event::detail::addQueue(WATCH_SECONDS, [helpers, pid] {
            const std::shared_ptr<Helpers> held = helpers.lock();
            if (!held) {
                return;
            }
            held->reapEnded();
            std::lock_guard<std::mutex> lock(held->mutex);
            if (std::find(held->running.begin(), held->running.end(), pid) != held->running.end()) {
                watch(helpers, pid);
            }
        });
    }
};

XdgLauncherBackend::XdgLauncherBackend() : m_helpers(std::make_shared<Helpers>()) {}

XdgLauncherBackend::~XdgLauncherBackend() {
    m_helpers->reapEnded();
}

bool XdgLauncherBackend::open(const std::string& url) {
    m_helpers->reapEnded();
    int error = 0;
    const pid_t pid = spawn({"xdg-open", url}, error);
    if (pid < 0) {
        if (error == ENOENT) {
            m_helpers->noProgramOpensLinks("xdg-open is not installed");
        } else {
            lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                           "Failed to start xdg-open: %s", std::strerror(error));
        }
        return false;
    }
    const std::optional<int> status = reapBy(pid, Clock::now() + ACCEPT_WAIT);
    if (!status) {
        {
            std::lock_guard<std::mutex> lock(m_helpers->mutex);
            m_helpers->running.push_back(pid);
        }
        Helpers::watch(m_helpers, pid);
        return true;
    }
    return m_helpers->report(*status);
}

bool XdgLauncherBackend::canOpen(const std::string& url) {
    std::string scheme = url.substr(0, url.find("://"));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_handlers.has(scheme);
}

} // namespace pf::detail
