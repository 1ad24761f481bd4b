#pragma once

// A logged-in identity on a fake cloud with the collector and the server time, and the readers of what
// the analytics upload sends and stores.

#include "cloud/CloudFixture.h"

#include <cloud/analytics/EventDispatcher.h>
#include <cloud/analytics/analyticsevents.pb.h>
#include <cstdlib>
#include <ctime>
#include <lang/analytics/Event.h>
#include <string>
#include <zlib.h>

namespace cloudtest {

/// The bytes a gzip (or zlib) stream holds; "(bad gzip)" when it does not inflate completely.
inline std::string gunzip(const std::string& compressed) {
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 32) != Z_OK)
        return "(bad gzip)";
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    std::string plain;
    int result = Z_OK;
    char buffer[16384];
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        plain.append(buffer, sizeof buffer - stream.avail_out);
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END ? plain : "(bad gzip)";
}

/// `plain` compressed as one gzip stream, or as one zlib stream when `zlib` is true.
inline std::string compress(const std::string& plain, bool zlib = false) {
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, zlib ? 15 : 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return "";
    std::string bytes(deflateBound(&stream, static_cast<uLong>(plain.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    stream.avail_in = static_cast<uInt>(plain.size());
    stream.next_out = reinterpret_cast<Bytef*>(bytes.data());
    stream.avail_out = static_cast<uInt>(bytes.size());
    const int result = deflate(&stream, Z_FINISH);
    bytes.resize(stream.total_out);
    deflateEnd(&stream);
    return result == Z_STREAM_END ? bytes : "";
}

/// An event stamped at `millis` with parameters.
inline lang::analytics::Event loggedEvent(const std::string& name, std::int64_t millis,
                                          std::map<std::string, std::string> parameters = {}) {
    return {millis, name, std::move(parameters)};
}

class AnalyticsFixture : public CloudFixture {
protected:
    void SetUp() override {
        CloudFixture::SetUp();
        // Timestamps in UTC, whatever the machine's zone.
        const char* zone = std::getenv("TZ");
        m_savedZone = zone ? zone : "";
        m_hadZone = zone != nullptr;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        m_server.setConfigReply({200, m_server.configWithAnalytics(), {}});
        m_identity = makeIdentity();
        m_identity->login();
    }

    void TearDown() override {
        if (m_hadZone)
            ::setenv("TZ", m_savedZone.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
        CloudFixture::TearDown();
    }

    std::string storePath() const { return appdata(nimbl::analytics::EventDispatcher::LOGFILE_NAME); }

    /// The store file's logs; an empty store when it is missing or empty.
    nimbl::analytics::StoredLogs storedLogs() const {
        nimbl::analytics::StoredLogs store;
        if (!io::test::fileExists(storePath()))
            return store;
        const std::string bytes = io::test::readFile(storePath());
        if (!bytes.empty()) {
            EXPECT_TRUE(store.ParseFromString(gunzip(bytes)));
        }
        return store;
    }

    /// The number of events the store holds.
    int storedEventCount() const {
        int count = 0;
        const nimbl::analytics::StoredLogs store = storedLogs();
        for (const auto& log : store.event_logs())
            count += log.events_size();
        return count;
    }

    /// The event log a collector request carried (the server inflates the body).
    static nimbl::analytics::EventLog uploadedLog(const Received& call) {
        nimbl::analytics::EventLog log;
        EXPECT_TRUE(log.ParseFromString(call.body));
        return log;
    }

    lang::Ptr<nimbl::KavrelDeviceIdentity> m_identity;

private:
    std::string m_savedZone;
    bool m_hadZone = false;
};

} // namespace cloudtest
