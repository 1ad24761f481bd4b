/*
 * Pins down the wire bytes of the analytics messages and the conversion of logged events into
 * them. The first two tests work on the messages alone, comparing serialized bytes as hexadecimal
 * text and parsing handmade byte strings. The fixture-based tests give EventConverter fixed
 * millisecond times and parameters and compare the text or message that comes back.
 */
#include "cloud/AnalyticsFixture.h"

#include <cloud/analytics/analyticsevents.pb.h>
#include <cloud/analytics/EventConverter.h>
#include <gtest/gtest.h>

namespace {

using nimbl::analytics::EventConverter;

// Gives two upper-case digits per byte with a blank between bytes. The loop variable is unsigned
// because a negative char shifted right would index before the digit table.
std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char byte : bytes) {
        if (!text.empty())
            text += ' ';
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

TEST(AnalyticsMessagesTest, EncodeFieldsByNumberAndPresence) {
    nimbl::analytics::Event event;
    event.set_name("A");
    event.set_timestamp("B");
    // 0A is field 1 with a length in front (1 << 3 | 2), 01 that length and 41 the letter "A"; 12
    // is field 2 in the same form.
    EXPECT_EQ(hex(event.SerializeAsString()), "0A 01 41 12 01 42");

    nimbl::analytics::Parameter parameter;
    parameter.set_key("k");
    parameter.set_value("");
    // A field set to an empty string still counts as present, so it is written as tag 12 with
    // length 00.
    EXPECT_TRUE(parameter.has_value());
    EXPECT_EQ(hex(parameter.SerializeAsString()), "0A 01 6B 12 00");

    nimbl::analytics::EventLog log;
    log.set_access_token("");
    *log.add_events() = event;
    // The 06 is the length of the nested event, whose six bytes are those checked above.
    EXPECT_EQ(hex(log.SerializeAsString()), "0A 00 12 06 0A 01 41 12 01 42");

    nimbl::analytics::StoredLogs store;
    EXPECT_TRUE(store.IsInitialized());
    EXPECT_EQ(store.SerializeAsString(), "");
    EXPECT_TRUE(store.ParseFromString(""));
    EXPECT_EQ(store.event_logs_size(), 0);
}

TEST(AnalyticsMessagesTest, DecodingSkipsUnknownFieldsAndNeedsTheRequiredOnes) {
    struct Case {
        std::string bytes;
        bool parses;
        std::string name;
    };
    // The literals are split after each escape because "\x01A" would be read as the single byte
    // 1A.
    const Case cases[] = {
        {std::string("\x0A\x01" "A" "\x12\x01" "B", 6), true, "A"},
        // Field 4 as a varint, then as a string: skipped.
        {std::string("\x0A\x01" "A" "\x20\x07" "\x12\x01" "B" "\x22\x01" "x", 11), true, "A"},
        // Field 2 is missing: the name is read, the message is incomplete.
        {std::string("\x0A\x01" "A", 3), false, "A"},
        // A string running past the end.
        {std::string("\x0A\x05" "A", 3), false, ""},
    };
    for (const Case& c : cases) {
        nimbl::analytics::Event event;
        EXPECT_EQ(event.ParseFromString(c.bytes), c.parses) << hex(c.bytes);
        if (!c.name.empty()) {
            EXPECT_EQ(event.name(), c.name) << hex(c.bytes);
        }
    }
}

class EventConverterTest : public cloudtest::AnalyticsFixture {};

TEST_F(EventConverterTest, WritesLocalTimeWithMilliseconds) {
    struct Case {
        long long millis;
        std::string text;
    };
    // Before 1970 the split must round down: -1 is second -1 plus 999 ms, not second 0 less 1 ms.
    const Case cases[] = {
        {1797242400042LL, "2026-12-14T10:00:00.042+0000"},
        {1797242400000LL, "2026-12-14T10:00:00.000+0000"},
        {1797242400999LL, "2026-12-14T10:00:00.999+0000"},
        {0, "1970-01-01T00:00:00.000+0000"},
        {-1, "1969-12-31T23:59:59.999+0000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EventConverter::timeToString(c.millis), c.text) << c.millis;

    ::setenv("TZ", "CET-1", 1);
    ::tzset();
    // POSIX counts offsets westwards, so "CET-1" lies one hour east of UTC and 10:00 becomes
    // 11:00.
    EXPECT_EQ(EventConverter::timeToString(1797242400042LL), "2026-12-14T11:00:00.042+0100");
}

TEST_F(EventConverterTest, ConvertsNameTimeAndParametersInKeyOrder) {
    // The 7200 moves the time two hours on, from 10:00 to 12:00, while the printed offset stays
    // +0000.
    const nimbl::analytics::Event event = EventConverter::eventToCollectorEvent(
        cloudtest::loggedEvent("tap", 1797242400042LL, {{"z", "1"}, {"a", "2"}}), 7200);
    EXPECT_EQ(event.name(), "tap");
    EXPECT_EQ(event.timestamp(), "2026-12-14T12:00:00.042+0000");
    ASSERT_EQ(event.parameters_size(), 2);
    EXPECT_EQ(event.parameters(0).key(), "a");
    EXPECT_EQ(event.parameters(0).value(), "2");
    EXPECT_EQ(event.parameters(1).key(), "z");
    EXPECT_TRUE(event.IsInitialized());
}

} // namespace
