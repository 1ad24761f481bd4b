#pragma once

#include <math/float3.h>

namespace math {

/// A 3x3 matrix, row-major and applied to column vectors: a rotation or a basis.
struct float3x3 {
    /// Row-major entries: (row r, column c) is m[r * 3 + c].
    float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

    /// The identity.
    constexpr float3x3() = default;
    /// s on the diagonal.
    constexpr explicit float3x3(float s) : m{s, 0, 0, 0, s, 0, 0, 0, s} {}
    /// The matrix whose columns are `axisX`, `axisY` and `axisZ`.
    constexpr float3x3(const float3& axisX, const float3& axisY, const float3& axisZ)
        : m{axisX.x, axisY.x, axisZ.x, axisX.y, axisY.y, axisZ.y, axisX.z, axisY.z, axisZ.z} {}

    constexpr float operator()(int row, int col) const { return m[row * 3 + col]; }
    constexpr float& operator()(int row, int col) { return m[row * 3 + col]; }

    /// Column `col` (0 to 2).
    constexpr float3 getColumn(int col) const { return {m[col], m[3 + col], m[6 + col]}; }

    /// A right-handed basis around the unit vector z, with the hint (0, 1, 0).
    static float3x3 generateOrthonormalBasisFromZ(const float3& z);

    /// A right-handed basis whose columns are x, y and the unit vector z.
    ///
    /// x is the normalised cross product of the first of hint, (1, 0, 0), (0, 0, 1)
    /// and (0, 1, 0) that is not parallel to z, and y = z × x. When z is zero (or
    /// not a number) no candidate fits and x and y are the zero vector.
    static float3x3 generateOrthonormalBasisFromZ(const float3& z, const float3& hint);
};

/// True when all nine entries are equal.
bool operator==(const float3x3& a, const float3x3& b);
inline bool operator!=(const float3x3& a, const float3x3& b) {
    return !(a == b);
}

} // namespace math
