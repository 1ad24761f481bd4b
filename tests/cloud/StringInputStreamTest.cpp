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

/// Two event logs of two events each.
nimbl::analytics::StoredLogs sampleStore() {
    nimbl::analytics::StoredLogs store;
    for (const char* token : {"", "token"}) {
        nimbl::analytics::EventLog* log = store.add_event_logs();
        log->set_access_token(token);
        for (int e = 0; e < 2; ++e) {
            nimbl::analytics::Event* event = log->add_events();
            event->set_name("event" + std::to_string(e));
            event->set_timestamp("2026-12-14T10:00:00.04" + std::to_string(e) + "+0000");
            nimbl::analytics::Parameter* parameter = event->add_parameters();
            parameter->set_key("level");
            parameter->set_value(std::to_string(e));
        }
    }
    return store;
}

class StringInputStreamTest : public io::test::RootsFixture {
protected:
    /// The store that the file `name` holds, read as the dispatcher's chain of streams reads it.
    static nimbl::analytics::StoredLogs readThroughChain(const std::string& name) {
        StringInputStream file(name);
        google::protobuf::io::CopyingInputStreamAdaptor adaptor(&file);
        google::protobuf::io::GzipInputStream gzip(&adaptor, google::protobuf::io::GzipInputStream::AUTO);
        google::protobuf::io::CodedInputStream coded(&gzip);
        nimbl::analytics::StoredLogs store;
        EXPECT_TRUE(store.ParseFromCodedStream(&coded));
        return store;
    }
};

TEST_F(StringInputStreamTest, ReadsAGzipAndAZlibStoreThroughTheChain) {
    const std::string expected = sampleStore().SerializeAsString();
    const struct {
        const char* name;
        bool zlib;
    } cases[] = {{"gzip", false}, {"zlib", true}};
    for (const auto& c : cases) {
        const std::string compressed = cloudtest::compress(expected, c.zlib);
        ASSERT_FALSE(compressed.empty()) << c.name;
        io::test::writeFile(appdata(EventDispatcher::LOGFILE_NAME), compressed);
        EXPECT_EQ(readThroughChain(EventDispatcher::LOGFILE_NAME).SerializeAsString(), expected) << c.name;

        nimbl::analytics::StoredLogs read;
        EXPECT_EQ(EventDispatcher::readStore(compressed, "s", 5000000, read), "") << c.name;
        EXPECT_EQ(read.SerializeAsString(), expected) << c.name;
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
