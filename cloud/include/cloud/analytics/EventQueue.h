#pragma once

#include <cloud/analytics/EventQueueListener.h>
#include <cstdint>
#include <deque>
#include <lang/Mutex.h>
#include <lang/Object.h>
#include <lang/analytics/Event.h>
#include <set>
#include <string>
#include <vector>

namespace nimbl::analytics {

/// The analytics events waiting for the upload thread, oldest first: a bounded, thread-safe queue that wakes
/// its listeners on every N-th push.
///
/// At most getMaximumSize() events are kept: a push into a full queue silently drops the oldest. The 30th,
/// 60th, ... push since construction tells the listeners EVENTS_PUSHED (with N = 30), the 30th, 60th, ... pop
/// EVENTS_POPPED, whatever happened in between.
///
/// ```
/// lang::Ptr<nimbl::analytics::EventQueue> queue = new nimbl::analytics::EventQueue(30);
/// queue->pushLoggedEvent(event);          // any thread
/// std::vector<lang::analytics::Event> waiting;
/// std::uint64_t end = queue->peekLoggedEvents(waiting);
/// // ... keep `waiting` somewhere safe ...
/// queue->removeLoggedEvents(end);         // only then do they leave the queue
/// ```
///
/// Each event is numbered in push order; peekLoggedEvents() and removeLoggedEvents() use these numbers, so
/// that events dropped meanwhile by a full queue never make a later one go unseen. Every operation is safe
/// on any thread; notifications run after the event lock is released, under the listener lock only.
class EventQueue : public lang::Object {
public:
    /// An empty queue that notifies on every `notifyInterval`-th push and pop (0 counts as 1).
    explicit EventQueue(unsigned long notifyInterval);
    ~EventQueue() override;

    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;

    /// 1000: the most events the queue keeps.
    static std::size_t getMaximumSize() { return 1000; }

    /// Appends a copy of `event`, dropping the oldest event first when the queue is full.
    void pushLoggedEvent(const lang::analytics::Event& event);

    /// Removes and returns the oldest event.
    /// @throws nimbl::CloudServiceException "Tried to pop empty queue".
    lang::analytics::Event popLoggedEvent();

    /// Copies every waiting event, oldest first, into `events` (replacing what it held).
    /// @return the number that follows the last copied event, for removeLoggedEvents().
    std::uint64_t peekLoggedEvents(std::vector<lang::analytics::Event>& events) const;

    /// Removes the waiting events numbered below `end` (a result of peekLoggedEvents()); each counts as a
    /// pop.
    void removeLoggedEvents(std::uint64_t end);

    bool isEmpty() const;
    std::size_t size() const;

    /// Adds `listener` (not owned) unless it is there already.
    void addListener(EventQueueListener* listener);
    void removeListener(EventQueueListener* listener);

    /// Tells every listener, in address order, of `type`. `text` is not passed on.
    void notifyListeners(EventQueueListener::ChangeType type, const std::string& text);

private:
    /// Counts one pop; true when the listeners are due.
    bool countPop();

    mutable lang::Mutex m_listenerMutex;
    mutable lang::Mutex m_eventMutex;
    std::set<EventQueueListener*> m_listeners;
    std::deque<lang::analytics::Event> m_events;
    /// The number of the front event.
    std::uint64_t m_frontNumber = 0;
    const unsigned long m_notifyInterval;
    unsigned long m_pushCount = 0;
    unsigned long m_popCount = 0;
};

} // namespace nimbl::analytics
