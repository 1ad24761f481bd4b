#include <algorithm>
#include <cloud/CloudServiceException.h>
#include <cloud/CompressGzip.h>
#include <cloud/Identity.h>
#include <cloud/ProtoBufBody.h>
#include <cloud/Request.h>
#include <cloud/Time.h>
#include <cloud/analytics/EventConverter.h>
#include <cloud/analytics/EventDispatcher.h>
#include <cloud/analytics/EventQueue.h>
#include <cloud/analytics/StringInputStream.h>
#include <cloud/analytics/analyticsevents.pb.h>
#include <cloud/core/HttpCloudClient.h>
#include <cloud/core/ServiceUrl.h>
#include <cstdlib>
#include <ctime>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/gzip_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <io/AppDataOutputStream.h>
#include <io/ByteArrayInputStream.h>
#include <io/DataFile.h>
#include <io/InputFile.h>
#include <io/ReadBounds.h>
#include <lang/Functor.h>
#include <lang/Log.h>
#include <lang/MutexLock.h>
#include <limits>
#include <stdexcept>
#include <util/SHA1.h>
#include <vector>
#include <zlib.h>

namespace nimbl::analytics {

namespace {

const char* const DISPATCHER_TAG = "Analytics::EventDispatcher";

/// Server clocks within this many seconds of the device's are taken as the same.
constexpr long long NEGLIGIBLE_CLOCK_DIFFERENCE = 3600;

/// Calls `take(number, bytes, whole)` for each length-delimited field of the message encoded in `bytes`, in
/// order, skipping fields of other kinds. The walk ends at the first field that the end of `bytes` cuts,
/// which `take` gets with the bytes there are and `whole` false, or at the first malformed field.
template <class Take>
void forEachField(const std::string& bytes, Take take) {
    const int size = static_cast<int>(std::min<std::size_t>(bytes.size(), std::numeric_limits<int>::max()));
    google::protobuf::io::CodedInputStream in(reinterpret_cast<const std::uint8_t*>(bytes.data()), size);
    for (;;) {
        const std::uint32_t tag = in.ReadTag();
        std::uint64_t skipped = 0;
        std::uint32_t length = 0;
        switch (tag & 7) {
        case 0: // varint
            if (tag == 0 || !in.ReadVarint64(&skipped))
                return;
            continue;
        case 1: // 64 bits
            if (!in.ReadLittleEndian64(&skipped))
                return;
            continue;
        case 5: // 32 bits
            if (!in.Skip(4))
                return;
            continue;
        case 2: {
            if (!in.ReadVarint32(&length))
                return;
            const auto at = static_cast<std::size_t>(in.CurrentPosition());
            const bool whole = length <= static_cast<std::uint32_t>(size - in.CurrentPosition());
            take(static_cast<int>(tag >> 3), bytes.substr(at, length), whole);
            if (!whole || !in.Skip(static_cast<int>(length)))
                return;
            continue;
        }
        default: // groups, which these messages never hold
            return;
        }
    }
}

/// Whether `bytes` encode a whole event, which then fills `event`. A missing field is checked here rather
/// than by the runtime's parse, which would log it as an error of its own.
bool parseWhole(const std::string& bytes, Event& event) {
    return event.ParsePartialFromString(bytes) && event.IsInitialized();
}

/// The complete elements of `bytes`, a store's encoding that damage or the cap may have cut: each event log
/// whose token is there, with those of its events that are whole, the log that a cut went through included.
/// The event or token that a cut or damage went through is dropped, never kept half-read.
StoredLogs completeElements(const std::string& bytes) {
    StoredLogs store;
    forEachField(bytes, [&store](int number, const std::string& field, bool) {
        if (number != StoredLogs::kEventLogsFieldNumber)
            return;
        EventLog log;
        forEachField(field, [&log](int member, const std::string& element, bool whole) {
            Event event;
            if (!whole)
                return;
            if (member == EventLog::kAccessTokenFieldNumber)
                log.set_access_token(element);
            else if (member == EventLog::kEventsFieldNumber && parseWhole(element, event))
                *log.add_events() = std::move(event);
        });
        if (log.has_access_token())
            *store.add_event_logs() = std::move(log);
    });
    return store;
}

/// Removes the first of `elements` while the encoded size left, `size`, stays above `target` without them.
template <class Elements>
void dropLeadingElements(Elements& elements, std::size_t& size, float target) {
    int count = 0;
    while (count < elements.size() &&
           static_cast<float>(size - elements.Get(count).ByteSizeLong()) > target) {
        size -= elements.Get(count).ByteSizeLong();
        ++count;
    }
    elements.DeleteSubrange(0, count);
}

} // namespace

const std::string EventDispatcher::LOGFILE_NAME = "nimbl_analog.pb";

EventDispatcher::EventDispatcher(Identity* identity, EventQueue* queue, unsigned int waitMillis,
                                 unsigned long storeCapBytes)
    : m_identity(identity), m_queue(queue), m_cancel(std::make_shared<std::atomic<bool>>(false)),
      m_storeCapBytes(storeCapBytes), m_waitMillis(waitMillis) {
    m_queue->addListener(this);
}

EventDispatcher::~EventDispatcher() {
    m_enabled = false;
    m_queue->removeListener(this);
    if (m_running) {
        m_running = false;
        m_cancel->store(true);
        m_signal.set();
        m_thread = nullptr; // joins
    }
}

bool EventDispatcher::waitForThread() {
    m_enabled = false;
    if (!m_running)
        return true;
    m_running = false;
    m_cancel->store(true);
    m_signal.set();
    return m_thread->joinBeforeDeadline("the analytics upload", DISPATCHER_TAG);
}

void EventDispatcher::start() {
    m_enabled = true;
    if (!m_thread) {
        m_running = true;
        m_thread = new lang::Thread(lang::Functor([this] { waitAndProcessPendingEvents(); }), true);
    }
}

void EventDispatcher::stop() {
    m_enabled = false;
}

void EventDispatcher::onEventQueueChanged(ChangeType type) {
    if (type == EVENTS_PUSHED)
        m_signal.set();
}

void EventDispatcher::waitAndProcessPendingEvents() {
    while (m_running) {
        m_signal.wait(m_waitMillis);
        m_signal.reset();
        if (!m_enabled || !m_running)
            continue;
        try {
            processPendingEvents(0.8f, 0);
        } catch (const std::exception& e) {
            lang::log::log(DISPATCHER_TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                           "Failed to process events: %s", e.what());
        }
    }
    try {
        flushPendingEvents();
    } catch (const std::exception& e) {
        lang::log::log(DISPATCHER_TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "Could not store %zu analytics events: %s", m_queue->size(), e.what());
    }
}

void EventDispatcher::processPendingEvents(float fillRatio, int connectionTimeout) {
    lang::MutexLock lock(m_mutex);
    StoredLogs store;
    if (!loadStoredLogs(store)) {
        sendWithoutStore(connectionTimeout);
        return;
    }

    bool converted = false;
    std::uint64_t convertedEnd = 0;
    const float fill = static_cast<float>(m_queue->size()) / static_cast<float>(EventQueue::getMaximumSize());
    if (store.event_logs_size() == 0 || fill > fillRatio)
        converted = convertPendingEvents(store, convertedEnd);
    if (store.event_logs_size() == 0)
        return;

    // Everything about to be sent is on disk before it leaves the queue; a store that gained nothing is
    // there already.
    if (converted) {
        writeRecentSerializedEventsToDisk(store);
        m_queue->removeLoggedEvents(convertedEnd);
    }

    StoredLogs failed;
    uploadStoredLogs(store, failed, connectionTimeout);
    if (failed.event_logs_size() > 0)
        writeRecentSerializedEventsToDisk(failed);
    else
        clear();
}

void EventDispatcher::sendWithoutStore(int connectionTimeout) {
    StoredLogs store;
    std::uint64_t end = 0;
    if (!convertPendingEvents(store, end))
        return;
    StoredLogs failed;
    uploadStoredLogs(store, failed, connectionTimeout);
    if (failed.event_logs_size() == 0)
        m_queue->removeLoggedEvents(end);
}

void EventDispatcher::flushPendingEvents() {
    lang::MutexLock lock(m_mutex);
    if (m_queue->isEmpty())
        return;
    StoredLogs store;
    // A store kept unread takes nothing: the events stay queued.
    if (!loadStoredLogs(store))
        return;
    std::uint64_t end = 0;
    if (!convertPendingEvents(store, end))
        return;
    writeRecentSerializedEventsToDisk(store);
    m_queue->removeLoggedEvents(end);
}

bool EventDispatcher::convertPendingEvents(StoredLogs& store, std::uint64_t& end) {
    std::vector<lang::analytics::Event> events;
    end = m_queue->peekLoggedEvents(events);
    if (events.empty())
        return false;

    const std::string tokenName = rememberToken(currentAccessToken());
    EventLog* log = nullptr;
    for (int i = 0; i < store.event_logs_size() && !log; ++i) {
        if (store.event_logs(i).access_token() == tokenName)
            log = store.mutable_event_logs(i);
    }
    if (!log) {
        log = store.add_event_logs();
        log->set_access_token(tokenName);
    }

    if (!m_offsetKnown)
        measureServerTimeOffset();
    for (const lang::analytics::Event& event : events)
        *log->add_events() = EventConverter::eventToCollectorEvent(event, m_serverTimeOffset);
    return true;
}

void EventDispatcher::measureServerTimeOffset() {
    if (m_cancel->load())
        return;
    try {
        Time serverTime(m_identity);
        serverTime.setCancelFlag(m_cancel);
        const long long server = serverTime.get();
        if (server < 0)
            return;
        const long long difference = server - static_cast<long long>(std::time(nullptr));
        // A clock that far off is no clock to correct the events by.
        if (difference > std::numeric_limits<int>::max() || difference < std::numeric_limits<int>::min())
            return;
        m_serverTimeOffset =
            std::llabs(difference) <= NEGLIGIBLE_CLOCK_DIFFERENCE ? 0 : static_cast<int>(difference);
        m_offsetKnown = true;
    } catch (const std::exception&) {
        // Not measured: the events keep the device's clock, and the next conversion asks again.
    }
}

std::string EventDispatcher::currentAccessToken() const {
    // While shutting down, no login: the token stored now is the one the events were logged under.
    if (m_cancel->load())
        return m_identity->getAccessTokenValue();
    try {
        return m_identity->getAccessToken(Identity::RETRIEVE_VALID);
    } catch (const CloudServiceException&) {
        return "";
    }
}

std::string EventDispatcher::rememberToken(const std::string& token) {
    if (token.empty())
        return "";
    const std::string name = util::SHA1::hash(token);
    m_tokens[name] = token;
    return name;
}

void EventDispatcher::uploadStoredLogs(StoredLogs& store, StoredLogs& failed, int connectionTimeout) {
    for (int i = 0; i < store.event_logs_size(); ++i) {
        EventLog& log = *store.mutable_event_logs(i);
        try {
            if (m_cancel->load())
                throw CloudServiceException("Analytics upload cancelled");
            uploadEventLog(log, connectionTimeout);
        } catch (const CloudServiceException& e) {
            if (e.getStatus() == 400) {
                lang::log::log(DISPATCHER_TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                               "The collector refused %d analytics events; they are dropped",
                               log.events_size());
                continue;
            }
            *failed.add_event_logs() = log;
        }
    }
}

void EventDispatcher::uploadEventLog(EventLog& log, int connectionTimeout) {
    if (log.events_size() == 0)
        return;
    const std::string token = m_identity->getAccessToken(Identity::RETRIEVE_VALID);
    if (token.empty())
        throw CloudServiceException("Cannot send analytics events without a valid access token");
    if (!m_identity->isServiceAvailable("collector"))
        throw CloudServiceException("Cannot send analytics events without valid service configuration");

    // Events logged before the first login, or under a token of an earlier run, go under the current one.
    const std::string currentName = rememberToken(token);
    auto known = m_tokens.find(log.access_token());
    if (known == m_tokens.end()) {
        log.set_access_token(currentName);
        known = m_tokens.find(currentName);
    }
    EventLog outgoing = log;
    outgoing.set_access_token(known->second);

    const std::string serviceName = m_identity->getServiceConfiguration("collector").getName();
    Request request(getServiceUrl(*m_identity, serviceName) + "events");
    request.setConnectionTimeout(connectionTimeout);
    request.setCancelFlag(m_cancel);
    const ProtoBufBody body(serializeToCodedString(outgoing));
    request << CompressGzip(body);
    HttpCloudClient().post(*m_identity, request, Identity::RETRIEVE_VALID);
}

bool EventDispatcher::loadStoredLogs(StoredLogs& store) const {
    lang::MutexLock lock(m_mutex);
    io::DataFile file = io::DataFile::read(io::appDataFilePath(LOGFILE_NAME), io::bounds::ANALYTICS_STORE);
    if (file.state() != io::DataFile::READ || file.text().empty())
        return file.writable();
    const std::string problem = readStore(file.text(), file.path(), m_storeCapBytes, store);
    if (!problem.empty()) {
        lang::log::log(DISPATCHER_TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "Could not read persisted events: %s", problem.c_str());
        // The file stays whole beside its place, and what read whole of it takes its place at once, so
        // that neither a failed pass nor the end of the process loses those events.
        file.replace("its events do not read whole", recentSerializedEvents(store));
    }
    return file.writable();
}

std::string EventDispatcher::readStore(const std::string& compressed, const std::string& name,
                                       unsigned long capBytes, StoredLogs& store) {
    store.Clear();
    const int size =
        static_cast<int>(std::min<std::size_t>(compressed.size(), std::numeric_limits<int>::max()));
    StringInputStream file(new io::ByteArrayInputStream(compressed.data(), size));
    google::protobuf::io::CopyingInputStreamAdaptor adaptor(&file);
    google::protobuf::io::GzipInputStream gzip(&adaptor, google::protobuf::io::GzipInputStream::AUTO);
    // The cap bounds the decompressed events too: a small file may expand without end.
    std::string bytes;
    bool overCap = false;
    // Whether the last bytes read reached the stream's own end: one that the file's end cuts short reads
    // as a stream that ended, with what it held so far.
    bool ended = false;
    const void* data = nullptr;
    int got = 0;
    while (!overCap && gzip.Next(&data, &got)) {
        ended = gzip.ZlibErrorCode() == Z_STREAM_END;
        const std::size_t room = capBytes - std::min<std::size_t>(capBytes, bytes.size());
        overCap = static_cast<std::size_t>(got) > room;
        bytes.append(static_cast<const char*>(data), overCap ? room : static_cast<std::size_t>(got));
    }
    std::string problem;
    if (overCap) {
        problem = "the store " + name + " holds more than " + std::to_string(capBytes) + " bytes of events";
    } else if (gzip.ZlibErrorCode() < 0) {
        const char* reason = gzip.ZlibErrorMessage();
        problem = "damaged store " + name + " (" + (reason ? reason : "unreadable content") + ")";
    } else if (!ended) {
        problem = "damaged store " + name + " (cut before the end of its compressed stream)";
    } else if (!store.ParsePartialFromString(bytes)) {
        problem = "damaged store " + name + " (unreadable content)";
    } else if (!store.IsInitialized()) {
        problem = "incomplete events in " + name;
    } else {
        return problem;
    }
    store = completeElements(bytes);
    return problem;
}

void EventDispatcher::writeRecentSerializedEventsToDisk(StoredLogs& store) const {
    writeSerializedEventsToDisk(recentSerializedEvents(store));
}

std::string EventDispatcher::recentSerializedEvents(StoredLogs& store) const {
    std::string bytes = serializeToCodedString(store);
    // The store is read back within the cap decompressed, so both sizes keep to it.
    const std::size_t size = std::max(bytes.size(), store.ByteSizeLong());
    if (size > m_storeCapBytes) {
        const float ratio =
            static_cast<float>(static_cast<double>(m_storeCapBytes) * 0.8) / static_cast<float>(size);
        removeOldEvents(store, ratio);
        bytes = serializeToCodedString(store);
    }
    return bytes;
}

void EventDispatcher::writeSerializedEventsToDisk(const std::string& bytes) const {
    lang::MutexLock lock(m_mutex);
    io::AppDataOutputStream out(LOGFILE_NAME);
    out.write(bytes.data(), static_cast<int>(bytes.size()));
    out.close();
}

void EventDispatcher::clear() const {
    writeSerializedEventsToDisk("");
}

std::string EventDispatcher::serializeToCodedString(const google::protobuf::MessageLite& message) {
    std::string bytes;
    {
        google::protobuf::io::StringOutputStream string(&bytes);
        google::protobuf::io::GzipOutputStream::Options options;
        options.format = google::protobuf::io::GzipOutputStream::GZIP;
        options.compression_level = 9;
        google::protobuf::io::GzipOutputStream gzip(&string, options);
        bool serialized = false;
        {
            // The coded stream goes first: it hands its last bytes to the gzip stream as it ends.
            google::protobuf::io::CodedOutputStream coded(&gzip);
            serialized = message.SerializeToCodedStream(&coded);
        }
        if (!gzip.Close() || !serialized)
            throw std::runtime_error("Could not encode " + message.GetTypeName());
    }
    return bytes;
}

void EventDispatcher::removeOldEvents(StoredLogs& store, float ratio) {
    std::size_t size = store.ByteSizeLong();
    const float target = static_cast<float>(size) * ratio;
    dropLeadingElements(*store.mutable_event_logs(), size, target);
    if (store.event_logs_size() > 0)
        dropLeadingElements(*store.mutable_event_logs(0)->mutable_events(), size, target);
}

} // namespace nimbl::analytics
