/*
 * Draws anti-aliased shapes into a row-major buffer of four bytes per pixel, with colour not
 * premultiplied by alpha. The fill methods walk a bounding box, work out a coverage from 0 to 255
 * for each pixel and pass it to blend, which clips to the canvas and mixes the colour over what is
 * there. Later shapes therefore cover earlier ones, and a shape may hang over the border. Copying
 * bypasses blend and replaces pixels outright, alpha included, so it does its own clipping.
 */
#include "Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace bundlegen {
namespace {

std::uint8_t clampByte(float value) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

/// Coverage of a pixel whose centre lies `distance` inside (positive) or outside an edge.
int edgeCoverage(float distance) {
    // The ramp is one pixel wide: 0.5 inside gives 255, a centre exactly on the edge 128, 0.5
    // outside 0.
    return static_cast<int>(std::lround(std::clamp(distance + 0.5f, 0.0f, 1.0f) * 255.0f));
}

} // namespace

// Alpha is kept; a channel that would overflow stops at 255, as 200 does with a factor of 1.5.
Rgba Rgba::scaled(float factor) const {
    return {clampByte(r * factor), clampByte(g * factor), clampByte(b * factor), a};
}

// Sizes below 1 become 1, so the buffer is never empty; its zero bytes make every pixel start
// transparent.
Canvas::Canvas(int width, int height)
    : m_width(std::max(width, 1)), m_height(std::max(height, 1)),
      m_pixels(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height) * 4, 0) {}

void Canvas::blend(int x, int y, Rgba colour, int coverage) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height || coverage <= 0) {
        return;
    }
    std::uint8_t* pixel = &m_pixels[(static_cast<std::size_t>(y) * m_width + x) * 4];
    const float source = colour.a / 255.0f * std::min(coverage, 255) / 255.0f;
    const float destination = pixel[3] / 255.0f;
    const float alpha = source + destination * (1.0f - source);
    // Leaves before the division by alpha below, which needs a value above zero.
    if (alpha <= 0.0f) {
        return;
    }
    const std::uint8_t channels[3] = {colour.r, colour.g, colour.b};
    for (int i = 0; i < 3; ++i) {
        // Dividing by the combined alpha keeps soft edges from darkening: opaque white at coverage
        // 128 over an empty pixel stores 255 with alpha 128.
        pixel[i] = clampByte((channels[i] * source + pixel[i] * destination * (1.0f - source)) / alpha);
    }
    pixel[3] = clampByte(alpha * 255.0f);
}

// Has no bounds test, unlike blend: x and y must lie on the canvas.
Rgba Canvas::at(int x, int y) const {
    const std::uint8_t* pixel = &m_pixels[(static_cast<std::size_t>(y) * m_width + x) * 4];
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

void Canvas::fillRoundRect(float x, float y, float width, float height, float radius, Rgba colour) {
    radius = std::clamp(radius, 0.0f, std::min(width, height) / 2);
    const int top = static_cast<int>(std::floor(y));
    const int bottom = static_cast<int>(std::ceil(y + height));
    const int left = static_cast<int>(std::floor(x));
    const int right = static_cast<int>(std::ceil(x + width));
    for (int py = top; py < bottom; ++py) {
        for (int px = left; px < right; ++px) {
            const float cx = px + 0.5f;
            const float cy = py + 0.5f;
            // Distance inside the rounded box: the box shrunk by the radius, then grown back round.
            const float qx = std::max(std::abs(cx - (x + width / 2)) - (width / 2 - radius), 0.0f);
            const float qy = std::max(std::abs(cy - (y + height / 2)) - (height / 2 - radius), 0.0f);
            const float outside = std::sqrt(qx * qx + qy * qy) - radius;
            const float inside = std::min({cx - x, x + width - cx, cy - y, y + height - cy});
            // For a 10 by 10 box at 0,0 with radius 2, corner pixel 9,9 has qx = qy = 1.5, so its
            // distance is about -0.12 and its coverage 97.
            const float distance = (qx > 0 || qy > 0) ? -outside : inside;
            blend(px, py, colour, edgeCoverage(distance));
        }
    }
}

void Canvas::fillCircle(float centreX, float centreY, float radius, Rgba colour) {
    // The extra pixel on each side makes room for the soft rim and for the cast cutting off
    // fractions.
    for (int py = static_cast<int>(centreY - radius) - 1; py <= static_cast<int>(centreY + radius) + 1;
         ++py) {
        for (int px = static_cast<int>(centreX - radius) - 1; px <= static_cast<int>(centreX + radius) + 1;
             ++px) {
            const float dx = px + 0.5f - centreX;
            const float dy = py + 0.5f - centreY;
            blend(px, py, colour, edgeCoverage(radius - std::sqrt(dx * dx + dy * dy)));
        }
    }
}

void Canvas::fillTriangle(float x0, float y0, float x1, float y1, float x2, float y2, Rgba colour) {
    const auto edge = [](float ax, float ay, float bx, float by, float px, float py) {
        return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    };
    // Twice the signed area; dividing by it makes the weights positive inside for either winding
    // order.
    const float area = edge(x0, y0, x1, y1, x2, y2);
    if (area == 0.0f) {
        return;
    }
    const int left = static_cast<int>(std::floor(std::min({x0, x1, x2})));
    const int right = static_cast<int>(std::ceil(std::max({x0, x1, x2})));
    const int top = static_cast<int>(std::floor(std::min({y0, y1, y2})));
    const int bottom = static_cast<int>(std::ceil(std::max({y0, y1, y2})));
    for (int py = top; py < bottom; ++py) {
        for (int px = left; px < right; ++px) {
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    const float qx = px + (sx + 0.5f) / 4;
                    const float qy = py + (sy + 0.5f) / 4;
                    const float w0 = edge(x1, y1, x2, y2, qx, qy) / area;
                    const float w1 = edge(x2, y2, x0, y0, qx, qy) / area;
                    const float w2 = edge(x0, y0, x1, y1, qx, qy) / area;
                    hits += (w0 >= 0 && w1 >= 0 && w2 >= 0) ? 1 : 0;
                }
            }
            // Coverage is the share of 16 samples hit: 8 give 127, all 16 give 255.
            blend(px, py, colour, hits * 255 / 16);
        }
    }
}

void Canvas::copy(const Canvas& source, int x, int y) {
    for (int row = 0; row < source.m_height; ++row) {
        const int ty = y + row;
        if (ty < 0 || ty >= m_height) {
            continue;
        }
        // Clips the columns: at x = -3, a source 10 wide on a canvas 8 wide copies its columns 3
        // to 9 into 0 to 6.
        const int first = std::max(0, -x);
        const int last = std::min(source.m_width, m_width - x);
        if (first >= last) {
            continue;
        }
        std::memcpy(&m_pixels[(static_cast<std::size_t>(ty) * m_width + x + first) * 4],
                    &source.m_pixels[(static_cast<std::size_t>(row) * source.m_width + first) * 4],
                    static_cast<std::size_t>(last - first) * 4);
    }
}

} // namespace bundlegen
