/*
 * Checks how ImageReader treats Targa files, from header validation to run-length decoding, colour
 * maps and row order. Tests describe a file with the TGA fixture, build it and open it through
 * readTGA. Headers and unsupported combinations of type and depth are refused during construction,
 * while pixel data is decoded only when readAs asks for it, so damaged pixels surface there. Many
 * tests read into the file's own layout to see the decoded bytes without a conversion.
 */
#include "ImageFixtures.h"

#include <gtest/gtest.h>
#include <img/ImageReader.h>
#include <io/IOException.h>
#include <support/ExceptionMessage.h>

namespace img::test {
namespace {

using support::messageOf;

// No name is given to the stream, which is why the expected messages say "memory".
lang::Ptr<ImageReader> readTGA(const Bytes& file) {
    return new ImageReader(memoryStream(file), io::FILEFORMAT_TGA);
}

// Starts from the fixture's defaults plus 16 zero pixel bytes and lets the caller alter what a
// case is about. The parameter is a plain function pointer, so only lambdas without captures can
// be passed.
TGA with(void (*change)(TGA&)) {
    TGA tga;
    tga.pixels.assign(16, 0);
    change(tga);
    return tga;
}

// Several causes share one message, so the label in each case is what identifies a failure. A map
// may have no more entries than an 8-bit index can reach, which rules out 300, and it must start
// at entry 0. A map that is announced but has no entries is reported as a wrong map type, not a
// wrong length.
TEST(ImageReaderTGATest, RefusesBadHeadersWithTheirMessages) {
    const struct {
        const char* what;
        TGA tga;
        std::string message;
    } cases[] = {
        {"colour-map type 2", with([](TGA& t) { t.colorMapType = 2; }), "Invalid bits per pixel in memory"},
        {"4-bit", with([](TGA& t) { t.depth = 4; }), "Invalid bits per pixel in memory"},
        {"interleaved", with([](TGA& t) { t.descriptor = 0x40; }), "Invalid bits per pixel in memory"},
        {"RLE without depth", with([](TGA& t) { t.imageType = 10, t.depth = 0; }),
         "RLE Targa (memory) not supported with 4-bit images"},
        {"48-bit", with([](TGA& t) { t.depth = 48; }), "Invalid bits per pixel in memory"},
        {"map of 300", with([](TGA& t) { t.colorMapType = 1, t.colorMapLength = 300, t.colorMapBits = 24; }),
         "Invalid color map length in memory"},
        {"map from 1", with([](TGA& t) { t.colorMapType = 1, t.colorMapLength = 2, t.colorMapFirst = 1; }),
         "Invalid color map length in memory"},
        {"empty map", with([](TGA& t) { t.colorMapType = 1, t.imageType = 1, t.depth = 8; }),
         "Invalid color map type in memory"},
        {"40-bit entries",
         with([](TGA& t) { t.colorMapType = 1, t.colorMapLength = 2, t.colorMapBits = 40; }),
         "Invalid color map entry size in memory"},
    };
    for (const auto& c : cases) {
        const Bytes file = c.tga.build();
        EXPECT_EQ(messageOf<io::IOException>([&] { readTGA(file); }), c.message) << c.what;
    }
}

// These headers are well formed one field at a time, but no decoder exists for the type or for its
// pairing with the depth. The defaults show in the messages: cases that leave the type or depth
// alone are reported as type 2 or as 24-bit.
TEST(ImageReaderTGATest, ImageTypesAndDepthsWithoutADecoderAreRefused) {
    const struct {
        const char* what;
        TGA tga;
        std::string message;
    } cases[] = {
        {"no image data", with([](TGA& t) { t.imageType = 0; }), "Unsupported Targa image type 0 in memory"},
        {"undefined type", with([](TGA& t) { t.imageType = 4; }), "Unsupported Targa image type 4 in memory"},
        {"compressed colour-mapped", with([](TGA& t) { t.imageType = 32; }),
         "Unsupported Targa image type 32 in memory"},
        {"8-bit true colour", with([](TGA& t) { t.depth = 8; }),
         "Unsupported 8-bit Targa of image type 2 in memory"},
        {"16-bit colour-map indices", with([](TGA& t) {
             // The map is complete, two entries of three bytes, so only the 16-bit index width can
             // cause the refusal.
             t.imageType = 1, t.depth = 16, t.colorMapType = 1, t.colorMapLength = 2, t.colorMapBits = 24;
             t.colorMap.assign(6, 0x40);
         }),
         "Unsupported 16-bit Targa of image type 1 in memory"},
        {"24-bit greyscale", with([](TGA& t) { t.imageType = 11; }),
         "Unsupported 24-bit Targa of image type 11 in memory"},
        {"colour-mapped without a map", with([](TGA& t) { t.imageType = 1, t.depth = 8; }),
         "Invalid color map type in memory"},
        {"8-bit entries", with([](TGA& t) { t.colorMapType = 1, t.colorMapLength = 2, t.colorMapBits = 8; }),
         "Invalid color map entry size in memory"},
    };
    for (const auto& c : cases) {
        const Bytes file = c.tga.build();
        EXPECT_EQ(messageOf<io::IOException>([&] { readTGA(file); }), c.message) << c.what;
    }
}

TEST(ImageReaderTGATest, FifteenAndSixteenBitColourMapEntriesAreColours) {
    // Both sizes are stored in two bytes and must give the same colours, so the sixteenth bit has
    // no effect on alpha.
    for (const int bits : {15, 16}) {
        TGA tga;
        tga.imageType = 1;
        tga.colorMapType = 1;
        tga.colorMapLength = 3;
        tga.colorMapBits = bits;
        // Entries are little-endian with five bits per channel, red highest. 0x7C00 is full red,
        // 0x83E0 full green plus the top bit, and 0x4210 has 16 in each channel, which widens to
        // 16 * 255 / 31 = 132, or 0x84.
        tga.colorMap = {0x00, 0x7C, /**/ 0xE0, 0x83, /**/ 0x10, 0x42}; // red; green with the top bit; grey
        tga.width = 3;
        tga.height = 1;
        tga.depth = 8;
        tga.pixels = {0, 1, 2};
        lang::Ptr<ImageReader> reader = readTGA(tga.build());
        EXPECT_EQ(readAs(*reader, SurfaceFormat::A8B8G8R8),
                  (Bytes{0xFF, 0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0x84, 0x84, 0x84, 0xFF}))
            << bits;
    }
}

TEST(ImageReaderTGATest, SixteenBitGreyscaleKeepsItsAlpha) {
    TGA tga;
    tga.imageType = 3;
    tga.width = 2;
    tga.height = 1;
    tga.depth = 16;
    tga.descriptor = 0x20;
    // Grey is copied to R, G and B. The second pixel's alpha of 0x40 would turn into 0xFF if the
    // reader took the pair for an opaque colour.
    tga.pixels = {0x80, 0xFF, 0x10, 0x40}; // grey, alpha
    lang::Ptr<ImageReader> reader = readTGA(tga.build());
    EXPECT_EQ(reader->format().type(), SurfaceFormat::A8L8);
    EXPECT_EQ(readAs(*reader, SurfaceFormat::A8B8G8R8),
              (Bytes{0x80, 0x80, 0x80, 0xFF, 0x10, 0x10, 0x10, 0x40}));
}

TEST(ImageReaderTGATest, ThirtyTwoBitsKeepTheirAlpha) {
    TGA tga;
    tga.width = 2;
    tga.height = 1;
    tga.depth = 32;
    // An alpha of 0 has to survive too; treating it as missing alpha would make the first pixel
    // opaque.
    tga.pixels = {1, 2, 3, 0x00, 4, 5, 6, 0x80}; // B, G, R, A
    lang::Ptr<ImageReader> reader = readTGA(tga.build());
    EXPECT_EQ(reader->format().type(), SurfaceFormat::A8R8G8B8);
    EXPECT_EQ(readAs(*reader, SurfaceFormat::A8B8G8R8), (Bytes{3, 2, 1, 0x00, 6, 5, 4, 0x80}));
}

TEST(ImageReaderTGATest, DescriptorBitFiveChoosesTheRowOrder) {
    const struct {
        int descriptor;
        Bytes expected;
    } cases[] = {
        {0x00, {4, 5, 6, 1, 2, 3}}, // bottom-up: the first file row lands last
        {0x20, {1, 2, 3, 4, 5, 6}}, // top-left origin
    };
    for (const auto& c : cases) {
        TGA tga;
        tga.width = 1;
        tga.height = 2;
        tga.descriptor = c.descriptor;
        // Two rows of one 24-bit pixel each, so a flipped image swaps whole triples and leaves the
        // byte order within them alone.
        tga.pixels = {1, 2, 3, 4, 5, 6};
        lang::Ptr<ImageReader> reader = readTGA(tga.build());
        EXPECT_EQ(readAs(*reader, SurfaceFormat::R8G8B8), c.expected) << c.descriptor;
    }
}

// A packet header holds the count minus one in its low seven bits, and its top bit marks a run:
// 0x89 is a run of 10, 0x02 three raw pixels. Whatever exceeds the row is dropped and not carried
// into the next one.
TEST(ImageReaderTGATest, RunLengthPacketsStopAtTheRowEnd) {
    TGA tga;
    tga.imageType = 9;
    tga.width = 5;
    tga.height = 2;
    tga.depth = 8;
    tga.colorMapType = 1;
    tga.colorMapLength = 1;
    tga.colorMapBits = 24;
    // Type 9 needs a map to be accepted. One entry is enough although the indices go up to 23,
    // because reading into P8 copies indices without looking them up.
    tga.colorMap = {0, 0, 0};
    tga.descriptor = 0x20;
    tga.pixels = {
        0x01, 10, 11,     // raw packet of 2
        0x89, 12,         // run of 10 starting 3 pixels before the row end: 3 written, the rest dropped
        0x02, 20, 21, 22, // next row starts with a fresh packet: raw 3
        0x84, 23,         // run of 5 where 2 fit
    };
    const Bytes file = tga.build();
    // The test keeps its own hold on the stream so that it can check afterwards that decoding
    // consumed every byte.
    lang::Ptr<io::InputStream> stream = memoryStream(file);
    lang::Ptr<ImageReader> reader = new ImageReader(stream, io::FILEFORMAT_TGA);
    EXPECT_EQ(readAs(*reader, SurfaceFormat::P8), (Bytes{10, 11, 12, 12, 12, 20, 21, 22, 23, 23}));
    EXPECT_EQ(stream->available(), 0);
}

TEST(ImageReaderTGATest, RawPacketsPastTheRowEndAreReadAndDropped) {
    TGA tga;
    tga.imageType = 10;
    tga.width = 2;
    tga.height = 2;
    tga.depth = 16;
    tga.descriptor = 0x20;
    // The raw packet announces three pixels where two fit. The third, 3 and 0, must still be read,
    // or its first byte would be taken for the next packet header. 0x81 then repeats one pixel
    // twice to fill the second row.
    tga.pixels = {0x02, 1, 0, 2, 0, 3, 0, /**/ 0x81, 4, 0};
    lang::Ptr<ImageReader> reader = readTGA(tga.build());
    EXPECT_EQ(readAs(*reader, SurfaceFormat::R5G5B5), (Bytes{1, 0, 2, 0, 4, 0, 4, 0}));
}

TEST(ImageReaderTGATest, ColourMapEntriesBecomeX8B8G8R8) {
    TGA tga;
    tga.imageType = 1;
    tga.colorMapType = 1;
    tga.colorMapLength = 2;
    tga.colorMapBits = 24;
    // The palette is kept with red in the first byte, so loading swaps the outer bytes. Pixel 1
    // picks the second entry, whose 0x40, 0x50, 0x60 come back in that order since A8R8G8B8 also
    // starts with blue. The unused fourth palette byte reads as opaque.
    tga.colorMap = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60}; // B, G, R
    tga.width = 2;
    tga.height = 1;
    tga.depth = 8;
    tga.pixels = {1, 0};
    lang::Ptr<ImageReader> reader = readTGA(tga.build());
    EXPECT_EQ(reader->format().type(), SurfaceFormat::P8);
    EXPECT_EQ(reader->paletteFormat().type(), SurfaceFormat::X8B8G8R8);
    EXPECT_EQ(readAs(*reader, SurfaceFormat::A8R8G8B8),
              (Bytes{0x40, 0x50, 0x60, 0xFF, 0x10, 0x20, 0x30, 0xFF}));
}

TEST(ImageReaderTGATest, GreyscaleWithoutMapReadsAsGrey) {
    TGA tga;
    tga.imageType = 3;
    tga.width = 3;
    tga.height = 1;
    tga.depth = 8;
    // Black, a middle value and white: each has to come out equal in the three channels and
    // opaque.
    tga.pixels = {0, 0x80, 0xFF};
    lang::Ptr<ImageReader> reader = readTGA(tga.build());
    EXPECT_EQ(readAs(*reader, SurfaceFormat::A8B8G8R8),
              (Bytes{0, 0, 0, 0xFF, 0x80, 0x80, 0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(ImageReaderTGATest, IdFieldIsSkipped) {
    TGA tga;
    // The field lies ahead of the pixels, so leaving it unskipped would shift the data by seven
    // bytes.
    tga.idLength = 7;
    tga.width = 1;
    tga.height = 1;
    tga.pixels = {1, 2, 3};
    lang::Ptr<ImageReader> reader = readTGA(tga.build());
    EXPECT_EQ(readAs(*reader, SurfaceFormat::R8G8B8), (Bytes{1, 2, 3}));
}

TEST(ImageReaderTGATest, TruncatedRunLengthDataFailsWithTheShortRead) {
    TGA tga;
    tga.imageType = 10;
    tga.width = 4;
    tga.height = 1;
    tga.depth = 24;
    // The raw packet promises four pixels of three bytes, 12 in all, and four bytes follow.
    // Construction succeeds because the packets are not examined until the surface is read.
    tga.pixels = {0x03, 1, 2, 3, 4};
    lang::Ptr<ImageReader> reader = readTGA(tga.build());
    EXPECT_EQ(messageOf<io::IOException>([&] { readAs(*reader, SurfaceFormat::R8G8B8); }),
              "Failed to read 12 bytes from memory");
}

} // namespace
} // namespace img::test
