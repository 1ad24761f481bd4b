/*
 * Checks how a packed 32-bit colour word and four float channels convert into each other. A word
 * is read as alpha, red, green and blue from the top byte down. Going back, packing clamps values
 * outside 0..1 and cuts fractions off.
 */
#include <cmath>
#include <gr/Color.h>
#include <gtest/gtest.h>

using gr::Color;

TEST(Color, FromWordReadsAlphaRedGreenBlueBytes) {
    const Color c(0x80FF0000u);
    EXPECT_FLOAT_EQ(c.red(), 1.0f);
    EXPECT_FLOAT_EQ(c.green(), 0.0f);
    EXPECT_FLOAT_EQ(c.blue(), 0.0f);
    EXPECT_NEAR(c.alpha(), 0.50196f, 1e-5f);
    EXPECT_EQ(c.getColorAsInt(), 0x80FF0000u);

    const Color d(0x11223344u);
    EXPECT_EQ(d.getColorAsFloat4(), math::float4(d.red(), d.green(), d.blue(), d.alpha()));
    EXPECT_NEAR(d.alpha(), 0x11 / 255.0f, 1e-6f);
    EXPECT_NEAR(d.red(), 0x22 / 255.0f, 1e-6f);
    EXPECT_NEAR(d.green(), 0x33 / 255.0f, 1e-6f);
    EXPECT_NEAR(d.blue(), 0x44 / 255.0f, 1e-6f);
}

TEST(Color, EveryByteSurvivesTheRoundTripInEveryChannel) {
    for (std::uint32_t value = 0; value < 256; ++value) {
        for (int shift : {0, 8, 16, 24}) {
            const std::uint32_t word = value << shift;
            ASSERT_EQ(Color(word).getColorAsInt(), word) << std::hex << word;
        }
    }
}

TEST(Color, PackingClampsOutOfRangeAndNaNChannels) {
    // Packing scales by 255 and cuts the fraction: 0.5 gives 127.5 and so 0x7F, 0.999 gives
    // 254.745 and so 254. NaN of either sign packs as 0, and the infinities as 0 and 255.
    const struct {
        Color color;
        std::uint32_t word;
    } cases[] = {
        {Color(1.5f, -0.2f, NAN, 0.5f), 0x7FFF0000u},
        {Color(1.0f, 0.0f, 0.0f, 1.0f), 0xFFFF0000u},
        {Color(-INFINITY, INFINITY, 0.999f, -NAN), 0x0000FF00u | 254u},
        {Color(1.0000001f, -0.0f, 0.5f, 0.0f), 0x00FF007Fu},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.color.getColorAsInt(), c.word)
            << c.color.r << " " << c.color.g << " " << c.color.b << " " << c.color.a;
    }
}
