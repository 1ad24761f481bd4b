/*
 * Builds PVR files in memory, in the version 3 and the legacy layout, and checks what ImageReader
 * makes of them. A test fills in a PVR3 or PVRLegacy, turns it into bytes with build() and opens
 * them through readPVR. The header is judged during construction, so refusals are expected from
 * that call alone. Pixels are then taken with readAs, which returns the current surface and moves
 * the reader on to the next, so questions about a surface's size must come before the read that
 * consumes it.
 */
#include "ImageFixtures.h"

#include <gtest/gtest.h>
#include <img/ImageReader.h>
#include <io/IOException.h>
#include <lang/Exception.h>
#include <support/ExceptionMessage.h>

namespace img::test {
namespace {

using support::messageOf;

// Callers pass a temporary and read surfaces after it is gone, so the reader or its stream must
// hold the bytes itself. The expected messages quote the name given here.
lang::Ptr<ImageReader> readPVR(const Bytes& file) {
    return new ImageReader(memoryStream(file, "tex.pvr"), io::FILEFORMAT_PVR);
}

// Packs four characters with the first in the lowest byte: "rgba" gives 0x61626772, the value
// quoted in the refusal message for an unknown layout. The array reference accepts exactly four
// characters plus the terminator, so shorter names must be padded with \0. Going through uint8_t
// keeps a negative char from spreading its sign bit over the higher bytes.
constexpr uint32_t letters(const char (&text)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24;
}

TEST(ImageReaderPVRTest, Version3MipChainOfPVRTC4) {
    // At 4 bits per pixel the 256x256 level takes 256 * 256 / 2 = 32768 bytes, and each halving of
    // the side divides that by four. The smallest amount stored is 32 bytes, an 8x8 area, so the
    // 4x4, 2x2 and 1x1 levels cost as much as the 8x8 one.
    const int sizes[] = {32768, 8192, 2048, 512, 128, 32, 32, 32, 32};
    PVR3 pvr;
    pvr.width = pvr.height = 256;
    pvr.mipLevels = 9;
    // Metadata sits between the header and the pixels. If the reader failed to step over it, level
    // 0 would begin with 0xAB instead of 1.
    pvr.metadata = Bytes(12, 0xAB);
    uint8_t fill = 1;
    // Each level is filled with its own number, 1 to 9, so a wrong offset or length shows up as a
    // neighbour's value.
    for (const int size : sizes)
        pvr.data.resize(pvr.data.size() + static_cast<size_t>(size), fill++);

    lang::Ptr<ImageReader> reader = readPVR(pvr.build());
    EXPECT_EQ(reader->format().type(), SurfaceFormat::RGBA_PVRTC_GL_4BPP);
    EXPECT_EQ(reader->mipLevels(), 9);
    EXPECT_EQ(reader->surfaceCount(), 9);
    const SurfaceFormat pvrtc(SurfaceFormat::RGBA_PVRTC_GL_4BPP);
    for (int level = 0; level < 9; ++level) {
        const int expectedSide = 256 >> level;
        EXPECT_EQ(reader->surfaceWidth(), expectedSide) << level;
        EXPECT_EQ(reader->surfaceHeight(), expectedSide) << level;
        // Read into its own format, a compressed surface is copied unchanged.
        const Bytes surface = readAs(*reader, pvrtc);
        EXPECT_EQ(surface, Bytes(static_cast<size_t>(sizes[level]), static_cast<uint8_t>(level + 1)))
            << level;
    }
}

TEST(ImageReaderPVRTest, Version3FormatsFromNumbersAndChannelLayouts) {
    // With high at zero, low is a plain format number. Otherwise low holds the channel letters and
    // high their bit counts, one byte per channel with the first letter in the lowest byte: "rgba"
    // with 0x01050505 means 5 bits each for r, g and b and 1 for a. The names in SurfaceFormat may
    // list the channels the other way round, as "rgba" with four eights is A8B8G8R8.
    const struct {
        uint32_t low;
        uint32_t high;
        SurfaceFormat::SurfaceFormatType format;
    } cases[] = {
        {0, 0, SurfaceFormat::RGB_PVRTC_GL_2BPP},
        {1, 0, SurfaceFormat::RGBA_PVRTC_GL_2BPP},
        {2, 0, SurfaceFormat::RGB_PVRTC_GL_4BPP},
        {6, 0, SurfaceFormat::ETC1_RGB_4BPP},
        {7, 0, SurfaceFormat::DXT1},
        {9, 0, SurfaceFormat::DXT3},
        {11, 0, SurfaceFormat::DXT5},
        {letters("a\0\0\0"), 0x08, SurfaceFormat::A8},
        {letters("l\0\0\0"), 0x08, SurfaceFormat::L8},
        {letters("la\0\0"), 0x0808, SurfaceFormat::A8L8},
        {letters("rgb\0"), 0x050605, SurfaceFormat::R5G6B5},
        {letters("rgb\0"), 0x080808, SurfaceFormat::B8G8R8},
        {letters("rgba"), 0x01050505, SurfaceFormat::R5G5B5A1},
        {letters("rgba"), 0x04040404, SurfaceFormat::R4G4B4A4},
        {letters("rgba"), 0x08080808, SurfaceFormat::A8B8G8R8},
        {letters("bgra"), 0x08080808, SurfaceFormat::A8R8G8B8},
    };
    for (const auto& c : cases) {
        PVR3 pvr;
        pvr.formatLow = c.low;
        pvr.formatHigh = c.high;
        pvr.width = pvr.height = 4;
        // The data must cover what the header promises, or the constructor would refuse the file
        // before its format could be checked.
        pvr.data.resize(static_cast<size_t>(SurfaceFormat(c.format).getMemoryUsage(4, 4)));
        lang::Ptr<ImageReader> reader = readPVR(pvr.build());
        EXPECT_EQ(reader->format().type(), c.format) << c.low << "/" << c.high;
        // Here the bit count follows from the format; a legacy file reports the one in its header
        // instead.
        EXPECT_EQ(reader->bitsPerPixel(), SurfaceFormat(c.format).bitsPerPixel());
    }
}

TEST(ImageReaderPVRTest, UnknownFormatsAreRefusedWithTheirMessages) {
    // The three files fail on different paths: a version 3 format number, a version 3 channel
    // layout whose four letters come with only three bit counts, and a legacy pixel type. The
    // layout is reported in hexadecimal, the other two in decimal, so 0x14 appears as 20.
    PVR3 number;
    number.formatLow = 4;
    PVR3 layout;
    layout.formatLow = letters("rgba");
    layout.formatHigh = 0x00050605;
    PVRLegacy legacy;
    legacy.flags = 0x14;
    const struct {
        Bytes file;
        std::string message;
    } cases[] = {
        {number.build(), "Unsupported surface format 4 while reading PVR texture: tex.pvr"},
        {layout.build(),
         "Unsupported surface format 0x50605 (channels 0x61626772) while reading PVR texture: tex.pvr"},
        {legacy.build(), "Unsupported surface format 20 while reading PVR texture: tex.pvr"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(messageOf<lang::Exception>([&] { readPVR(c.file); }), c.message);
}

TEST(ImageReaderPVRTest, LegacyPixelTypesAndAlphaFlag) {
    // The low byte selects the pixel type and 0x8000 marks alpha, which decides between the RGB
    // and RGBA variants of PVRTC. The case with 0x1000 makes sure that another high bit is not
    // mistaken for it. Types such as 0x10 and 0x12 have alpha without the flag.
    const struct {
        uint32_t flags;
        SurfaceFormat::SurfaceFormatType format;
    } cases[] = {
        {0x19 | 0x8000, SurfaceFormat::RGBA_PVRTC_GL_4BPP},
        {0x19, SurfaceFormat::RGB_PVRTC_GL_4BPP},
        {0x18 | 0x8000, SurfaceFormat::RGBA_PVRTC_GL_2BPP},
        {0x18 | 0x1000, SurfaceFormat::RGB_PVRTC_GL_2BPP},
        {0x10, SurfaceFormat::R4G4B4A4},
        {0x11, SurfaceFormat::R5G5B5A1},
        {0x12, SurfaceFormat::A8B8G8R8},
        {0x13, SurfaceFormat::R5G6B5},
        {0x15, SurfaceFormat::B8G8R8},
        {0x16, SurfaceFormat::L8},
        {0x17, SurfaceFormat::A8L8},
        {0x1A, SurfaceFormat::A8R8G8B8},
        {0x20, SurfaceFormat::DXT1},
        {0x22, SurfaceFormat::DXT3},
        {0x24, SurfaceFormat::DXT5},
        {0x36, SurfaceFormat::ETC1_RGB_4BPP},
    };
    for (const auto& c : cases) {
        PVRLegacy pvr;
        pvr.flags = c.flags;
        pvr.bitCount = 7; // the reader reports the header's bit count, whatever the format
        pvr.data.resize(static_cast<size_t>(SurfaceFormat(c.format).getMemoryUsage(8, 8)));
        lang::Ptr<ImageReader> reader = readPVR(pvr.build());
        EXPECT_EQ(reader->format().type(), c.format) << std::hex << c.flags;
        EXPECT_EQ(reader->bitsPerPixel(), 7);
        EXPECT_EQ(reader->mipLevels(), 1);
        EXPECT_EQ(reader->surfaceCount(), 1);
    }
}

// A legacy file stores one surface's whole mip chain before the next surface begins. Its mip count
// leaves out the top level, so a count of 2 gives three levels, and two surfaces give six reads.
TEST(ImageReaderPVRTest, LegacySurfacesHoldTheirLevelsInOrder) {
    PVRLegacy pvr;
    pvr.width = 4;
    pvr.height = 2;
    pvr.mipCount = 2; // 4x2, 2x1, 1x1
    pvr.flags = 0x16; // L8
    pvr.surfaces = 2;
    // One L8 chain takes 8 + 2 + 1 = 11 bytes, so the second surface starts at value 11. The
    // height stays at 1 once it gets there, which makes the last level 1x1.
    pvr.data = ramp(2 * (8 + 2 + 1));
    lang::Ptr<ImageReader> reader = readPVR(pvr.build());
    EXPECT_EQ(reader->mipLevels(), 3);
    EXPECT_EQ(reader->surfaceCount(), 6);
    const struct {
        int width, height;
        Bytes pixels;
    } expected[] = {
        {4, 2, {0, 1, 2, 3, 4, 5, 6, 7}},         {2, 1, {8, 9}},   {1, 1, {10}},
        {4, 2, {11, 12, 13, 14, 15, 16, 17, 18}}, {2, 1, {19, 20}}, {1, 1, {21}},
    };
    for (const auto& surface : expected) {
        EXPECT_EQ(reader->surfaceWidth(), surface.width);
        EXPECT_EQ(reader->surfaceHeight(), surface.height);
        EXPECT_EQ(readAs(*reader, SurfaceFormat::L8), surface.pixels);
    }
    // The six surfaces are used up, so a seventh read must fail instead of starting over.
    EXPECT_EQ(messageOf<io::IOException>([&] { readAs(*reader, SurfaceFormat::L8); }),
              "No surface left to read in tex.pvr");
}

// Version 3 groups the data by level, yet the reader hands it out face by face. Level 0 takes 6 *
// 4 = 24 bytes, so face 0 is read from offsets 0 and 24, face 1 from 4 and 25. Reading the file
// straight through would return face 1 where level 1 of face 0 is expected.
TEST(ImageReaderPVRTest, CubeFacesFollowTheirMipLevels) {
    PVR3 pvr;
    pvr.formatLow = letters("l\0\0\0");
    pvr.formatHigh = 0x08;
    pvr.width = pvr.height = 2;
    pvr.mipLevels = 2;
    pvr.faces = 6;
    // File order: level 0 of faces 0 to 5, then level 1 of faces 0 to 5.
    for (int face = 0; face < 6; ++face)
        pvr.data.insert(pvr.data.end(), 4, static_cast<uint8_t>(face));
    for (int face = 0; face < 6; ++face)
        pvr.data.push_back(static_cast<uint8_t>(0x10 + face));
    lang::Ptr<ImageReader> reader = readPVR(pvr.build());
    EXPECT_EQ(reader->surfaceCount(), 12);
    for (int face = 0; face < 6; ++face) {
        EXPECT_EQ(readAs(*reader, SurfaceFormat::L8), Bytes(4, static_cast<uint8_t>(face)));
        EXPECT_EQ(readAs(*reader, SurfaceFormat::L8), Bytes{static_cast<uint8_t>(0x10 + face)});
    }
}

// Two surfaces of three slices make six 1x1 images for a single level. They count as one surface,
// and the last one in the file, 6, is what remains.
TEST(ImageReaderPVRTest, LaterSlicesReplaceEarlierOnes) {
    PVR3 pvr;
    pvr.formatLow = letters("l\0\0\0");
    pvr.formatHigh = 0x08;
    pvr.width = pvr.height = 1;
    pvr.depth = 3;
    pvr.surfaces = 2;
    pvr.data = {1, 2, 3, 4, 5, 6};
    lang::Ptr<ImageReader> reader = readPVR(pvr.build());
    EXPECT_EQ(reader->surfaceCount(), 1);
    EXPECT_EQ(readAs(*reader, SurfaceFormat::L8), Bytes{6});
}

TEST(ImageReaderPVRTest, CountsThatDisagreeWithTheDataAreRefused) {
    PVRLegacy manySurfaces;
    // A single 8x8 surface of 4 bytes per pixel already uses up the 256 bytes supplied below.
    manySurfaces.surfaces = 1000000;
    manySurfaces.data.resize(8 * 8 * 4);
    PVRLegacy manyLevels;
    // Adding the top level to this count still fits a signed 32-bit integer, so the refusal has to
    // come from the amount of data and not from an overflow.
    manyLevels.mipCount = 0x7FFFFFF0;
    manyLevels.data.resize(8 * 8 * 4);
    PVR3 hugeLevel;
    // No data is supplied either, so the expected message also fixes the order: the size limit is
    // checked before the data is measured.
    hugeLevel.width = hugeLevel.height = 0x40000;
    PVR3 manyFaces;
    // In 32 bits the product of these two counts wraps to exactly 1, and the 32 bytes below would
    // then look sufficient. Multiplied by 32 bytes it exceeds 64 bits as well, so the check must
    // not rely on a plain product.
    manyFaces.faces = 0x7FFFFFFF;
    manyFaces.depth = 0x7FFFFFFF;
    manyFaces.data.resize(32);
    PVR3 shortData;
    // One byte less than the smallest PVRTC level.
    shortData.data.resize(31);
    const struct {
        const char* what;
        Bytes file;
        std::string message;
    } cases[] = {
        {"surfaces", manySurfaces.build(),
         "PVR tex.pvr header corrupted, its surfaces need more data than the file holds"},
        {"levels", manyLevels.build(),
         "PVR tex.pvr header corrupted, its surfaces need more data than the file holds"},
        {"level size", hugeLevel.build(), "Image tex.pvr is too large (262144x262144)"},
        {"faces and slices", manyFaces.build(),
         "PVR tex.pvr header corrupted, its surfaces need more data than the file holds"},
        {"short data", shortData.build(),
         "PVR tex.pvr header corrupted, its surfaces need more data than the file holds"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(messageOf<io::IOException>([&] { readPVR(c.file); }), c.message) << c.what;
}

// When the stream can't tell its size, the header has to be checked against the bytes it really
// delivers. Two surfaces of 256 bytes are present: declaring three must fail, while declaring two
// uses the data exactly and must pass.
TEST(ImageReaderPVRTest, StreamsOfUnknownSizeAreCheckedAgainstWhatTheyHold) {
    PVRLegacy pvr;
    pvr.surfaces = 3;
    pvr.data.resize(8 * 8 * 4 * 2);
    const std::string message = messageOf<io::IOException>(
        [&] { ImageReader(lang::Ptr<io::InputStream>(new UnsizedStream(pvr.build())), io::FILEFORMAT_PVR); });
    EXPECT_EQ(message, "PVR unsized header corrupted, its surfaces need more data than the file holds");

    pvr.surfaces = 2;
    ImageReader reader(lang::Ptr<io::InputStream>(new UnsizedStream(pvr.build())), io::FILEFORMAT_PVR);
    EXPECT_EQ(reader.surfaceCount(), 2);
}

// Zero surfaces is a valid legacy header: construction succeeds without pixel data, and the first
// read fails just as a read past the last surface does.
TEST(ImageReaderPVRTest, NoSurfacesDeclaredGivesNothingToRead) {
    PVRLegacy pvr;
    pvr.surfaces = 0;
    lang::Ptr<ImageReader> reader = readPVR(pvr.build());
    EXPECT_EQ(reader->mipLevels(), 1);
    EXPECT_EQ(reader->surfaceCount(), 0);
    EXPECT_EQ(messageOf<io::IOException>([&] { readAs(*reader, SurfaceFormat::A8B8G8R8); }),
              "No surface left to read in tex.pvr");
}

// A side of 0 is raised to 1, and the 1x1 level still occupies the 32-byte minimum.
TEST(ImageReaderPVRTest, ZeroSizedTexturesHaveOnePixelLevels) {
    PVR3 pvr;
    pvr.width = 0;
    pvr.height = 0;
    pvr.data.resize(32);
    lang::Ptr<ImageReader> reader = readPVR(pvr.build());
    EXPECT_EQ(reader->surfaceWidth(), 1);
    EXPECT_EQ(reader->surfaceHeight(), 1);
    EXPECT_EQ(readAs(*reader, SurfaceFormat::RGBA_PVRTC_GL_4BPP).size(), 32u);
}

TEST(ImageReaderPVRTest, LegacyHeadersOfAnotherSizeAreRefused) {
    // One size on each side of the standard 52-byte legacy header, so neither a shorter nor a
    // longer one gets through.
    for (const uint32_t size : {44u, 60u}) {
        PVRLegacy pvr;
        pvr.headerSize = size;
        EXPECT_EQ(messageOf<io::IOException>([&] { readPVR(pvr.build()); }),
                  "PVR tex.pvr header corrupted, header wrong size (" + std::to_string(size) + ")");
    }
}

TEST(ImageReaderPVRTest, HeadersThatDescribeNoTextureAreRefused) {
    // Both files carry pixel data, so the refusal must come from the header field under test. A
    // count of 0 is invalid here because version 3 includes the top level in its count, unlike the
    // legacy header.
    PVR3 noLevels;
    noLevels.mipLevels = 0;
    noLevels.data.resize(32);
    PVRLegacy otherTag;
    otherTag.tag = 0x21525651;
    otherTag.data.resize(8 * 8 * 4);
    const struct {
        const char* what;
        Bytes file;
        std::string message;
    } cases[] = {
        {"no mip level", noLevels.build(), "PVR tex.pvr header corrupted, invalid mip-map count (0)"},
        {"legacy tag", otherTag.build(), "PVR tex.pvr header corrupted, tag invalid"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(messageOf<io::IOException>([&] { readPVR(c.file); }), c.message) << c.what;
}

TEST(ImageReaderPVRTest, ShortHeaderFailsWithTheShortRead) {
    Bytes file = PVR3().build();
    // Enough for the leading four bytes but not for the other 48 of the 52-byte header. The
    // message gives the count that was asked for, not the 26 bytes left.
    file.resize(30);
    EXPECT_EQ(messageOf<io::IOException>([&] { readPVR(file); }), "Failed to read 48 bytes from tex.pvr");
}

TEST(ImageReaderPVRTest, UncompressedSurfacesConvert) {
    PVR3 pvr;
    pvr.formatLow = letters("rgba");
    pvr.formatHigh = 0x08080808;
    pvr.width = 2;
    pvr.height = 1;
    pvr.data = {1, 2, 3, 4, 5, 6, 7, 8};
    lang::Ptr<ImageReader> reader = readPVR(pvr.build());
    // The format names list channels from the highest bits down, so in memory A8B8G8R8 is R, G, B,
    // A and A8R8G8B8 is B, G, R, A. The conversion therefore swaps the first and third byte of
    // each pixel.
    EXPECT_EQ(readAs(*reader, SurfaceFormat::A8R8G8B8), (Bytes{3, 2, 1, 4, 7, 6, 5, 8}));
}

} // namespace
} // namespace img::test
