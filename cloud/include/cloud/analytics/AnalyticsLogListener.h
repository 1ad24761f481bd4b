#pragma once

#include <lang/analytics/Listener.h>
#include <mutex>

namespace nimbl::analytics {

class EventQueue;
class SessionManager;

/// The analytics session's ear on lang::analytics: while registered, it copies every logged event into the
/// session's nimbl::analytics::EventQueue, adding the common parameters the event does not set itself.
///
/// Events arrive on the thread that logs them; registering and unregistering belong to the main thread.
class AnalyticsLogListener : public lang::analytics::Listener {
public:
    /// A listener of `manager`'s session that feeds `queue`; neither is owned, both must outlive it.
    AnalyticsLogListener(SessionManager* manager, EventQueue* queue);
    ~AnalyticsLogListener() override;

    AnalyticsLogListener(const AnalyticsLogListener&) = delete;
    AnalyticsLogListener& operator=(const AnalyticsLogListener&) = delete;

    /// Registers with lang::analytics.
    void startListening();

    /// Unregisters from lang::analytics; when it returns, no event is being delivered to this listener.
    void stopListening();

    /// Queues a copy of `event` with the common parameters it lacks (its own values win).
    void onAnalyticsEvent(const lang::analytics::Event& event) override;

    /// Replaces the common parameters with those of `event`.
    void onAnalyticsCommonParameters(const lang::analytics::Event& event) override;

private:
    std::mutex m_commonMutex;
    lang::analytics::Event m_common;
    SessionManager* m_manager;
    EventQueue* m_queue;
};

} // namespace nimbl::analytics
