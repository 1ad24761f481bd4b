#pragma once

#include <atomic>
#include <string>

namespace framework {

/// SIGINT (Ctrl+C in a terminal) and SIGTERM as the user's request to end the run, as closing the window is:
/// while a QuitSignals exists, either signal is noted, and AppController::run() stops before its next
/// frame, so that the program shuts down as usual (its files saved, exit status 0).
///
/// ```
/// framework::QuitSignals signals;   // first thing in main
/// ...
/// controller.run(0);                // returns once a signal arrived
/// ```
///
/// A wait of the program wakes when a signal arrives: waitFor() for a pause, flag() for what reads a cancel
/// flag (an HTTP exchange, a Lua interrupt). Before the first frame, a signal ends the start-up instead:
/// the step under way throws (stopIfReceived()), and the run ends with an error.
///
/// A signal that arrives before run() makes run() return at once. A second signal, SAME_REQUEST_MS or more
/// after the first, ends the process at once, as the signal does without a handler (killed by it, or exit
/// status 128 + its number), so that a step that never looks at the note (a blocking open(), a library's
/// wait) cannot hold the process. A repeat that comes sooner is the same request again: `timeout` and a
/// shell that hands a signal on may deliver one request twice, to the program and to its process group.
/// Destroying it puts back the handlers that were installed before. One at a time, made on the main thread.
class QuitSignals {
public:
    /// A second signal this soon after the first, in milliseconds, is the first one again.
    static constexpr int SAME_REQUEST_MS = 500;

    /// Installs the handlers of SIGINT and SIGTERM; forgets a signal noted earlier.
    QuitSignals();
    /// Puts back the previous handlers and forgets the signal noted.
    ~QuitSignals();

    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    /// The signal that arrived first while handlers were installed (SIGINT or SIGTERM), or 0 for none.
    static int received();

    /// True from the moment a signal arrives until the QuitSignals ends: a cancel flag for what must stop on
    /// the user's request. Any thread.
    static const std::atomic<bool>& flag();

    /// Waits `milliseconds`, or less when a signal arrives meanwhile (or had arrived). Any thread.
    /// @return whether a signal has arrived.
    static bool waitFor(int milliseconds);

    /// "SIGINT", "SIGTERM", or "a signal" for another number.
    static const char* name(int signal);

    /// Ends a start-up step once a signal has arrived.
    /// @throws lang::Exception "Stopped by SIGTERM while <step>" (or SIGINT) when one has; else nothing.
    static void stopIfReceived(const std::string& step);
};

} // namespace framework
