#pragma once

#include <math/float2.h>

namespace math {

/// A 2D affine map, row-major and applied to column vectors:
///
///     | m00 m01 m02 |   column 0 is the image of the x axis, column 1 that of the
///     | m10 m11 m12 |   y axis, column 2 the translation; a last row (0 0 1) is implied.
///
/// The product a * b applies b first, then a.
struct float2x3 {
    /// Row-major entries: (row r, column c) is m[r * 3 + c].
    float m[6] = {1, 0, 0, 0, 1, 0};

    /// The identity.
    constexpr float2x3() = default;
    /// s on the diagonal, zero translation.
    constexpr explicit float2x3(float s) : m{s, 0, 0, 0, s, 0} {}
    /// Rotation by `angle` radians, then translation by t: rows (cos, -sin, t.x) and (sin, cos, t.y).
    float2x3(float angle, const float2& t);
    /// Rotation and scale given by the vector a (its direction and its length), then
    /// translation by t: rows (a.x, -a.y, t.x) and (a.y, a.x, t.y).
    constexpr float2x3(const float2& a, const float2& t) : m{a.x, -a.y, t.x, a.y, a.x, t.y} {}
    /// The map that sends the x axis to `axisX`, the y axis to `axisY` and the origin to t.
    constexpr float2x3(const float2& axisX, const float2& axisY, const float2& t)
        : m{axisX.x, axisY.x, t.x, axisX.y, axisY.y, t.y} {}

    constexpr float operator()(int row, int col) const { return m[row * 3 + col]; }
    constexpr float& operator()(int row, int col) { return m[row * 3 + col]; }

    /// Column `col` (0 to 2): the image of an axis, or the translation.
    constexpr float2 getColumn(int col) const { return {m[col], m[3 + col]}; }
    constexpr float2 getTranslation() const { return getColumn(2); }
    constexpr void setTranslation(const float2& t) {
        m[2] = t.x;
        m[5] = t.y;
    }

    /// The point p mapped: the linear part times p, plus the translation.
    constexpr float2 transform(const float2& p) const {
        return {m[0] * p.x + m[1] * p.y + m[2], m[3] * p.x + m[4] * p.y + m[5]};
    }

    /// The affine product this * b: b applied first.
    float2x3 operator*(const float2x3& b) const;
};

/// True when all six entries are equal.
bool operator==(const float2x3& a, const float2x3& b);
inline bool operator!=(const float2x3& a, const float2x3& b) {
    return !(a == b);
}

} // namespace math
