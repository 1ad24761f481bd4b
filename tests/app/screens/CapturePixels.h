#pragma once

// Measurements on a captured frame (4 bytes a pixel, R, G, B, A, top row first, as ScreenFixture::pixels()
// gives it): where an entity is drawn, the colours in a box and how well text stands out from the panel
// behind it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ecs/Entity.h>
#include <ecs/GraphicsSystem.h>
#include <map>
#include <math/OBB2D.h>
#include <optional>
#include <vector>

namespace apptest {

/// A rectangle of screen pixels: left and top inside, right and bottom just outside.
struct PixelBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return width() <= 0 || height() <= 0; }
    bool contains(const PixelBox& other, int slack = 0) const {
        return other.left >= left - slack && other.top >= top - slack && other.right <= right + slack &&
               other.bottom <= bottom + slack;
    }
    bool overlaps(const PixelBox& other) const {
        return other.left < right && left < other.right && other.top < bottom && top < other.bottom;
    }
    PixelBox clippedTo(int screenWidth, int screenHeight) const {
        return {std::max(left, 0), std::max(top, 0), std::min(right, screenWidth),
                std::min(bottom, screenHeight)};
    }
};

/// The screen rectangle around what `entity` draws itself (its visual box, rounded outwards); nothing when
/// it draws nothing.
inline std::optional<PixelBox> drawnBox(ecs::Entity* entity) {
    math::OBB2D box;
    bool found = false;
    if (entity) {
        entity->call(ecs::GraphicsSystem::GET_VISUAL_OBB2D, &box, &found);
    }
    if (!found) {
        return std::nullopt;
    }
    const math::float2x3& frame = box.getTransform();
    const math::float2 centre = frame.getTranslation();
    const math::float2 x = frame.getColumn(0);
    const math::float2 y = frame.getColumn(1);
    const math::float2& e = box.getExtents();
    const float halfWidth = std::abs(x.x) * e.x + std::abs(y.x) * e.y;
    const float halfHeight = std::abs(x.y) * e.x + std::abs(y.y) * e.y;
    return PixelBox{static_cast<int>(std::floor(centre.x - halfWidth)),
                    static_cast<int>(std::floor(centre.y - halfHeight)),
                    static_cast<int>(std::ceil(centre.x + halfWidth)),
                    static_cast<int>(std::ceil(centre.y + halfHeight))};
}

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;

    bool operator<(const Rgb& o) const { return r != o.r ? r < o.r : g != o.g ? g < o.g : b < o.b; }
    /// The largest difference of one channel.
    int distance(const Rgb& o) const {
        return std::max({std::abs(r - o.r), std::abs(g - o.g), std::abs(b - o.b)});
    }
};

/// The pixel at (x, y) of a frame `width` pixels wide.
inline Rgb pixelAt(const std::vector<std::uint8_t>& frame, int width, int x, int y) {
    const std::size_t at =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    return {frame[at], frame[at + 1], frame[at + 2]};
}

/// The relative luminance of an sRGB colour, 0 (black) to 1 (white).
inline double relativeLuminance(const Rgb& colour) {
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.r) + 0.7152 * linear(colour.g) + 0.0722 * linear(colour.b);
}

/// The contrast ratio of two colours, 1 (the same) to 21 (black and white); 4.5 is the least for text.
inline double contrastRatio(const Rgb& a, const Rgb& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

/// The colours of text drawn in a box: the panel is the colour most pixels of the box have, the text the
/// commonest colour of those that stand apart from it (more than `apart` in a channel: the glyphs' cores,
/// not their soft edges).
struct TextOnPanel {
    Rgb text;
    Rgb panel;
    double contrast() const { return contrastRatio(text, panel); }
};

inline std::optional<TextOnPanel> textOnPanel(const std::vector<std::uint8_t>& frame, int width, int height,
                                              const PixelBox& where, int apart = 48) {
    const PixelBox box = where.clippedTo(width, height);
    if (box.empty()) {
        return std::nullopt;
    }
    std::map<Rgb, int> counts;
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) {
            ++counts[pixelAt(frame, width, x, y)];
        }
    }
    const auto commonest = [](const std::map<Rgb, int>& colours) {
        return std::max_element(colours.begin(), colours.end(),
                                [](const auto& a, const auto& b) { return a.second < b.second; })
            ->first;
    };
    const Rgb panel = commonest(counts);
    std::map<Rgb, int> apartCounts;
    for (const auto& [colour, count] : counts) {
        if (colour.distance(panel) > apart) {
            apartCounts[colour] = count;
        }
    }
    if (apartCounts.empty()) {
        return std::nullopt;
    }
    return TextOnPanel{commonest(apartCounts), panel};
}

/// The rows, top and bottom (just outside), between which pixels of colour `ink` (within `tolerance` in
/// every channel) appear in the box; an empty box when none does.
inline PixelBox inkRows(const std::vector<std::uint8_t>& frame, int width, int height, const PixelBox& where,
                        const Rgb& ink, int tolerance = 24) {
    const PixelBox box = where.clippedTo(width, height);
    PixelBox found{box.left, box.bottom, box.right, box.top};
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) {
            if (pixelAt(frame, width, x, y).distance(ink) <= tolerance) {
                found.top = std::min(found.top, y);
                found.bottom = std::max(found.bottom, y + 1);
            }
        }
    }
    return found;
}

} // namespace apptest
