#include "img/PixelBytes.h"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <img/SurfaceFormat.h>
#include <vector>

using img::SurfaceFormat;
using imgtest::Bytes;
using imgtest::hex;

namespace {

using Rgba = std::array<int, 4>;

// Colour data of a block with opaque colours: A as R5 G5 B4, B as R5 G5 B5.
std::uint32_t opaqueColours(int aRed, int aGreen, int aBlue4, int bRed, int bGreen, int bBlue,
                            bool modeFlag = false) {
    return 0x8000u | aRed << 10 | aGreen << 5 | aBlue4 << 1 | 0x80000000u |
           static_cast<std::uint32_t>(bRed) << 26 | bGreen << 21 | bBlue << 16 | (modeFlag ? 1u : 0u);
}

void appendBlock(Bytes& data, std::uint32_t modulation, std::uint32_t colours) {
    for (std::uint32_t word : {modulation, colours})
        for (int i = 0; i < 4; ++i)
            data.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
}

Bytes uniformBlocks(int count, std::uint32_t modulation, std::uint32_t colours) {
    Bytes data;
    for (int i = 0; i < count; ++i)
        appendBlock(data, modulation, colours);
    return data;
}

Bytes decodePVRTC(SurfaceFormat::SurfaceFormatType type, const Bytes& data, int width, int height) {
    EXPECT_EQ(static_cast<int>(data.size()), SurfaceFormat(type).getMemoryUsage(width, height));
    Bytes pixels(static_cast<std::size_t>(width * height * 4), 0xCD);
    EXPECT_TRUE(SurfaceFormat(SurfaceFormat::A8B8G8R8)
                    .copyPixels(pixels.data(), width * 4, SurfaceFormat(), nullptr, SurfaceFormat(type),
                                data.data(), 0, SurfaceFormat(), nullptr, width, height));
    return pixels;
}

Rgba pixelAt(const Bytes& pixels, int width, int x, int y) {
    const std::uint8_t* p = &pixels[static_cast<std::size_t>((y * width + x) * 4)];
    return {p[0], p[1], p[2], p[3]};
}

const Rgba kRed = {255, 0, 0, 255};
const Rgba kBlue = {0, 0, 255, 255};

} // namespace

TEST(PVRTC, FourBitModulationBlendsTheTwoColours) {
    // Every block red (A) and blue (B); pixel k of each block row has code k.
    const std::uint32_t codes = 0xE4E4E4E4u; // 0, 1, 2, 3 in each row
    struct Case {
        const char* what;
        bool punchThrough;
        Rgba expected[4];
    };
    const Case cases[] = {
        {"standard weights 0, 3/8, 5/8, 1", false, {kRed, {159, 0, 95, 255}, {95, 0, 159, 255}, kBlue}},
        {"punch-through weights 0, 1/2, 1/2 transparent, 1",
         true,
         {kRed, {127, 0, 127, 255}, {127, 0, 127, 0}, kBlue}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes pixels =
            decodePVRTC(SurfaceFormat::RGBA_PVRTC_GL_4BPP,
                   uniformBlocks(4, codes, opaqueColours(31, 0, 0, 0, 0, 31, c.punchThrough)), 8, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(pixelAt(pixels, 8, x, y), c.expected[x % 4]) << x << "," << y;
    }
}

TEST(PVRTC, TranslucentColourModes) {
    // A: alpha 4 of 7, red 15 of 15, green 0, blue 7 of 7; B: alpha 7, red 0, green 8 of 15, blue 0.
    const std::uint32_t colours = 4u << 12 | 15u << 8 | 7u << 1 | 7u << 28 | 8u << 20;
    struct Case {
        std::uint32_t modulation;
        Rgba expected;
    };
    const Case cases[] = {
        {0x00000000u, {255, 0, 255, 136}},
        {0xFFFFFFFFu, {0, 140, 0, 238}},
    };
    for (const Case& c : cases) {
        const Bytes pixels =
            decodePVRTC(SurfaceFormat::RGBA_PVRTC_GL_4BPP, uniformBlocks(4, c.modulation, colours), 8, 8);
        EXPECT_EQ(pixelAt(pixels, 8, 5, 3), c.expected);
    }
}

TEST(PVRTC, ColoursAreUpscaledBilinearlyBetweenBlockCentresWrappingAround) {
    // 8x8: four blocks in Morton order; only the top-left block (stored first) is red.
    Bytes data;
    appendBlock(data, 0, opaqueColours(31, 0, 0, 0, 0, 0));
    for (int i = 0; i < 3; ++i)
        appendBlock(data, 0, opaqueColours(0, 0, 0, 0, 0, 0));
    const Bytes pixels = decodePVRTC(SurfaceFormat::RGB_PVRTC_GL_4BPP, data, 8, 8);
    struct Case {
        int x, y, red;
    };
    const Case cases[] = {
        {2, 2, 255}, // the block's centre
        {3, 2, 191}, // a quarter of the way to the next centre
        {4, 2, 127}, // halfway
        {6, 2, 0},   // the next block's centre
        {0, 2, 127}, // halfway to the right-hand block, across the left edge
        {0, 0, 63},  // a quarter from each of four blocks, across two edges
        {2, 6, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pixelAt(pixels, 8, c.x, c.y)[0], c.red) << c.x << "," << c.y;
}

TEST(PVRTC, BlocksAreStoredInMortonOrder) {
    struct Case {
        int width, height;
        std::vector<std::array<int, 3>> blocks; // x, y, position in the data
    };
    const Case cases[] = {
        {8, 8, {{0, 0, 0}, {0, 1, 1}, {1, 0, 2}, {1, 1, 3}}},
        {16, 8, {{0, 0, 0}, {0, 1, 1}, {1, 0, 2}, {1, 1, 3}, {2, 0, 4}, {2, 1, 5}, {3, 0, 6}, {3, 1, 7}}},
        {8, 16, {{0, 0, 0}, {0, 1, 1}, {1, 0, 2}, {1, 1, 3}, {0, 2, 4}, {0, 3, 5}, {1, 2, 6}, {1, 3, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        Bytes data;
        for (int position = 0; position < static_cast<int>(c.blocks.size()); ++position)
            appendBlock(data, 0, opaqueColours(4 * position + 3, 0, 0, 0, 0, 0));
        const Bytes pixels = decodePVRTC(SurfaceFormat::RGB_PVRTC_GL_4BPP, data, c.width, c.height);
        for (const auto& b : c.blocks) {
            const int red5 = 4 * b[2] + 3;
            EXPECT_EQ(pixelAt(pixels, c.width, b[0] * 4 + 2, b[1] * 4 + 2)[0], red5 << 3 | red5 >> 2)
                << "block " << b[0] << "," << b[1];
        }
    }
}

TEST(PVRTC, TwoBitDirectModulation) {
    // One bit per pixel: A where it is 0, B where it is 1; here the left half of each block row.
    const Bytes pixels = decodePVRTC(SurfaceFormat::RGB_PVRTC_GL_2BPP,
                                uniformBlocks(4, 0x0F0F0F0Fu, opaqueColours(31, 0, 0, 0, 0, 31)), 16, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(pixelAt(pixels, 16, x, y), x % 8 < 4 ? kBlue : kRed) << x << "," << y;
}

TEST(PVRTC, TwoBitInterpolatedModulation) {
    // Stored texels (x + y even) hold code 0 (red) in even rows and 3 (blue) in odd rows;
    // the others are interpolated from their neighbours as the block's sub-mode says.
    const std::uint32_t stored = 0xFF00FF00u;
    const Rgba purple = {127, 0, 127, 255};
    struct Case {
        const char* what;
        std::uint32_t flags; // the low bits of texels (0, 0) and (4, 2)
        Rgba evenRow, oddRow;
    };
    const Case cases[] = {
        {"horizontal and vertical", 0, purple, purple},
        {"horizontal only", 1u, kRed, kBlue},
        {"vertical only", 1u | 1u << 20, kBlue, kRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes pixels =
            decodePVRTC(SurfaceFormat::RGBA_PVRTC_GL_2BPP,
                   uniformBlocks(4, stored | c.flags, opaqueColours(31, 0, 0, 0, 0, 31, true)), 16, 8);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 16; ++x) {
                const bool isStored = ((x ^ y) & 1) == 0;
                const Rgba expected =
                    isStored ? (y % 2 == 0 ? kRed : kBlue) : (y % 2 == 0 ? c.evenRow : c.oddRow);
                ASSERT_EQ(pixelAt(pixels, 16, x, y), expected) << x << "," << y;
            }
        }
    }
}

TEST(PVRTC, SmallSurfacesAreTheTopLeftOfTheMinimumArea) {
    struct Case {
        SurfaceFormat::SurfaceFormatType type;
        int minimumWidth, width, height;
    };
    const Case cases[] = {
        {SurfaceFormat::RGBA_PVRTC_GL_4BPP, 8, 4, 4},
        {SurfaceFormat::RGBA_PVRTC_GL_4BPP, 8, 1, 1},
        {SurfaceFormat::RGBA_PVRTC_GL_2BPP, 16, 8, 2},
    };
    for (const Case& c : cases) {
        const SurfaceFormat format(c.type);
        SCOPED_TRACE(std::string(format.toString()) + " " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        Bytes data;
        for (int i = 0; i < 4; ++i) // varied blocks, so that the position of every pixel matters
            appendBlock(data, 0x9C3A61E5u * (i + 1),
                        opaqueColours(5 * i + 7, 3 * i + 1, 2 * i + 5, 31 - 7 * i, 4 * i, 9));
        const Bytes whole = decodePVRTC(c.type, data, c.minimumWidth, 8);
        const Bytes part = decodePVRTC(c.type, data, c.width, c.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(pixelAt(part, c.width, x, y), pixelAt(whole, c.minimumWidth, x, y))
                    << x << "," << y;
    }
}

TEST(PVRTC, SidesThatAreNotPowersOfTwoReadNoFurtherThanTheMemoryUsage) {
    // Such surfaces are not valid PVRTC; decoding one must still stay inside its data.
    for (const auto& size :
         {std::pair<int, int>(12, 12), std::pair<int, int>(10, 10), std::pair<int, int>(24, 8)}) {
        const SurfaceFormat format(SurfaceFormat::RGBA_PVRTC_GL_4BPP);
        const Bytes data(static_cast<std::size_t>(format.getMemoryUsage(size.first, size.second)), 0x5A);
        const Bytes pixels = decodePVRTC(format.type(), data, size.first, size.second);
        EXPECT_EQ(pixels.size(), static_cast<std::size_t>(size.first * size.second * 4));
    }
}
