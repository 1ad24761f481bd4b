#pragma once

#include <atomic>
#include <cloud/analytics/EventQueueListener.h>
#include <cloud/analytics/analyticsevents.pb.h>
#include <cstdint>
#include <lang/Mutex.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/Shutdown.h>
#include <lang/Signal.h>
#include <lang/Thread.h>
#include <map>
#include <memory>
#include <string>

namespace google::protobuf {
class MessageLite;
}

namespace nimbl {
class Identity;
}

namespace nimbl::analytics {

class EventQueue;

/// Moves analytics events from a nimbl::analytics::EventQueue to the cloud's analytics collector on a thread
/// of its own, keeping every event not yet delivered in the store file LOGFILE_NAME of the
/// application-data folder, so that a later run sends what this one could not.
///
/// The thread wakes when the queue reports its 30th, 60th, ... event, or after the wait at the latest, and
/// runs a pass: it loads the store, adds the queued events (when the store holds a backlog, only once the
/// queue is more than 80% full), writes the store when it gained events, and only then takes them out of
/// the queue; then it
/// posts each event log of the store (one per access token) gzip-compressed to "<collector>events" and
/// writes back what failed. A log the collector refuses with 400 is dropped, with an ERROR naming how many
/// events went; any other failure keeps it for the next pass. A store that cannot be written keeps the
/// events in the queue.
///
/// The store is a gzip stream of one nimbl::analytics::StoredLogs, mode 0600, always replaced whole and
/// atomically, trimmed of its oldest events when it grows above the cap, which bounds its encoding before
/// and after compression alike; a store file that expands beyond the cap is read only up to it ("Could not
/// read persisted events: the store ... holds more than N bytes of events"). It holds no access token: each
/// log names its token by a digest, and the tokens stay in memory; a log whose token this run does not
/// know (an earlier run's) is sent under the current one.
///
/// The store is read as io::DataFile reads a data file of the program's own, within
/// io::bounds::ANALYTICS_STORE. A store that is no store of this program (no regular file, above the bound)
/// is moved aside whole and a fresh one begins; one whose events do not read whole (damaged, cut, beyond
/// the cap) is logged as above and kept whole beside its place, while a fresh store holding what read whole
/// of it (within the cap) takes its place at once, before the pass goes on. A
/// store that is there but cannot be read (no permission, an input/output error, a read that stops short)
/// is kept as it is for the run and never written: the passes then send the queued events straight from the
/// queue, which they leave only once delivered, and the dispatcher's last act stores nothing.
///
/// Destroying the dispatcher ends the thread after it has written the still-queued events to the store;
/// an exchange under way is abandoned (within about a second), so the destructor waits at most for that.
class EventDispatcher : public lang::Object, public EventQueueListener {
public:
    /// "nimbl_analog.pb": the store file, relative to the application-data folder.
    static const std::string LOGFILE_NAME;

    /// Listens to `queue` for its pushes. Neither `identity` nor `queue` is owned; both must outlive the
    /// dispatcher. The thread waits at most `waitMillis` between passes; the store is capped at
    /// `storeCapBytes` bytes, compressed and decompressed. No thread yet.
    EventDispatcher(Identity* identity, EventQueue* queue, unsigned int waitMillis,
                    unsigned long storeCapBytes);

    /// Stops the thread (see the class comment) and waits for it to end.
    ~EventDispatcher() override;

    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    /// Stops the thread as the destructor does, but waits for it at most until lang::Shutdown::waitEnd(),
    /// the shutdown's one deadline while the program quits. False when it still runs then (noted with
    /// lang::Shutdown::left()): it uses the dispatcher and its queue, which must then be left whole.
    bool waitForThread();

    /// Enables the passes; creates the thread on the first call.
    void start();

    /// Disables the passes; the thread stays and waits.
    void stop();

    /// EVENTS_PUSHED wakes the thread; EVENTS_POPPED is ignored.
    void onEventQueueChanged(ChangeType type) override;

    /// One pass (see the class comment); the thread's work, which another thread may also do.
    /// @param fillRatio above which share of the queue's size the queued events join a store with a backlog.
    /// @param connectionTimeout the uploads' time-out in milliseconds; 0 for the HTTP client's default.
    /// @throws std::exception when the store cannot be written; the queued events then stay queued.
    void processPendingEvents(float fillRatio, int connectionTimeout);

    /// Adds the queued events to the store without uploading anything: the thread's last act.
    /// @throws std::exception when the store cannot be written; the events then stay queued.
    void flushPendingEvents();

    /// Reads a store file: `compressed`, its bytes (a gzip or a zlib stream, read through a
    /// nimbl::analytics::StringInputStream), decompressed up to `capBytes`, into `store` (emptied first).
    /// A store that the cap or damage cut, or that holds an incomplete element, keeps what it holds
    /// whole: each event log whose token is there, with its complete events; the element that the cut or
    /// the damage went through is dropped, never kept half-read. A compressed stream that ends before its
    /// own end is damaged, even where no event was cut.
    /// @return empty when the file held one whole store within the cap, else why not, naming the file as
    ///         `name`: "the store <name> holds more than <capBytes> bytes of events", "damaged store <name>
    ///         (<reason>)" or "incomplete events in <name>".
    static std::string readStore(const std::string& compressed, const std::string& name,
                                 unsigned long capBytes, StoredLogs& store);

    /// The gzip stream (level 9) of `message`'s encoding.
    static std::string serializeToCodedString(const google::protobuf::MessageLite& message);

    /// Removes the oldest event logs, then the oldest events of the oldest remaining log, until the encoded
    /// (uncompressed) size is just above `ratio` of what it was.
    static void removeOldEvents(StoredLogs& store, float ratio);

private:
    void waitAndProcessPendingEvents();

    /// Adds the queued events to `store` under the current token's log; `end` becomes the queue number that
    /// follows the last event added, for EventQueue::removeLoggedEvents().
    /// @return whether any event was added.
    bool convertPendingEvents(StoredLogs& store, std::uint64_t& end);
    void measureServerTimeOffset();
    /// The name of `token` in the store: empty for none, else its digest; remembers the token.
    std::string rememberToken(const std::string& token);
    std::string currentAccessToken() const;

    void uploadStoredLogs(StoredLogs& store, StoredLogs& failed, int connectionTimeout);
    void uploadEventLog(EventLog& log, int connectionTimeout);

    /// Reads the store file into `store` (see the class comment).
    /// @return false when the file is kept unread for the run: nothing may be written to it.
    bool loadStoredLogs(StoredLogs& store) const;
    /// The pass while the store file is kept unread: the queued events go straight to the collector, and
    /// leave the queue only once they are delivered (or refused).
    void sendWithoutStore(int connectionTimeout);
    void writeRecentSerializedEventsToDisk(StoredLogs& store) const;
    /// The store file's bytes for `store`: its gzip stream, once its oldest events are removed when it is
    /// above the cap (removeOldEvents(), which trims `store` too).
    std::string recentSerializedEvents(StoredLogs& store) const;
    void writeSerializedEventsToDisk(const std::string& bytes) const;
    void clear() const;

    mutable lang::Mutex m_mutex;
    lang::Signal m_signal;
    Identity* m_identity;
    lang::Ptr<lang::Thread> m_thread;
    EventQueue* m_queue;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_enabled{false};
    /// Set as the dispatcher is destroyed: ends the exchange under way.
    std::shared_ptr<std::atomic<bool>> m_cancel;
    /// Raises the cancel flag when the process quits, so that the upload under way ends before anything
    /// waits for the thread.
    lang::Shutdown::Cancel m_shutdownCancel{"the analytics upload", [flag = m_cancel] { flag->store(true); }};
    bool m_offsetKnown = false;
    int m_serverTimeOffset = 0;
    const unsigned long m_storeCapBytes;
    const unsigned int m_waitMillis;
    /// The tokens of this run by their names in the store.
    std::map<std::string, std::string> m_tokens;
};

} // namespace nimbl::analytics
