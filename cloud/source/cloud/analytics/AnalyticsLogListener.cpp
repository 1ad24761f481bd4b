/*
 * Receives the events the program logs, adds the common parameters last announced and pushes the
 * result to the queue for upload. Events arrive only between startListening() and stopListening().
 */
#include <cloud/analytics/AnalyticsLogListener.h>
#include <cloud/analytics/EventQueue.h>
#include <lang/Log.h>

namespace nimbl::analytics {

AnalyticsLogListener::AnalyticsLogListener(SessionManager* manager, EventQueue* queue)
    : m_manager(manager), m_queue(queue) {}

AnalyticsLogListener::~AnalyticsLogListener() = default;

void AnalyticsLogListener::startListening() {
    lang::analytics::addListener(this);
}

void AnalyticsLogListener::stopListening() {
    lang::analytics::removeListener(this);
}

void AnalyticsLogListener::onAnalyticsEvent(const lang::analytics::Event& event) {
    lang::analytics::Event copy = event;
    {
        // Guards m_common against a change during the merge, and is released before the queue is
        // called.
        std::lock_guard<std::mutex> lock(m_commonMutex);
        // insert() keeps a key the event already has.
        copy.parameters.insert(m_common.parameters.begin(), m_common.parameters.end());
    }
    m_queue->pushLoggedEvent(copy);
}

void AnalyticsLogListener::onAnalyticsCommonParameters(const lang::analytics::Event& event) {
    std::lock_guard<std::mutex> lock(m_commonMutex);
    // Replaces the whole set: parameters missing from the new one are gone.
    m_common = event;
}

} // namespace nimbl::analytics
