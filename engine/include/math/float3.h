#pragma once

#include <cmath>
#include <limits>
#include <math/float2.h>

namespace math {

/// Three floats: a 3D point or direction.
struct float3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    /// The zero vector.
    constexpr float3() = default;
    constexpr float3(float vx, float vy, float vz) : x(vx), y(vy), z(vz) {}
    /// (v.x, v.y, vz).
    constexpr float3(const float2& v, float vz) : x(v.x), y(v.y), z(vz) {}

    /// (x, y).
    constexpr float2 xy() const { return {x, y}; }

    constexpr float3& operator+=(const float3& v) {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    constexpr float3& operator-=(const float3& v) {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    constexpr float3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    constexpr float3& operator/=(float s) {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
};

constexpr float3 operator+(float3 a, const float3& b) {
    return a += b;
}
constexpr float3 operator-(float3 a, const float3& b) {
    return a -= b;
}
constexpr float3 operator-(const float3& v) {
    return {-v.x, -v.y, -v.z};
}
constexpr float3 operator*(float3 v, float s) {
    return v *= s;
}
constexpr float3 operator*(float s, float3 v) {
    return v *= s;
}
constexpr float3 operator/(float3 v, float s) {
    return v /= s;
}

/// True when all components are equal (a NaN equals nothing, 0 equals -0).
constexpr bool operator==(const float3& a, const float3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
constexpr bool operator!=(const float3& a, const float3& b) {
    return !(a == b);
}

constexpr float dot(const float3& a, const float3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

/// The cross product a × b.
constexpr float3 cross(const float3& a, const float3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

/// The Euclidean length: the square root of the sum of squares.
inline float length(const float3& v) {
    return std::sqrt(dot(v, v));
}

/// `v` scaled to unit length, or the zero vector when its length is below the
/// smallest normal float (2^-126), so a zero or vanishing vector stays zero.
inline float3 normalize0(const float3& v) {
    const float len = length(v);
    return len < std::numeric_limits<float>::min() ? float3() : v / len;
}

} // namespace math
