/*
 * Covers the parts of ImageReader that do not belong to one file format: choosing a decoder,
 * holding or borrowing the stream, reading an exact number of bytes and loading colour maps. The
 * static helpers readFully and readColorMap are called directly on a stream, while the other tests
 * go through the constructor.
 */
#include "ImageFixtures.h"

#include <gtest/gtest.h>
#include <img/ImageReader.h>
#include <io/IOException.h>
#include <support/ExceptionMessage.h>

namespace img::test {
namespace {

using support::messageOf;

// The format argument alone selects the decoder, so the same bytes are refused under four
// different values.
TEST(ImageReaderTest, FormatsWithoutAReaderFailAtConstruction) {
    const Bytes file = {'G', 'I', 'F', '8', '9', 'a'};
    for (const io::FileFormat format :
         {io::FILEFORMAT_GIF, io::FILEFORMAT_DDS, io::FILEFORMAT_WAV, io::FILEFORMAT_UNKNOWN}) {
        EXPECT_EQ(messageOf<io::IOException>([&] { ImageReader(memoryStream(file, "anim.gif"), format); }),
                  "Unsupported image file format while reading anim.gif")
            << format;
    }
}

// This constructor takes a reference instead of a Ptr. The stream lives on the stack, so the
// reader must not destroy it when it goes away.
TEST(ImageReaderTest, ReadsThroughABorrowedStream) {
    TGA tga;
    tga.width = 1;
    tga.height = 1;
    tga.pixels = {1, 2, 3};
    const Bytes file = tga.build();
    io::ByteArrayInputStream stream(file.data(), static_cast<int>(file.size()));
    {
        lang::Ptr<ImageReader> reader = new ImageReader(stream, io::FILEFORMAT_TGA);
        EXPECT_EQ(readAs(*reader, SurfaceFormat::R8G8B8), (Bytes{1, 2, 3}));
    }
    EXPECT_EQ(stream.available(), 0); // still alive after the reader let go of it
}

TEST(ImageReaderTest, ReadFullyNamesTheCountAndTheStream) {
    const Bytes bytes = {1, 2, 3};
    lang::Ptr<io::InputStream> stream = memoryStream(bytes, "short.bin");
    // Three bytes are available, so both calls run short. The second asks for far more than this
    // buffer holds and depends on the stream having so little to give.
    uint8_t buffer[4];
    EXPECT_EQ(messageOf<io::IOException>([&] { ImageReader::readFully(*stream, buffer, 4); }),
              "Failed to read 4 bytes from short.bin");
    // Counts render as plain integers, large ones included.
    EXPECT_EQ(messageOf<io::IOException>([&] { ImageReader::readFully(*stream, buffer, 123456789); }),
              "Failed to read 123456789 bytes from short.bin");
}

TEST(ImageReaderTest, AnEmptyStreamOfUnknownSizeFailsAtConstruction) {
    for (const io::FileFormat format : {io::FILEFORMAT_BMP, io::FILEFORMAT_TGA, io::FILEFORMAT_JPG,
                                        io::FILEFORMAT_PNG, io::FILEFORMAT_PVR, io::FILEFORMAT_WEBP}) {
        // lang::Exception also matches types derived from it, which leaves each decoder free to
        // throw a more specific one.
        EXPECT_THROW(ImageReader(lang::Ptr<io::InputStream>(new UnsizedStream(Bytes())), format),
                     lang::Exception)
            << format;
    }
}

TEST(ImageReaderTest, ColourMapEntriesSwapTheirFirstAndThirdBytes) {
    const struct {
        int entrySize;
        Bytes file;
        Bytes palette;
    } cases[] = {
        {4, {1, 2, 3, 4, 5, 6, 7, 8}, {3, 2, 1, 4, 7, 6, 5, 8}},
        {3, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 0, 6, 5, 4, 0}},
        {2, {1, 2, 3, 4}, {0, 2, 1, 0, 0, 4, 3, 0}},
    };
    for (const auto& c : cases) {
        lang::Ptr<io::InputStream> stream = memoryStream(c.file);
        // Filled with 0xEE so that a byte the loader leaves unwritten shows up. Each entry takes
        // four bytes whatever its size in the file: missing bytes must become 0, and the swap then
        // moves the first byte to third place, turning the two-byte entry 1, 2 into 0, 2, 1, 0.
        Bytes palette(8, 0xEE);
        ImageReader::readColorMap(*stream, c.entrySize, 2, palette.data());
        EXPECT_EQ(palette, c.palette) << c.entrySize;
    }
}

} // namespace
} // namespace img::test
