#pragma once

#include <math/float3.h>
#include <math/float3x3.h>

namespace math {

/// A 3D affine map, row-major and applied to column vectors: the upper-left 3x3 is
/// the linear part, column 3 the translation, and a last row (0 0 0 1) is implied.
///
/// The product a * b applies b first, then a.
struct float3x4 {
    /// Row-major entries: (row r, column c) is m[r * 4 + c].
    float m[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

    /// The identity.
    constexpr float3x4() = default;
    /// s on the diagonal of the linear part, zero translation.
    constexpr explicit float3x4(float s) : m{s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0} {}

    constexpr float operator()(int row, int col) const { return m[row * 4 + col]; }
    constexpr float& operator()(int row, int col) { return m[row * 4 + col]; }

    constexpr float3 getTranslation() const { return {m[3], m[7], m[11]}; }
    constexpr void setTranslation(const float3& t) {
        m[3] = t.x;
        m[7] = t.y;
        m[11] = t.z;
    }

    /// Replaces the linear part with r; the translation stays.
    void setRotation(const float3x3& r);

    /// The point p mapped: the linear part times p, plus the translation.
    float3 transform(const float3& p) const;

    /// The affine product this * b: b applied first.
    float3x4 operator*(const float3x4& b) const;

    /// The inverse map. A singular linear part gives entries that are not finite.
    float3x4 inverse() const;
};

/// True when all twelve entries are equal.
bool operator==(const float3x4& a, const float3x4& b);
inline bool operator!=(const float3x4& a, const float3x4& b) {
    return !(a == b);
}

} // namespace math
