/*
 * Pins down the byte layout of vertex data: which formats a VertexFormat holds, how large a vertex
 * becomes, and how values are written, read and converted. The helpers encode into fresh byte
 * vectors or send single values through the half format, so the tables can state exact bytes.
 * Decoding and encoding have separate tables because they do not mirror each other: writing
 * truncates and keeps low bits, while reading treats bytes and shorts as signed. The last tests
 * cover copies between strided arrays.
 */
#include <cmath>
#include <cstring>
#include <gr/VertexFormat.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using gr::VertexFormat;
using Bytes = std::vector<unsigned char>;

namespace {

std::string hex(const Bytes& bytes) {
    std::string text;
    // Two digits, a space and the terminating zero.
    char buffer[4];
    for (unsigned char b : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02X ", b);
        text += buffer;
    }
    return text;
}

// The buffer has exactly the encoded size and starts as 0xAA, so a byte that setData() fails to
// write shows up in the comparison.
Bytes encode(VertexFormat::DataFormat format, const math::float4& value) {
    Bytes bytes(VertexFormat::getDataSize(format), 0xAA);
    VertexFormat::setData(format, bytes.data(), value);
    return bytes;
}

// Narrows one float. DF_HALF2 writes two values, so the array has room for both and the second is
// ignored.
std::uint16_t half(float value) {
    std::uint16_t out[2];
    VertexFormat::setData(VertexFormat::DF_HALF2, out, math::float4(value, 0, 0, 0));
    return out[0];
}

// The way back: widens one half by reading a pair whose second value is filler.
float widen(std::uint16_t half) {
    const std::uint16_t in[2] = {half, 0};
    math::float4 out;
    VertexFormat::getData(VertexFormat::DF_HALF2, in, &out);
    return out.x;
}

// Compares representations, because == treats -0 and +0 as equal and a NaN as different from
// itself.
bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Copies the bits instead of converting the number, which allows a NaN with a chosen mantissa.
float bitsToFloat(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

TEST(VertexFormat, DefaultHasNoStreamsAndUnitAlignments) {
    const VertexFormat format;
    for (int type = 0; type < VertexFormat::DT_SIZE; ++type)
        EXPECT_EQ(format.getDataFormat(static_cast<VertexFormat::DataType>(type)), VertexFormat::DF_NONE);
    // An alignment of 1 adds no padding.
    EXPECT_EQ(format.alignEach(), 1);
    EXPECT_EQ(format.alignVertex(), 1);
    EXPECT_EQ(format.vertexSize(), 0);
}

TEST(VertexFormat, StreamFieldsSharingAByteStayApart) {
    VertexFormat format;
    // Each call fills the next free texture set, from DT_TEX0 to DT_TEX3, so the order of the
    // calls decides which set gets which format.
    format.addTextureCoordinate(VertexFormat::DF_FLOAT2)
        .addTextureCoordinate(VertexFormat::DF_SHORT3)
        .addTextureCoordinate(VertexFormat::DF_BYTE4)
        .addTextureCoordinate(VertexFormat::DF_HALF3)
        .addTextureCoordinate(VertexFormat::DF_FLOAT1); // no fifth set: unchanged
    format.addDiffuse(VertexFormat::DF_PACKED5551).addPosition(VertexFormat::DF_FLOAT3);

    // Indexed by DataType: the position is entry 0, the diffuse colour entry 5 and the texture
    // sets are entries 7 to 10.
    const VertexFormat::DataFormat expected[VertexFormat::DT_SIZE] = {
        VertexFormat::DF_FLOAT3, VertexFormat::DF_NONE,       VertexFormat::DF_NONE,  VertexFormat::DF_NONE,
        VertexFormat::DF_NONE,   VertexFormat::DF_PACKED5551, VertexFormat::DF_NONE,  VertexFormat::DF_FLOAT2,
        VertexFormat::DF_SHORT3, VertexFormat::DF_BYTE4,      VertexFormat::DF_HALF3, VertexFormat::DF_NONE,
    };
    for (int type = 0; type < VertexFormat::DT_SIZE; ++type) {
        EXPECT_EQ(format.getDataFormat(static_cast<VertexFormat::DataType>(type)), expected[type])
            << VertexFormat::toString(static_cast<VertexFormat::DataType>(type));
    }

    // Replacing one field leaves its byte's other field alone.
    format.addPosition(VertexFormat::DF_BYTE2).addDiffuse(VertexFormat::DF_NONE);
    EXPECT_EQ(format.getDataFormat(VertexFormat::DT_POSITION), VertexFormat::DF_BYTE2);
    // Neighbouring streams must still be empty; a replacement that wrote too many bits would show
    // up in one of them.
    EXPECT_EQ(format.getDataFormat(VertexFormat::DT_POSITIONT), VertexFormat::DF_NONE);
    EXPECT_EQ(format.getDataFormat(VertexFormat::DT_DIFFUSE), VertexFormat::DF_NONE);
    EXPECT_EQ(format.getDataFormat(VertexFormat::DT_NORMAL), VertexFormat::DF_NONE);
    EXPECT_EQ(format.getDataFormat(VertexFormat::DT_SPECULAR), VertexFormat::DF_NONE);
}

TEST(VertexFormat, EqualityIgnoresAlignments) {
    VertexFormat a;
    a.addPosition(VertexFormat::DF_FLOAT3).addTextureCoordinate(VertexFormat::DF_FLOAT2);
    VertexFormat b = a;
    b.setAlignEach(4);
    b.setAlignVertex(16);
    // Equal formats can therefore differ in vertexSize(): the alignments have to be compared
    // separately where the layout in memory matters.
    EXPECT_EQ(a, b);
    b.addDiffuse(VertexFormat::DF_BYTE4);
    EXPECT_NE(a, b);
    VertexFormat c;
    // Has the same streams as a, but its texture coordinate uses another format.
    c.addPosition(VertexFormat::DF_FLOAT3).addTextureCoordinate(VertexFormat::DF_FLOAT3);
    EXPECT_NE(a, c);
}

// The position takes 12 bytes and the texture coordinate 8. With DF_BYTE3 that makes 23; rounding
// each stream to 4 gives 12 + 8 + 4 = 24, while rounding only the vertex to 8 turns 23 into 24.
// With DF_BYTE1 the 21 bytes grow to 32.
TEST(VertexFormat, VertexSizeRoundsEachStreamThenTheVertex) {
    const struct {
        VertexFormat::DataFormat diffuse;
        int alignEach;
        int alignVertex;
        int size;
    } cases[] = {
        {VertexFormat::DF_BYTE4, 1, 1, 24}, {VertexFormat::DF_BYTE4, 4, 1, 24},
        {VertexFormat::DF_BYTE3, 1, 1, 23}, {VertexFormat::DF_BYTE3, 4, 1, 24},
        {VertexFormat::DF_BYTE3, 1, 8, 24}, {VertexFormat::DF_BYTE1, 1, 32, 32},
        {VertexFormat::DF_HALF3, 8, 1, 32}, // 16 + 8 + 8
    };
    for (const auto& c : cases) {
        VertexFormat format;
        format.addPosition(VertexFormat::DF_FLOAT3)
            .addTextureCoordinate(VertexFormat::DF_FLOAT2)
            .addDiffuse(c.diffuse);
        format.setAlignEach(c.alignEach);
        format.setAlignVertex(c.alignVertex);
        EXPECT_EQ(format.vertexSize(), c.size) << c.diffuse << " " << c.alignEach << " " << c.alignVertex;
    }
}

TEST(VertexFormat, EncodingTable) {
    // Both tables are indexed by the numeric value of DataFormat, so they depend on the order of
    // that enumeration. Entry 0 is DF_NONE.
    const int sizes[] = {0, 4, 2, 1, 8, 4, 2, 12, 6, 3, 16, 8, 4, 2, 4, 6, 8};
    const int dims[] = {0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 4, 2, 3, 4};
    for (int format = 0; format < VertexFormat::DF_SIZE; ++format) {
        const auto f = static_cast<VertexFormat::DataFormat>(format);
        EXPECT_EQ(VertexFormat::getDataSize(f), sizes[format]) << format;
        EXPECT_EQ(VertexFormat::getDataDim(f), dims[format]) << format;
    }
    // Values on either side of the table, 17 being the first one past it, report size and
    // dimension 0.
    for (int outside : {-1, 17, 255}) {
        EXPECT_EQ(VertexFormat::getDataSize(static_cast<VertexFormat::DataFormat>(outside)), 0);
        EXPECT_EQ(VertexFormat::getDataDim(static_cast<VertexFormat::DataFormat>(outside)), 0);
    }
    EXPECT_EQ(VertexFormat::getDataSizeAligned(VertexFormat::DF_BYTE3, 4), 4);
    // 6 bytes rounded up to the next multiple of 4.
    EXPECT_EQ(VertexFormat::getDataSizeAligned(VertexFormat::DF_SHORT3, 4), 8);
    EXPECT_EQ(VertexFormat::getDataSizeAligned(VertexFormat::DF_FLOAT3, 1), 12);
}

TEST(VertexFormat, StreamNamesAreTheAttributeNames) {
    const char* names[] = {"DT_POSITION", "DT_POSITIONT", "DT_BONEWEIGHTS", "DT_BONEINDICES",
                           "DT_NORMAL",   "DT_DIFFUSE",   "DT_SPECULAR",    "DT_TEX0",
                           "DT_TEX1",     "DT_TEX2",      "DT_TEX3",        "DT_TANGENT"};
    for (int type = 0; type < VertexFormat::DT_SIZE; ++type)
        EXPECT_STREQ(VertexFormat::toString(static_cast<VertexFormat::DataType>(type)), names[type]);
    // The first value past the last stream gives an empty string, not null.
    EXPECT_STREQ(VertexFormat::toString(static_cast<VertexFormat::DataType>(12)), "");
}

TEST(VertexFormat, DecodingTable) {
    // Multi-byte values are stored low byte first: 0x70, 0x11 is 0x1170 = 4464. Bytes are signed,
    // so 0xC8 reads as 200 - 256 = -56. In the packed format x has the lowest five bits, then y
    // and z, and w is the top bit: 0x0421 is 1 + 32 + 1024, which gives (1, 1, 1, 0).
    const struct {
        VertexFormat::DataFormat format;
        Bytes bytes;
        math::float4 value;
    } cases[] = {
        {VertexFormat::DF_BYTE4, {0xFF, 0x80, 0x7F, 0x00}, {-1, -128, 127, 0}},
        {VertexFormat::DF_BYTE1, {0xC8}, {-56, 0, 0, 0}},
        {VertexFormat::DF_SHORT2, {0xFF, 0xFF, 0x00, 0x80}, {-1, -32768, 0, 0}},
        {VertexFormat::DF_SHORT3, {0x70, 0x11, 0x01, 0x00, 0xFE, 0xFF}, {4464, 1, -2, 0}},
        {VertexFormat::DF_PACKED5551, {0xFF, 0xFF}, {31, 31, 31, 1}},
        {VertexFormat::DF_PACKED5551, {0x21, 0x04}, {1, 1, 1, 0}},
        {VertexFormat::DF_FLOAT3, {0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0x40, 0x40}, {1, 2, 3, 0}},
        {VertexFormat::DF_HALF3, {0x00, 0x3C, 0x01, 0x00, 0x00, 0xC0}, {1, std::ldexp(1.0f, -24), -2, 0}},
        {VertexFormat::DF_HALF4,
         {0xFF, 0x7B, 0x00, 0x7C, 0x00, 0xFC, 0xFF, 0x03},
         {65504, INFINITY, -INFINITY, std::ldexp(1023.0f, -24)}},
    };
    for (const auto& c : cases) {
        // Starts as nines to show that getData() sets the components a format lacks to 0 instead
        // of leaving them alone.
        math::float4 out(9, 9, 9, 9);
        VertexFormat::getData(c.format, c.bytes.data(), &out);
        EXPECT_EQ(out, c.value) << c.format << ": " << hex(c.bytes);
    }
}

TEST(VertexFormat, UnknownFormatsReadAndWriteNothing) {
    // DF_NONE and values outside the enumeration leave the output as it was. This differs from a
    // known format, which fills all four components.
    for (int format : {0, 17, -3}) {
        const auto f = static_cast<VertexFormat::DataFormat>(format);
        const Bytes bytes = {1, 2, 3, 4};
        math::float4 out(9, 9, 9, 9);
        VertexFormat::getData(f, bytes.data(), &out);
        EXPECT_EQ(out, math::float4(9, 9, 9, 9)) << format;
        Bytes target = bytes;
        VertexFormat::setData(f, target.data(), math::float4(5, 6, 7, 8));
        EXPECT_EQ(target, bytes) << format;
    }
}

TEST(VertexFormat, EncodingTruncatesAndKeepsLowBits) {
    // Fractions are cut off towards zero, so -2.9 becomes -2, stored as 0xFFFE. Then only the low
    // bits are kept: 70000 is 0x11170 and leaves 0x1170. The packed w works differently: 2 and -1
    // both set the top bit although the lowest bit of 2 is 0, while 0.5 truncates to 0 and leaves
    // it clear.
    const struct {
        VertexFormat::DataFormat format;
        math::float4 value;
        Bytes bytes;
    } cases[] = {
        {VertexFormat::DF_SHORT1, {2.9f, 0, 0, 0}, {0x02, 0x00}},
        {VertexFormat::DF_SHORT1, {-2.9f, 0, 0, 0}, {0xFE, 0xFF}},
        {VertexFormat::DF_SHORT1, {70000, 0, 0, 0}, {0x70, 0x11}},
        {VertexFormat::DF_SHORT1, {-3e9f, 0, 0, 0}, {0x00, 0xA2}}, // beyond 32 bits: still the low bits
        {VertexFormat::DF_SHORT1, {1e30f, 0, 0, 0}, {0x00, 0x00}},
        {VertexFormat::DF_SHORT1, {NAN, 0, 0, 0}, {0x00, 0x00}},
        {VertexFormat::DF_SHORT1, {-INFINITY, 0, 0, 0}, {0x00, 0x00}},
        {VertexFormat::DF_BYTE4, {200, -3, 255.9f, -128.5f}, {0xC8, 0xFD, 0xFF, 0x80}},
        {VertexFormat::DF_BYTE2, {256, 513, 9, 9}, {0x00, 0x01}},
        {VertexFormat::DF_PACKED5551, {31.7f, 0, 0, 0.5f}, {0x1F, 0x00}},
        {VertexFormat::DF_PACKED5551, {32, 33, -1, 2}, {0x20, 0xFC}},
        {VertexFormat::DF_PACKED5551, {0, 0, 0, -1}, {0x00, 0x80}},
        {VertexFormat::DF_FLOAT2, {1, -2, 3, 4}, {0, 0, 0x80, 0x3F, 0, 0, 0, 0xC0}},
    };
    for (const auto& c : cases) {
        // Compared as text so that a failure prints the bytes in hexadecimal.
        EXPECT_EQ(hex(encode(c.format, c.value)), hex(c.bytes))
            << c.format << ": " << c.value.x << " " << c.value.y << " " << c.value.z << " " << c.value.w;
    }
}

// 200 is stored as 0xC8 and comes back as -56, so byte values from 128 to 255 do not survive a
// round trip; -3 does.
TEST(VertexFormat, BytesReadBackSigned) {
    math::float4 out;
    const Bytes bytes = encode(VertexFormat::DF_BYTE2, {200, -3, 0, 0});
    VertexFormat::getData(VertexFormat::DF_BYTE2, bytes.data(), &out);
    EXPECT_EQ(out, math::float4(-56, -3, 0, 0));
}

TEST(VertexFormat, HalfEncodingRoundsOverflowsAndFlushes) {
    // Ties go up in magnitude, not to the even neighbour: 1 + 2^-11 lies midway between 0x3C00 and
    // 0x3C01 and takes the odd one. 65520 is midway between 65504, the largest finite half, and
    // 65536, so it becomes infinity. A NaN whose top mantissa bits are all zero needs the added 1,
    // since 0xFC00 would read back as infinity.
    const struct {
        float value;
        std::uint16_t half;
    } cases[] = {
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {65504.0f, 0x7BFF},
        {65519.0f, 0x7BFF}, // just below the rounding point
        {65520.0f, 0x7C00}, // rounds up into infinity
        {-65520.0f, 0xFC00},
        {1e30f, 0x7C00},
        {INFINITY, 0x7C00},
        {-INFINITY, 0xFC00},
        {std::ldexp(1.0f, -24), 0x0001}, // smallest subnormal
        {std::ldexp(1.0f, -25), 0x0001}, // half of it rounds up
        {std::ldexp(1.0f, -26), 0x0000},
        {-std::ldexp(1.0f, -24), 0x8001},
        {std::ldexp(1.0f, -14), 0x0400},    // smallest normal
        {std::ldexp(1023.0f, -24), 0x03FF}, // largest subnormal
        {-1e-9f, 0x0000},                   // under 2^-25: +0 whatever the sign
        {-0.0f, 0x0000},
        {0.1f, 0x2E66},
        {1.0f + std::ldexp(1.0f, -11), 0x3C01}, // a tie rounds up
        {bitsToFloat(0x7FC00000), 0x7E00},      // NaN keeps its top mantissa bits
        {bitsToFloat(0xFF800001), 0xFC01},      // ...or gets 1 when they are all zero
    };
    for (const auto& c : cases) {
        EXPECT_EQ(half(c.value), c.half) << c.value;
    }
}

TEST(VertexFormat, EveryHalfSurvivesWideningAndNarrowing) {
    // The counter is wider than the half on purpose: a 16-bit one would wrap after 0xFFFF and the
    // loop would not end.
    for (std::uint32_t bits = 0; bits <= 0xFFFF; ++bits) {
        const auto h = static_cast<std::uint16_t>(bits);
        const std::uint16_t expected = h == 0x8000 ? 0x0000 : h; // -0 narrows to +0
        // Covers NaNs and infinities too. The assertion stops at the first mismatch instead of
        // reporting thousands.
        ASSERT_EQ(half(widen(h)), expected) << std::hex << bits;
    }
    // The sign of zero survives widening; it is lost only when narrowing.
    EXPECT_TRUE(sameBits(widen(0x8000), -0.0f));
    EXPECT_TRUE(std::isnan(widen(0x7E00)));
}

TEST(VertexFormat, CopyBetweenEncodings) {
    const float four[] = {1, 2, 3, 4, 5, 6, 7, 8};
    float three[6] = {};
    // Each side is given as pointer, stride in bytes and format, destination first, followed by
    // the element count. The fourth component of each source element is dropped.
    VertexFormat::copyData(three, 12, VertexFormat::DF_FLOAT3, four, 16, VertexFormat::DF_FLOAT4, 2);
    EXPECT_EQ(std::vector<float>(three, three + 6), (std::vector<float>{1, 2, 3, 5, 6, 7}));

    float back[8];
    // Filled with nines so that the zeros expected in the fourth component must have been written
    // by the copy.
    std::fill(back, back + 8, 9.0f);
    VertexFormat::copyData(back, 16, VertexFormat::DF_FLOAT4, three, 12, VertexFormat::DF_FLOAT3, 2);
    EXPECT_EQ(std::vector<float>(back, back + 8), (std::vector<float>{1, 2, 3, 0, 5, 6, 7, 0}));

    // A missing component reads as 0 in every element, not as the previous element's value.
    const unsigned char bytes[] = {1, 2, 3, 4, 5, 6};
    float wide[8];
    // Three source bytes become four floats, so the source advances by 3 bytes per element and the
    // destination by 16.
    VertexFormat::copyData(wide, 16, VertexFormat::DF_FLOAT4, bytes, 3, VertexFormat::DF_BYTE3, 2);
    EXPECT_EQ(std::vector<float>(wide, wide + 8), (std::vector<float>{1, 2, 3, 0, 4, 5, 6, 0}));
}

// With equal formats only the 3 bytes of each element may move. The 0xEE between the source
// elements must not reach the packed result.
TEST(VertexFormat, SameEncodingCopiesOnlyTheElements) {
    const Bytes source = {1, 2, 3, 0xEE, 4, 5, 6, 0xEE};
    Bytes packed(6, 0);
    VertexFormat::copyData(packed.data(), 3, VertexFormat::DF_BYTE3, source.data(), 4, VertexFormat::DF_BYTE3,
                           2);
    EXPECT_EQ(packed, (Bytes{1, 2, 3, 4, 5, 6}));

    // With a stride of 5 the elements start at bytes 0 and 5, and the two bytes after each one
    // keep their 0xAA.
    Bytes spread(10, 0xAA);
    VertexFormat::copyData(spread.data(), 5, VertexFormat::DF_BYTE3, packed.data(), 3, VertexFormat::DF_BYTE3,
                           2);
    EXPECT_EQ(spread, (Bytes{1, 2, 3, 0xAA, 0xAA, 4, 5, 6, 0xAA, 0xAA}));

    // A count of zero or below copies nothing; a negative count must not turn into a huge unsigned
    // size.
    Bytes untouched(4, 0xAA);
    VertexFormat::copyData(untouched.data(), 4, VertexFormat::DF_BYTE4, source.data(), 4,
                           VertexFormat::DF_BYTE4, 0);
    VertexFormat::copyData(untouched.data(), 4, VertexFormat::DF_BYTE4, source.data(), 4,
                           VertexFormat::DF_BYTE4, -1);
    EXPECT_EQ(untouched, Bytes(4, 0xAA));
}
