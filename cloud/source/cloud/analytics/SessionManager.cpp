/*
 * Ties together an event queue, the dispatcher that works on it and the log listener, and starts
 * and stops the last two as a pair. m_listening makes repeated starts and stops harmless no-ops.
 */
#include <cloud/analytics/AnalyticsLogListener.h>
#include <cloud/analytics/EventDispatcher.h>
#include <cloud/analytics/EventQueue.h>
#include <cloud/analytics/SessionManager.h>
#include <lang/Log.h>
#include <pf/DeviceID.h>

namespace nimbl::analytics {

namespace {

/// Identifiers that this application's vendor or advertiser scope, which may leave the device; a hardware
/// address, even hashed, names the machine for good and stays.
const char* const APP_SCOPED_PLATFORM_IDS[] = {"IOS_IDFA", "IOS_IDFV"};

} // namespace

SessionManager::SessionManager(Identity* identity) : SessionManager(identity, 60000, 5000000) {}

// The dispatcher and listener receive the raw queue pointer, so m_queue must be declared before
// them in the class: members initialise in declaration order, not in the order written here.
SessionManager::SessionManager(Identity* identity, unsigned int waitMillis, unsigned long storeCapBytes)
    : m_queue(new EventQueue(30)),
      m_dispatcher(new EventDispatcher(identity, m_queue.get(), waitMillis, storeCapBytes)),
      m_listener(std::make_unique<AnalyticsLogListener>(this, m_queue.get())) {}

// Activity stops first, then the users of the queue are let go before the queue itself.
SessionManager::~SessionManager() {
    stopListening();
    m_listener.reset();
    m_dispatcher = nullptr;
    m_queue = nullptr;
}

// Stopping comes before the wait, so the dispatcher has been told to finish by the time this
// blocks on its thread.
bool SessionManager::waitForUploads() {
    stopListening();
    return m_dispatcher->waitForThread();
}

void SessionManager::startListening() {
    if (m_listening)
        return;
    m_listener->startListening();
    m_dispatcher->start();
    m_listening = true;

    // Logged after m_listener has started, so the listener is already in place for this event.
    // With neither identifier present, no event is logged.
    lang::Ptr<pf::DeviceID> device = new pf::DeviceID;
    const std::map<std::string, std::string> platformIds = device->getPlatformIDs();
    std::map<std::string, std::string> appScoped;
    for (const char* key : APP_SCOPED_PLATFORM_IDS) {
        const auto found = platformIds.find(key);
        if (found != platformIds.end())
            appScoped.insert(*found);
    }
    if (!appScoped.empty())
        lang::analytics::log("PlatformIDs", appScoped);
}

void SessionManager::stopListening() {
    if (!m_listening)
        return;
    m_listener->stopListening();
    m_dispatcher->stop();
    m_listening = false;
}

} // namespace nimbl::analytics
