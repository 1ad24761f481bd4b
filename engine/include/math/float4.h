#pragma once

#include <math/float3.h>

namespace math {

/// Four floats: a homogeneous point, or a colour (x red, y green, z blue, w alpha).
struct float4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    /// The zero vector.
    constexpr float4() = default;
    constexpr float4(float vx, float vy, float vz, float vw) : x(vx), y(vy), z(vz), w(vw) {}
    /// (v.x, v.y, v.z, vw).
    constexpr float4(const float3& v, float vw) : x(v.x), y(v.y), z(v.z), w(vw) {}

    /// (x, y, z).
    constexpr float3 xyz() const { return {x, y, z}; }
};

/// True when all components are equal (a NaN equals nothing, 0 equals -0).
constexpr bool operator==(const float4& a, const float4& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
constexpr bool operator!=(const float4& a, const float4& b) {
    return !(a == b);
}

} // namespace math
