/*
 * Pins down how the analytics event queue behaves at its limits: when it is full, when a
 * notification is due, when it is empty, and when events are removed after a peek. The tests push
 * numbered events, so the names and times that come back out show which events survived. Each test
 * makes its own queue with a notification interval of 30, so no counts carry over from one to the
 * next.
 */
#include <cloud/CloudServiceException.h>
#include <cloud/analytics/EventQueue.h>
#include <gtest/gtest.h>
#include <lang/Ptr.h>
#include <vector>

namespace {

using nimbl::analytics::EventQueue;
using nimbl::analytics::EventQueueListener;

/// Records each notification with the number of pushes or pops made so far.
class RecordingQueueListener : public EventQueueListener {
public:
    void onEventQueueChanged(ChangeType type) override { changes.push_back(type); }
    std::vector<ChangeType> changes;
};

// Puts `n` into both the time and the name, so either one identifies the event: 7 gives time 7 and
// "event7".
lang::analytics::Event numbered(int n) {
    return {n, "event" + std::to_string(n), {}};
}

TEST(EventQueueTest, KeepsTheNewestThousandEvents) {
    lang::Ptr<EventQueue> queue = new EventQueue(30);
    // One push more than the queue holds, so "event1" has to make room for "event1001".
    for (int n = 1; n <= 1001; ++n)
        queue->pushLoggedEvent(numbered(n));
    EXPECT_EQ(queue->size(), EventQueue::getMaximumSize());
    std::vector<lang::analytics::Event> events;
    queue->peekLoggedEvents(events);
    ASSERT_EQ(events.size(), 1000u);
    EXPECT_EQ(events.front().name, "event2");
    EXPECT_EQ(events.back().name, "event1001");
    // The peek above left the events in place, so the first pop still returns the oldest survivor.
    EXPECT_EQ(queue->popLoggedEvent().time, 2);
}

TEST(EventQueueTest, NotifiesOnEveryThirtiethPushAndPop) {
    lang::Ptr<EventQueue> queue = new EventQueue(30);
    RecordingQueueListener listener;
    queue->addListener(&listener);
    queue->addListener(&listener);
    std::vector<int> pushesThatNotified;
    for (int n = 1; n <= 75; ++n) {
        // Comparing the count around a single push ties the notification to that push, as the
        // listener is called before pushLoggedEvent() returns.
        const std::size_t before = listener.changes.size();
        queue->pushLoggedEvent(numbered(n));
        if (listener.changes.size() != before)
            pushesThatNotified.push_back(n);
        // Pops in between change nothing for the pushes.
        if (n == 40)
            queue->popLoggedEvent();
    }
    EXPECT_EQ(pushesThatNotified, (std::vector<int>{30, 60}));
    // Registered twice, told once.
    EXPECT_EQ(listener.changes.size(), 2u);
    listener.changes.clear();
    // The pop made at n == 40 was the first, so these 29 complete the thirty.
    for (int n = 1; n <= 29; ++n)
        queue->popLoggedEvent();
    EXPECT_EQ(listener.changes,
              std::vector<EventQueueListener::ChangeType>{EventQueueListener::EVENTS_POPPED});

    queue->removeListener(&listener);
    // Pushes 76 to 135 pass two further multiples of 30, 90 and 120, yet the count stays at the
    // one entry left by the pops.
    for (int n = 1; n <= 60; ++n)
        queue->pushLoggedEvent(numbered(n));
    EXPECT_EQ(listener.changes.size(), 1u);
}

TEST(EventQueueTest, PoppingAnEmptyQueueThrows) {
    lang::Ptr<EventQueue> queue = new EventQueue(30);
    EXPECT_TRUE(queue->isEmpty());
    try {
        queue->popLoggedEvent();
        ADD_FAILURE() << "no exception";
    } catch (const nimbl::CloudServiceException& e) {
        EXPECT_STREQ(e.what(), "Tried to pop empty queue");
        EXPECT_EQ(e.getStatus(), -1);
    }
}

TEST(EventQueueTest, RemovesExactlyThePeekedEventsWhenTheFullQueueDroppedSome) {
    lang::Ptr<EventQueue> queue = new EventQueue(30);
    for (int n = 1; n <= 1000; ++n)
        queue->pushLoggedEvent(numbered(n));
    std::vector<lang::analytics::Event> peeked;
    // `end` has to mark a position among all events ever pushed, not a number to take from the
    // front: after the five drops, removing 1000 from the front would take events 1001 to 1005 as
    // well.
    const std::uint64_t end = queue->peekLoggedEvents(peeked);
    // Meanwhile five new events push out five peeked ones.
    for (int n = 1001; n <= 1005; ++n)
        queue->pushLoggedEvent(numbered(n));
    queue->removeLoggedEvents(end);
    std::vector<lang::analytics::Event> left;
    queue->peekLoggedEvents(left);
    ASSERT_EQ(left.size(), 5u);
    EXPECT_EQ(left.front().name, "event1001");
    EXPECT_EQ(left.back().name, "event1005");
}

} // namespace
