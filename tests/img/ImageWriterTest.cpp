/*
 * Writes surfaces through ImageWriter into a MemoryOutputStream and checks either the bytes or
 * what ImageReader reads back from them. The stream records its content and the number of writes,
 * so tests can also tell whether an encoder buffers its output and whether a refused image left
 * anything behind. Lossless formats are compared exactly, JPEG within a small tolerance. The
 * remaining tests cover unsupported formats, impossible sizes and streams that fail.
 */
#include "ImageFixtures.h"

#include <gtest/gtest.h>
#include <img/ImageReader.h>
#include <img/ImageWriter.h>
#include <io/IOException.h>
#include <lang/Exception.h>
#include <support/ExceptionMessage.h>

namespace img::test {
namespace {

using support::messageOf;

lang::Ptr<ImageReader> readBack(const Bytes& file, io::FileFormat format) {
    return new ImageReader(memoryStream(file), format);
}

TEST(ImageWriterTest, RGBAThroughPNGComesBackByteForByte) {
    const Bytes rgba = ramp(7 * 5 * 4, 3);
    MemoryOutputStream out;
    ImageWriter::write(out, io::FILEFORMAT_PNG, rgba.data(), 7, 5, SurfaceFormat::A8B8G8R8,
                       SurfaceFormat::A8B8G8R8);
    lang::Ptr<ImageReader> reader = readBack(out.bytes, io::FILEFORMAT_PNG);
    EXPECT_EQ(reader->format().type(), SurfaceFormat::A8B8G8R8);
    EXPECT_EQ(readAs(*reader, SurfaceFormat::A8B8G8R8), rgba);
}

// Without an explicit target format the writer decides from the source: one with alpha gives a
// four-channel PNG, one without gives three channels, greyscale included.
TEST(ImageWriterTest, PNGColourTypeFollowsTheSourceAlpha) {
    const struct {
        SurfaceFormat::SurfaceFormatType source;
        Bytes pixels;
        SurfaceFormat::SurfaceFormatType readFormat;
        Bytes read; // in the format the file reads as
    } cases[] = {
        // 5:6:5 channels widen by the surface conversion: 16 of 31 gives 132.
        {SurfaceFormat::R5G6B5, {0x10, 0x84}, SurfaceFormat::B8G8R8, {0x84, 0x82, 0x84}},
        {SurfaceFormat::A8R8G8B8, {1, 2, 3, 4}, SurfaceFormat::A8B8G8R8, {3, 2, 1, 4}},
        {SurfaceFormat::R8G8B8, {1, 2, 3}, SurfaceFormat::B8G8R8, {3, 2, 1}},
        {SurfaceFormat::L8, {9}, SurfaceFormat::B8G8R8, {9, 9, 9}},
    };
    for (const auto& c : cases) {
        MemoryOutputStream out;
        // The first case packs 0x8410, which is red 16, green 32 and blue 16. Green has six bits,
        // so 32 of 63 becomes 130, or 0x82, next to the 0x84 of its neighbours.
        ImageWriter::write(out, io::FILEFORMAT_PNG, c.pixels.data(), 1, 1, c.source);
        lang::Ptr<ImageReader> reader = readBack(out.bytes, io::FILEFORMAT_PNG);
        EXPECT_EQ(reader->format().type(), c.readFormat) << SurfaceFormat(c.source).toString();
        EXPECT_EQ(readAs(*reader, c.readFormat), c.read) << SurfaceFormat(c.source).toString();
    }
}

TEST(ImageWriterTest, RawWritesTheSurfaceBytesOnce) {
    // Rows are not padded: three R8G8B8 pixels take 9 bytes, so two rows take 18. DXT1 counts
    // whole 4x4 blocks of 8 bytes, and 5x5 pixels need 2 * 2 of them, 32 bytes.
    const struct {
        SurfaceFormat::SurfaceFormatType format;
        int width, height;
        size_t bytes;
    } cases[] = {
        {SurfaceFormat::A8B8G8R8, 3, 2, 24},
        {SurfaceFormat::R8G8B8, 3, 2, 18},
        {SurfaceFormat::R5G6B5, 5, 1, 10},
        {SurfaceFormat::DXT1, 5, 5, 32},
    };
    for (const auto& c : cases) {
        // The 16 surplus bytes would appear in the output if the writer ran past the end of the
        // surface.
        const Bytes pixels = ramp(c.bytes + 16);
        MemoryOutputStream out;
        ImageWriter::write(out, io::FILEFORMAT_RAW, pixels.data(), c.width, c.height, c.format);
        EXPECT_EQ(out.writes, 1);
        EXPECT_EQ(out.bytes, Bytes(pixels.begin(), pixels.begin() + static_cast<ptrdiff_t>(c.bytes)));
    }
}

TEST(ImageWriterTest, JPEGDropsAlphaAndReadsBackClose) {
    // The colour is the same everywhere while alpha runs from 0 to 255. Alpha that leaked into the
    // colours would make them vary from pixel to pixel, whereas a flat colour loses next to
    // nothing in JPEG compression.
    Bytes pixels;
    for (int i = 0; i < 16 * 16; ++i)
        pixels.insert(pixels.end(), {0x20, 0x80, 0xE0, static_cast<uint8_t>(i)}); // B, G, R, A
    MemoryOutputStream out;
    ImageWriter::write(out, io::FILEFORMAT_JPG, pixels.data(), 16, 16, SurfaceFormat::A8R8G8B8);
    lang::Ptr<ImageReader> reader = readBack(out.bytes, io::FILEFORMAT_JPG);
    EXPECT_EQ(reader->format().type(), SurfaceFormat::B8G8R8);
    const Bytes rgb = readAs(*reader, SurfaceFormat::B8G8R8);
    for (size_t i = 0; i < rgb.size(); i += 3) {
        // B8G8R8 has red first in memory, so the source's third byte is compared first.
        ASSERT_NEAR(rgb[i], 0xE0, 2) << i;
        ASSERT_NEAR(rgb[i + 1], 0x80, 2) << i;
        ASSERT_NEAR(rgb[i + 2], 0x20, 2) << i;
    }
}

TEST(ImageWriterTest, SmallJPEGIsOneWriteAtTheEnd) {
    const Bytes pixel = {1, 2, 3, 4};
    MemoryOutputStream out;
    ImageWriter::write(out, io::FILEFORMAT_JPG, pixel.data(), 1, 1, SurfaceFormat::A8B8G8R8);
    // The whole file fits the encoder's buffer, so nothing goes out until the end. The bytes
    // checked next are the JPEG start and end markers, FF D8 and FF D9; the last pair shows that
    // the final flush was complete.
    EXPECT_EQ(out.writes, 1);
    ASSERT_GE(out.bytes.size(), 4u);
    EXPECT_EQ(out.bytes[0], 0xFF);
    EXPECT_EQ(out.bytes[1], 0xD8);
    EXPECT_EQ(out.bytes[out.bytes.size() - 2], 0xFF);
    EXPECT_EQ(out.bytes.back(), 0xD9);
}

TEST(ImageWriterTest, LargeJPEGFlushesFullBuffers) {
    Bytes noise = ramp(512 * 512 * 3);
    // Noise compresses badly, which makes the file outgrow the buffer several times. The ramp
    // above only provides the size, as every byte is overwritten here.
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
    MemoryOutputStream out;
    ImageWriter::write(out, io::FILEFORMAT_JPG, noise.data(), 512, 512, SurfaceFormat::B8G8R8);
    // More than two writes means that at least two came before the final one. Reading the result
    // back checks that the pieces still form one JPEG.
    ASSERT_GT(out.writes, 2);
    lang::Ptr<ImageReader> reader = readBack(out.bytes, io::FILEFORMAT_JPG);
    EXPECT_EQ(reader->surfaceWidth(), 512);
}

TEST(ImageWriterTest, WebPTakesFourLayoutsAndRefusesOthers) {
    // Sized for four bytes per pixel; the three-byte layouts use only the first 48 of the 64.
    const Bytes pixels = ramp(4 * 4 * 4);
    for (const SurfaceFormat::SurfaceFormatType format :
         {SurfaceFormat::R8G8B8, SurfaceFormat::B8G8R8, SurfaceFormat::A8R8G8B8, SurfaceFormat::A8B8G8R8}) {
        MemoryOutputStream out;
        ImageWriter::write(out, io::FILEFORMAT_WEBP, pixels.data(), 4, 4, format);
        EXPECT_EQ(out.writes, 1);
        lang::Ptr<ImageReader> reader = readBack(out.bytes, io::FILEFORMAT_WEBP);
        EXPECT_EQ(reader->surfaceWidth(), 4) << SurfaceFormat(format).toString();
    }
    // Unlike the PNG path, which converts R5G6B5, the WebP path takes no other layout, and it must
    // refuse before anything reaches the stream.
    for (const SurfaceFormat::SurfaceFormatType format : {SurfaceFormat::P8, SurfaceFormat::R5G6B5}) {
        MemoryOutputStream out;
        EXPECT_EQ(messageOf<lang::Exception>(
                      [&] { ImageWriter::write(out, io::FILEFORMAT_WEBP, pixels.data(), 4, 4, format); }),
                  std::string("WebP does not support given surface format: ") +
                      SurfaceFormat(format).toString());
        EXPECT_EQ(out.writes, 0);
    }
}

TEST(ImageWriterTest, UnsupportedFileFormatsWriteNothing) {
    const Bytes pixels(16);
    // BMP is among the formats the reader handles, but it can't be written.
    for (const auto& [format, name] :
         {std::pair{io::FILEFORMAT_GIF, "GIF"}, std::pair{io::FILEFORMAT_BMP, "BMP"}}) {
        MemoryOutputStream out;
        EXPECT_EQ(messageOf<io::IOException>(
                      [&] { ImageWriter::write(out, format, pixels.data(), 2, 2, SurfaceFormat::A8B8G8R8); }),
                  std::string("Unsupported ImageWriter file format ") + name);
        EXPECT_EQ(out.writes, 0);
    }
}

TEST(ImageWriterTest, EncoderFailuresThrowInsteadOfEndingTheProcess) {
    // Enough for the 20000x1 case, which is wider than WebP allows. The last PNG case would need 4
    // TiB of pixels, so it must be refused before the source is touched.
    const Bytes pixels(20000 * 4);
    const struct {
        io::FileFormat format;
        int width, height;
    } cases[] = {
        {io::FILEFORMAT_JPG, 0, 0},  {io::FILEFORMAT_JPG, 4, 0},
        {io::FILEFORMAT_PNG, 0, 4},  {io::FILEFORMAT_PNG, 4, 0},
        {io::FILEFORMAT_WEBP, 0, 0}, {io::FILEFORMAT_WEBP, 20000, 1},
        {io::FILEFORMAT_RAW, -1, 4}, {io::FILEFORMAT_PNG, 1 << 20, 1 << 20},
    };
    for (const auto& c : cases) {
        MemoryOutputStream out;
        // An encoder that exits on an error would take the whole test run down with it, so each
        // bad size has to come back as an exception.
        EXPECT_THROW(
            ImageWriter::write(out, c.format, pixels.data(), c.width, c.height, SurfaceFormat::A8B8G8R8),
            io::IOException)
            << io::toString(c.format) << " " << c.width << "x" << c.height;
    }
}

// P8 pixels are indices and mean nothing without their colours, which these calls have no way to
// pass. The message names the target format and the stream.
TEST(ImageWriterTest, PaletteSourcesAreRefusedForWantOfAPalette) {
    const Bytes pixels(16);
    for (const io::FileFormat format : {io::FILEFORMAT_PNG, io::FILEFORMAT_JPG}) {
        MemoryOutputStream out;
        EXPECT_EQ(messageOf<io::IOException>(
                      [&] { ImageWriter::write(out, format, pixels.data(), 4, 4, SurfaceFormat::P8); }),
                  std::string("Cannot write P8 surface as ") +
                      (format == io::FILEFORMAT_PNG ? "PNG" : "JPEG") + " to out.img: no palette given");
    }
}

TEST(ImageWriterTest, StreamFailuresPropagateUnchanged) {
    const Bytes pixels = ramp(64 * 64 * 4);
    for (const io::FileFormat format :
         {io::FILEFORMAT_PNG, io::FILEFORMAT_JPG, io::FILEFORMAT_WEBP, io::FILEFORMAT_RAW}) {
        // A limit of 0 makes the very first write fail. The exception has to pass through the
        // encoder with its message intact and not be replaced by a general encoding error.
        MemoryOutputStream out(0);
        EXPECT_EQ(messageOf<io::IOException>([&] {
                      ImageWriter::write(out, format, pixels.data(), 64, 64, SurfaceFormat::A8B8G8R8);
                  }),
                  "Disk full writing out.img")
            << io::toString(format);
    }
}

TEST(ImageWriterTest, BlockCompressedSourcesAreDecodedForPNG) {
    // One DXT1 block of a single opaque colour: both endpoints 0xF800 (red), every index 0.
    const Bytes block = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    MemoryOutputStream out;
    ImageWriter::write(out, io::FILEFORMAT_PNG, block.data(), 4, 4, SurfaceFormat::DXT1);
    lang::Ptr<ImageReader> reader = readBack(out.bytes, io::FILEFORMAT_PNG);
    const Bytes rgba = readAs(*reader, SurfaceFormat::A8B8G8R8);
    for (size_t i = 0; i < rgba.size(); i += 4)
        ASSERT_EQ(
            Bytes(rgba.begin() + static_cast<ptrdiff_t>(i), rgba.begin() + static_cast<ptrdiff_t>(i) + 4),
            (Bytes{0xFF, 0, 0, 0xFF}))
            << i;
}

} // namespace
} // namespace img::test
