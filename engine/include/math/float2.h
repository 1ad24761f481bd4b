#pragma once

#include <cmath>
#include <limits>

namespace math {

/// Two floats: a 2D point, direction or size.
struct float2 {
    float x = 0.0f;
    float y = 0.0f;

    /// The zero vector.
    constexpr float2() = default;
    constexpr float2(float vx, float vy) : x(vx), y(vy) {}

    constexpr float2& operator+=(const float2& v) {
        x += v.x;
        y += v.y;
        return *this;
    }
    constexpr float2& operator-=(const float2& v) {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    constexpr float2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    constexpr float2& operator/=(float s) {
        x /= s;
        y /= s;
        return *this;
    }
};

constexpr float2 operator+(float2 a, const float2& b) {
    return a += b;
}
constexpr float2 operator-(float2 a, const float2& b) {
    return a -= b;
}
constexpr float2 operator-(const float2& v) {
    return {-v.x, -v.y};
}
constexpr float2 operator*(float2 v, float s) {
    return v *= s;
}
constexpr float2 operator*(float s, float2 v) {
    return v *= s;
}
constexpr float2 operator/(float2 v, float s) {
    return v /= s;
}

/// True when both components are equal (a NaN equals nothing, 0 equals -0).
constexpr bool operator==(const float2& a, const float2& b) {
    return a.x == b.x && a.y == b.y;
}
constexpr bool operator!=(const float2& a, const float2& b) {
    return !(a == b);
}

constexpr float dot(const float2& a, const float2& b) {
    return a.x * b.x + a.y * b.y;
}

/// The Euclidean length: the square root of the sum of squares.
inline float length(const float2& v) {
    return std::sqrt(dot(v, v));
}

/// `v` scaled to unit length, or the zero vector when its length is below the
/// smallest normal float (2^-126), so a zero or vanishing vector stays zero.
inline float2 normalize0(const float2& v) {
    const float len = length(v);
    return len < std::numeric_limits<float>::min() ? float2() : v / len;
}

} // namespace math
