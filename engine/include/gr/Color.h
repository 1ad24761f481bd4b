#pragma once

#include <cstdint>
#include <math/float4.h>

namespace gr {

/// A colour as four floats: red, green, blue and alpha, nominally 0..1.
struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    /// Transparent black: all four channels 0.
    constexpr Color() = default;
    constexpr Color(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}

    /// From a word laid out 0xAARRGGBB, each byte scaled by 1/255.
    explicit Color(std::uint32_t argb);

    constexpr float red() const { return r; }
    constexpr float green() const { return g; }
    constexpr float blue() const { return b; }
    constexpr float alpha() const { return a; }

    /// (red, green, blue, alpha) as x, y, z, w.
    constexpr math::float4 getColorAsFloat4() const { return {r, g, b, a}; }

    /// Packs back to 0xAARRGGBB. Each channel below 0 or NaN gives 0, above 1 gives 255, and otherwise the
    /// truncation of value × 255.
    std::uint32_t getColorAsInt() const;
};

/// True when all four channels are equal (a NaN equals nothing).
constexpr bool operator==(const Color& a, const Color& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
constexpr bool operator!=(const Color& a, const Color& b) {
    return !(a == b);
}

} // namespace gr
