#pragma once

#include <cstdint>
#include <vector>

namespace bundlegen {

/// An 8-bit RGBA colour, not premultiplied.
struct Rgba {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;

    /// The same colour with each channel scaled by `factor` (below 1 darkens, above 1 lightens).
    Rgba scaled(float factor) const;
};

/// A picture in memory: rows of RGBA bytes without gaps, the first row at the top. Drawing clips to the
/// picture and blends with "source over".
class Canvas {
public:
    Canvas(int width, int height);

    int width() const { return m_width; }
    int height() const { return m_height; }
    const std::uint8_t* pixels() const { return m_pixels.data(); }

    /// Blends `colour` into one pixel with coverage `coverage` (0 to 255).
    void blend(int x, int y, Rgba colour, int coverage = 255);
    /// The pixel at (x, y).
    Rgba at(int x, int y) const;
    /// A rectangle with corners rounded at `radius`, edges anti-aliased.
    void fillRoundRect(float x, float y, float width, float height, float radius, Rgba colour);
    /// A disc, edge anti-aliased.
    void fillCircle(float centreX, float centreY, float radius, Rgba colour);
    /// A triangle, edges anti-aliased by 4 × 4 supersampling.
    void fillTriangle(float x0, float y0, float x1, float y1, float x2, float y2, Rgba colour);
    /// Copies `source` in with its top left corner at (x, y), replacing the pixels it covers.
    void copy(const Canvas& source, int x, int y);

private:
    int m_width;
    int m_height;
    std::vector<std::uint8_t> m_pixels;
};

} // namespace bundlegen
