#pragma once

#include <math/float3.h>
#include <math/float3x4.h>
#include <math/float4.h>

namespace math {

/// A 4x4 matrix, row-major and applied to column vectors: projections and cameras.
///
/// The product a * b applies b first, then a. Graphics APIs that expect
/// column-major data take the transpose().
struct float4x4 {
    /// Row-major entries: (row r, column c) is m[r * 4 + c].
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    /// The identity.
    constexpr float4x4() = default;
    /// s on the whole diagonal, the last entry included.
    constexpr explicit float4x4(float s) : m{s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 0, 0, 0, s} {}
    /// The affine map a with its implied last row (0 0 0 1).
    constexpr explicit float4x4(const float3x4& a)
        : m{a.m[0], a.m[1], a.m[2],  a.m[3],  a.m[4], a.m[5], a.m[6], a.m[7],
            a.m[8], a.m[9], a.m[10], a.m[11], 0,      0,      0,      1} {}

    constexpr float operator()(int row, int col) const { return m[row * 4 + col]; }
    constexpr float& operator()(int row, int col) { return m[row * 4 + col]; }

    /// The matrix product this * b: b applied first.
    float4x4 operator*(const float4x4& b) const;

    float4x4 transpose() const;

    /// The general inverse. A singular matrix gives entries that are not finite.
    float4x4 inverse() const;

    /// The full product with v.
    float4 transform(const float4& v) const;

    /// The first three rows applied to (p, 1); the last row is ignored and nothing is
    /// divided by w.
    float3 transform(const float3& p) const;

    /// Makes this a perspective projection that looks along +z and maps depth zNear to
    /// 0 and depth zFar to 1 after the divide by w (which is z).
    ///
    /// @param fov    field of view in radians; the x scale is |1 / tan(fov / 2)|
    /// @param aspect the y scale is the x scale times this factor
    void setPerspectiveProjection(float fov, float zNear, float zFar, float aspect);
};

/// True when all sixteen entries are equal.
bool operator==(const float4x4& a, const float4x4& b);
inline bool operator!=(const float4x4& a, const float4x4& b) {
    return !(a == b);
}

} // namespace math
