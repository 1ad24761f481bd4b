#pragma once

#include <cstdint>
#include <math/float2.h>
#include <math/float3x4.h>

namespace math {

/// The transform of a scene node: a 3D affine matrix and a 2D/3D mode.
///
/// In a 2D transform only the 2D linear part, matrix(0..1, 0..1), and the 2D
/// translation, matrix(0..1, 3), take part in composition; the rest stays at the
/// identity. The default transform is the identity in 2D mode.
struct Transform {
    /// The values of `mode`. A transform read from outside may hold any other value.
    enum Mode : std::int32_t { MODE_2D = 0, MODE_3D = 1 };

    float3x4 matrix;
    std::int32_t mode = MODE_2D;

    /// The identity, 2D.
    constexpr Transform() = default;
    constexpr Transform(const float3x4& m, std::int32_t transformMode) : matrix(m), mode(transformMode) {}

    /// The 2D translation: (matrix(0, 3), matrix(1, 3)).
    constexpr float2 getTranslation() const { return {matrix(0, 3), matrix(1, 3)}; }

    /// Sets the 2D translation only.
    constexpr void setTranslation(const float2& t) {
        matrix(0, 3) = t.x;
        matrix(1, 3) = t.y;
    }

    /// Makes the 2D linear part a rotation by `angle` radians: rows (cos, -sin) and
    /// (sin, cos). Any scale held there is replaced by 1.
    void setRotation(float angle);

    /// Gives the two columns of the 2D linear part the lengths s.x and s.y, keeping
    /// their directions; a zero column stays zero.
    void setScale(const float2& s);

    /// This transform applied after b: maps a point by b first, then by this.
    ///
    /// The result is 3D exactly when b is (any mode other than MODE_2D counts for b).
    /// With a 2D b only the 2D parts are composed and everything else this transform
    /// holds is dropped; with a 3D b and a transform that is not MODE_3D, this 2D part
    /// is lifted to 3D and b's z row is kept.
    Transform transform(const Transform& b) const;
};

/// True when the matrices and the modes are equal: a 2D and a 3D transform with
/// the same matrix place their subtrees differently and so are different values.
bool operator==(const Transform& a, const Transform& b);
inline bool operator!=(const Transform& a, const Transform& b) {
    return !(a == b);
}

} // namespace math
