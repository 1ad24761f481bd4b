/*
 * Checks DXT1, DXT3 and DXT5 decoding by building compressed blocks in memory and comparing the
 * pixels with libsquish or with values worked out by hand. Blocks come from randomBytes or block
 * and go through SurfaceFormat::copyPixels, in two tests by way of decode; the alpha index test
 * calls the DXT5 block decoder directly. Beyond the colour arithmetic, the tests cover index
 * packing, images that end inside a block, padded pitches and palette targets. The random input
 * has a fixed seed, so a failure can be reproduced.
 */
#include "img/PixelBytes.h"
#include "img/detail/BlockDecoders.h"

#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <img/SurfaceFormat.h>
#include <random>
#include <squish.h>
#include <vector>

using img::SurfaceFormat;
using imgtest::Bytes;
using imgtest::hex;

namespace {

// Keeps the low eight bits of each draw. The generator is taken by reference, so successive calls
// continue one sequence and return different blocks.
Bytes randomBytes(std::size_t count, std::mt19937& random) {
    Bytes bytes(count);
    for (std::uint8_t& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    return bytes;
}

Bytes decode(SurfaceFormat::SurfaceFormatType type, const Bytes& blocks, int width, int height,
             SurfaceFormat::SurfaceFormatType into = SurfaceFormat::A8B8G8R8) {
    const SurfaceFormat source(type), target(into);
    // The 0xCD fill makes a pixel that the decoder skipped show up as a wrong value instead of a
    // plausible zero.
    Bytes pixels(static_cast<std::size_t>(target.getMemoryUsage(width, height)), 0xCD);
    // EXPECT rather than ASSERT, because a fatal gtest assertion can only be used in a function
    // returning void. Both pitches are those of tightly packed rows; for the source that is one
    // row of blocks.
    EXPECT_TRUE(target.copyPixels(pixels.data(), target.getMemoryUsage(width, 1), SurfaceFormat(), nullptr,
                                  source, blocks.data(), source.getMemoryUsage(width, 1), SurfaceFormat(),
                                  nullptr, width, height));
    return pixels;
}

// One block of the given type whose colour endpoints are c0 and c1 (R5G6B5)
// and whose sixteen colour indices are all index, after the given alpha bytes.
Bytes block(std::uint16_t c0, std::uint16_t c1, std::uint32_t indices, Bytes alpha = {}) {
    Bytes bytes = std::move(alpha);
    // The colour half is little-endian: c0, c1, then the 32-bit index word, two bits per pixel
    // with pixel 0 lowest. An indices value of 2 therefore gives pixel 0 index 2 and the other
    // fifteen pixels index 0. DXT3 and DXT5 need eight alpha bytes in front; DXT1 takes none.
    bytes.insert(bytes.end(),
                 {static_cast<std::uint8_t>(c0), static_cast<std::uint8_t>(c0 >> 8),
                  static_cast<std::uint8_t>(c1), static_cast<std::uint8_t>(c1 >> 8),
                  static_cast<std::uint8_t>(indices), static_cast<std::uint8_t>(indices >> 8),
                  static_cast<std::uint8_t>(indices >> 16), static_cast<std::uint8_t>(indices >> 24)});
    return bytes;
}

} // namespace

// libsquish widens endpoints by bit replication and takes the thirds without
// rounding, where this decoder divides (c x 255 / 31) and rounds the thirds and
// the DXT5 alpha steps: the two agree on the block layout and differ by at most
// 1 per channel.
TEST(DXT, DecodesRandomBlocksLikeLibsquish) {
    struct Case {
        SurfaceFormat::SurfaceFormatType type;
        int flags;
        int blockBytes;
    };
    const Case cases[] = {
        {SurfaceFormat::DXT1, squish::kDxt1, 8},
        {SurfaceFormat::DXT3, squish::kDxt3, 16},
        {SurfaceFormat::DXT5, squish::kDxt5, 16},
    };
    std::mt19937 random(2024);
    // Both sides are multiples of 4, giving 16 x 8 = 128 whole blocks: 1024 bytes for DXT1 and
    // 2048 for the other two.
    const int width = 64, height = 32;
    for (const Case& c : cases) {
        SCOPED_TRACE(SurfaceFormat(c.type).toString());
        const Bytes blocks =
            randomBytes(static_cast<std::size_t>(width / 4 * height / 4 * c.blockBytes), random);
        Bytes expected(static_cast<std::size_t>(width * height * 4));
        // libsquish writes R, G, B, A bytes, which is the memory order of A8B8G8R8, the default
        // target of decode, so the two buffers compare byte for byte.
        squish::DecompressImage(expected.data(), width, height, blocks.data(), c.flags);
        const Bytes actual = decode(c.type, blocks, width, height);

        int transparent = 0, differing = 0;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const bool alpha = i % 4 == 3;
            const int difference = std::abs(static_cast<int>(actual[i]) - static_cast<int>(expected[i]));
            // DXT1 alpha is 0 or 255 and DXT3 alpha is a nibble x 17, so no rounding is involved
            // and the values must match exactly. Only DXT5 interpolates alpha and gets the
            // tolerance of 1.
            if (alpha && c.type != SurfaceFormat::DXT5) {
                ASSERT_EQ(actual[i], expected[i]) << "alpha of pixel " << i / 4;
            }
            ASSERT_LE(difference, 1) << "byte " << i % 4 << " of pixel " << i / 4;
            differing += difference != 0;
            transparent += alpha && actual[i] == 0;
        }
        EXPECT_GT(differing, 0) << "the arithmetic differs somewhere on random blocks";
        // A DXT1 block with c0 <= c1 has three colours, and its index 3 is transparent black.
        // Among 128 random blocks some must produce it, which shows that this branch was reached.
        if (c.type == SurfaceFormat::DXT1) {
            EXPECT_GT(transparent, 0) << "random DXT1 blocks include three-colour blocks";
        }
    }
}

TEST(DXT, ColourArithmetic) {
    const std::uint16_t red16 = 16 << 11; // widens to 16 x 255 / 31 = 131
    struct Case {
        const char* what;
        SurfaceFormat::SurfaceFormatType type;
        Bytes data;
        std::uint32_t pixel0; // A8R8G8B8 of the top-left pixel
    };
    // With red 131 against 0, two thirds is 87.33, giving 87 (0x57), and one third is 43.67,
    // giving 44 (0x2C), while the midpoint 65.5 is cut to 65 (0x41). Green is 32 x 255 / 63 = 129
    // (0x81). DXT5 index 2 is (6 x 200 + 10) / 7 = 172.9, giving 173 (0xAD), when the first alpha
    // is larger, and (4 x 10 + 200) / 5 = 48 (0x30) otherwise.
    const Case cases[] = {
        {"endpoint 0", SurfaceFormat::DXT1, block(red16, 0, 0), 0xFF830000},
        {"two thirds of the way to endpoint 0, rounded", SurfaceFormat::DXT1, block(red16, 0, 2), 0xFF570000},
        {"one third, rounded", SurfaceFormat::DXT1, block(red16, 0, 3), 0xFF2C0000},
        {"green widens from 6 bits", SurfaceFormat::DXT1, block(32 << 5, 0, 0), 0xFF008100},
        {"three-colour block: the midpoint", SurfaceFormat::DXT1, block(0, red16, 2), 0xFF410000},
        {"three-colour block: transparent black", SurfaceFormat::DXT1, block(0, red16, 3), 0x00000000},
        {"equal endpoints make a three-colour block", SurfaceFormat::DXT1, block(red16, red16, 3),
         0x00000000},
        {"DXT3 always has four colours", SurfaceFormat::DXT3, block(0, red16, 3, Bytes(8, 0xFF)), 0xFF570000},
        {"DXT3 alpha is the nibble x 17", SurfaceFormat::DXT3,
         block(0, 0, 0, Bytes{0x08, 0, 0, 0, 0, 0, 0, 0}), 0x88000000},
        {"DXT5 seven steps, rounded", SurfaceFormat::DXT5, block(0, 0, 0, Bytes{200, 10, 2, 0, 0, 0, 0, 0}),
         0xAD000000},
        {"DXT5 five steps, rounded", SurfaceFormat::DXT5, block(0, 0, 0, Bytes{10, 200, 2, 0, 0, 0, 0, 0}),
         0x30000000},
        {"DXT5 equal alphas: index 6 is 0", SurfaceFormat::DXT5,
         block(0, 0, 0, Bytes{100, 100, 6, 0, 0, 0, 0, 0}), 0x00000000},
        {"DXT5 equal alphas: index 7 is 255", SurfaceFormat::DXT5,
         block(0, 0, 0, Bytes{100, 100, 7, 0, 0, 0, 0, 0}), 0xFF000000},
        {"DXT5 equal alphas: index 5 is the alpha", SurfaceFormat::DXT5,
         block(0, 0, 0, Bytes{100, 100, 5, 0, 0, 0, 0, 0}), 0x64000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes pixels = decode(c.type, c.data, 4, 4, SurfaceFormat::A8R8G8B8);
        // A8R8G8B8 lies in memory as B, G, R, A. The top byte is widened to unsigned before the
        // shift, since a promoted int shifted by 24 could run into its sign bit.
        const std::uint32_t pixel0 =
            pixels[0] | pixels[1] << 8 | pixels[2] << 16 | static_cast<std::uint32_t>(pixels[3]) << 24;
        EXPECT_EQ(pixel0, c.pixel0) << std::hex << pixel0;
    }
}

TEST(DXT, AlphaIndicesRunRowByRowAcrossTwoGroups) {
    // Index k at pixel k for k = 0..7, then 7..0: 3-bit fields packed little-endian.
    std::uint64_t packed = 0;
    // The sixteen 3-bit fields fill 48 bits, so the shift reaches 45 and needs a 64-bit operand.
    // Pixels 0 to 7 take the first three bytes, 88 C6 FA, and the field of pixel 2 straddles the
    // first two.
    for (int i = 0; i < 16; ++i)
        packed |= static_cast<std::uint64_t>(i < 8 ? i : 15 - i) << (3 * i);
    Bytes alpha = {255, 0};
    for (int i = 0; i < 6; ++i)
        alpha.push_back(static_cast<std::uint8_t>(packed >> (8 * i)));
    std::uint32_t pixels[16];
    img::detail::decodeBlockDXT5(block(0, 0, 0, alpha).data(), pixels);
    // Since 255 > 0, the block uses seven steps: index 2 is 6 x 255 / 7 = 218.6, giving 219, and
    // index 7 is 255 / 7 = 36.4, giving 36.
    const std::uint32_t steps[8] = {255, 0, 219, 182, 146, 109, 73, 36};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(pixels[i] >> 24, steps[i < 8 ? i : 15 - i]) << "pixel " << i;
}

TEST(DXT, PartialBlocksAtTheEdgesAndTheSourcePitch) {
    // 5x5 DXT1: 2x2 blocks, each a solid colour of its own; rows of blocks 24 bytes apart.
    const std::uint16_t colours[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    Bytes blocks;
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
            const Bytes b = block(colours[row * 2 + column], 0, 0);
            blocks.insert(blocks.end(), b.begin(), b.end());
        }
        blocks.insert(blocks.end(), 8, 0xEE); // padding
    }
    const SurfaceFormat rgb565(SurfaceFormat::R5G6B5);
    Bytes pixels(6 * 2 * 5, 0xCD); // rows of 12 bytes: 5 pixels and a 2-byte gap
    ASSERT_TRUE(rgb565.copyPixels(pixels.data(), 12, SurfaceFormat(), nullptr,
                                  SurfaceFormat(SurfaceFormat::DXT1), blocks.data(), 24, SurfaceFormat(),
                                  nullptr, 5, 5));
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            const std::uint16_t pixel =
                static_cast<std::uint16_t>(pixels[y * 12 + x * 2] | pixels[y * 12 + x * 2 + 1] << 8);
            // Pixels 0 to 3 come from the first block and pixel 4 from the second, in both
            // directions; pixel (4, 4) must be white, from block 3. Had the source pitch been
            // ignored, the second row of blocks would start in the 0xEE padding.
            EXPECT_EQ(pixel, colours[(y / 4) * 2 + x / 4]) << x << "," << y;
        }
        EXPECT_EQ(pixels[y * 12 + 10], 0xCD);
        EXPECT_EQ(pixels[y * 12 + 11], 0xCD);
    }
}

TEST(DXT, DecodesIntoFourBitPalettesPixelByPixel) {
    // Two solid blocks side by side, red and blue, into P4 with red at 3 and blue at 5.
    Bytes blocks = block(0xF800, 0, 0);
    const Bytes blue = block(0x001F, 0, 0);
    blocks.insert(blocks.end(), blue.begin(), blue.end());
    Bytes palette(16 * 4, 0);
    // A8R8G8B8 entries are stored B, G, R, A, so offset 2 is red, offset 0 is blue and offset 3 is
    // alpha. The other entries stay zero, which leaves one exact match for each block colour.
    palette[3 * 4 + 2] = 0xFF, palette[3 * 4 + 3] = 0xFF;
    palette[5 * 4 + 0] = 0xFF, palette[5 * 4 + 3] = 0xFF;
    Bytes pixels(4 * 4, 0);
    ASSERT_TRUE(SurfaceFormat(SurfaceFormat::P4)
                    .copyPixels(pixels.data(), 4, SurfaceFormat(SurfaceFormat::A8R8G8B8), palette.data(),
                                SurfaceFormat(SurfaceFormat::DXT1), blocks.data(), 16, SurfaceFormat(),
                                nullptr, 8, 4));
    // Eight 4-bit pixels make a 4-byte row. The left four pixels are red, index 3, and the right
    // four blue, index 5, two to a byte.
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(hex(Bytes(pixels.begin() + y * 4, pixels.begin() + y * 4 + 4)), "33 33 55 55")
            << "row " << y;
}
