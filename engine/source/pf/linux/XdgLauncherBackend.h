#pragma once

#include "pf/linux/SchemeHandlers.h"

#include <atomic>
#include <mutex>
#include <pf/LauncherBackend.h>
#include <sys/types.h>
#include <vector>

namespace pf::detail {

/// The desktop launcher back end: `xdg-open` opens URLs, started with posix_spawnp and the URL as one
/// argument, never through a shell, in the environment the user gave the program; whether a URL scheme has
/// a handler is read from the desktop's handler files (pf::detail::SchemeHandlers), so that asking about
/// many schemes starts no process and reads the files once. Any thread.
class XdgLauncherBackend : public LauncherBackend {
public:
    /// Starts `xdg-open url`, its output kept off the program's standard output and error, and waits up to
    /// two seconds for its report: an exit status of 0 is accepted, any other status, or a failure to start
    /// it, is not (a WARNING names the exit code, "exit code 4", or the signal, "signal 9, SIGKILL"). When it
    /// still runs after that time (it may keep a browser in the foreground), the URL counts as accepted; the
    /// process is reaped, without waiting for it, at a later open() or when the back end goes, so that no
    /// thread waits on it. When no program opens links (xdg-open is not installed, or it finds no browser:
    /// its status 3), the log says so once, with a WARNING "No program opens links: ..."; later opens try
    /// again without a line.
    bool open(const std::string& url) override;

    /// Whether the desktop names a handler for "x-scheme-handler/<scheme>", the scheme of `url` in lower
    /// case, as `xdg-mime query default` would find one; the handler files are read at the first question
    /// and again only once they have changed.
    bool canOpen(const std::string& url) override;

    /// Reaps the processes that have ended since they were left running; those still running are left
    /// to the system, which reaps them once the program has ended.
    ~XdgLauncherBackend() override;

private:
    /// Reaps the processes left running that have ended since.
    void reapEnded();
    /// Logs "No program opens links: <why>" the first time only.
    void noProgramOpensLinks(const char* why);

    std::mutex m_mutex;
    SchemeHandlers m_handlers;
    std::vector<pid_t> m_running; ///< xdg-open processes left running by open(), not yet reaped
    std::atomic<bool> m_toldNoProgram{false}; ///< whether the log said that no program opens links
};

} // namespace pf::detail
