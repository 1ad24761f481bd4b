#include "cloud/AnalyticsFixture.h"
#include "io/RootsFixture.h"

#include <cloud/analytics/EventDispatcher.h>
#include <cloud/analytics/StringInputStream.h>
#include <cloud/analytics/analyticsevents.pb.h>
#include <functional>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/gzip_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <gtest/gtest.h>
#include <io/ByteArrayInputStream.h>
#include <io/IOException.h>
#include <memory>
#include <string>

namespace {

using nimbl::analytics::EventDispatcher;
using nimbl::analytics::StringInputStream;

/// Two event logs of two events each; with `noise`, each event also carries that many bytes that hardly
/// compress.
nimbl::analytics::StoredLogs sampleStore(std::size_t noise = 0) {
    nimbl::analytics::StoredLogs store;
    unsigned seed = 5;
    for (const char* token : {"", "token"}) {
        nimbl::analytics::EventLog* log = store.add_event_logs();
        log->set_access_token(token);
        for (int e = 0; e < 2; ++e) {
            nimbl::analytics::Event* event = log->add_events();
            event->set_name("event" + std::to_string(e));
            event->set_timestamp("2026-12-14T10:00:00.04" + std::to_string(e) + "+0000");
            nimbl::analytics::Parameter* parameter = event->add_parameters();
            parameter->set_key("level");
            std::string value = std::to_string(e);
            for (std::size_t i = 0; i < noise; ++i) {
                seed = seed * 1103515245u + 12345u;
                value += static_cast<char>(seed >> 16);
            }
            parameter->set_value(value);
        }
    }
    return store;
}

class StringInputStreamTest : public io::test::RootsFixture {
protected:
    /// The store that the application-data file `name` holds, read by the dispatcher's own reader, which
    /// hands the file's bytes to a StringInputStream under its chain of streams.
    nimbl::analytics::StoredLogs readThroughChain(const std::string& name) const {
        nimbl::analytics::StoredLogs store;
        EXPECT_EQ(EventDispatcher::readStore(io::test::readFile(appdata(name)), name, 5000000, store), "");
        return store;
    }
};

TEST_F(StringInputStreamTest, ReadsAGzipAndAZlibStoreThroughTheChain) {
    // The copying adaptor asks the StringInputStream for 8 KiB at a time: a large store takes several
    // reads.
    const struct {
        const char* name;
        bool zlib;
        std::size_t noise;
    } cases[] = {
        {"gzip", false, 0}, {"zlib", true, 0}, {"large gzip", false, 8000}, {"large zlib", true, 8000}};
    for (const auto& c : cases) {
        const std::string expected = sampleStore(c.noise).SerializeAsString();
        const std::string compressed = cloudtest::compress(expected, c.zlib);
        ASSERT_GT(compressed.size(), c.noise * 3) << c.name;
        io::test::writeFile(appdata(EventDispatcher::LOGFILE_NAME), compressed);
        EXPECT_EQ(readThroughChain(EventDispatcher::LOGFILE_NAME).SerializeAsString(), expected) << c.name;
    }
}

TEST_F(StringInputStreamTest, AMissingFileRaisesAnIOException) {
    EXPECT_THROW(StringInputStream("missing.pb"), io::IOException);
}

TEST_F(StringInputStreamTest, ReadAndSkipStopAtTheEnd) {
    io::test::writeFile(appdata("ten"), "0123456789");
    const struct {
        const char* name;
        std::function<std::unique_ptr<StringInputStream>()> open;
    } cases[] = {
        {"application-data file", [] { return std::make_unique<StringInputStream>("ten"); }},
        {"bytes",
         [] { return std::make_unique<StringInputStream>(new io::ByteArrayInputStream("0123456789", 10)); }},
    };
    for (const auto& c : cases) {
        const std::unique_ptr<StringInputStream> stream = c.open();
        char buffer[16] = {};
        EXPECT_EQ(stream->Read(buffer, 4), 4) << c.name;
        EXPECT_EQ(std::string(buffer, 4), "0123") << c.name;
        EXPECT_EQ(stream->Skip(3), 3) << c.name;
        EXPECT_EQ(stream->Read(buffer, 16), 3) << c.name;
        EXPECT_EQ(std::string(buffer, 3), "789") << c.name;
        EXPECT_EQ(stream->Read(buffer, 16), 0) << c.name;
        EXPECT_EQ(stream->Skip(5), 0) << c.name;
        EXPECT_EQ(stream->Read(buffer, 16), 0) << c.name;
    }
}

TEST_F(StringInputStreamTest, SkipPastTheEndStopsThere) {
    StringInputStream stream(new io::ByteArrayInputStream("0123456789", 10));
    EXPECT_EQ(stream.Skip(100), 10);
    char buffer[4] = {};
    EXPECT_EQ(stream.Read(buffer, 4), 0);
}

} // namespace

// The store read by hand as StringInputStream(name) reads it, to put a change between the open and the read.
#include <io/AppDataInputStream.h>
#include <io/InputFile.h>
#include <io/ReadBounds.h>
#include <support/AllocationCount.h>
#include <unistd.h>

namespace {

TEST_F(StringInputStreamTest, AStoreGrownPastItsBoundAfterItWasOpenedIsRefused) {
    // Read whole from a stream opened within the store's bound, with the store grown between the open and
    // the read: zeros (a hole) after its events.
    const std::string path = appdata(EventDispatcher::LOGFILE_NAME);
    io::test::writeFile(path, cloudtest::compress(sampleStore().SerializeAsString()));
    io::AppDataInputStream file(EventDispatcher::LOGFILE_NAME, io::bounds::ANALYTICS_STORE);
    ASSERT_EQ(::truncate(path.c_str(), 34'600'000), 0);
    test::resetLargestAllocation();
    try {
        StringInputStream stream(new io::ByteArrayInputStream(file));
        ADD_FAILURE() << "read";
    } catch (const io::FileRefusal& e) {
        EXPECT_EQ(e.kind(), io::FileRefusal::TOO_LARGE) << e.what();
    }
    EXPECT_LE(test::largestAllocation(), io::bounds::ANALYTICS_STORE + 1);
}

} // namespace
