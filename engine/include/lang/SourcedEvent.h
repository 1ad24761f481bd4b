#pragma once

#include <cstdint>
#include <lang/Event.h>
#include <lang/EventLink.h>
#include <lang/EventQueue.h>
#include <lang/EventStorage.h>
#include <lang/Ptr.h>
#include <utility>

namespace lang::event {

/// An event about one object: its subscribers are told apart by the pair (id, source), so one
/// declared event stands for a separate event per source object.
///
/// ```
/// static const lang::event::SourcedEvent<void(int)> CHANGED;        // declared once, no source
/// auto link = lang::event::listen(lang::event::SourcedEvent<void(int)>(CHANGED, &counter), onChange);
/// lang::event::call(lang::event::SourcedEvent<void(int)>(CHANGED, &counter), 5);  // reaches onChange only
/// ```
template <class Sig>
class SourcedEvent {
public:
    using Signature = Sig;

    /// A fresh id and no source.
    SourcedEvent() : m_id(detail::getNextID()) {}

    /// The id of `event` about `source`.
    SourcedEvent(const Event<Sig>& event, const void* source) : m_id(event.id()), m_source(source) {}

    /// The id of `event` about `source`.
    SourcedEvent(const SourcedEvent& event, const void* source) : m_id(event.id()), m_source(source) {}

    SourcedEvent(const SourcedEvent&) = default;
    SourcedEvent& operator=(const SourcedEvent&) = default;

    std::int32_t id() const { return m_id; }

    /// The object the event is about; null when none.
    const void* source() const { return m_source; }

private:
    std::int32_t m_id;
    const void* m_source = nullptr;
};

namespace detail {

/// The subscriber list of `event` about its source: made empty when missing and `create` is true,
/// else null when that pair was never subscribed.
template <class Sig>
auto getStorage(const SourcedEvent<Sig>& event, bool create) ->
    typename EventStorage<SourcedKey, Sig>::List* {
    using Storage = EventStorage<SourcedKey, Sig>;
    const SourcedKey key(event.id(), event.source());
    return create ? &Storage::instance().get(key) : Storage::find(key);
}

} // namespace detail

/// Subscribes a copy of `callable` to `event` about its source; see listen(const Event&, F&&).
template <class Sig, class F>
Ptr<Link> listen(const SourcedEvent<Sig>& event, F&& callable) {
    return detail::EventStorage<detail::SourcedKey, Sig>::instance().subscribe(
        *detail::getStorage(event, true), std::forward<F>(callable));
}

/// Delivers `event` at once to the subscribers of its id and source; see call(const Event&, Args&&...).
template <class Sig, class... Args>
void call(const SourcedEvent<Sig>& event, Args&&... args) {
    if (filter(nullptr, event.id(), nullptr)) {
        return;
    }
    using Storage = detail::EventStorage<detail::SourcedKey, Sig>;
    Storage::deliver(Storage::find(detail::SourcedKey(event.id(), event.source())), args...);
}

/// Ends every subscription to `event` about its source and releases the subscribers, for a source that
/// goes away: its links read RECORD_GONE, and an object built later at the same address never reaches
/// them. Safe during a delivery of `event`, which then calls none of them any more.
template <class Sig>
void endSubscriptions(const SourcedEvent<Sig>& event) {
    detail::EventStorage<detail::SourcedKey, Sig>::instance().endSubscriptions(
        detail::SourcedKey(event.id(), event.source()));
}

/// Queues a delivery of `event` (id and source) with copies of `args`. Any thread.
template <class Sig, class... Args>
void post(const SourcedEvent<Sig>& event, Args&&... args) {
    detail::QueuedDelivery<Sig>::queue(0.0f, event, std::forward<Args>(args)...);
}

/// Queues a delivery of `event` that runs once process has aged it by `delay` seconds. Any thread.
inline void postDelay(float delay, const SourcedEvent<void()>& event) {
    detail::QueuedDelivery<void()>::queue(delay, event);
}

} // namespace lang::event
