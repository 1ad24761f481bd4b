#pragma once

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
/// A signal that arrives before run() makes run() return at once. Repeated signals change nothing more.
/// Destroying it puts back the handlers that were installed before. One at a time, made on the main thread.
class QuitSignals {
public:
    /// Installs the handlers of SIGINT and SIGTERM; forgets a signal noted earlier.
    QuitSignals();
    /// Puts back the previous handlers.
    ~QuitSignals();

    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    /// The signal that arrived first while handlers were installed (SIGINT or SIGTERM), or 0 for none.
    static int received();
};

} // namespace framework
