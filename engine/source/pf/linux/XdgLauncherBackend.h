#pragma once

#include <pf/LauncherBackend.h>

namespace pf::detail {

/// The desktop launcher back end: `xdg-open` opens URLs and `xdg-mime` tells whether a URL scheme has a
/// handler. Both are started with posix_spawnp and the URL as one argument, never through a shell.
class XdgLauncherBackend : public LauncherBackend {
public:
    /// Starts `xdg-open url` and waits up to two seconds for its report: an exit status of 0 is accepted, any
    /// other status, or a failure to start it, is not. When it still runs after that time (it may keep a
    /// browser in the foreground), the URL counts as accepted and the process is reaped in the background.
    bool open(const std::string& url) override;

    /// Asks `xdg-mime query default x-scheme-handler/<scheme>`: true when it names a handler and exits with
    /// status 0. When it has not finished within two seconds it is killed, with everything it started, and
    /// the answer is false.
    bool canOpen(const std::string& url) override;
};

} // namespace pf::detail
