/*
 * Encodes small lossless WebP images with the webpLossless fixture and checks that ImageReader
 * returns the same pixels. Alpha decides whether a file reads as four or three channels. Damaged
 * and oversized files must already fail in the constructor.
 */
#include "ImageFixtures.h"

#include <gtest/gtest.h>
#include <img/ImageReader.h>
#include <io/IOException.h>
#include <lang/Exception.h>
#include <support/AllocationCount.h>
#include <support/ExceptionMessage.h>

namespace img::test {
namespace {

using support::messageOf;

lang::Ptr<ImageReader> readWEBP(const Bytes& file) {
    return new ImageReader(memoryStream(file, "art.webp"), io::FILEFORMAT_WEBP);
}

TEST(ImageReaderWEBPTest, AlphaImageReadsIntoRGBAUnchanged) {
    const Bytes rgba = ramp(5 * 3 * 4, 7);
    lang::Ptr<ImageReader> reader = readWEBP(webpLossless(5, 3, rgba, true));
    EXPECT_EQ(reader->format().type(), SurfaceFormat::A8B8G8R8);
    EXPECT_EQ(reader->surfaceWidth(), 5);
    EXPECT_EQ(reader->surfaceHeight(), 3);
    EXPECT_EQ(readAs(*reader, SurfaceFormat::A8B8G8R8), rgba);
}

TEST(ImageReaderWEBPTest, OpaqueImageReadsAsRGBAndConverts) {
    const Bytes rgb = {0xFF, 0x00, 0x00, /**/ 0x00, 0xFF, 0x00, /**/ 0x00, 0x00, 0xFF, /**/ 0xFF, 0xFF, 0xFF};
    lang::Ptr<ImageReader> reader = readWEBP(webpLossless(2, 2, rgb, false));
    EXPECT_EQ(reader->format().type(), SurfaceFormat::B8G8R8);
    // Little-endian 5:6:5 words: red is 0xF800, green 0x07E0, blue 0x001F and white 0xFFFF.
    EXPECT_EQ(readAs(*reader, SurfaceFormat::R5G6B5),
              (Bytes{0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF}));
}

TEST(ImageReaderWEBPTest, DataThatIsNotWebPIsRefused) {
    Bytes broken = webpLossless(16, 16, ramp(16 * 16 * 4), true);
    // The header stays intact in this half, so the constructor has to look past it to notice the
    // missing data.
    broken.resize(broken.size() / 2);
    for (const Bytes& file : {Bytes{}, Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'}, broken})
        EXPECT_EQ(messageOf<lang::Exception>([&] { readWEBP(file); }), "Loading WebP image failed");
}

TEST(ImageReaderWEBPTest, AHeaderBeyondTheLimitIsRefusedBeforeDecoding) {
    // A lossless header names its size after the signature byte: 14 bits each of width - 1 and height - 1.
    Bytes file = webpLossless(1, 1, ramp(4), true);
    // The offsets below hold only if the lossless chunk comes first: 12 bytes of RIFF header and 8
    // of chunk header put the signature at 20.
    ASSERT_EQ(file.at(20), 0x2F);
    const uint32_t bits = static_cast<uint32_t>(file[21] | file[22] << 8 | file[23] << 16 | file[24] << 24);
    const uint32_t size = (16000u - 1) | (16000u - 1) << 14;
    // The mask keeps the top four bits and replaces the two 14-bit sizes. 16000 still fits in 14
    // bits, so it is the reader's own limit that refuses it.
    setLE(file, 21, (bits & ~0x0FFFFFFFu) | size, 4);
    ::test::resetLargestAllocation();
    EXPECT_EQ(messageOf<io::IOException>([&] { readWEBP(file); }),
              "Image art.webp is too large (16000x16000)");
    // Decoded, the image would need 16000 * 16000 * 4 bytes, about 1 GB. Staying under 1 MiB shows
    // that no pixel buffer was requested first.
    EXPECT_LT(::test::largestAllocation(), size_t(1) << 20);
}

} // namespace
} // namespace img::test
