/*
 * Runs analytics sessions against a scripted collector and checks what is uploaded, what is stored
 * and when. Events logged through lang::analytics reach a session while it listens; thirty of them
 * set off an upload, and a smaller number is stored when the session ends and sent by a later one.
 * The last test leaves session and server out and drives the log listener directly into a queue.
 */
#include "cloud/AnalyticsFixture.h"

#include <chrono>
#include <cloud/analytics/AnalyticsLogListener.h>
#include <cloud/analytics/EventQueue.h>
#include <cloud/analytics/SessionManager.h>
#include <gtest/gtest.h>
#include <lang/Log.h>
#include <pf/DeviceID.h>
#include <regex>
#include <thread>

namespace {

using cloudtest::Received;

/// The names of the events of a log, in order.
std::vector<std::string> eventNames(const nimbl::analytics::EventLog& log) {
    std::vector<std::string> names;
    for (const auto& event : log.events())
        names.push_back(event.name());
    return names;
}

class AnalyticsSessionTest : public cloudtest::AnalyticsFixture {};

TEST_F(AnalyticsSessionTest, ThirtyEventsGoToTheCollectorInOneRequest) {
    nimbl::analytics::SessionManager session(m_identity.get());
    session.startListening();
    EXPECT_TRUE(session.isListening());
    // "PlatformIDs" was the first; the 30th event wakes the upload.
    for (int i = 0; i < 29; ++i)
        lang::analytics::log("event" + std::to_string(i), {{"index", std::to_string(i)}});
    ASSERT_TRUE(m_server.waitForCollectorCalls(1));
    lang::analytics::log("late", {});
    // The pause gives a wrongly started second upload time to arrive. "late" is one event after
    // the thirty, so the count must stay at one.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    const std::vector<Received> calls = m_server.collectorCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].path, "/collector/events");
    EXPECT_EQ(calls[0].contentEncoding, "gzip");
    EXPECT_EQ(calls[0].contentType, "application/protobuf");
    EXPECT_EQ(calls[0].accessToken, "access-1");

    const nimbl::analytics::EventLog log = uploadedLog(calls[0]);
    EXPECT_EQ(log.access_token(), "access-1");
    std::vector<std::string> expected{"PlatformIDs"};
    for (int i = 0; i < 29; ++i)
        expected.push_back("event" + std::to_string(i));
    std::vector<std::string> names = eventNames(log);
    // The event logged after the wake-up may or may not have made it.
    if (names.size() == 31u && names.back() == "late")
        names.pop_back();
    EXPECT_EQ(names, expected);
    const std::regex timestamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}\+0000)");
    for (const auto& event : log.events())
        EXPECT_TRUE(std::regex_match(event.timestamp(), timestamp)) << event.timestamp();
    // Index 0 is "PlatformIDs", so index 1 is "event0", whose "index" parameter is "0".
    ASSERT_EQ(log.events(1).parameters_size(), 1);
    EXPECT_EQ(log.events(1).parameters(0).key(), "index");
    EXPECT_EQ(log.events(1).parameters(0).value(), "0");
}

TEST_F(AnalyticsSessionTest, PlatformIdsHoldOnlyAppScopedIdentifiers) {
    const std::map<std::string, std::string> deviceIds =
        lang::Ptr<pf::DeviceID>(new pf::DeviceID)->getPlatformIDs();
    // Stops the test here if the identifier is absent, as the at() further down would throw.
    ASSERT_EQ(deviceIds.count("IOS_IDFV"), 1u);
    lang::Ptr<nimbl::analytics::EventQueue> queue;
    {
        nimbl::analytics::SessionManager session(m_identity.get());
        session.startListening();
        session.startListening(); // no second "PlatformIDs"
        session.stopListening();
        lang::analytics::log("unheard", {});
        session.startListening();
        lang::analytics::log("session_end", {});
        session.stopListening();
    }
    // The session stored what it had queued as it ended.
    const nimbl::analytics::StoredLogs store = storedLogs();
    ASSERT_EQ(store.event_logs_size(), 1);
    const nimbl::analytics::EventLog& log = store.event_logs(0);
    // The first start logs "PlatformIDs" and the repeated one adds nothing. "unheard" falls
    // between stop and restart and is lost, and the restart logs "PlatformIDs" again before
    // "session_end".
    EXPECT_EQ(eventNames(log), (std::vector<std::string>{"PlatformIDs", "PlatformIDs", "session_end"}));
    for (const auto& event : {log.events(0), log.events(1)}) {
        // Exactly one parameter is allowed, so any further device identifier added to the event
        // fails the test.
        ASSERT_EQ(event.parameters_size(), 1);
        EXPECT_EQ(event.parameters(0).key(), "IOS_IDFV");
        EXPECT_EQ(event.parameters(0).value(), deviceIds.at("IOS_IDFV"));
    }
    // Three events stay below the thirty that wake the upload.
    EXPECT_TRUE(m_server.collectorCalls().empty());
}

TEST_F(AnalyticsSessionTest, EventsOfAnEndedRunAreSentByTheNext) {
    {
        nimbl::analytics::SessionManager session(m_identity.get());
        session.startListening();
        lang::analytics::log("offline", {{"k", "v"}});
        lang::analytics::log("session_end", {});
        session.stopListening();
    }
    // The three are "PlatformIDs", "offline" and "session_end".
    EXPECT_EQ(storedEventCount(), 3);
    EXPECT_TRUE(m_server.collectorCalls().empty());
    // The store names the token without holding it.
    const std::string stored = io::test::readFile(storePath());
    // The file has to be unpacked before the search: in the compressed bytes the token would
    // hardly show up even if it were there.
    EXPECT_EQ(cloudtest::gunzip(stored).find("access-1"), std::string::npos);
    EXPECT_EQ(io::test::permissions(storePath()), 0600u);

    // The next run: its first pass sends the stored events under its own token.
    nimbl::analytics::SessionManager next(m_identity.get());
    next.startListening();
    // With the "PlatformIDs" of this run these make thirty, enough to wake the upload.
    for (int i = 0; i < 29; ++i)
        lang::analytics::log("again", {});
    ASSERT_TRUE(m_server.waitForCollectorCalls(1));
    const nimbl::analytics::EventLog log = uploadedLog(m_server.collectorCalls()[0]);
    EXPECT_EQ(log.access_token(), "access-1");
    // The stored events come first in the log, so index 1 is the "offline" of the earlier run,
    // behind its "PlatformIDs". New events may follow in the same request, hence "at least".
    ASSERT_GE(log.events_size(), 3);
    EXPECT_EQ(log.events(1).name(), "offline");
    next.stopListening();
}

TEST_F(AnalyticsSessionTest, EndingTheSessionAbandonsAnUploadUnderWay) {
    // The hold must be in place before the thirtieth event, or the collector could answer before
    // the session is ended.
    m_server.holdCollector();
    // Held by pointer so that the test chooses the moment of destruction and can time it.
    auto session = std::make_unique<nimbl::analytics::SessionManager>(m_identity.get());
    session->startListening();
    for (int i = 0; i < 29; ++i)
        lang::analytics::log("held", {});
    ASSERT_TRUE(m_server.waitForCollectorCalls(1));
    const auto before = std::chrono::steady_clock::now();
    session.reset();
    // The collector holds its answer until it is released; the session does not wait for it.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    m_server.releaseCollector();
    // "PlatformIDs" and the 29 "held" events are all in the store, although the request carrying
    // them had reached the collector: without an answer they do not count as delivered.
    EXPECT_EQ(storedEventCount(), 30);
}

TEST(AnalyticsLogListenerTest, EventParametersWinOverCommonOnes) {
    lang::Ptr<nimbl::analytics::EventQueue> queue = new nimbl::analytics::EventQueue(30);
    nimbl::analytics::AnalyticsLogListener listener(nullptr, queue.get());
    // The common parameters have to be announced before the event they are merged into. "a" comes
    // from them alone, while "b" is in both and keeps the event's "own".
    listener.onAnalyticsCommonParameters({0, "common", {{"a", "common"}, {"b", "common"}}});
    listener.onAnalyticsEvent({5, "tap", {{"b", "own"}, {"c", "own"}}});
    const lang::analytics::Event queued = queue->popLoggedEvent();
    // Time and name are those of the event, not the 0 and "common" of the announcement.
    EXPECT_EQ(queued.time, 5);
    EXPECT_EQ(queued.name, "tap");
    EXPECT_EQ(queued.parameters,
              (std::map<std::string, std::string>{{"a", "common"}, {"b", "own"}, {"c", "own"}}));
}

} // namespace
