#pragma once

#include <cstdint>

namespace gr {

/// An integer rectangle in pixels, by its four edges: left, top, right, bottom.
///
/// Width is right - left and height bottom - top. The edges are stored as given:
/// nothing is checked, ordered or normalised.
struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    /// All four edges 0.
    constexpr Rect() = default;
    /// (0, 0, width, height): a rectangle of that size at the origin.
    constexpr Rect(int width, int height) : right(width), bottom(height) {}
    constexpr Rect(int leftEdge, int topEdge, int rightEdge, int bottomEdge)
        : left(leftEdge), top(topEdge), right(rightEdge), bottom(bottomEdge) {}

    constexpr void setLeft(int edge) { left = edge; }
    constexpr void setTop(int edge) { top = edge; }
    constexpr void setRight(int edge) { right = edge; }
    constexpr void setBottom(int edge) { bottom = edge; }

    /// right - left, wrapping around (never overflowing) when the edges lie more
    /// than 2^31 - 1 apart.
    constexpr int width() const { return difference(right, left); }
    /// bottom - top, wrapping around like width().
    constexpr int height() const { return difference(bottom, top); }

private:
    static constexpr int difference(std::int32_t a, std::int32_t b) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
    }
};

/// True when all four edges are equal.
constexpr bool operator==(const Rect& a, const Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
constexpr bool operator!=(const Rect& a, const Rect& b) {
    return !(a == b);
}

} // namespace gr
