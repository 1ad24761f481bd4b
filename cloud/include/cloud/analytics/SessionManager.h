#pragma once

#include <lang/Ptr.h>
#include <memory>

namespace nimbl {
class Identity;
}

namespace nimbl::analytics {

class AnalyticsLogListener;
class EventDispatcher;
class EventQueue;

/// The analytics session: while it listens, every event logged with lang::analytics::log is queued and
/// delivered to the cloud's analytics collector by an upload thread of its own, which keeps undelivered
/// events in a store file of the application-data folder across runs (nimbl::analytics::EventDispatcher).
///
/// ```
/// nimbl::analytics::SessionManager session(identity);   // right after the identity
/// session.startListening();                            // the application became active
/// lang::analytics::log("session_begin", {});
/// ...
/// lang::analytics::log("session_end", {});             // the application resigns active
/// session.stopListening();
/// ```
///
/// Events logged while the session does not listen are not recorded. The upload thread starts with the
/// first startListening() and ends with the session; stopping only pauses it. Destroying the session writes
/// the events still queued to the store, to be sent by a later run; it waits at most for the upload under
/// way to give up (its time-out), never for another exchange.
///
/// startListening(), stopListening() and the destructor belong to the main thread.
class SessionManager {
public:
    /// A session on `identity` (not owned; it must outlive the session) that uploads at the latest every
    /// 60 s and caps the store at 5,000,000 bytes. It does not listen yet, and no thread runs.
    explicit SessionManager(Identity* identity);

    /// The same with another longest wait between uploads and another store cap.
    SessionManager(Identity* identity, unsigned int waitMillis, unsigned long storeCapBytes);

    /// Stops listening, then ends the upload thread after it has stored the events still queued.
    virtual ~SessionManager();

    SessionManager(const SessionManager&) = delete;
    SessionManager& operator=(const SessionManager&) = delete;

    /// Nothing while listening. Otherwise registers with lang::analytics, starts (or resumes) the upload
    /// thread and logs "PlatformIDs" with the device's app-scoped identifiers ("IOS_IDFV", "IOS_IDFA", each
    /// when the platform has it; nothing is logged when it has neither).
    void startListening();

    /// Nothing while not listening. Otherwise unregisters and pauses the upload thread; queued events wait.
    void stopListening();

    bool isListening() const { return m_listening; }

    /// Ends the upload thread as the destructor does (the events still queued are stored), but waits for it
    /// at most until lang::Shutdown::waitEnd(), the shutdown's one deadline while the program quits. False
    /// when it still runs then (noted with lang::Shutdown::left()): it uses the session, which must then be
    /// left whole rather than destroyed. Main thread.
    bool waitForUploads();

private:
    lang::Ptr<EventQueue> m_queue;
    lang::Ptr<EventDispatcher> m_dispatcher;
    std::unique_ptr<AnalyticsLogListener> m_listener;
    bool m_listening = false;
};

} // namespace nimbl::analytics
