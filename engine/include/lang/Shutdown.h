#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace lang {

/// The process's shutdown: one deadline for the waits of every owner of a worker thread.
///
/// An owner whose worker may be held up (on the network, in a long computation) keeps a Shutdown::Cancel,
/// which names the work and raises the owner's cancel flag. Quitting goes in two steps:
///
/// 1. A Shutdown is made (once, as the application quits): every owner's cancel runs at once, all of them
///    before anything waits, and the deadline is set WAIT_MS from then.
/// 2. The owners wait for their workers, each through waitEnd(), in whatever order they end: every wait ends
///    at the same deadline, so the waits overlap instead of adding up. A worker still running then is
///    noted with left() and left to end on its own; when the Shutdown ends, it logs what was left in one
///    ERROR line.
///
/// Outside a shutdown (an owner dropped during the run, or in a test), a wait ends WAIT_MS after it starts,
/// and a worker left is logged at once. An owner made during a shutdown is cancelled as it is made.
///
/// ```
/// class Downloader {
///     std::atomic<bool> m_cancelled{false};
///     lang::Ptr<lang::Thread> m_thread;                 // its body holds everything it uses
///     lang::Shutdown::Cancel m_cancel{"a download", [this] { m_cancelled = true; }};
/// public:
///     ~Downloader() {
///         m_cancelled = true;
///         m_thread->joinBeforeDeadline("a download");   // waits at most until the shutdown's deadline
///     }
/// };
///
/// {
///     lang::Shutdown quitting;   // every owner's cancel runs, then the one deadline starts
///     saveFiles();
///     owners.clear();            // each waits until the deadline at most
/// }                              // what was left is logged once
/// ```
///
/// The cancels and the shutdown itself belong to the main thread; waitEnd() and left() may be called from
/// any thread.
class Shutdown {
public:
    using Clock = std::chrono::steady_clock;

    /// The longest the waits of one shutdown last together, in milliseconds, and the longest one wait lasts
    /// outside a shutdown.
    static constexpr unsigned WAIT_MS = 4000;

    /// What a shutdown does, in order, as an observer sees it (setObserver()).
    enum class Step {
        Begin,  ///< the shutdown begins; `deadline` is its deadline
        Cancel, ///< the owner of `work` is told to stop
        Wait,   ///< an owner starts waiting for `work`, at most until `deadline`
        Left,   ///< `work` still runs after its wait and is left to end on its own
        End,    ///< the shutdown is over
    };

    /// Sees each step: `work` names the owner's work (empty for Begin and End).
    using Observer = std::function<void(Step step, const std::string& work, Clock::time_point deadline)>;

    /// The owner's part in the shutdown: while it exists, a shutdown that begins calls `cancel`, which must
    /// only raise flags or wake waits (it runs under the shutdown's lock) and must stay callable as long as
    /// the Cancel exists: declare the Cancel after what it touches. Made during a shutdown, it calls
    /// `cancel` at once.
    class Cancel {
    public:
        Cancel(std::string work, std::function<void()> cancel);
        ~Cancel();

        Cancel(const Cancel&) = delete;
        Cancel& operator=(const Cancel&) = delete;

    private:
        std::string m_work;
        std::function<void()> m_cancel;
    };

    /// Begins the shutdown: every living Cancel is called, in the order they were made, then the deadline
    /// is set WAIT_MS from now. A shutdown made while another runs adds nothing to it.
    Shutdown();

    /// Ends the shutdown this one began (one made while another ran ends nothing): logs once, as an ERROR,
    /// what was left ("Still running WAIT_MS ms after the shutdown began, left to end on its own: ..."), if
    /// anything.
    ~Shutdown();

    Shutdown(const Shutdown&) = delete;
    Shutdown& operator=(const Shutdown&) = delete;

    /// Whether a shutdown runs.
    static bool running();

    /// The moment a wait for `work` must end: the shutdown's deadline while one runs, else WAIT_MS from now.
    /// Each call counts as the start of a wait (Step::Wait).
    static Clock::time_point waitEnd(const std::string& work);

    /// The milliseconds from now to waitEnd(`work`), 0 once it has passed.
    static unsigned waitMilliseconds(const std::string& work);

    /// Notes that `work` still runs after its owner's wait and is left to end on its own: kept for the one
    /// line the shutdown logs as it ends, or logged at once outside a shutdown ("<work> did not end within
    /// WAIT_MS ms of its cancel; it is left to end alone", ERROR, with `tag`).
    static void left(const std::string& work, const char* tag = "");

    /// Lets `observer` see every step from now on; an empty function stops it. For tests.
    static void setObserver(Observer observer);

private:
    bool m_began = false; // this one began the shutdown, and its end ends it
};

} // namespace lang
