#pragma once

#include <functional>
#include <pf/OneShotTimer.h>

namespace nimbl {

/// A one-shot timer that runs its handler on the main thread a whole number of seconds after start(), inside
/// the frame's event processing (lang::event::process), so that it needs no thread and fake time drives it in
/// tests: a pf::OneShotTimer with a handler of its own.
///
/// Starting a running timer replaces its expiry, so at most one expiry of a timer is ever delivered;
/// cancel() and destroying the timer mean a waiting expiry reaches nothing. The handler runs after the timer
/// has become inactive, so it may start the timer again:
///
/// ```
/// nimbl::Timer refresh;
/// refresh.setHandler([&refresh] { reload(); refresh.start(60); });
/// refresh.start(60);
/// ```
///
/// Main thread only.
class Timer {
public:
    using Handler = std::function<void()>;

    /// An inactive timer without a handler: it expires silently.
    Timer();

    /// An inactive timer that runs `handler` at expiry.
    explicit Timer(Handler handler);

    /// An inactive timer with a copy of the handler of `other` only: it never fires for a start() of
    /// `other`, whatever the state of `other`.
    Timer(const Timer& other);

    Timer& operator=(const Timer&) = delete;

    /// A waiting expiry reaches nothing.
    ~Timer();

    /// Replaces the handler; an active timer calls the new one at expiry.
    void setHandler(Handler handler);

    /// Cancels a waiting expiry and makes the timer active: its handler runs in the first event processing
    /// that has let `seconds` pass (the next one for 0 or less).
    void start(int seconds);

    /// Makes an active timer inactive: its waiting expiry reaches nothing. Nothing on an inactive timer.
    void cancel();

    /// True from start() until the expiry or cancel().
    bool isActive() const { return m_timer.isRunning(); }

private:
    void onTimeout();

    pf::OneShotTimer m_timer;
    Handler m_handler;
};

} // namespace nimbl
