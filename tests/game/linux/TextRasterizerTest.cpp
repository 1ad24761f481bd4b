/*
 * Checks the rasteriser beneath the fonts: opening a face by name, measuring a string and drawing
 * it into a caller's pixel buffer. The caller measures first, provides a zeroed buffer with four
 * bytes per pixel, and passes its size and row stride to draw.
 */
#include <game/linux/TextRasterizer.h>
#include <gtest/gtest.h>

namespace {

TEST(TextRasterizer, FallsBackOnlyToFacesItHas) {
    // An unknown name must give null, not some substitute face.
    EXPECT_EQ(game::detail::TextRasterizer::open("No Such Face Qwzx", 12), nullptr);
    const auto sans = game::detail::TextRasterizer::open("DejaVu Sans", 12);
    ASSERT_NE(sans, nullptr);
    EXPECT_EQ(sans->family(), "DejaVu Sans");
}

TEST(TextRasterizer, DrawsPremultipliedWithTheTopRowFirst) {
    const auto font = game::detail::TextRasterizer::open("DejaVu Sans", 32);
    ASSERT_NE(font, nullptr);
    int w = 0;
    int h = 0;
    font->measure(U"T", &w, &h);
    ASSERT_GT(w, 0);
    ASSERT_EQ(h, font->lineHeight());
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w * h * 4), 0);
    // The stride is in bytes, w * 4, and the colour is red, green, blue, alpha before
    // premultiplying.
    font->draw(U"T", pixels.data(), w, h, w * 4, 1.0f, 0.5f, 0.0f, 0.5f);

    int firstInked = -1;
    int lastInked = -1;
    int fullest = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = &pixels[static_cast<std::size_t>((y * w + x) * 4)];
            EXPECT_LE(p[0], p[3]);         // red 1 scaled by alpha
            // The extra 1 allows for rounding of the halved value.
            EXPECT_LE(p[1], p[3] / 2 + 1); // green 0.5 scaled by alpha
            EXPECT_EQ(p[2], 0);
            if (p[3] != 0) {
                lastInked = y;
                firstInked = firstInked < 0 ? y : firstInked;
                fullest = std::max<int>(fullest, p[3]);
            }
        }
    }
    // Half of 255 is 127.5, which is rounded up to 128.
    EXPECT_EQ(fullest, 128); // half alpha where the glyph covers the pixel fully
    // The bar of the T is near the top; nothing below the baseline.
    EXPECT_GE(firstInked, 0);
    EXPECT_LT(firstInked, font->ascender() / 3);
    EXPECT_LT(lastInked, font->ascender());
}

TEST(TextRasterizer, ClipsGlyphsToTheBuffer) {
    const auto font = game::detail::TextRasterizer::open("DejaVu Sans", 32);
    ASSERT_NE(font, nullptr);
    // Holds 4 x 4 pixels, far less than one glyph at size 32, so drawing has to clip at the right
    // and bottom edges.
    std::vector<std::uint8_t> pixels(4 * 4 * 4, 0);
    font->draw(U"Wg\u00C5", pixels.data(), 4, 4, 16, 1, 1, 1, 1); // ASan catches writes outside
    SUCCEED();
}

} // namespace
