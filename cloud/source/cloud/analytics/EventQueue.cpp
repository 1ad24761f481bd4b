/*
 * Buffers analytics events in a bounded first-in, first-out queue and tells listeners after every
 * so many pushes or removals. Events are numbered by position: m_frontNumber is the number of the
 * oldest one and grows whenever the front is taken off. A consumer can therefore copy the events
 * with peekLoggedEvents, work on the copy, and pass the returned end number to removeLoggedEvents.
 * One mutex guards the events and counters, another the listener set.
 */
#include <cloud/CloudServiceException.h>
#include <cloud/analytics/EventQueue.h>
#include <lang/MutexLock.h>

namespace nimbl::analytics {

// Zero becomes 1, because pushLoggedEvent increments its count before comparing it with the
// interval and would not meet a zero.
EventQueue::EventQueue(unsigned long notifyInterval)
    : m_notifyInterval(notifyInterval > 0 ? notifyInterval : 1) {}

EventQueue::~EventQueue() = default;

void EventQueue::pushLoggedEvent(const lang::analytics::Event& event) {
    bool due = false;
    {
        lang::MutexLock lock(m_eventMutex);
        // At the cap the oldest event gives way. The front number still advances, but the drop is
        // not counted as a pop.
        if (m_events.size() >= getMaximumSize()) {
            m_events.pop_front();
            ++m_frontNumber;
        }
        m_events.push_back(event);
        if (++m_pushCount == m_notifyInterval) {
            m_pushCount = 0;
            due = true;
        }
    }
    // Listeners run after m_eventMutex is released, so they can query the queue from the callback.
    if (due)
        notifyListeners(EventQueueListener::EVENTS_PUSHED, "");
}

lang::analytics::Event EventQueue::popLoggedEvent() {
    lang::analytics::Event event;
    bool due = false;
    {
        lang::MutexLock lock(m_eventMutex);
        if (m_events.empty())
            throw CloudServiceException("Tried to pop empty queue");
        event = std::move(m_events.front());
        m_events.pop_front();
        ++m_frontNumber;
        due = countPop();
    }
    if (due)
        notifyListeners(EventQueueListener::EVENTS_POPPED, "");
    return event;
}

std::uint64_t EventQueue::peekLoggedEvents(std::vector<lang::analytics::Event>& events) const {
    lang::MutexLock lock(m_eventMutex);
    events.assign(m_events.begin(), m_events.end());
    return m_frontNumber + m_events.size();
}

// Removes events numbered below end. If a peek saw 10 to 14 it returned 15; should pushes at the
// cap meanwhile drop 10 and 11, this removes just 12 to 14 and leaves the newer ones.
void EventQueue::removeLoggedEvents(std::uint64_t end) {
    unsigned notifications = 0;
    {
        lang::MutexLock lock(m_eventMutex);
        while (!m_events.empty() && m_frontNumber < end) {
            m_events.pop_front();
            ++m_frontNumber;
            if (countPop())
                ++notifications;
        }
    }
    for (; notifications > 0; --notifications)
        notifyListeners(EventQueueListener::EVENTS_POPPED, "");
}

// The caller must hold m_eventMutex. True comes once per m_notifyInterval removals, and the count
// then restarts.
bool EventQueue::countPop() {
    if (++m_popCount < m_notifyInterval)
        return false;
    m_popCount = 0;
    return true;
}

bool EventQueue::isEmpty() const {
    return size() == 0;
}

std::size_t EventQueue::size() const {
    lang::MutexLock lock(m_eventMutex);
    return m_events.size();
}

void EventQueue::addListener(EventQueueListener* listener) {
    lang::MutexLock lock(m_listenerMutex);
    m_listeners.insert(listener);
}

void EventQueue::removeListener(EventQueueListener* listener) {
    lang::MutexLock lock(m_listenerMutex);
    m_listeners.erase(listener);
}

// m_listenerMutex stays held during the callbacks, so removeListener on another thread waits for a
// running round to end.
void EventQueue::notifyListeners(EventQueueListener::ChangeType type, const std::string&) {
    lang::MutexLock lock(m_listenerMutex);
    for (EventQueueListener* listener : m_listeners)
        listener->onEventQueueChanged(type);
}

} // namespace nimbl::analytics
