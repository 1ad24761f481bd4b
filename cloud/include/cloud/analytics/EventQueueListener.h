#pragma once

namespace nimbl::analytics {

/// Hears of a nimbl::analytics::EventQueue's traffic: every N-th push and every N-th pop, N being the queue's
/// notification interval. Called on the pushing or popping thread, after the queue's event lock is released.
class EventQueueListener {
public:
    enum ChangeType { EVENTS_PUSHED = 0, EVENTS_POPPED = 1 };

    virtual void onEventQueueChanged(ChangeType type) = 0;

protected:
    /// Listeners are not deleted through this interface.
    virtual ~EventQueueListener() = default;
};

} // namespace nimbl::analytics
