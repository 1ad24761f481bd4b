/*
 * Feeds BMP files built in memory to ImageReader and checks the headers it refuses, the formats
 * and palettes it reports and the pixels it returns. Header problems are expected to throw while
 * the reader is constructed, pixel problems only when the surface is read. The pixel tests choose
 * bytes that show where a value came from, so flipped rows, padding and swapped channels are
 * visible in the expected output.
 */
#include "ImageFixtures.h"

#include <gtest/gtest.h>
#include <img/ImageReader.h>
#include <io/IOException.h>
#include <support/ExceptionMessage.h>

namespace img::test {
namespace {

using support::messageOf;

// The stream keeps its default name "memory", which is why that word ends some of the expected
// messages.
lang::Ptr<ImageReader> readBMP(const Bytes& file) {
    return new ImageReader(memoryStream(file), io::FILEFORMAT_BMP);
}

struct HeaderCase {
    const char* what;
    BMP bmp;
    std::string message;
};

// Applies one change to an otherwise well-formed file, so the expected message can be traced to
// that change. A plain function pointer is enough, as the lambdas capture nothing.
BMP with(void (*change)(BMP&)) {
    BMP bmp;
    // Two rows of 2 pixels at 3 bytes, each padded from 6 to 8 bytes.
    bmp.pixels.assign(16, 0);
    change(bmp);
    return bmp;
}

TEST(ImageReaderBMPTest, RefusesBadHeadersWithTheirMessages) {
    // The offset cases sit just below a boundary: with a 2-entry palette the pixels start at 14 +
    // 40 + 8 = 62, and 58 falls in the second entry. Offset 20 falls in the info header, which
    // ends at 54. The 16-bit depth is refused only with the 12-byte header; a later test reads it
    // with the 40-byte one.
    const HeaderCase cases[] = {
        {"108-byte header", with([](BMP& b) { b.infoSize = 108; }),
         "BMP memory header corrupted, header wrong size"},
        {"56-byte header", with([](BMP& b) { b.infoSize = 56; }),
         "BMP memory header corrupted, header wrong size"},
        {"11-byte header", with([](BMP& b) { b.infoSize = 11; }),
         "BMP memory header corrupted, header wrong size"},
        {"16-bit core header", with([](BMP& b) { b.infoSize = 12, b.depth = 16; }),
         "BMP memory header corrupted, invalid bits per pixel (16)"},
        {"2-bit", with([](BMP& b) { b.depth = 2; }),
         "BMP memory header corrupted, invalid bits per pixel (2)"},
        {"two planes", with([](BMP& b) { b.planes = 2; }), "BMP memory header corrupted, invalid planes (2)"},
        {"RLE8", with([](BMP& b) { b.depth = 8, b.compression = 1; }),
         "BMP memory header corrupted, invalid compression (1)"},
        {"300 colours", with([](BMP& b) { b.depth = 8, b.colorsUsed = 300; }),
         "BMP memory header corrupted, invalid no of used colors (300)"},
        {"top-down", with([](BMP& b) { b.height = -2; }), "BMP memory header corrupted, invalid size (2x-2)"},
        {"wider than 16 bits", with([](BMP& b) { b.width = 70000; }),
         "BMP memory header corrupted, invalid size (70000x2)"},
        {"pixels inside the info header", with([](BMP& b) { b.dataOffset = 20; }),
         "BMP memory header corrupted, invalid pixel data offset (20)"},
        {"pixels inside the palette",
         with([](BMP& b) { b.depth = 4, b.colorsUsed = 2, b.palette.assign(8, 0), b.dataOffset = 58; }),
         "BMP memory header corrupted, invalid pixel data offset (58)"},
    };
    for (const HeaderCase& c : cases) {
        const Bytes file = c.bmp.build();
        EXPECT_EQ(messageOf<io::IOException>([&] { readBMP(file); }), c.message) << c.what;
    }
}

TEST(ImageReaderBMPTest, WrongIdFailsBeforeTheInfoHeaderIsRead) {
    // Only the 14-byte file header exists: the id is checked before more is asked of the stream.
    Bytes file = BMP().build();
    file[0] = 'P';
    // If the reader asked for the info header first, the test would see a short-read error in
    // place of the id message.
    file.resize(14);
    EXPECT_EQ(messageOf<io::IOException>([&] { readBMP(file); }), "BMP memory header corrupted, id invalid");
}

TEST(ImageReaderBMPTest, FourBitRowsArePaddedToFourBytes) {
    BMP bmp;
    bmp.width = 9;
    bmp.height = 2;
    bmp.depth = 4;
    bmp.colorsUsed = 2;
    // The file stores entries as B, G, R, X, while the reader reports X8B8G8R8, which lies in
    // memory as R, G, B, X.
    bmp.palette = {0, 0, 0xFF, 0, /**/ 0xFF, 0, 0, 0};            // red, blue (B, G, R, X)
    bmp.pixels = {0x01, 0x01, 0x01, 0x01, 0x10, 0xAA, 0xAA, 0xAA, // bottom row, padded with 0xAA
                  0x11, 0x11, 0x11, 0x11, 0x10, 0xBB, 0xBB, 0xBB};
    lang::Ptr<ImageReader> reader = readBMP(bmp.build());
    EXPECT_EQ(reader->format().type(), SurfaceFormat::P4);
    EXPECT_EQ(reader->paletteFormat().type(), SurfaceFormat::X8B8G8R8);

    // Into its own format each row copies (9 x 4 + 7) / 8 = 5 bytes; the file's first row lands last.
    const SurfaceFormat p4(SurfaceFormat::P4);
    // The pitch of 6 is one more than the 5 bytes of a row. The 0xCC in each sixth byte must
    // survive, which shows that neither the file's padding nor anything else was written there.
    Bytes rows(2 * 6, 0xCC);
    reader->readSurface(rows.data(), 6, 9, 2, p4, nullptr, SurfaceFormat());
    EXPECT_EQ(rows, (Bytes{0x11, 0x11, 0x11, 0x11, 0x10, 0xCC, 0x01, 0x01, 0x01, 0x01, 0x10, 0xCC}));
}

TEST(ImageReaderBMPTest, OddFourBitRowsKeepTheirLastPixelInAPackedDestination) {
    // getMemoryUsage(9, 1) of P4 is 5 bytes: each row starts on a byte and keeps its ninth pixel.
    BMP bmp;
    bmp.width = 9;
    bmp.height = 2;
    bmp.depth = 4;
    bmp.colorsUsed = 2;
    bmp.palette = Bytes(8, 0);
    // The ninth pixel is the high nibble of the fifth byte, 8 in the bottom row and 1 in the top
    // one; the low nibble is unused.
    bmp.pixels = {0x01, 0x23, 0x45, 0x67, 0x80, 0, 0, 0, 0x89, 0xAB, 0xCD, 0xEF, 0x10, 0, 0, 0};
    lang::Ptr<ImageReader> reader = readBMP(bmp.build());
    EXPECT_EQ(readAs(*reader, SurfaceFormat::P4),
              (Bytes{0x89, 0xAB, 0xCD, 0xEF, 0x10, 0x01, 0x23, 0x45, 0x67, 0x80}));
}

TEST(ImageReaderBMPTest, PaletteImagesExpandIntoRGBA) {
    BMP bmp;
    bmp.width = 3;
    bmp.height = 1;
    bmp.depth = 8;
    bmp.colorsUsed = 3;
    bmp.palette = {0x10, 0x20, 0x30, 0x99, /**/ 0x40, 0x50, 0x60, 0x99, /**/ 0x70, 0x80, 0x90, 0x99};
    // Three indices and one byte of row padding. Index 2 selects the entry 70 80 90 in B, G, R
    // order, which comes out as 90 80 70 with alpha FF.
    bmp.pixels = {2, 0, 1, 0};
    lang::Ptr<ImageReader> reader = readBMP(bmp.build());
    // The fourth palette byte is not alpha: the entries are X8B8G8R8, so the pixels come out opaque.
    EXPECT_EQ(readAs(*reader, SurfaceFormat::A8B8G8R8),
              (Bytes{0x90, 0x80, 0x70, 0xFF, 0x30, 0x20, 0x10, 0xFF, 0x60, 0x50, 0x40, 0xFF}));
}

TEST(ImageReaderBMPTest, ColoursUsedZeroReadsAFullPalette) {
    BMP bmp;
    bmp.width = 1;
    bmp.height = 1;
    bmp.depth = 8;
    // With colorsUsed left at 0, an 8-bit file has 2^8 = 256 entries of 4 bytes. A reader that
    // took the 0 literally would look for the palette bytes in the wrong place.
    bmp.palette = ramp(256 * 4);
    bmp.pixels = {255, 0, 0, 0};
    lang::Ptr<ImageReader> reader = readBMP(bmp.build());
    // Entry 255 is the file's last four bytes (B, G, R, X = 0xFC..0xFF) stored R, G, B, X.
    EXPECT_EQ(Bytes(reader->palette() + 4 * 255, reader->palette() + 4 * 256),
              (Bytes{0xFE, 0xFD, 0xFC, 0xFF}));
    // Reading into P8 returns the index itself, without going through the palette.
    EXPECT_EQ(readAs(*reader, SurfaceFormat::P8), Bytes{255});
}

TEST(ImageReaderBMPTest, CoreHeaderReadsThreeByteEntries) {
    BMP bmp;
    bmp.infoSize = 12;
    bmp.width = 2;
    bmp.height = 1;
    bmp.depth = 8;
    // The 12-byte header has no colour count, so the palette has the full 256 entries, here of
    // three bytes each.
    bmp.palette = ramp(256 * 3);
    bmp.pixels = {1, 2, 0, 0};
    lang::Ptr<ImageReader> reader = readBMP(bmp.build());
    // Entry 1 is file bytes 3, 4, 5 as B, G, R and is kept as 5, 4, 3 with 0 in the unused byte.
    // Four-byte steps through the file would give other values from entry 1 on.
    EXPECT_EQ(Bytes(reader->palette() + 4, reader->palette() + 12), (Bytes{5, 4, 3, 0, 8, 7, 6, 0}));
    EXPECT_EQ(readAs(*reader, SurfaceFormat::A8B8G8R8), (Bytes{5, 4, 3, 0xFF, 8, 7, 6, 0xFF}));
}

TEST(ImageReaderBMPTest, ThirtyTwoBitsAreOpaqueWhateverTheFourthByte) {
    BMP bmp;
    bmp.width = 2;
    bmp.height = 1;
    bmp.depth = 32;
    // The fourth bytes differ, 0x00 and 0x7F, so copying them into alpha would show in at least
    // one pixel.
    bmp.pixels = {1, 2, 3, 0x00, 4, 5, 6, 0x7F};
    lang::Ptr<ImageReader> reader = readBMP(bmp.build());
    EXPECT_EQ(reader->format().type(), SurfaceFormat::X8R8G8B8);
    EXPECT_EQ(readAs(*reader, SurfaceFormat::A8R8G8B8), (Bytes{1, 2, 3, 0xFF, 4, 5, 6, 0xFF}));
}

TEST(ImageReaderBMPTest, OwnFormatCopiesRowsBottomUpAfterTheDataOffset) {
    BMP bmp;
    bmp.width = 1;
    bmp.height = 2;
    bmp.extraGap = 6; // the pixel-data offset points past unused bytes
    // One 3-byte pixel and one padding byte per row, bottom row first. The result starts with 4,
    // 5, 6, the last row of the file, and has no padding left.
    bmp.pixels = {1, 2, 3, 0, 4, 5, 6, 0};
    lang::Ptr<ImageReader> reader = readBMP(bmp.build());
    EXPECT_EQ(reader->format().type(), SurfaceFormat::R8G8B8);
    EXPECT_EQ(reader->bitsPerPixel(), 24);
    EXPECT_EQ(readAs(*reader, SurfaceFormat::R8G8B8), (Bytes{4, 5, 6, 1, 2, 3}));
}

TEST(ImageReaderBMPTest, SixteenBitsReadAsR5G5B5) {
    BMP bmp;
    bmp.width = 1;
    bmp.height = 1;
    bmp.depth = 16;
    // Split as R5G6B5, the same bits would give red 15 and green 32, so the expected magenta also
    // rules out that layout.
    bmp.pixels = {0x1F, 0x7C, 0, 0}; // 0x7C1F: red and blue full, green 0
    lang::Ptr<ImageReader> reader = readBMP(bmp.build());
    EXPECT_EQ(readAs(*reader, SurfaceFormat::A8R8G8B8), (Bytes{0xFF, 0, 0xFF, 0xFF}));
}

TEST(ImageReaderBMPTest, TruncatedPixelDataFailsWithTheShortRead) {
    BMP bmp;
    bmp.width = 2;
    bmp.height = 2;
    // The first 8-byte row is complete and the second has a single byte. The header is valid, so
    // construction succeeds and only reading the surface throws.
    bmp.pixels = {1, 2, 3, 4, 5, 6, 0, 0, 9};
    lang::Ptr<ImageReader> reader = readBMP(bmp.build());
    EXPECT_EQ(messageOf<io::IOException>([&] { readAs(*reader, SurfaceFormat::R8G8B8); }),
              "Failed to read 8 bytes from memory");
}

TEST(ImageReaderBMPTest, ASecondReadFindsNoSurfaceLeft) {
    BMP bmp;
    bmp.width = 1;
    bmp.height = 1;
    bmp.pixels = {1, 2, 3, 0};
    lang::Ptr<ImageReader> reader = readBMP(bmp.build());
    readAs(*reader, SurfaceFormat::R8G8B8);
    // The first read used up the only surface, so the second must fail with its own message rather
    // than run on past the end of the data.
    EXPECT_EQ(messageOf<io::IOException>([&] { readAs(*reader, SurfaceFormat::R8G8B8); }),
              "No surface left to read in memory");
}

} // namespace
} // namespace img::test
