/*
 * Drives the analytics dispatcher by hand against a scripted server and checks where events end
 * up: in the memory queue, in the compressed store file on disk, or at the collector. A pass moves
 * queued events into the store, uploads what the store holds and, depending on the answer, keeps
 * or drops it. The tests script the server's answers or plant a file at the store's path, run
 * passes, then compare queue size, store contents, received requests and log lines. The last tests
 * call the static helpers for reading, trimming and compressing directly, without a server. Passes
 * run on the test's own thread, except where a test must look at the disk while an upload is still
 * waiting.
 */
#include "cloud/AnalyticsFixture.h"

#include <algorithm>
#include <cloud/analytics/EventConverter.h>
#include <cloud/analytics/EventQueue.h>
#include <ctime>
#include <gmock/gmock.h>
#include <google/protobuf/io/coded_stream.h>
#include <gtest/gtest.h>
#include <lang/Log.h>
#include <string>
#include <support/LogCapture.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

using cloudtest::Reply;
using nimbl::analytics::EventConverter;
using nimbl::analytics::EventDispatcher;

// Compared with the tag of captured log records, so it has to equal the tag the dispatcher logs
// under; otherwise the counts by tag come out as 0.
constexpr const char* DISPATCHER_LOG_TAG = "Analytics::EventDispatcher";
/// 2026-12-14T10:00:00.042 UTC.
constexpr std::int64_t LOGGED_AT = 1797242400042LL;

/// A dispatcher whose passes the test runs itself, without the upload thread.
class EventDispatcherTest : public cloudtest::AnalyticsFixture {
protected:
    // The base set-up runs first because makeDispatcher() reads m_identity, and the queue is made
    // before the dispatcher that receives its pointer. The cap of 5000000 bytes is far above what
    // most tests store; those about the cap swap in a dispatcher with 20000.
    void SetUp() override {
        AnalyticsFixture::SetUp();
        m_queue = new nimbl::analytics::EventQueue(30);
        m_dispatcher = makeDispatcher(5000000);
    }

    // Builds a dispatcher on the fixture's own identity and queue, so a test can replace
    // m_dispatcher to change the cap, or to start without a measured clock lead, while queued
    // events and the store file stay as they are.
    lang::Ptr<EventDispatcher> makeDispatcher(unsigned long cap) {
        return new EventDispatcher(m_identity.get(), m_queue.get(), 60000, cap);
    }

    // Numbers the events from 0 and spaces them one millisecond apart, so both name and timestamp
    // show the order: push(3) logs event0 at .042, event1 at .043 and event2 at .044.
    void push(int count, const std::string& name = "event") {
        for (int i = 0; i < count; ++i)
            m_queue->pushLoggedEvent(cloudtest::loggedEvent(name + std::to_string(i), LOGGED_AT + i));
    }

    // The 0.8 is the share of the queue that must be filled before new events join a backlog.
    // Tests that want new events to join at once call processPendingEvents with 0.0 instead.
    void pass() { m_dispatcher->processPendingEvents(0.8f, 0); }

    /// The timestamps of an event logged at LOGGED_AT and moved by `shift` seconds, where the server's time
    /// was set from the device clock at `setAt`: the dispatcher reads the device clock later, so the lead it
    /// measures falls short by each second the clock has turned since (0 once the load allows none).
    static std::vector<std::string> shiftedTimestamps(long long shift, std::time_t setAt) {
        // With a shift of 7200 and a clock that has turned 2 seconds since setAt, the accepted
        // timestamps are those moved by 7200, 7199 and 7198 seconds. A shift of 0 gives the single
        // unmoved timestamp.
        const long long turned = shift == 0 ? 0 : static_cast<long long>(std::time(nullptr) - setAt);
        std::vector<std::string> timestamps;
        for (long long second = 0; second <= turned; ++second)
            timestamps.push_back(EventConverter::timeToString(LOGGED_AT + (shift - second) * 1000));
        return timestamps;
    }

    /// The store file's bytes while a pass waits for the collector's answer to its first upload: what a
    /// process killed there would leave. The pass then ends with the collector's answers.
    std::string storeAtFirstUpload() {
        // The collector is held before the thread starts, so the upload cannot be answered before
        // the file is read. The call count is taken first too, since earlier passes may already
        // have made requests.
        m_server.holdCollector();
        const std::size_t calls = m_server.collectorCalls().size();
        std::thread passing([this] { pass(); });
        const bool called = m_server.waitForCollectorCalls(calls + 1);
        const std::string bytes = io::test::readFile(storePath());
        // The release has to come before the join: the pass is blocked on the collector's answer,
        // and joining first would wait for a thread that cannot finish.
        m_server.releaseCollector();
        passing.join();
        // Checked after the join, so a failed wait still ends the thread. It is an EXPECT because
        // the ASSERT macros return without a value and cannot be used in a function that returns a
        // string.
        EXPECT_TRUE(called) << "no upload";
        return bytes;
    }

    /// Where `line`, the line of a store set aside, says it went.
    static std::string asideOf(const std::string& line) {
        // The phrase searched for is 16 characters long, counting the spaces at both ends, so
        // start lands on the first character of the new path. The path ends where \", since \"
        // begins; the line must hold both phrases.
        const std::size_t start = line.find(" moved aside to ") + 16;
        return line.substr(start, line.find(", since ") - start);
    }

    /// The events of every collector request so far.
    int uploadedEventCount() {
        int count = 0;
        // Counts events per request, not distinct events: one that is sent, turned away with a 500
        // and sent again counts twice.
        for (const cloudtest::Received& call : m_server.collectorCalls())
            count += uploadedLog(call).events_size();
        return count;
    }

    // Declared before m_dispatcher, so it is released after it: members are destroyed in reverse
    // order, and the dispatcher was given this queue's pointer.
    lang::Ptr<nimbl::analytics::EventQueue> m_queue;
    lang::Ptr<EventDispatcher> m_dispatcher;
};

// A 500 answer means the events are to be tried again. They leave the queue for the store, and the
// same pass makes no second attempt; the next pass sends them from the store in their original
// order with their original timestamps.
TEST_F(EventDispatcherTest, KeepsEventsTheCollectorDidNotTake) {
    push(3);
    m_server.queueCollectorReplies({{500, "busy", {}}});
    pass();
    EXPECT_TRUE(m_queue->isEmpty());
    EXPECT_EQ(storedEventCount(), 3);
    EXPECT_EQ(m_server.collectorCalls().size(), 1u);

    pass();
    EXPECT_EQ(m_server.collectorCalls().size(), 2u);
    // Delivery clears the store but does not remove the file.
    EXPECT_TRUE(io::test::fileExists(storePath()));
    EXPECT_EQ(io::test::readFile(storePath()), "");
    const nimbl::analytics::EventLog sent = uploadedLog(m_server.collectorCalls()[1]);
    ASSERT_EQ(sent.events_size(), 3);
    EXPECT_EQ(sent.events(0).name(), "event0");
    EXPECT_EQ(sent.events(0).timestamp(), "2026-12-14T10:00:00.042+0000");
    EXPECT_EQ(sent.events(2).timestamp(), "2026-12-14T10:00:00.044+0000");
}

// A 400 is final, unlike a 500: the log leaves the store as well as the queue, and one error line
// gives the number of lost events. The second pass then finds nothing to send, which is why the
// call count stays at 1.
TEST_F(EventDispatcherTest, ARefusedLogIsDroppedWithAnError) {
    support::LogCapture log;
    push(3);
    m_server.queueCollectorReplies({{400, "bad", {}}});
    pass();
    EXPECT_EQ(storedEventCount(), 0);
    EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, DISPATCHER_LOG_TAG,
                        "The collector refused 3 analytics events; they are dropped"),
              1);
    pass();
    EXPECT_EQ(m_server.collectorCalls().size(), 1u);
}

// With a backlog of 2 in the store, 100 queued events are too few to join, so the second pass
// uploads the backlog alone. The 701 further events make 801, enough to join, and the third pass
// sends 2 + 801 = 803.
TEST_F(EventDispatcherTest, ABacklogWaitsUntilTheQueueIsMostlyFull) {
    push(2, "old");
    m_server.queueCollectorReplies({{500, "", {}}, {500, "", {}}});
    pass();
    push(100);
    pass();
    EXPECT_EQ(m_queue->size(), 100u);
    EXPECT_EQ(uploadedLog(m_server.collectorCalls()[1]).events_size(), 2);

    push(701, "more");
    pass();
    EXPECT_TRUE(m_queue->isEmpty());
    // The backlog of 2 was sent twice and answered with 500 both times; the third pass sent it
    // again together with the 801 queued events.
    EXPECT_EQ(uploadedEventCount(), 2 + 2 + 803);
    EXPECT_EQ(storedEventCount(), 0);
}

// Replacing a file through a temporary one gives the path a new inode, so comparing inode numbers
// before and during the upload shows whether the store was rewritten, even if its bytes would be
// the same.
TEST_F(EventDispatcherTest, ABacklogSentAloneIsNotWrittenAgainBeforeItsUpload) {
    push(2, "old");
    m_server.queueCollectorReplies({{500, "", {}}, {500, "", {}}});
    pass();
    struct stat before {};
    ASSERT_EQ(::stat(storePath().c_str(), &before), 0);

    push(3); // too few to join the backlog
    // Holding the collector keeps the pass waiting inside its upload, the moment at which the file
    // must still be the old one. After the answer the store may change for other reasons.
    m_server.holdCollector();
    std::thread passing([this] { pass(); });
    // The first pass already made one call, so the second call is the upload under test.
    const bool called = m_server.waitForCollectorCalls(2);
    struct stat during {};
    // The result is kept and asserted after the join. A failing ASSERT here would return from the
    // test with the thread still joinable, and destroying a joinable std::thread ends the process.
    const int statted = ::stat(storePath().c_str(), &during);
    m_server.releaseCollector();
    passing.join();
    ASSERT_TRUE(called);
    ASSERT_EQ(statted, 0);
    EXPECT_EQ(during.st_ino, before.st_ino) << "the store was replaced although nothing joined it";
    // The second 500 leaves the backlog of 2 stored, and the 3 new events are still in the queue
    // because they did not join it.
    EXPECT_EQ(storedEventCount(), 2);
    EXPECT_EQ(m_queue->size(), 3u);
}

// Events are written to the store before they are uploaded and leave the queue once that has
// worked. When the write fails, the pass throws, makes no request and leaves the queue untouched;
// flushPendingEvents behaves the same way.
TEST_F(EventDispatcherTest, AStoreThatCannotBeWrittenKeepsTheEventsQueued) {
    // A folder where the new version's temporary file belongs: the store cannot be replaced.
    ASSERT_EQ(::mkdir((storePath() + ".tmp").c_str(), 0700), 0);
    push(5);
    EXPECT_THROW(pass(), std::exception);
    EXPECT_EQ(m_queue->size(), 5u);
    EXPECT_TRUE(m_server.collectorCalls().empty());
    EXPECT_THROW(m_dispatcher->flushPendingEvents(), std::exception);
    EXPECT_EQ(m_queue->size(), 5u);

    // With the folder gone, the next pass can write again. Exactly 5 uploaded events show that the
    // two failed attempts neither lost nor doubled one.
    ASSERT_EQ(::rmdir((storePath() + ".tmp").c_str()), 0);
    pass();
    EXPECT_TRUE(m_queue->isEmpty());
    EXPECT_EQ(uploadedEventCount(), 5);
}

// Something other than a regular file at the store's path is moved away with its contents, not
// deleted, and the pass goes on with a fresh store. The 500 answer keeps the events there, so the
// new file can be counted.
TEST_F(EventDispatcherTest, AFolderInPlaceOfTheStoreIsSetAsideWhole) {
    ASSERT_EQ(::mkdir(storePath().c_str(), 0700), 0);
    io::test::writeFile(storePath() + "/inside", "kept");
    support::LogCapture log;
    push(5);
    m_server.queueCollectorReplies({{500, "busy", {}}});
    pass();
    EXPECT_TRUE(m_queue->isEmpty());
    EXPECT_EQ(storedEventCount(), 5) << "a fresh store in its place";
    // A single record: the move is reported once, and starting the fresh store adds no line of its
    // own.
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].priority, lang::log::PRIORITY_WARNING);
    const std::string& line = log.records[0].message;
    const std::string aside = asideOf(line);
    // Only the new path varies, so it is cut out of the line and put back into the expected text.
    // That checks the rest of the wording exactly, and the file inside is then read from the path
    // the line names.
    EXPECT_EQ(line, storePath() + " moved aside to " + aside +
                        ", since it is not a regular file; a fresh file takes its place");
    EXPECT_EQ(io::test::readFile(aside + "/inside"), "kept");
}

// A failed read says nothing about the contents, so the store is neither moved nor overwritten,
// unlike one whose contents turn out damaged. For the rest of the run the dispatcher works from
// the queue alone, and an event leaves the queue when the collector has taken it.
TEST_F(EventDispatcherTest, AStoreThatCannotBeReadIsKeptAndTheEventsGoStraightToTheCollector) {
    // A sysfs attribute says 4096 bytes and holds a few: its read stops short.
    ASSERT_EQ(::symlink("/sys/kernel/uevent_seqnum", storePath().c_str()), 0);
    support::LogCapture log;
    push(3);
    m_server.queueCollectorReplies({{500, "busy", {}}});
    pass();
    // Not delivered, and not stored: they wait in the queue.
    EXPECT_EQ(m_queue->size(), 3u);
    EXPECT_EQ(m_server.collectorCalls().size(), 1u);
    pass();
    EXPECT_TRUE(m_queue->isEmpty());
    // The same 3 events were sent twice: first answered with 500, then taken.
    EXPECT_EQ(uploadedEventCount(), 6);
    push(2);
    m_dispatcher->flushPendingEvents();
    EXPECT_EQ(m_queue->size(), 2u) << "the last act stores nothing";

    struct stat status {};
    // lstat looks at the link itself. stat would follow it to the sysfs file and could not show
    // whether the link had been replaced.
    ASSERT_EQ(::lstat(storePath().c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode)) << "the store stays as it was";
    EXPECT_FALSE(io::test::fileExists(storePath() + ".tmp"));
    // Two passes and one flush came across the unreadable store, yet one error is logged.
    ASSERT_EQ(log.records.size(), 1u) << "once in the run";
    EXPECT_EQ(log.records[0].priority, lang::log::PRIORITY_ERROR);
    // rfind with position 0 finds the text only at the very start, so this is a prefix check; the
    // end of the message, which depends on how much was read, stays open.
    EXPECT_EQ(log.records[0].message.rfind(
                  storePath() + " is kept as it is, and nothing is saved to it in this run, since "
                                "the read stopped after ",
                  0),
              0u)
        << log.records[0].message;
}

// Three ways for a store to be unusable: not compressed at all, a gzip stream cut in half, and a
// whole gzip stream holding a different message. In each case new events must still get through,
// and the damaged bytes must survive under another name.
TEST_F(EventDispatcherTest, AGarbageStoreIsReportedAndSetAside) {
    struct Case {
        std::string name;
        std::string content;
    };
    // Fifty events give the gzip stream enough length that its first half ends inside the events.
    const std::string good = EventDispatcher::serializeToCodedString([] {
        nimbl::analytics::StoredLogs store;
        nimbl::analytics::EventLog* log = store.add_event_logs();
        log->set_access_token("");
        for (int i = 0; i < 50; ++i) {
            nimbl::analytics::Event* event = log->add_events();
            event->set_name("stored" + std::to_string(i));
            event->set_timestamp("t");
        }
        return store;
    }());
    const Case cases[] = {
        {"garbage", "this is not a store"},
        {"truncated gzip", good.substr(0, good.size() / 2)},
        {"gzip of another message", EventDispatcher::serializeToCodedString([] {
             nimbl::analytics::Parameter parameter;
             parameter.set_key("k");
             parameter.set_value("v");
             return parameter;
         }())},
    };
    for (const Case& c : cases) {
        io::test::writeFile(storePath(), c.content);
        support::LogCapture log;
        m_queue->pushLoggedEvent(cloudtest::loggedEvent("fresh", LOGGED_AT));
        pass();
        // Two records in a fixed order: first why the store could not be read, then where it was
        // moved.
        ASSERT_EQ(log.records.size(), 2u) << c.name;
        EXPECT_EQ(log.records[0].priority, lang::log::PRIORITY_WARNING) << c.name;
        EXPECT_EQ(log.records[0].tag, DISPATCHER_LOG_TAG) << c.name;
        EXPECT_EQ(log.records[0].message.rfind("Could not read persisted events: ", 0), 0u)
            << log.records[0].message;
        // The damaged store itself stays, whole, beside its place.
        const std::string& line = log.records[1].message;
        const std::string aside = asideOf(line);
        EXPECT_EQ(line, storePath() + " moved aside to " + aside +
                            ", since its events do not read whole; a fresh file takes its place");
        EXPECT_EQ(io::test::readFile(aside), c.content) << c.name;
        // What the damaged store still held went first; a backlog makes new events wait for the next pass.
        EXPECT_EQ(io::test::readFile(storePath()), "") << c.name;
        pass();
        EXPECT_TRUE(m_queue->isEmpty()) << c.name;
        // The last event of the last request is looked at, so the check holds whether the new
        // event went in the first pass or had to wait behind recovered ones.
        const nimbl::analytics::EventLog sent = uploadedLog(m_server.collectorCalls().back());
        EXPECT_EQ(sent.events(sent.events_size() - 1).name(), "fresh") << c.name;
        EXPECT_EQ(io::test::readFile(storePath()), "") << c.name;
    }
}

// Of six stored events the last is damaged, either cut short or without its timestamp. While the
// first upload is still waiting, the store's place must already hold a readable file with the
// other five, so a process that stops at that point loses no whole event.
TEST_F(EventDispatcherTest, AStoreWhoseLastLogIsDamagedIsReplacedAtOnceByItsWholeEvents) {
    nimbl::analytics::StoredLogs whole;
    for (const char* token : {"", "second"}) {
        nimbl::analytics::EventLog* log = whole.add_event_logs();
        log->set_access_token(token);
        for (int e = 0; e < 3; ++e) {
            nimbl::analytics::Event* event = log->add_events();
            event->set_name((*token ? "second" : "first") + std::to_string(e));
            event->set_timestamp("2026-12-14T10:00:00.04" + std::to_string(e) + "+0000");
        }
    }
    nimbl::analytics::StoredLogs incomplete = whole;
    // Without its timestamp the event is incomplete, which is why it is written with
    // SerializePartialAsString: that call accepts a message whose required fields are missing.
    incomplete.mutable_event_logs(1)->mutable_events(2)->clear_timestamp();
    const std::string encoded = whole.SerializeAsString();
    struct Case {
        std::string name;
        std::string file;
    };
    const Case cases[] = {
        {"cut in its last event", cloudtest::compress(encoded.substr(0, encoded.size() - 3))},
        {"its last event incomplete", cloudtest::compress(incomplete.SerializePartialAsString())},
    };
    const std::vector<std::string> readWhole = {"first0", "first1", "first2", "second0", "second1"};
    for (const Case& c : cases) {
        io::test::writeFile(storePath(), c.file);
        support::LogCapture log;
        nimbl::analytics::StoredLogs onDisk;
        // Parsing has to succeed in full, which shows that the replacement is a complete store and
        // not a copy of the damaged bytes.
        EXPECT_TRUE(onDisk.ParseFromString(cloudtest::gunzip(storeAtFirstUpload()))) << c.name;
        std::vector<std::string> stored;
        for (const nimbl::analytics::EventLog& storedLog : onDisk.event_logs())
            for (const nimbl::analytics::Event& event : storedLog.events())
                stored.push_back(event.name());
        EXPECT_EQ(stored, readWhole) << c.name;

        ASSERT_EQ(log.records.size(), 2u) << c.name;
        EXPECT_EQ(log.records[0].message.rfind("Could not read persisted events: ", 0), 0u)
            << log.records[0].message;
        const std::string& line = log.records[1].message;
        const std::string aside = asideOf(line);
        // An ASSERT, since the next check cuts off the store path by length and makes sense only
        // if the name starts with it. What remains looks like \".20261214T100000Z.unreadable\",
        // with an optional number such as \"-1\" after the Z.
        ASSERT_EQ(aside.rfind(storePath() + ".", 0), 0u) << line;
        EXPECT_THAT(aside.substr(storePath().size()),
                    testing::MatchesRegex(R"(\.[0-9]{8}T[0-9]{6}Z(-[0-9]+)?\.unreadable)"))
            << c.name;
        EXPECT_EQ(line, storePath() + " moved aside to " + aside +
                            ", since its events do not read whole; a fresh file takes its place");
        EXPECT_EQ(io::test::readFile(aside), c.file) << c.name;
    }
}

// Cuts a gzip and a zlib store at telling points. Events read before the cut are sent, but a
// stream without its proper end counts as damaged even when the six events are there, as when just
// the closing checks are missing.
TEST_F(EventDispatcherTest, AStoreCutBeforeTheEndOfItsStreamIsSetAsideAndItsWholeEventsGo) {
    nimbl::analytics::StoredLogs whole;
    std::vector<std::string> names;
    for (const char* token : {"", "second"}) {
        nimbl::analytics::EventLog* log = whole.add_event_logs();
        log->set_access_token(token);
        for (int e = 0; e < 3; ++e) {
            nimbl::analytics::Event* event = log->add_events();
            names.push_back((*token ? "second" : "first") + std::to_string(e));
            event->set_name(names.back());
            event->set_timestamp("2026-12-14T10:00:00.04" + std::to_string(e) + "+0000");
        }
    }
    const std::string gzip = cloudtest::compress(whole.SerializeAsString());
    // The second argument selects the zlib wrapping, so the reader is tested on both formats.
    const std::string zlib = cloudtest::compress(whole.SerializeAsString(), true);
    struct Case {
        std::string name;
        std::string file;
        /// How many of the events read whole; -1 for some but not all.
        int events;
    };
    // A gzip stream has a head of 10 bytes and ends in 8 of checks, a zlib stream 2 and 4.
    const Case cases[] = {
        {"whole gzip", gzip, 6},
        {"gzip cut in its head", gzip.substr(0, 4), 0},
        {"gzip cut before its first event", gzip.substr(0, 11), 0},
        {"gzip cut in the middle", gzip.substr(0, gzip.size() / 2), -1},
        {"gzip cut before its checks", gzip.substr(0, gzip.size() - 8), 6},
        {"gzip cut before its last byte", gzip.substr(0, gzip.size() - 1), 6},
        {"whole zlib", zlib, 6},
        {"zlib cut in its head", zlib.substr(0, 1), 0},
        {"zlib cut before its first event", zlib.substr(0, 3), 0},
        {"zlib cut in the middle", zlib.substr(0, zlib.size() / 2), -1},
        {"zlib cut before its checks", zlib.substr(0, zlib.size() - 4), 6},
        {"zlib cut before its last byte", zlib.substr(0, zlib.size() - 1), 6},
    };
    for (const Case& c : cases) {
        io::test::writeFile(storePath(), c.file);
        support::LogCapture log;
        const std::size_t calls = m_server.collectorCalls().size();
        pass();
        std::vector<std::string> sent;
        // The cases share one server, so collection starts at the number of calls noted before
        // this pass. A store's events may come in more than one request, and their names are
        // joined in sending order.
        for (std::size_t i = calls; i < m_server.collectorCalls().size(); ++i) {
            const nimbl::analytics::EventLog uploaded = uploadedLog(m_server.collectorCalls()[i]);
            for (const nimbl::analytics::Event& event : uploaded.events())
                sent.push_back(event.name());
        }
        // This has to hold before the next line, which builds a vector from the first sent.size()
        // names. Together the two checks require the events sent to be an unbroken run from the
        // oldest one, without gaps or repeats.
        ASSERT_LE(sent.size(), names.size()) << c.name;
        EXPECT_EQ(sent, std::vector<std::string>(names.begin(), names.begin() + sent.size())) << c.name;
        if (c.events >= 0)
            EXPECT_EQ(sent.size(), static_cast<std::size_t>(c.events)) << c.name;
        else
            EXPECT_FALSE(sent.empty()) << c.name;

        // An undamaged store in either format must be read without a log line and is not moved, so
        // the checks below do not apply to it.
        if (c.file == gzip || c.file == zlib) {
            EXPECT_TRUE(log.records.empty()) << c.name;
            continue;
        }
        // An EXPECT followed by continue, not an ASSERT, so one failing case does not keep the
        // remaining cuts from being tested.
        EXPECT_EQ(log.records.size(), 2u) << c.name;
        if (log.records.size() != 2u)
            continue;
        EXPECT_EQ(log.records[0].message, "Could not read persisted events: damaged store " + storePath() +
                                              " (cut before the end of its compressed stream)")
            << c.name;
        const std::string& line = log.records[1].message;
        const std::string aside = asideOf(line);
        EXPECT_EQ(line, storePath() + " moved aside to " + aside +
                            ", since its events do not read whole; a fresh file takes its place");
        EXPECT_EQ(io::test::readFile(aside), c.file) << c.name;
    }
}

TEST_F(EventDispatcherTest, AStoreReplacedAtOnceKeepsToItsCap) {
    // Events of bytes that do not compress, as many as fill the cap of 20000 to the byte once the cap has
    // cut the rest: the fresh store compresses to more than the cap unless its oldest events go.
    constexpr unsigned long cap = 20000;
    nimbl::analytics::StoredLogs large;
    nimbl::analytics::EventLog* stored = large.add_event_logs();
    stored->set_access_token("");
    // A fixed seed yields the same bytes on each run. The multiplication wraps, as unsigned
    // arithmetic may, and the bytes are taken from bit 16 upward because the lowest bits of such a
    // generator repeat quickly.
    unsigned seed = 11;
    for (int i = 0; i < 20; ++i) {
        nimbl::analytics::Event* event = stored->add_events();
        std::string name(1529, '\0');
        for (char& c : name) {
            seed = seed * 1103515245u + 12345u;
            c = static_cast<char>(seed >> 16);
        }
        event->set_name(name);
        event->set_timestamp("t");
    }
    // The store's head (1 + 3 bytes), the log's token (2), then events of 1 + 2 + 1535 bytes each.
    ASSERT_EQ(stored->events(0).ByteSizeLong(), 1535u);
    io::test::writeFile(storePath(), EventDispatcher::serializeToCodedString(large));
    m_dispatcher = makeDispatcher(cap);
    nimbl::analytics::StoredLogs whole;
    // Reading stops at the cap and reports it, leaving the events that fit. Here those are 13 of
    // the 20: 6 + 13 * 1538 = 20000 bytes, the cap exactly.
    ASSERT_NE(EventDispatcher::readStore(io::test::readFile(storePath()), "s", cap, whole), "");
    ASSERT_EQ(whole.ByteSizeLong(), cap);
    // Bytes that do not compress grow by the gzip wrapping, so writing back the 13 events
    // unchanged would break the cap. Without this condition the test would pass without any
    // trimming.
    ASSERT_GT(EventDispatcher::serializeToCodedString(whole).size(), cap);

    const std::string fresh = storeAtFirstUpload();
    EXPECT_LE(fresh.size(), cap);
    nimbl::analytics::StoredLogs read;
    EXPECT_EQ(EventDispatcher::readStore(fresh, "s", cap, read), "") << "the next read takes it whole";
    ASSERT_EQ(read.event_logs_size(), 1);
    // Trimming must not cut too deep. The bound is 16000 bytes: 11 events take about 16900 and
    // pass, 10 take about 15400 and do not, so at most two of the 13 may go.
    EXPECT_GT(read.ByteSizeLong(), cap * 8 / 10);
    const auto& events = read.event_logs(0).events();
    ASSERT_FALSE(events.empty());
    // Index 12 is the newest event that survived the first cut; the events given up to make the
    // file fit must come from the other end.
    EXPECT_EQ(events.Get(events.size() - 1).name(), whole.event_logs(0).events(12).name())
        << "the newest stay";
}

// Without an access token there is nothing to upload with, so the pass stores the events and makes
// no collector call. Once a token can be had, the next pass puts it into the stored log, so the
// log and the request carry the same one.
TEST_F(EventDispatcherTest, EventsLoggedBeforeAnyTokenGoUnderTheFirstOne) {
    m_identity->logout();
    m_server.setAccessReply({500, "down", {}});
    push(2);
    pass();
    EXPECT_TRUE(m_server.collectorCalls().empty());
    ASSERT_EQ(storedLogs().event_logs_size(), 1);
    EXPECT_EQ(storedLogs().event_logs(0).access_token(), "");

    m_server.setAccessReply({0, {}, {}});
    pass();
    ASSERT_EQ(m_server.collectorCalls().size(), 1u);
    const cloudtest::Received call = m_server.collectorCalls()[0];
    EXPECT_EQ(uploadedLog(call).access_token(), call.accessToken);
    EXPECT_FALSE(call.accessToken.empty());
}

// An event's log names the token that was valid when it was logged, while the request is made with
// the current one. After the renewal the two differ: access-2 on the request, access-1 in the log.
TEST_F(EventDispatcherTest, ALogKeepsTheTokenItWasLoggedUnderAfterARenewal) {
    push(2);
    m_server.queueCollectorReplies({{500, "", {}}});
    pass();
    // The store is decompressed before the search, since compression could hide the token from a
    // plain look at the file. The token must not stand there as readable text, yet the later
    // upload still has to name it.
    const std::string stored = cloudtest::gunzip(io::test::readFile(storePath()));
    EXPECT_EQ(stored.find("access-1"), std::string::npos);

    m_identity->login();
    pass();
    const cloudtest::Received call = m_server.collectorCalls().back();
    EXPECT_EQ(call.accessToken, "access-2");
    EXPECT_EQ(uploadedLog(call).access_token(), "access-1");
}

// A server clock two hours off in either direction moves the timestamps by that lead, while 59
// minutes (3540 seconds) leaves them alone.
TEST_F(EventDispatcherTest, AServerClockHoursAheadMovesTheTimestamps) {
    struct Case {
        long long lead;
        long long shift;
    };
    const Case cases[] = {{7200, 7200}, {-7200, -7200}, {3540, 0}, {-3540, 0}};
    for (const Case& c : cases) {
        // Read before the reply is set, so the seconds counted by shiftedTimestamps cover the
        // whole stretch up to the dispatcher's own reading of the clock.
        const std::time_t setAt = std::time(nullptr);
        m_server.setTimeReply({200, R"({"time": )" + std::to_string(setAt + c.lead) + "}", {}});
        // A new dispatcher for each case, because one that has read the server's time keeps the
        // lead and does not ask again.
        lang::Ptr<EventDispatcher> dispatcher = makeDispatcher(5000000);
        push(1);
        dispatcher->processPendingEvents(0.8f, 0);
        EXPECT_THAT(uploadedLog(m_server.collectorCalls().back()).events(0).timestamp(),
                    testing::AnyOfArray(shiftedTimestamps(c.shift, setAt)))
            << c.lead;
    }
}

// An answer that is not a time leaves the timestamps unmoved and does not hold up the upload; the
// next pass asks once more.
TEST_F(EventDispatcherTest, AnUnreadableServerTimeIsAskedAgain) {
    m_server.setTimeReply({200, "<html>", {}});
    push(1);
    pass();
    EXPECT_EQ(uploadedLog(m_server.collectorCalls().back()).events(0).timestamp(),
              "2026-12-14T10:00:00.042+0000");
    const std::time_t setAt = std::time(nullptr);
    m_server.setTimeReply({200, R"({"time": )" + std::to_string(setAt + 7200) + "}", {}});
    push(1);
    pass();
    push(1);
    pass();
    // Three passes make two time requests: the unreadable answer is followed by a second request,
    // and the third pass uses the lead already measured.
    EXPECT_EQ(m_server.timeCalls().size(), 2u);
    EXPECT_THAT(uploadedLog(m_server.collectorCalls().back()).events(0).timestamp(),
                testing::AnyOfArray(shiftedTimestamps(7200, setAt)));
}

TEST_F(EventDispatcherTest, AStoreAboveItsCapLosesItsOldestEvents) {
    // Parameters that hardly compress, and parameters that compress well: the cap bounds the file and its
    // decompressed events alike.
    for (const bool noise : {true, false}) {
        io::test::writeFile(storePath(), "");
        m_dispatcher = makeDispatcher(20000);
        // One 500 for each of the three rounds, so nothing is delivered and the store can shrink
        // only through its cap.
        m_server.queueCollectorReplies(std::vector<Reply>(3, Reply{500, "", {}}));
        unsigned seed = 7;
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i < 200; ++i) {
                std::string parameter(100, 'p');
                for (char& c : parameter) {
                    seed = seed * 1103515245u + 12345u;
                    // The noise characters run from '!' to 'z', the 90 characters from code 33 to
                    // 122. The generator advances in both modes, but without noise the parameter
                    // stays a row of p's.
                    c = noise ? static_cast<char>('!' + (seed >> 16) % 90) : c;
                }
                const std::string name = "r" + std::to_string(round) + "e" + std::to_string(i);
                m_queue->pushLoggedEvent(cloudtest::loggedEvent(name, LOGGED_AT, {{"parameter", parameter}}));
            }
            // A share of 0 lets the 200 new events join the backlog at once. Their parameters
            // alone come to 200 * 100 = 20000 bytes, so a single round already goes over the cap.
            m_dispatcher->processPendingEvents(0.0f, 0);
        }
        EXPECT_LE(io::test::readFile(storePath()).size(), 20000u) << noise;
        const nimbl::analytics::StoredLogs store = storedLogs();
        EXPECT_LE(store.ByteSizeLong(), 20000u) << noise;
        // The lower bound keeps trimming from throwing away far more than the cap asks for.
        EXPECT_GT(store.ByteSizeLong(), 15000u) << noise;
        ASSERT_EQ(store.event_logs_size(), 1) << noise;
        const auto& events = store.event_logs(0).events();
        // The last event of the last round must be kept and the very first one gone, so events are
        // dropped from the old end.
        EXPECT_EQ(events.Get(events.size() - 1).name(), "r2e199") << noise;
        EXPECT_NE(events.Get(0).name(), "r0e0") << noise;
    }
}

TEST_F(EventDispatcherTest, AStoreThatExpandsBeyondItsCapIsReadOnlyUpToIt) {
    // About 5 MB of events in a file of a few KB.
    nimbl::analytics::StoredLogs bomb;
    nimbl::analytics::EventLog* stored = bomb.add_event_logs();
    stored->set_access_token("");
    for (int i = 0; i < 5000; ++i) {
        nimbl::analytics::Event* event = stored->add_events();
        event->set_name("stored");
        event->set_timestamp(std::string(1000, 't'));
    }
    const std::string file = EventDispatcher::serializeToCodedString(bomb);
    // The file itself is smaller than the cap, so its size on disk cannot give it away; the limit
    // has to act on the decompressed bytes.
    ASSERT_LT(file.size(), 20000u);
    io::test::writeFile(storePath(), file);

    m_dispatcher = makeDispatcher(20000);
    support::LogCapture log;
    push(1, "fresh");
    // With a share of 0 the new event joins the recovered ones in this pass, so it is expected
    // right after them.
    m_dispatcher->processPendingEvents(0.0f, 0);
    ASSERT_FALSE(log.records.empty());
    EXPECT_EQ(log.records[0].message, "Could not read persisted events: the store " + storePath() +
                                          " holds more than 20000 bytes of events");
    // The events wholly inside the cap go, and the one the cap cut does not: each event takes 1014 bytes
    // after the 7 of the store's and the log's heads.
    std::vector<std::string> sent;
    for (const cloudtest::Received& call : m_server.collectorCalls()) {
        const nimbl::analytics::EventLog uploaded = uploadedLog(call);
        for (const nimbl::analytics::Event& event : uploaded.events())
            sent.push_back(event.name() == "stored" && event.timestamp() == std::string(1000, 't')
                               ? "stored"
                               : event.name());
    }
    // 19993 / 1014 rounds down to 19: the 19th event ends at byte 19273, while the 20th would end
    // at 20287, beyond the cap.
    std::vector<std::string> expected((20000 - 7) / 1014, "stored");
    expected.push_back("fresh0");
    EXPECT_EQ(sent, expected);
}

// Reads one store with each possible cap, from 0 to its full size, so the cut falls once at each
// byte: in tags, lengths, tokens and events. Expected results come from event ends worked out
// separately from the reader.
TEST(ReadStoreTest, AStoreCutAnywhereKeepsItsWholeEventsOnly) {
    nimbl::analytics::StoredLogs whole;
    for (const char* token : {"first token", "second"}) {
        nimbl::analytics::EventLog* log = whole.add_event_logs();
        log->set_access_token(token);
        for (int e = 0; e < 3; ++e) {
            nimbl::analytics::Event* event = log->add_events();
            event->set_name(std::string(token) + " event " + std::to_string(e));
            event->set_timestamp("2026-12-14T10:00:00.04" + std::to_string(e) + "+0000");
            nimbl::analytics::Parameter* parameter = event->add_parameters();
            parameter->set_key("level");
            // Values of 0, 40 and 80 bytes give events of different sizes. The largest are over
            // 127 bytes and need a two-byte length, so some caps also cut through the middle of a
            // length.
            parameter->set_value(std::string(static_cast<std::size_t>(e) * 40, 'v'));
        }
    }
    // Where each event's encoding ends: the fields go in number order, each a tag byte, a length and the
    // bytes.
    using google::protobuf::io::CodedOutputStream;
    std::vector<std::size_t> ends;
    std::size_t at = 0;
    for (const nimbl::analytics::EventLog& log : whole.event_logs()) {
        at += 1 + CodedOutputStream::VarintSize32(static_cast<std::uint32_t>(log.ByteSizeLong()));
        at += 1 + CodedOutputStream::VarintSize32(static_cast<std::uint32_t>(log.access_token().size())) +
              log.access_token().size();
        for (const nimbl::analytics::Event& event : log.events()) {
            const std::size_t size = event.ByteSizeLong();
            at += 1 + CodedOutputStream::VarintSize32(static_cast<std::uint32_t>(size)) + size;
            ends.push_back(at);
        }
    }
    // The offsets added up by hand must agree with protobuf's own size; if they did not, the
    // expected counts below would be meaningless.
    ASSERT_EQ(at, whole.ByteSizeLong());

    const std::string file = EventDispatcher::serializeToCodedString(whole);
    for (std::size_t cap = 0; cap <= at; ++cap) {
        nimbl::analytics::StoredLogs read;
        const std::string problem = EventDispatcher::readStore(file, "s", cap, read);
        EXPECT_EQ(problem,
                  cap < at ? "the store s holds more than " + std::to_string(cap) + " bytes of events" : "")
            << cap;
        std::size_t kept = 0;
        for (int l = 0; l < read.event_logs_size(); ++l) {
            const nimbl::analytics::EventLog& log = read.event_logs(l);
            // Holds for any log that comes back, even one without events: a log whose token was
            // cut must not appear with part of it.
            EXPECT_EQ(log.access_token(), whole.event_logs(l).access_token()) << cap;
            for (int e = 0; e < log.events_size(); ++e, ++kept)
                EXPECT_EQ(log.events(e).SerializeAsString(),
                          whole.event_logs(l).events(e).SerializeAsString())
                    << cap;
        }
        // upper_bound finds the first end beyond the cap, and its index is the number of events
        // that end at or before it. If the first ends were 90 and 210, a cap of 209 would give 1
        // and a cap of 210 would give 2.
        const std::size_t wholeInside =
            static_cast<std::size_t>(std::upper_bound(ends.begin(), ends.end(), cap) - ends.begin());
        EXPECT_EQ(kept, wholeInside) << cap;
    }
}

TEST(RemoveOldEventsTest, DropsWholeOldLogsFirstThenOldEvents) {
    nimbl::analytics::StoredLogs store;
    for (int l = 0; l < 4; ++l) {
        nimbl::analytics::EventLog* log = store.add_event_logs();
        log->set_access_token("token" + std::to_string(l));
        for (int e = 0; e < 10; ++e) {
            nimbl::analytics::Event* event = log->add_events();
            event->set_name("l" + std::to_string(l) + "e" + std::to_string(e));
            event->set_timestamp("2026-12-14T10:00:00.000+0000");
        }
    }
    const std::size_t before = store.ByteSizeLong();
    // Four logs of equal size, 40 percent to be kept: that is 1.6 logs. Dropping token0 and token1
    // whole leaves half, and the rest comes off the oldest events of token2, while token3 stays
    // complete.
    EventDispatcher::removeOldEvents(store, 0.4f);
    ASSERT_EQ(store.event_logs_size(), 2);
    EXPECT_EQ(store.event_logs(0).access_token(), "token2");
    EXPECT_EQ(store.event_logs(1).events_size(), 10);
    EXPECT_LT(store.event_logs(0).events_size(), 10);
    EXPECT_EQ(store.event_logs(0).events(store.event_logs(0).events_size() - 1).name(), "l2e9");
    const std::size_t after = store.ByteSizeLong();
    // Trimming stops just above the requested share. One event is about 2.5 percent of the store,
    // so the window of 5 percent leaves room for about two events.
    EXPECT_GT(static_cast<float>(after), static_cast<float>(before) * 0.4f);
    EXPECT_LT(static_cast<float>(after), static_cast<float>(before) * 0.45f);
}

TEST(SerializeToCodedStringTest, WritesOneGzipStream) {
    nimbl::analytics::Event event;
    event.set_name("A");
    event.set_timestamp("B");
    const std::string bytes = EventDispatcher::serializeToCodedString(event);
    ASSERT_GE(bytes.size(), 10u);
    // The two bytes with which a gzip stream begins, as opposed to zlib or uncompressed data.
    EXPECT_EQ(bytes.substr(0, 2), "\x1f\x8b");
    EXPECT_EQ(cloudtest::gunzip(bytes), event.SerializeAsString());
    // A message with no fields set encodes to no bytes at all, but the result must still be a gzip
    // stream that can be decompressed.
    EXPECT_EQ(cloudtest::gunzip(EventDispatcher::serializeToCodedString(nimbl::analytics::StoredLogs())), "");
}

} // namespace
