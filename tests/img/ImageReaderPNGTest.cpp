#include "ImageFixtures.h"

#include <gtest/gtest.h>
#include <img/ImageReader.h>
#include <io/IOException.h>
#include <random>
#include <support/ExceptionMessage.h>

namespace img::test {
namespace {

using support::messageOf;

lang::Ptr<ImageReader> readPNG(const Bytes& file) {
    return new ImageReader(memoryStream(file, "pic.png"), io::FILEFORMAT_PNG);
}

/// Random rows for a PNG of the given layout; palette images index only the entries they have.
PNG randomPNG(int colorType, int bitDepth, bool interlaced, int width, int height, uint32_t seed) {
    PNG png;
    png.width = width;
    png.height = height;
    png.colorType = colorType;
    png.bitDepth = bitDepth;
    png.interlaced = interlaced;
    std::mt19937 random(seed);
    png.rows.resize(static_cast<size_t>(png.rowBytes()) * static_cast<size_t>(height));
    for (uint8_t& byte : png.rows)
        byte = static_cast<uint8_t>(random());
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        const int entries = 1 << bitDepth;
        for (int i = 0; i < entries; ++i)
            png.palette.push_back(png_color{static_cast<png_byte>(random()), static_cast<png_byte>(random()),
                                            static_cast<png_byte>(random())});
    }
    return png;
}

TEST(ImageReaderPNGTest, EveryLayoutDecodesLikeLibpngsSimplifiedReader) {
    const struct {
        int colorType;
        std::vector<int> depths;
    } layouts[] = {
        {PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}}, {PNG_COLOR_TYPE_RGB, {8, 16}},
        {PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}},  {PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}},
        {PNG_COLOR_TYPE_RGB_ALPHA, {8, 16}},
    };
    const SurfaceFormat rgba(SurfaceFormat::A8B8G8R8);
    uint32_t seed = 1;
    for (const auto& layout : layouts) {
        for (const int depth : layout.depths) {
            PNG png = randomPNG(layout.colorType, depth, false, 13, 11, seed++);
            // The reference is the simplified reader on the plain file: on interlaced 16-bit files it
            // disagrees with its own plain result, while the interlaced file holds the same picture.
            const Bytes expected = simplifiedRGBA(png.build());
            for (const bool interlaced : {false, true}) {
                png.interlaced = interlaced;
                lang::Ptr<ImageReader> reader = readPNG(png.build());
                EXPECT_EQ(readAs(*reader, rgba), expected) << "colour type " << layout.colorType << ", "
                                                           << depth << " bits, interlaced " << interlaced;
            }
        }
    }
}

TEST(ImageReaderPNGTest, FormatFollowsTheColourTypeAfterExpansion) {
    const struct {
        int colorType;
        int depth;
        bool trns;
        SurfaceFormat::SurfaceFormatType format;
    } cases[] = {
        {PNG_COLOR_TYPE_GRAY, 2, false, SurfaceFormat::L8},
        {PNG_COLOR_TYPE_GRAY, 8, false, SurfaceFormat::L8},
        {PNG_COLOR_TYPE_GRAY, 16, false, SurfaceFormat::L8},
        {PNG_COLOR_TYPE_GRAY, 4, true, SurfaceFormat::A8L8},
        {PNG_COLOR_TYPE_GRAY, 16, true, SurfaceFormat::A8L8},
        {PNG_COLOR_TYPE_RGB, 8, false, SurfaceFormat::B8G8R8},
        {PNG_COLOR_TYPE_RGB, 8, true, SurfaceFormat::B8G8R8}, // the 8-bit tRNS colour is not applied
        {PNG_COLOR_TYPE_RGB, 16, true, SurfaceFormat::A8B8G8R8},
        {PNG_COLOR_TYPE_PALETTE, 4, false, SurfaceFormat::B8G8R8},
        {PNG_COLOR_TYPE_PALETTE, 4, true, SurfaceFormat::A8B8G8R8},
        {PNG_COLOR_TYPE_PALETTE, 8, true, SurfaceFormat::P8},
        {PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, SurfaceFormat::A8L8},
        {PNG_COLOR_TYPE_RGB_ALPHA, 16, false, SurfaceFormat::A8B8G8R8},
    };
    for (const auto& c : cases) {
        PNG png = randomPNG(c.colorType, c.depth, false, 3, 2, 7);
        if (c.trns && c.colorType == PNG_COLOR_TYPE_PALETTE) {
            png.trnsAlpha = {0x00};
        } else if (c.trns) {
            png.hasTrnsColor = true;
            png.trnsColor.gray = png.trnsColor.red = png.trnsColor.green = png.trnsColor.blue = 1;
        }
        lang::Ptr<ImageReader> reader = readPNG(png.build());
        EXPECT_EQ(reader->format().type(), c.format) << c.colorType << "/" << c.depth << "/" << c.trns;
        EXPECT_EQ(reader->bitsPerPixel(), reader->format().bitsPerPixel());
        // The decoded rows are what the format says: as many bytes as the surface holds, no more.
        EXPECT_EQ(readAs(*reader, reader->format()).size(),
                  static_cast<size_t>(reader->format().getMemoryUsage(3, 2)));
    }
}

TEST(ImageReaderPNGTest, EightBitPaletteKeepsIndicesAndTakesTRNSAlpha) {
    PNG png;
    png.width = 3;
    png.height = 1;
    png.colorType = PNG_COLOR_TYPE_PALETTE;
    png.bitDepth = 8;
    png.palette = {{0x10, 0x20, 0x30}, {0x40, 0x50, 0x60}, {0x70, 0x80, 0x90}};
    png.trnsAlpha = {0x00, 0x80};
    png.rows = {2, 1, 0};
    lang::Ptr<ImageReader> reader = readPNG(png.build());
    EXPECT_EQ(reader->format().type(), SurfaceFormat::P8);
    EXPECT_EQ(reader->paletteFormat().type(), SurfaceFormat::A8R8G8B8);
    // Entries are B, G, R, A; those the chunk does not cover are opaque, those past the PLTE all 0xFF.
    EXPECT_EQ(Bytes(reader->palette(), reader->palette() + 16),
              (Bytes{0x30, 0x20, 0x10, 0x00, 0x60, 0x50, 0x40, 0x80, 0x90, 0x80, 0x70, 0xFF, 0xFF, 0xFF, 0xFF,
                     0xFF}));
    EXPECT_EQ(readAs(*reader, SurfaceFormat::P8), (Bytes{2, 1, 0}));
}

TEST(ImageReaderPNGTest, TwoBitGreyWidensToEightBits) {
    PNG png;
    png.width = 4;
    png.height = 1;
    png.colorType = PNG_COLOR_TYPE_GRAY;
    png.bitDepth = 2;
    png.rows = {0b00011011};
    lang::Ptr<ImageReader> reader = readPNG(png.build());
    EXPECT_EQ(reader->format().type(), SurfaceFormat::L8);
    EXPECT_EQ(readAs(*reader, SurfaceFormat::L8), (Bytes{0x00, 0x55, 0xAA, 0xFF}));
}

TEST(ImageReaderPNGTest, SixteenBitChannelsScaleToEightBits) {
    PNG png;
    png.width = 2;
    png.height = 1;
    png.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    png.bitDepth = 16;
    png.rows = {0xFF, 0xFF, 0x00, 0x00, 0x80, 0x80, 0x01, 0x01, // little-endian halves of each channel
                0x00, 0x10, 0xFF, 0xEF, 0x34, 0x12, 0x00, 0xFF};
    // Scaled with rounding: 0xFF00 gives 0xFE where dropping the low byte would give 0xFF.
    lang::Ptr<ImageReader> reader = readPNG(png.build());
    EXPECT_EQ(readAs(*reader, SurfaceFormat::A8B8G8R8),
              (Bytes{0xFF, 0x00, 0x80, 0x01, 0x10, 0xEF, 0x12, 0xFE}));
}

TEST(ImageReaderPNGTest, OtherDataFailsTheSignatureCheck) {
    for (const Bytes& file :
         {Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, Bytes{0x89, 'P', 'N'}, Bytes{}}) {
        EXPECT_EQ(messageOf<io::IOException>([&] { readPNG(file); }),
                  "png_check_sig failed while loading \"pic.png\". File is not png?");
    }
}

TEST(ImageReaderPNGTest, TruncatedFilesThrowInsteadOfEndingTheProcess) {
    const Bytes file = randomPNG(PNG_COLOR_TYPE_RGB_ALPHA, 8, false, 64, 64, 3).build();
    for (const size_t size : {size_t{12}, size_t{40}, file.size() / 2, file.size() - 20}) {
        const Bytes cut(file.begin(), file.begin() + static_cast<ptrdiff_t>(size));
        const std::string message = messageOf<io::IOException>([&] {
            lang::Ptr<ImageReader> reader = readPNG(cut);
            readAs(*reader, SurfaceFormat::A8B8G8R8);
        });
        EXPECT_EQ(message.rfind("PNG pic.png reading failed: ", 0), 0u) << size << ": " << message;
    }
}

TEST(ImageReaderPNGTest, CorruptImageDataThrows) {
    Bytes file = randomPNG(PNG_COLOR_TYPE_RGB, 8, false, 32, 32, 4).build();
    const size_t idat = std::string(file.begin(), file.end()).find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    file[idat + 10] ^= 0xFF; // breaks the chunk's CRC
    lang::Ptr<ImageReader> reader = readPNG(file);
    EXPECT_THROW(readAs(*reader, SurfaceFormat::B8G8R8), io::IOException);
    // The failed surface is used up; asking again reports that instead of decoding garbage.
    EXPECT_EQ(messageOf<io::IOException>([&] { readAs(*reader, SurfaceFormat::B8G8R8); }),
              "No surface left to read in pic.png");
}

TEST(ImageReaderPNGTest, ReaderDestroyedBeforeItsSurfaceReleasesTheDecoder) {
    const Bytes file = randomPNG(PNG_COLOR_TYPE_RGB, 8, true, 8, 8, 5).build();
    lang::Ptr<ImageReader> reader = readPNG(file);
    EXPECT_EQ(reader->surfaceWidth(), 8);
    reader = nullptr; // the sanitizer run reports a leak if the libpng structures stay
}

} // namespace
} // namespace img::test
