#pragma once

namespace math {

/// A rectangle of floats by its top-left corner and its size: where a layout places an entity and how much
/// room it gets. Nothing is checked or normalised.
struct rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    /// All four 0.
    constexpr rect() = default;
    constexpr rect(float left, float top, float w, float h) : x(left), y(top), width(w), height(h) {}
};

/// True when all four values are equal (a NaN equals nothing, 0 equals -0).
constexpr bool operator==(const rect& a, const rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
constexpr bool operator!=(const rect& a, const rect& b) {
    return !(a == b);
}

} // namespace math
