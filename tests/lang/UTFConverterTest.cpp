/*
 * Checks lang::UTFConverter in both directions: decode() takes one code point from a byte range,
 * encode() writes one into a bounded range, and both report a byte count. Two parameterized suites
 * run tables of single cases, with results preset to -1 so that a stored 0 differs from nothing
 * stored. The plain tests after them cover how the encoding is kept, an unknown encoding, and a
 * full round trip over the code point range.
 */
#include <gtest/gtest.h>
#include <lang/UTFConverter.h>
#include <string>
#include <vector>

namespace {

using lang::UTFConverter;
using Bytes = std::vector<unsigned char>;

// A failed decode still reports a count: 0 when not even one unit is there, otherwise the one unit
// that could not be read, which is 1 byte in UTF-8 and 2 bytes in UTF-16.
struct UTFDecodeCase {
    const char* name;
    UTFConverter::EncodingType encoding;
    Bytes bytes;
    bool ok;
    int consumed;
    int codepoint; // -1: left alone

    // GoogleTest finds this by argument-dependent lookup and prints the case name instead of the
    // raw bytes of the struct.
    friend void PrintTo(const UTFDecodeCase& c, std::ostream* os) { *os << c.name; }
};

class Decode : public testing::TestWithParam<UTFDecodeCase> {};

TEST_P(Decode, GivesCodePointAndBytesTaken) {
    const UTFDecodeCase& c = GetParam();
    int consumed = -1;
    int codepoint = -1;
    EXPECT_EQ(UTFConverter(c.encoding)
                  .decode(c.bytes.data(), c.bytes.data() + c.bytes.size(), &consumed, &codepoint),
              c.ok);
    EXPECT_EQ(consumed, c.consumed);
    EXPECT_EQ(codepoint, c.codepoint);
}

// Worked values: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9, and the pair D83D DE00 gives 0x10000 +
// (0x3D << 10) + 0x200 = 0x1F600. E0 9F BF would be 0x7FF, which fits in two bytes, so it is
// refused, while E0 A0 80 is 0x800, the smallest three-byte value. A lone low surrogate decodes to
// itself, but a high surrogate without its partner fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, Decode,
    testing::Values(
        UTFDecodeCase{"AsciiTakesAnyByte", UTFConverter::ASCII, {0xE9}, true, 1, 233},
        UTFDecodeCase{"AsciiEmpty", UTFConverter::ASCII, {}, false, 0, -1},
        UTFDecodeCase{"Utf8Empty", UTFConverter::UTF8, {}, false, 0, -1},
        UTFDecodeCase{"Utf8OneByte", UTFConverter::UTF8, {0x41, 0x42}, true, 1, 0x41},
        UTFDecodeCase{"Utf8TwoBytes", UTFConverter::UTF8, {0xC3, 0xA9, 0x41}, true, 2, 0xE9},
        UTFDecodeCase{"Utf8FourBytes", UTFConverter::UTF8, {0xF0, 0x9F, 0x98, 0x80}, true, 4, 0x1F600},
        UTFDecodeCase{"Utf8StrayContinuation", UTFConverter::UTF8, {0x80}, false, 1, -1},
        UTFDecodeCase{"Utf8Truncated", UTFConverter::UTF8, {0xE2, 0x82}, false, 1, -1},
        UTFDecodeCase{"Utf8MissingContinuation", UTFConverter::UTF8, {0xC3, 0x41}, false, 1, -1},
        UTFDecodeCase{"Utf8Overlong", UTFConverter::UTF8, {0xE0, 0x9F, 0xBF}, false, 1, -1},
        UTFDecodeCase{"Utf8SmallestThreeBytes", UTFConverter::UTF8, {0xE0, 0xA0, 0x80}, true, 3, 0x800},
        UTFDecodeCase{"Utf8FiveByteLead", UTFConverter::UTF8, {0xF8, 0x88, 0x80, 0x80, 0x80}, false, 1, -1},
        UTFDecodeCase{"Utf16LE", UTFConverter::UTF16, {0x41, 0x00}, true, 2, 0x41},
        UTFDecodeCase{"Utf16BE", UTFConverter::UTF16BE, {0x00, 0x41}, true, 2, 0x41},
        UTFDecodeCase{"Utf16OddByte", UTFConverter::UTF16LE, {0x41}, false, 0, -1},
        UTFDecodeCase{"Utf16Pair", UTFConverter::UTF16BE, {0xD8, 0x3D, 0xDE, 0x00}, true, 4, 0x1F600},
        UTFDecodeCase{"Utf16HighSurrogateAtEnd", UTFConverter::UTF16BE, {0xD8, 0x3D, 0xDE}, false, 2, -1},
        // A high surrogate must not take the unit after it unless that is a low surrogate.
        UTFDecodeCase{
            "Utf16HighSurrogateBeforeLetter", UTFConverter::UTF16BE, {0xD8, 0x3D, 0x00, 0x41}, false, 2, -1},
        UTFDecodeCase{"Utf16LoneLowSurrogate", UTFConverter::UTF16LE, {0x00, 0xDC}, true, 2, 0xDC00},
        UTFDecodeCase{"Utf32LE", UTFConverter::UTF32, {0x00, 0xF6, 0x01, 0x00}, true, 4, 0x1F600},
        UTFDecodeCase{"Utf32BE", UTFConverter::UTF32BE, {0x00, 0x01, 0xF6, 0x00}, true, 4, 0x1F600},
        UTFDecodeCase{"Utf32Short", UTFConverter::UTF32BE, {0x00, 0x01, 0xF6}, false, 0, -1}),
    [](const testing::TestParamInfo<UTFDecodeCase>& param) { return param.param.name; });

struct EncodeCase {
    const char* name;
    UTFConverter::EncodingType encoding;
    int codepoint;
    // Number of bytes offered to encode(); it may not exceed the 8 bytes of the test's buffer.
    int room;
    Bytes bytes; // empty: fails

    friend void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }
};

class Encode : public testing::TestWithParam<EncodeCase> {};

TEST_P(Encode, WritesBytesWithinRoom) {
    const EncodeCase& c = GetParam();
    // The filler 0xEE occurs in none of the expected outputs, so any stray write shows.
    Bytes buffer(8, 0xEE);
    int written = -1;
    EXPECT_EQ(UTFConverter(c.encoding).encode(buffer.data(), buffer.data() + c.room, &written, c.codepoint),
              !c.bytes.empty());
    // A refused encode must store 0, because its expected byte list is empty.
    EXPECT_EQ(written, static_cast<int>(c.bytes.size()));
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + written), c.bytes);
    // Starts at `written`, so it also covers room that was offered but not used: a failed encode
    // may not leave a partial sequence behind.
    for (size_t i = static_cast<size_t>(written); i < buffer.size(); ++i)
        EXPECT_EQ(buffer[i], 0xEE) << "byte " << i << " touched";
}

// UTF-8 here reaches past Unicode: lead byte F7 carries 3 bits and three continuation bytes carry
// 18, so 21 bits end at 0x1FFFFF. UTF-16 stops at 0x10FFFF, the most a surrogate pair can hold.
// For 0x1F600 the pair comes from 0xF600: 0xD800 + 0x3D and 0xDC00 + 0x200, stored low byte first
// as 3D D8 00 DE.
INSTANTIATE_TEST_SUITE_P(
    Cases, Encode,
    testing::Values(EncodeCase{"Ascii", UTFConverter::ASCII, 'A', 1, {0x41}},
                    EncodeCase{"AsciiRefusesHighValues", UTFConverter::ASCII, 233, 4, {}},
                    EncodeCase{"AsciiNoRoom", UTFConverter::ASCII, 'A', 0, {}},
                    EncodeCase{"Utf8TwoBytes", UTFConverter::UTF8, 0xE9, 2, {0xC3, 0xA9}},
                    EncodeCase{"Utf8TooLittleRoom", UTFConverter::UTF8, 0x20AC, 2, {}},
                    EncodeCase{"Utf8Largest", UTFConverter::UTF8, 0x1FFFFF, 4, {0xF7, 0xBF, 0xBF, 0xBF}},
                    EncodeCase{"Utf8TooLarge", UTFConverter::UTF8, 0x200000, 8, {}},
                    EncodeCase{"Utf8Negative", UTFConverter::UTF8, -1, 8, {}},
                    EncodeCase{"Utf16LowByteFirst", UTFConverter::UTF16, 'A', 2, {0x41, 0x00}},
                    EncodeCase{"Utf16BE", UTFConverter::UTF16BE, 'A', 2, {0x00, 0x41}},
                    EncodeCase{"Utf16Pair", UTFConverter::UTF16LE, 0x1F600, 4, {0x3D, 0xD8, 0x00, 0xDE}},
                    EncodeCase{"Utf16PairNoRoom", UTFConverter::UTF16LE, 0x1F600, 3, {}},
                    EncodeCase{"Utf16BeyondUnicode", UTFConverter::UTF16LE, 0x110000, 8, {}},
                    EncodeCase{"Utf32LE", UTFConverter::UTF32, 0x1F600, 4, {0x00, 0xF6, 0x01, 0x00}},
                    EncodeCase{"Utf32BE", UTFConverter::UTF32BE, 0x1F600, 4, {0x00, 0x01, 0xF6, 0x00}},
                    EncodeCase{"Utf32NoRoom", UTFConverter::UTF32BE, 'A', 3, {}}),
    [](const testing::TestParamInfo<EncodeCase>& param) { return param.param.name; });

// Code that compares encoding() with the value given to the constructor must expect the explicit
// little-endian name back.
TEST(UTFConverter, NativeOrdersAreStoredAsLittleEndian) {
    EXPECT_EQ(UTFConverter(UTFConverter::UTF16).encoding(), UTFConverter::UTF16LE);
    EXPECT_EQ(UTFConverter(UTFConverter::UTF32).encoding(), UTFConverter::UTF32LE);
}

TEST(UTFConverter, UnknownEncodingFailsWithoutStoring) {
    const UTFConverter converter(static_cast<UTFConverter::EncodingType>(42));
    // All bytes are 'A' and the value to encode is 'B', so a write by the refused encode() would
    // be seen.
    unsigned char bytes[4] = {0x41, 0x41, 0x41, 0x41};
    int count = -1;
    int codepoint = -1;
    EXPECT_FALSE(converter.decode(bytes, bytes + 4, &count, &codepoint));
    EXPECT_FALSE(converter.encode(bytes, bytes + 4, &count, 'B'));
    EXPECT_EQ(count, -1);
    EXPECT_EQ(codepoint, -1);
    EXPECT_EQ(bytes[0], 0x41);
}

// Four bytes are enough for any code point up to 0x10FFFF in each of these encodings. ASSERT is
// used so that the first mismatch ends the test instead of flooding the output.
TEST(UTFConverter, EveryEncodingRoundTripsEveryCodePoint) {
    for (auto encoding : {UTFConverter::UTF8, UTFConverter::UTF16BE, UTFConverter::UTF16LE,
                          UTFConverter::UTF32BE, UTFConverter::UTF32LE}) {
        const UTFConverter converter(encoding);
        unsigned char buffer[4];
        for (int c = 0; c <= 0x10FFFF; ++c) {
            int written = 0;
            int consumed = 0;
            int decoded = -1;
            const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
            ASSERT_TRUE(converter.encode(buffer, buffer + 4, &written, c)) << encoding << " " << c;
            const bool ok = converter.decode(buffer, buffer + written, &consumed, &decoded);
            // A length of 2 singles out UTF-16, as surrogate values take 3 bytes in UTF-8 and 4 in
            // UTF-32. Low surrogates are not skipped: they must decode to themselves.
            if (surrogate && c <= 0xDBFF && written == 2) // a lone high surrogate has no UTF-16 reading
                continue;
            ASSERT_TRUE(ok) << encoding << " " << c;
            ASSERT_EQ(consumed, written);
            ASSERT_EQ(decoded, c);
        }
    }
}

} // namespace
