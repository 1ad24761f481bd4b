#pragma once

#include <cstdint>
#include <functional>
#include <lang/EventLink.h>
#include <lang/EventQueue.h>
#include <lang/EventStorage.h>
#include <lang/Ptr.h>
#include <utility>

/// The event bus: announce something without knowing who cares.
///
/// An event is a small typed value, usually a static class member in capitals, whose signature names
/// what its subscribers receive. lang::event::listen subscribes a callable and returns the link that
/// keeps the subscription alive; lang::event::call delivers at once; lang::event::post queues a
/// delivery for the main thread's next lang::event::process (see lang/EventQueue.h).
///
/// ```
/// static const lang::event::Event<void(float)> UPDATE;
/// lang::Ptr<lang::event::Link> link = lang::event::listen(UPDATE, [](float dt) { ... });
/// lang::event::call(UPDATE, 0.016f);
/// ```
///
/// Subscribing and delivering belong to the main thread and take no lock; other threads post.
/// Per-object events are lang::event::SourcedEvent (lang/SourcedEvent.h).
namespace lang::event {

namespace detail {

/// The next event id of the process-wide counter: 1 first, never the same id twice.
std::int32_t getNextID();

} // namespace detail

/// An event whose subscribers take the parameters of `Sig`, a function type without result.
///
/// Copies are the same event. Assigning a newly built event gives this one a fresh id: its old
/// subscribers, and deliveries queued under the old id, no longer meet its new deliveries.
template <class Sig>
class Event {
public:
    using Signature = Sig;

    /// An event with a fresh id.
    Event() : m_id(detail::getNextID()) {}

    /// The id that identifies this event's subscribers.
    std::int32_t id() const { return m_id; }

private:
    std::int32_t m_id;
};

/// A predicate of the filter set: given the source as a number, the event id and the source's
/// type-name text (null when none), answers true to drop the delivery.
using Filter = std::function<bool(std::uint64_t source, std::int32_t id, const char* typeName)>;

/// Adds `predicate` to the filter set under `key`, replacing any predicate already there.
/// Main thread only; a predicate must not change the filter set.
void setFilter(int key, Filter predicate);

/// Removes the predicate under `key`, if any. Main thread only.
void removeFilter(int key);

namespace detail {

/// True while the filter set holds a predicate. Main thread only.
extern bool s_filtering;

/// Asks every predicate of the filter set; see filter().
bool askFilters(const void* source, std::int32_t id, const char* typeName);

} // namespace detail

/// True when a predicate of the filter set asks to drop this delivery. With no predicate (the normal
/// case) it answers false at the cost of one test. Main thread only.
inline bool filter(const void* source, std::int32_t id, const char* typeName) {
    return detail::s_filtering && detail::askFilters(source, id, typeName);
}

namespace detail {

/// The subscriber list of `event`: made empty when missing and `create` is true, else null when the
/// event was never subscribed.
template <class Sig>
auto getStorage(const Event<Sig>& event, bool create) -> typename EventStorage<std::int32_t, Sig>::List* {
    using Storage = EventStorage<std::int32_t, Sig>;
    return create ? &Storage::instance().get(event.id()) : Storage::find(event.id());
}

} // namespace detail

/// Subscribes a copy of `callable` (a lambda, a lang::FastDelegate, any function object of the
/// event's signature) at the end of the event's subscriber list.
/// @return the connected link; the subscription ends when its last lang::Ptr is dropped.
template <class Sig, class F>
Ptr<Link> listen(const Event<Sig>& event, F&& callable) {
    return detail::EventStorage<std::int32_t, Sig>::instance().subscribe(*detail::getStorage(event, true),
                                                                         std::forward<F>(callable));
}

/// Delivers `event` at once to its subscribers in subscription order: those present when the delivery
/// starts that are still subscribed when their turn comes. A subscriber added meanwhile is first
/// called by the next delivery. Parameters taken by value are copied for each subscriber; reference
/// parameters let a subscriber fill the caller's object. Allocates nothing when nobody listens.
/// @throws whatever a subscriber throws; later subscribers are then not called.
template <class Sig, class... Args>
void call(const Event<Sig>& event, Args&&... args) {
    if (filter(nullptr, event.id(), nullptr)) {
        return;
    }
    using Storage = detail::EventStorage<std::int32_t, Sig>;
    Storage::deliver(Storage::find(event.id()), args...);
}

/// Queues a delivery of `event` with copies of `args` for the main thread's next process. The call
/// reaches the subscribers the event has when it runs. Any thread.
template <class Sig, class... Args>
void post(const Event<Sig>& event, Args&&... args) {
    detail::QueuedDelivery<Sig>::queue(0.0f, event, std::forward<Args>(args)...);
}

/// Queues a delivery of `event` that runs once process has aged it by `delay` seconds. Any thread.
inline void postDelay(float delay, const Event<void()>& event) {
    detail::QueuedDelivery<void()>::queue(delay, event);
}

/// Runs the function it carries. Has a subscriber only while lang::event::process runs, so a queued
/// call can run a further function at once; outside process a delivery does nothing.
extern const Event<void(const std::function<void()>&)> RUN;

} // namespace lang::event
