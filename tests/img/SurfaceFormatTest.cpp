/*
 * Checks img::SurfaceFormat: its type numbers and names, group flags, memory sizes and, above all,
 * the pixels that copyPixels produces. Expected pixels come either from byte tables worked out by
 * hand or from modelConversion, a second implementation of the integer channel rules that is
 * compared with the library on random input. copyPixels is called in two forms, one for a row with
 * a pixel count and one for a surface with two pitches; both take the destination first, and a
 * format and palette pointer for each side. The tests share only constants and pure helpers, so
 * they can run in any order.
 */
#include "img/PixelBytes.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <img/SurfaceFormat.h>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

using img::SurfaceFormat;
using imgtest::Bytes;
using imgtest::floatBytes;
using imgtest::halfBytes;
using imgtest::hex;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Every integer type with channel masks whose pixels fill whole bytes.
const SurfaceFormat::SurfaceFormatType kIntegerTypes[] = {
    SurfaceFormat::R8G8B8,   SurfaceFormat::B8G8R8,   SurfaceFormat::A8R8G8B8, SurfaceFormat::X8R8G8B8,
    SurfaceFormat::X8B8G8R8, SurfaceFormat::A8B8G8R8, SurfaceFormat::R5G6B5,   SurfaceFormat::R5G5B5,
    SurfaceFormat::R6G6B6,   SurfaceFormat::L8,       SurfaceFormat::A8L8,     SurfaceFormat::A1R5G5B5,
    SurfaceFormat::X4R4G4B4, SurfaceFormat::A4R4G4B4, SurfaceFormat::A4B4G4R4, SurfaceFormat::R4G4B4A4,
    SurfaceFormat::A1B5G5R5, SurfaceFormat::R5G5B5A1, SurfaceFormat::R3G3B2,   SurfaceFormat::R3G2B3,
    SurfaceFormat::A8,       SurfaceFormat::A8R3G3B2, SurfaceFormat::A8R3G2B3,
};

// Converts one row without palettes, so neither format may be a palette type. The output starts as
// 0xCD, which makes a byte that copyPixels fails to write visible in the comparison.
Bytes convertRow(SurfaceFormat dst, SurfaceFormat src, const Bytes& input) {
    // Multiplying before dividing keeps sub-byte precision: 6 bytes of a 24-bit type are 48 / 24 =
    // 2 pixels. Trailing bits that do not fill a pixel are dropped, and a source with 0 bits per
    // pixel would divide by zero.
    const int count = static_cast<int>(input.size() * 8 / static_cast<std::size_t>(src.bitsPerPixel()));
    Bytes output(static_cast<std::size_t>(dst.getMemoryUsage(count, 1)), 0xCD);
    // EXPECT rather than ASSERT, because a fatal gtest assertion can only be used in a function
    // returning void.
    EXPECT_TRUE(dst.copyPixels(output.data(), SurfaceFormat(), nullptr, src, input.data(), SurfaceFormat(),
                               nullptr, count));
    return output;
}

// Puts the byte at the lowest address into the lowest bits, whatever the host's byte order: {0x00,
// 0x7E} reads as 0x7E00. At most 4 bytes are allowed, since a fifth would shift a 32-bit value by
// 32.
std::uint32_t readValue(const std::uint8_t* p, int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return value;
}

// The conversion of one integer pixel value as the format rules state it: each
// channel widened to 8 bits through the scale table, then narrowed into the
// destination by dropping low bits; channels the source lacks are all ones.
std::uint32_t modelConversion(SurfaceFormat dst, SurfaceFormat src, std::uint32_t value) {
    // Indexed by the channel's width in bits; the product shifted right by 8 is the 8-bit value.
    // For 5 bits, 16 * 0x842 = 33824 and 33824 >> 8 = 132, while 31 gives 255. For 8 bits the
    // factor 0x101 returns the value unchanged. Entry 0 is never reached, as empty masks are
    // skipped, and a mask wider than 8 bits would read past the table.
    static const std::uint32_t scale[9] = {0, 0xFFFF, 0x5555, 0x2492, 0x1111, 0x842, 0x410, 0x204, 0x101};
    const std::uint32_t srcMasks[4] = {src.redMask(), src.greenMask(), src.blueMask(), src.alphaMask()};
    const std::uint32_t dstMasks[4] = {dst.redMask(), dst.greenMask(), dst.blueMask(), dst.alphaMask()};
    // Starting from ones makes destination bits that belong to no channel, such as the X byte,
    // come out set. Bits above the destination's width are ones as well, so callers must mask the
    // result before comparing it.
    std::uint32_t out = 0xFFFFFFFFu;
    // The order red, green, blue, alpha matters where destination masks overlap, because the last
    // channel written wins. That is how a luminance destination ends up with blue.
    for (int c = 0; c < 4; ++c) {
        if (dstMasks[c] == 0)
            continue;
        // Also keeps a zero mask away from __builtin_ctz, whose result is undefined for 0.
        if (srcMasks[c] == 0) {
            out |= dstMasks[c];
            continue;
        }
        const int srcBits = __builtin_popcount(srcMasks[c]);
        // The multiplication binds tighter than the shift, so the whole product is shifted. It is
        // at most 0xFFFF and cannot overflow.
        const std::uint32_t channel =
            ((value & srcMasks[c]) >> __builtin_ctz(srcMasks[c])) * scale[srcBits] >> 8;
        const int dstBits = __builtin_popcount(dstMasks[c]);
        // The field must be cleared first because out began as ones. Narrowing keeps the top bits:
        // 0x80 becomes 32 in a 6-bit channel, and 0x07 becomes 0 in a 5-bit one.
        out = (out & ~dstMasks[c]) | ((channel >> (8 - dstBits)) << __builtin_ctz(dstMasks[c]));
    }
    return out;
}

} // namespace

// Pins the numeric values of a few types, so inserting or reordering enumerators ahead of them
// fails here.
TEST(SurfaceFormat, TypesKeepTheirNumbersAndNames) {
    EXPECT_EQ(SurfaceFormat::TYPE_COUNT, 44);
    EXPECT_EQ(SurfaceFormat::A8B8G8R8, 6);
    EXPECT_EQ(SurfaceFormat::DXT1, 26);
    EXPECT_EQ(SurfaceFormat::ETC1_RGB_4BPP, 33);
    EXPECT_EQ(SurfaceFormat::D24S8, 43);
    EXPECT_EQ(SurfaceFormat().type(), SurfaceFormat::UNKNOWN);

    // A set drops duplicates, so two types sharing a name would leave fewer than 44 entries.
    std::set<std::string> names;
    for (int type = 0; type < SurfaceFormat::TYPE_COUNT; ++type)
        names.insert(SurfaceFormat(static_cast<SurfaceFormat::SurfaceFormatType>(type)).toString());
    EXPECT_EQ(names.size(), 44u) << "every type has a name of its own";
    EXPECT_STREQ(SurfaceFormat(SurfaceFormat::RGBA_PVRTC_GL_4BPP).toString(), "RGBA_PVRTC_GL_4BPP");
    // 44 is one past the last type; toString must answer for such a value instead of indexing
    // beyond its names.
    EXPECT_STREQ(SurfaceFormat(static_cast<SurfaceFormat::SurfaceFormatType>(44)).toString(), "UNKNOWN");
}

TEST(SurfaceFormat, AlphaAndGroups) {
    struct Case {
        SurfaceFormat::SurfaceFormatType type;
        bool alpha, palette, compressed, floating, depth;
    };
    // The flags are not simply read off the name: A32B32G32R32F is expected to report no alpha
    // although it stores an alpha channel, while DXT1 reports alpha.
    const Case cases[] = {
        {SurfaceFormat::A8R8G8B8, true, false, false, false, false},
        {SurfaceFormat::X8R8G8B8, false, false, false, false, false},
        {SurfaceFormat::R5G5B5A1, true, false, false, false, false},
        {SurfaceFormat::A8, true, false, false, false, false},
        {SurfaceFormat::P8, false, true, false, false, false},
        {SurfaceFormat::DXT1, true, false, true, false, false},
        {SurfaceFormat::DXT5, true, false, true, false, false},
        {SurfaceFormat::RGB_PVRTC_GL_2BPP, false, false, true, false, false},
        {SurfaceFormat::RGBA_PVRTC_GL_4BPP, true, false, true, false, false},
        {SurfaceFormat::ETC1_RGB_4BPP, false, false, true, false, false},
        {SurfaceFormat::A32B32G32R32F, false, false, false, true, false},
        {SurfaceFormat::D24S8, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        const SurfaceFormat format(c.type);
        SCOPED_TRACE(format.toString());
        EXPECT_EQ(format.hasAlpha(), c.alpha);
        EXPECT_EQ(format.isPalette(), c.palette);
        EXPECT_EQ(format.isCompressed(), c.compressed);
        EXPECT_EQ(format.isFloat(), c.floating);
        EXPECT_EQ(format.isDepth(), c.depth);
    }
}

// Covers three ways of sizing: bits per pixel, whole 4x4 blocks, and PVRTC with its minimum area.
TEST(SurfaceFormat, MemoryUsage) {
    struct Case {
        SurfaceFormat::SurfaceFormatType type;
        int width, height, bytes;
    };
    // PVRTC sizes are raised to four 8-byte blocks, so 4x4 takes 32 bytes in both bit rates; above
    // that, 32x16 at 2 bits is 1024 / 8 = 128. DXT1 at 5x5 covers 2x2 blocks of 8 bytes, or 32,
    // and DXT3 has 16-byte blocks, giving 64. P4 at 3x1 is 12 bits, which rounds down to 1 byte. A
    // negative side gives 0.
    const Case cases[] = {
        {SurfaceFormat::RGBA_PVRTC_GL_4BPP, 4, 4, 32},
        {SurfaceFormat::RGB_PVRTC_GL_4BPP, 256, 256, 32768},
        {SurfaceFormat::RGBA_PVRTC_GL_2BPP, 4, 4, 32},
        {SurfaceFormat::RGB_PVRTC_GL_2BPP, 32, 16, 128},
        {SurfaceFormat::DXT1, 5, 5, 32},
        {SurfaceFormat::DXT1, 5, 1, 16},
        {SurfaceFormat::DXT3, 5, 5, 64},
        {SurfaceFormat::DXT5, 8, 1, 32},
        {SurfaceFormat::ETC1_RGB_4BPP, 2, 2, 8},
        {SurfaceFormat::ETC1_RGB_4BPP, 8, 4, 16},
        // Whole blocks: a 6x6 surface is four 8-byte blocks.
        {SurfaceFormat::ETC1_RGB_4BPP, 6, 6, 32},
        {SurfaceFormat::A8R8G8B8, 3, 2, 24},
        {SurfaceFormat::R8G8B8, 5, 1, 15},
        {SurfaceFormat::P4, 3, 1, 1},
        {SurfaceFormat::A32B32G32R32F, 2, 2, 64},
        {SurfaceFormat::UNKNOWN, 9, 9, 0},
        // The product of width, height and bits exceeds 32 bits; the byte count does not.
        {SurfaceFormat::A8R8G8B8, 16384, 16384, 1073741824},
        {SurfaceFormat::A8R8G8B8, -4, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(SurfaceFormat(c.type).toString()) + " " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        EXPECT_EQ(SurfaceFormat(c.type).getMemoryUsage(c.width, c.height), c.bytes);
    }
}

TEST(SurfaceFormat, RowConversions) {
    struct Case {
        const char* what;
        SurfaceFormat::SurfaceFormatType src;
        // Whole source pixels in memory order; convertRow takes the pixel count from the size, so
        // adding a pixel here means adding one to expected too.
        Bytes input;
        SurfaceFormat::SurfaceFormatType dst;
        Bytes expected;
    };
    // Channels that the source lacks are filled differently by path. Between integer types they
    // become ones; from a float type to an integer type, missing colours become 0 but missing
    // alpha is opaque; into a float type they stay 0. A8R8G8B8 bytes run blue, green, red, alpha,
    // so R3G3B2 0xF1 (red 7, green 4, blue 1) gives 55 92 FF FF. Floats are truncated when
    // narrowed: 0.5 * 255 = 127.5 becomes 0x7F. The single 65520 is too large for a finite half
    // and rounds to infinity, 0x7C00.
    const Case cases[] = {
        {"a type without alpha gives an opaque alpha",
         SurfaceFormat::R8G8B8,
         {0x30, 0x20, 0x10},
         SurfaceFormat::A8R8G8B8,
         {0x30, 0x20, 0x10, 0xFF}},
        {"alpha alone gives white",
         SurfaceFormat::A8,
         {0x80},
         SurfaceFormat::A8R8G8B8,
         {0xFF, 0xFF, 0xFF, 0x80}},
        {"the X byte is all ones",
         SurfaceFormat::R8G8B8,
         {1, 2, 3},
         SurfaceFormat::X8R8G8B8,
         {1, 2, 3, 0xFF}},
        {"the X byte is not alpha",
         SurfaceFormat::X8R8G8B8,
         {1, 2, 3, 0},
         SurfaceFormat::A8R8G8B8,
         {1, 2, 3, 0xFF}},
        {"luminance keeps blue",
         SurfaceFormat::A8R8G8B8,
         {0x11, 0x22, 0x33, 0x44},
         SurfaceFormat::L8,
         {0x11}},
        {"luminance fills every colour",
         SurfaceFormat::A8L8,
         {0x40, 0x80},
         SurfaceFormat::A8R8G8B8,
         {0x40, 0x40, 0x40, 0x80}},
        {"5-bit 31 and 16 widen to 255 and 132",
         SurfaceFormat::R5G5B5,
         {0x00, 0x7E},
         SurfaceFormat::A8R8G8B8,
         {0x00, 0x84, 0xFF, 0xFF}},
        {"6-bit 32 widens to 130",
         SurfaceFormat::R5G6B5,
         {0x00, 0x04},
         SurfaceFormat::A8R8G8B8,
         {0x00, 0x82, 0x00, 0xFF}},
        {"3- and 2-bit channels widen",
         SurfaceFormat::R3G3B2,
         {0xF1},
         SurfaceFormat::A8R8G8B8,
         {0x55, 0x92, 0xFF, 0xFF}},
        {"a 1-bit alpha of 0",
         SurfaceFormat::A1R5G5B5,
         {0x1F, 0x00},
         SurfaceFormat::A8R8G8B8,
         {0xFF, 0x00, 0x00, 0x00}},
        {"narrowing drops low bits",
         SurfaceFormat::A8R8G8B8,
         {0x07, 0x80, 0xFF, 0x12},
         SurfaceFormat::R5G6B5,
         {0x00, 0xFC}},
        {"a missing alpha in the low bits is set",
         SurfaceFormat::R8G8B8,
         {0x00, 0x00, 0xFF},
         SurfaceFormat::R4G4B4A4,
         {0x0F, 0xF0}},
        {"integer to float leaves a missing alpha at 0",
         SurfaceFormat::R8G8B8,
         {0x00, 0x00, 0xFF},
         SurfaceFormat::A32B32G32R32F,
         floatBytes({255 * 0.003921569f, 0.0f, 0.0f, 0.0f})},
        {"red float gives black-green-blue and an opaque alpha",
         SurfaceFormat::R32F,
         floatBytes({0.5f}),
         SurfaceFormat::A8R8G8B8,
         {0x00, 0x00, 0x7F, 0xFF}},
        {"floats clamp to 0..1 and NaN gives 0",
         SurfaceFormat::A32B32G32R32F,
         floatBytes({-0.5f, 1.5f, kNaN, 1.0f}),
         SurfaceFormat::A8B8G8R8,
         {0x00, 0xFF, 0x00, 0xFF}},
        {"halves widen",
         SurfaceFormat::A16B16G16R16F,
         halfBytes({0x3C00, 0x3800, 0x0000, 0xBC00}),
         SurfaceFormat::A8B8G8R8,
         {0xFF, 0x7F, 0x00, 0x00}},
        {"a float type without blue or alpha",
         SurfaceFormat::G16R16F,
         halfBytes({0x3C00, 0x3C00}),
         SurfaceFormat::A8R8G8B8,
         {0x00, 0xFF, 0xFF, 0xFF}},
        {"integers to halves",
         SurfaceFormat::A8B8G8R8,
         {0xFF, 0x00, 0x80, 0xFF},
         SurfaceFormat::A16B16G16R16F,
         halfBytes({0x3C00, 0x0000, 0x3804, 0x3C00})},
        {"float to float keeps values", SurfaceFormat::R32F, floatBytes({0.25f}), SurfaceFormat::G32R32F,
         floatBytes({0.25f, 0.0f})},
        {"float to half", SurfaceFormat::G32R32F, floatBytes({65520.0f, -2.0f}), SurfaceFormat::G16R16F,
         halfBytes({0x7C00, 0xC000})},
        {"two pixels",
         SurfaceFormat::B8G8R8,
         {1, 2, 3, 4, 5, 6},
         SurfaceFormat::A8B8G8R8,
         {1, 2, 3, 0xFF, 4, 5, 6, 0xFF}},
        {"same type copies bytes",
         SurfaceFormat::A8R8G8B8,
         {9, 8, 7, 6},
         SurfaceFormat::A8R8G8B8,
         {9, 8, 7, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Comparing hex strings makes a failure print both byte rows, and a wrong length shows up
        // as well.
        EXPECT_EQ(hex(convertRow(c.dst, c.src, c.input)), hex(c.expected));
    }
}

// Runs 23 x 23 type pairs with 37 pixels each against modelConversion. The seed is fixed and the
// output of std::mt19937 is set by the C++ standard, so a failing pixel can be reproduced.
TEST(SurfaceFormat, IntegerConversionsFollowTheChannelRulesForEveryPair) {
    std::mt19937 random(7);
    const int count = 37;
    for (SurfaceFormat::SurfaceFormatType srcType : kIntegerTypes) {
        for (SurfaceFormat::SurfaceFormatType dstType : kIntegerTypes) {
            const SurfaceFormat src(srcType), dst(dstType);
            const int srcBytes = src.bitsPerPixel() / 8, dstBytes = dst.bitsPerPixel() / 8;
            Bytes input(static_cast<std::size_t>(count * srcBytes));
            for (std::uint8_t& byte : input)
                byte = static_cast<std::uint8_t>(random());
            const Bytes output = convertRow(dst, src, input);
            for (int i = 0; i < count; ++i) {
                // Equal types are copied byte for byte, which the model does not describe: an X
                // byte of 0x12 survives a copy, whereas the model would set it to 0xFF.
                const std::uint32_t expected =
                    srcType == dstType ? readValue(&input[i * srcBytes], srcBytes)
                                       : modelConversion(dst, src, readValue(&input[i * srcBytes], srcBytes));
                // Cuts off the ones that the model leaves above the destination's width, for
                // example keeping 0xFFFFFF for 3 bytes. Four bytes need their own branch because
                // shifting a 32-bit value by 32 is undefined.
                const std::uint32_t keep = dstBytes == 4 ? 0xFFFFFFFFu : (1u << (8 * dstBytes)) - 1;
                ASSERT_EQ(readValue(&output[i * dstBytes], dstBytes), expected & keep)
                    << src.toString() << " to " << dst.toString() << ", pixel " << i;
            }
        }
    }
}

// Looks each index up by hand and then expects the same result as converting that palette entry
// directly, so palette reads must follow the integer channel rules for every entry format in
// kIntegerTypes.
TEST(SurfaceFormat, PaletteSourcesReadTheirEntriesInThePaletteFormat) {
    std::mt19937 random(11);
    for (SurfaceFormat::SurfaceFormatType paletteType : kIntegerTypes) {
        const SurfaceFormat paletteFormat(paletteType);
        const int entryBytes = paletteFormat.bitsPerPixel() / 8;
        // An 8-bit index can reach 255, so the palette needs 256 entries of whatever size its
        // format has.
        Bytes palette(static_cast<std::size_t>(256 * entryBytes));
        for (std::uint8_t& byte : palette)
            byte = static_cast<std::uint8_t>(random());
        // Includes both ends of the index range and a repeated index.
        const Bytes indices = {0, 1, 255, 17, 1};
        for (SurfaceFormat::SurfaceFormatType dstType :
             {SurfaceFormat::A8R8G8B8, SurfaceFormat::R5G6B5, SurfaceFormat::R8G8B8, SurfaceFormat::A8L8}) {
            const SurfaceFormat dst(dstType);
            const int dstBytes = dst.bitsPerPixel() / 8;
            Bytes output(indices.size() * static_cast<std::size_t>(dstBytes));
            ASSERT_TRUE(dst.copyPixels(output.data(), SurfaceFormat(), nullptr,
                                       SurfaceFormat(SurfaceFormat::P8), indices.data(), paletteFormat,
                                       palette.data(), 5));
            for (std::size_t i = 0; i < indices.size(); ++i) {
                const std::uint32_t entry = readValue(&palette[indices[i] * entryBytes], entryBytes);
                const std::uint32_t keep = dstBytes == 4 ? 0xFFFFFFFFu : (1u << (8 * dstBytes)) - 1;
                // When the palette already has the destination's type, the entry must arrive
                // unchanged, including bits that belong to no channel; otherwise the model
                // applies.
                EXPECT_EQ(readValue(&output[i * dstBytes], dstBytes),
                          (dstType == paletteType ? entry : modelConversion(dst, paletteFormat, entry)) &
                              keep)
                    << paletteFormat.toString() << " palette to " << dst.toString() << ", pixel " << i;
            }
        }
    }
}

namespace {

// 16 A8R8G8B8 entries: entry i is a grey of 16 x i with an opaque alpha, except
// entry 1 (red) and entry 2 (green).
Bytes sixteenEntries() {
    Bytes palette;
    for (int i = 0; i < 16; ++i) {
        // The largest grey is 16 * 15 = 240, so the value fits a byte. Entry 0 is black.
        const auto grey = static_cast<std::uint8_t>(16 * i);
        palette.insert(palette.end(), {grey, grey, grey, 0xFF});
    }
    // Entry i starts at byte 4 * i and runs blue, green, red, alpha. The alpha at offset 3 keeps
    // its 0xFF.
    palette[4 * 1 + 0] = 0x00, palette[4 * 1 + 1] = 0x00, palette[4 * 1 + 2] = 0xFF; // red
    palette[4 * 2 + 0] = 0x00, palette[4 * 2 + 1] = 0xFF, palette[4 * 2 + 2] = 0x00; // green
    return palette;
}

} // namespace

// Reading and writing use opposite nibble orders, so a round trip swaps the two pixels of a byte:
// 0x12 comes back as 0x21. Code that handles P4 in both directions has to keep this difference.
TEST(SurfaceFormat, FourBitPaletteReadsTheHighNibbleFirstAndWritesTheLowNibbleFirst) {
    const SurfaceFormat argb(SurfaceFormat::A8R8G8B8);
    const SurfaceFormat p4(SurfaceFormat::P4);
    const Bytes palette = sixteenEntries();

    const Bytes packed = {0x12};
    Bytes colours(8, 0);
    ASSERT_TRUE(argb.copyPixels(colours.data(), SurfaceFormat(), nullptr, p4, packed.data(), argb,
                                palette.data(), 2));
    EXPECT_EQ(hex(colours), "00 00 FF FF 00 FF 00 FF") << "index 1 (red), then index 2 (green)";

    Bytes written = {0x00};
    // The palette now sits in the destination's slot and the colours just decoded are the source.
    // Red matches entry 1, which goes to the low nibble, and green matches entry 2, which goes to
    // the high nibble.
    ASSERT_TRUE(p4.copyPixels(written.data(), argb, palette.data(), argb, colours.data(), SurfaceFormat(),
                              nullptr, 2));
    EXPECT_EQ(hex(written), "21");
}

TEST(SurfaceFormat, PaletteDestinationsGetTheNearestEntry) {
    const SurfaceFormat p8(SurfaceFormat::P8);
    const SurfaceFormat rgb(SurfaceFormat::R8G8B8);

    // Every entry white but 7 and 9, both at distance 10 from black.
    Bytes palette(256 * 4, 0xFF);
    // X8B8G8R8 bytes run red, green, blue, X, so entry 7 is blue 10 and entry 9 is green 10. Black
    // is equally far from both, while green 9 is 1 away from entry 9 but differs from entry 7 in
    // two channels.
    const std::uint8_t seven[4] = {0, 0, 10, 0}, nine[4] = {0, 10, 0, 0};
    std::copy(seven, seven + 4, palette.begin() + 7 * 4);
    std::copy(nine, nine + 4, palette.begin() + 9 * 4);
    const SurfaceFormat paletteFormat(SurfaceFormat::X8B8G8R8);

    struct Case {
        const char* what;
        Bytes colour; // R8G8B8: B, G, R
        std::uint8_t index;
    };
    // White equals 254 of the entries, so the exact match also relies on the lowest index winning.
    const Case cases[] = {
        {"a tie picks the lower index", {0, 0, 0}, 7},
        {"the nearest entry, not the first close one", {0, 9, 0}, 9},
        {"an exact match", {0xFF, 0xFF, 0xFF}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 0xEE is not an expected index, so a destination left unwritten fails the check.
        std::uint8_t index = 0xEE;
        ASSERT_TRUE(p8.copyPixels(&index, paletteFormat, palette.data(), rgb, c.colour.data(),
                                  SurfaceFormat(), nullptr, 1));
        EXPECT_EQ(index, c.index);
    }
}

TEST(SurfaceFormat, PaletteEntriesAreComparedWithoutWideningTheirChannels) {
    // R5G6B5 entries: red 31 reads as 0xF8 and red 30 as 0xF0.
    Bytes palette(256 * 2, 0);
    palette[0] = 0x00, palette[1] = 0xF8;
    palette[2] = 0x00, palette[3] = 0xF0;
    const Bytes red = {0x00, 0x00, 0xF8, 0xFF}; // A8R8G8B8
    std::uint8_t index = 0xEE;
    ASSERT_TRUE(SurfaceFormat(SurfaceFormat::P8)
                    .copyPixels(&index, SurfaceFormat(SurfaceFormat::R5G6B5), palette.data(),
                                SurfaceFormat(SurfaceFormat::A8R8G8B8), red.data(), SurfaceFormat(), nullptr,
                                1));
    // Unwidened, entry 0 equals the source red of 0xF8 and entry 1 is 8 away. Widened through the
    // scale table they would read as 255 and 247, at distances 7 and 1, and index 1 would win
    // instead.
    EXPECT_EQ(index, 0);
}

// Equal types must bypass the palettes, even when these differ in format and contents. Going
// through colours would turn each index into black and then into 0, since the destination palette
// is white throughout and ties pick the lowest index.
TEST(SurfaceFormat, SameTypeCopiesBytesWhateverThePalettes) {
    const Bytes indices = {3, 1, 4, 1, 5};
    const Bytes paletteA(1024, 0x00), paletteB(1024, 0xFF);
    Bytes output(5, 0);
    const SurfaceFormat p8(SurfaceFormat::P8);
    ASSERT_TRUE(p8.copyPixels(output.data(), SurfaceFormat(SurfaceFormat::A8R8G8B8), paletteB.data(), p8,
                              indices.data(), SurfaceFormat(SurfaceFormat::X8B8G8R8), paletteA.data(), 5));
    EXPECT_EQ(output, indices);

    // An odd count of 4-bit pixels copies the byte holding the last one.
    const Bytes nibbles = {0x12, 0x30};
    // Three 4-bit pixels fill one and a half bytes. The second byte is copied whole, so its unused
    // low nibble changes from 0xA to 0 as well.
    Bytes copied = {0xAA, 0xAA};
    const SurfaceFormat p4(SurfaceFormat::P4);
    ASSERT_TRUE(p4.copyPixels(copied.data(), SurfaceFormat(), nullptr, p4, nibbles.data(), SurfaceFormat(),
                              nullptr, 3));
    EXPECT_EQ(copied, nibbles);
}

// Both forms must return false and write nothing for a compressed destination. Callers can
// therefore rely on the return value to know that their buffer still holds its old contents.
TEST(SurfaceFormat, CompressedDestinationsAreLeftUntouchedAndSaySo) {
    const SurfaceFormat argb(SurfaceFormat::A8R8G8B8);
    const Bytes pixels(16 * 4, 0x5A);
    for (SurfaceFormat::SurfaceFormatType type :
         {SurfaceFormat::DXT1, SurfaceFormat::DXT5, SurfaceFormat::RGBA_PVRTC_GL_4BPP,
          SurfaceFormat::ETC1_RGB_4BPP}) {
        const SurfaceFormat compressed(type);
        SCOPED_TRACE(compressed.toString());
        Bytes destination(64, 0xCD);
        EXPECT_FALSE(compressed.copyPixels(destination.data(), SurfaceFormat(), nullptr, argb, pixels.data(),
                                           SurfaceFormat(), nullptr, 16));
        EXPECT_FALSE(compressed.copyPixels(destination.data(), 16, SurfaceFormat(), nullptr, argb,
                                           pixels.data(), 16, SurfaceFormat(), nullptr, 4, 4));
        // Not even from its own type through the surface form.
        EXPECT_FALSE(compressed.copyPixels(destination.data(), 16, SurfaceFormat(), nullptr, compressed,
                                           pixels.data(), 16, SurfaceFormat(), nullptr, 4, 4));
        EXPECT_EQ(destination, Bytes(64, 0xCD));

        // The row form does not decode either.
        EXPECT_FALSE(argb.copyPixels(destination.data(), SurfaceFormat(), nullptr, compressed, pixels.data(),
                                     SurfaceFormat(), nullptr, 4));
        // Checked again because the last call had an uncompressed destination, for which a partial
        // write would be possible. Compressed sources are decoded by the surface form only.
        EXPECT_EQ(destination, Bytes(64, 0xCD));
    }
}

TEST(SurfaceFormat, SurfaceFormFollowsBothPitches) {
    // 3x2 R8G8B8 in rows of 12 bytes into A8B8G8R8 rows of 16 bytes.
    Bytes source(24, 0xEE);
    // Nine pixel bytes fill the start of each 12-byte row, leaving three bytes of 0xEE as padding.
    // Stepping by 9 instead of the pitch would bring that padding into the second output row.
    const Bytes row0 = {1, 2, 3, 4, 5, 6, 7, 8, 9}, row1 = {10, 11, 12, 13, 14, 15, 16, 17, 18};
    std::copy(row0.begin(), row0.end(), source.begin());
    std::copy(row1.begin(), row1.end(), source.begin() + 12);
    Bytes destination(32, 0xCD);
    ASSERT_TRUE(SurfaceFormat(SurfaceFormat::A8B8G8R8)
                    .copyPixels(destination.data(), 16, SurfaceFormat(), nullptr,
                                SurfaceFormat(SurfaceFormat::R8G8B8), source.data(), 12, SurfaceFormat(),
                                nullptr, 3, 2));
    // Blue, green, red is reversed into red, green, blue with alpha added, so 01 02 03 becomes 03
    // 02 01 FF. The last four bytes of each 16-byte row must keep 0xCD, which shows that
    // destination padding is not written.
    EXPECT_EQ(hex(destination), "03 02 01 FF 06 05 04 FF 09 08 07 FF CD CD CD CD "
                                "0C 0B 0A FF 0F 0E 0D FF 12 11 10 FF CD CD CD CD");
}

// A row of three 4-bit pixels ends in the middle of a byte, and the next row must start at the
// pitch rather than at the next nibble. Read as one packed run, the second row would be 0 2 1
// instead of 2 1 0.
TEST(SurfaceFormat, SurfaceFormOfFourBitRowsStartsEachRowOnAByte) {
    const SurfaceFormat argb(SurfaceFormat::A8R8G8B8);
    const Bytes palette = sixteenEntries();
    // 3x2 P4, rows 2 bytes apart: indices 1 2 0 / 2 1 0.
    const Bytes source = {0x12, 0x00, 0x21, 0x00};
    Bytes destination(24, 0);
    ASSERT_TRUE(argb.copyPixels(destination.data(), 12, SurfaceFormat(), nullptr,
                                SurfaceFormat(SurfaceFormat::P4), source.data(), 2, argb, palette.data(), 3,
                                2));
    // Index 0 is the black entry with opaque alpha, 00 00 00 FF, so it differs from the zeros the
    // destination started with.
    EXPECT_EQ(hex(destination), "00 00 FF FF 00 FF 00 FF 00 00 00 FF "
                                "00 FF 00 FF 00 00 FF FF 00 00 00 FF");
}
