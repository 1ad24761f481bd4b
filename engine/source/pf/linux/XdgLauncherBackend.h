#pragma once

#include "pf/linux/SchemeHandlers.h"

#include <memory>
#include <mutex>
#include <pf/LauncherBackend.h>

namespace pf::detail {

/// The desktop launcher back end: `xdg-open` opens URLs, started with posix_spawnp and the URL as one
/// argument, never through a shell, in the environment the user gave the program; whether a URL scheme has
/// a handler is read from the desktop's handler files (pf::detail::SchemeHandlers), so that asking about
/// many schemes starts no process and reads the files once. Any thread.
class XdgLauncherBackend : public LauncherBackend {
public:
    XdgLauncherBackend();

    /// Starts `xdg-open url`, its output kept off the program's standard output and error, and waits up to
    /// two seconds for its report: an exit status of 0 is accepted, any other status, or a failure to start
    /// it, is not (a WARNING names the exit code, "exit code 4", or the signal, "signal 9, SIGKILL"). When it
    /// still runs after that time (it may keep a browser in the foreground), the URL counts as accepted and
    /// the process is watched from the frame loop (lang::event::process, every quarter of a second), without
    /// a thread and without waiting for it: when it fails later, the same WARNING says so then. When no
    /// program opens links (xdg-open is not installed, or it finds no browser: its status 3, on time or
    /// later), the log says so once, with a WARNING "No program opens links: ..."; later opens try again
    /// without a line.
    bool open(const std::string& url) override;

    /// Whether the desktop names a handler for "x-scheme-handler/<scheme>", the scheme of `url` in lower
    /// case, as `xdg-mime query default` would find one; the handler files are read at the first question
    /// and again only once they have changed.
    bool canOpen(const std::string& url) override;

    /// Reaps the processes that have ended since they were left running, saying how those that failed
    /// ended; those still running are left to the system, which reaps them once the program has ended, and
    /// the watch on them stops.
    ~XdgLauncherBackend() override;

private:
    struct Helpers;

    std::mutex m_mutex; ///< guards m_handlers
    SchemeHandlers m_handlers;
    /// The processes left running and what the log said, shared with the watch on the frame loop, which
    /// holds them only while it looks, so that it never reaches a back end that has gone.
    const std::shared_ptr<Helpers> m_helpers;
};

} // namespace pf::detail
