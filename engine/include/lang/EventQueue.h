#pragma once

#include <cstddef>
#include <functional>
#include <type_traits>

/// The deferred-call queue: how work reaches the main thread later.
///
/// Any thread queues a call (lang::event::post, lang::event::postDelay, detail::addQueue); the main
/// thread runs the calls that are due in lang::event::process. Queued calls run in the order they were
/// queued; a call queued while process runs waits for the next process.
///
/// Ageing happens once per frame. Delayed calls count down by the dt handed to process, so a frame
/// passes its dt to exactly one process call; every further drain within the same frame passes 0,
/// which runs what is due without ageing anything. A flush that drains chains of calls loops while
/// lang::event::dueCount() says there is something to run, not while process reports queued calls,
/// since calls that only wait for their delay keep that count above 0:
///
/// ```
/// lang::event::process(dt);                 // once per frame: age by dt, run what is due
/// ...
/// int calls = 0;                            // a flush later in the same frame
/// while (lang::event::dueCount() > 0 && calls < 10) {
///     lang::event::process(0);              // run what is due, age nothing
///     ++calls;
/// }
/// if (lang::event::dueCount() > 0) {
///     // still due after ten calls: log the depth warning
/// }
/// ```
namespace lang::event {

/// Takes over the calls queued since the last process, ages every waiting call by `dt` seconds and
/// runs, in queue order, those whose delay has run out. Main thread only; not re-entrant.
///
/// An exception from a call leaves at once; the calls after it wait for the next process, which
/// resumes after the throwing call and never runs it, or any call before it, again.
/// @param dt the seconds since the previous frame; 0 runs what is due without ageing.
/// @return the number of calls still queued, waiting ones and those queued while it ran included;
///         0 exactly when nothing is queued.
/// @throws lang::Exception when called from a call that process runs.
std::size_t process(float dt);

/// The number of queued calls that process(0) would run now: those whose delay has run out,
/// including calls posted since the last process without a delay. Main thread only.
std::size_t dueCount();

/// Drops every queued call without running it; their argument copies are destroyed here.
/// Main thread only, never from a call that process runs.
/// @throws lang::Exception when called from a call that process runs.
void clearEvents();

template <class Sig>
class Event;
template <class Sig>
class SourcedEvent;
template <class Sig, class... Args>
void call(const Event<Sig>& event, Args&&... args);
template <class Sig, class... Args>
void call(const SourcedEvent<Sig>& event, Args&&... args);

namespace detail {

/// Queues `call` to run once `delay` seconds of process ageing have passed (at the next process
/// when `delay` is 0 or less). Any thread; never waits for calls to run.
void addQueue(float delay, std::function<void()> call);

template <class Sig>
struct QueuedDelivery;

template <class... P>
struct QueuedDelivery<void(P...)> {
    /// Queues a delivery of a copy of `event` with `values`, which the caller's arguments were
    /// converted to on the calling thread. Small trivially copyable values fit inside the queued call,
    /// so posting them allocates nothing.
    template <class E>
    static void queue(float delay, const E& event, std::decay_t<P>... values) {
        addQueue(delay, [event, values...]() mutable { lang::event::call(event, values...); });
    }
};

} // namespace detail

} // namespace lang::event
