#include "ImageFixtures.h"

#include <gtest/gtest.h>
#include <img/ImageReader.h>
#include <lang/Exception.h>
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
    EXPECT_EQ(readAs(*reader, SurfaceFormat::R5G6B5),
              (Bytes{0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF}));
}

TEST(ImageReaderWEBPTest, DataThatIsNotWebPIsRefused) {
    Bytes broken = webpLossless(16, 16, ramp(16 * 16 * 4), true);
    broken.resize(broken.size() / 2);
    for (const Bytes& file : {Bytes{}, Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'}, broken})
        EXPECT_EQ(messageOf<lang::Exception>([&] { readWEBP(file); }), "Loading WebP image failed");
}

} // namespace
} // namespace img::test
