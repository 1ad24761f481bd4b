/*
 * Applies, multiplies and inverts 3D affine transforms stored as three rows of four: a 3x3 linear
 * part and a translation in column 3. The fourth row is taken as (0, 0, 0, 1) throughout, which is
 * why the product and the inverse need fewer terms than for a full 4x4 matrix.
 */
#include <algorithm>
#include <math/float3x4.h>

namespace math {

// Column 3 is left alone, so the translation survives.
void float3x4::setRotation(const float3x3& r) {
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            (*this)(row, col) = r(row, col);
        }
    }
}

float3 float3x4::transform(const float3& p) const {
    const float3x4& a = *this;
    return {a(0, 0) * p.x + a(0, 1) * p.y + a(0, 2) * p.z + a(0, 3),
            a(1, 0) * p.x + a(1, 1) * p.y + a(1, 2) * p.z + a(1, 3),
            a(2, 0) * p.x + a(2, 1) * p.y + a(2, 2) * p.z + a(2, 3)};
}

// The product applies b first and then this transform. It is built in a separate r, so a matrix
// can be multiplied by itself.
float3x4 float3x4::operator*(const float3x4& b) const {
    const float3x4& a = *this;
    float3x4 r;
    r(0, 0) = a(0, 0) * b(0, 0) + a(0, 1) * b(1, 0) + a(0, 2) * b(2, 0);
    r(0, 1) = a(0, 0) * b(0, 1) + a(0, 1) * b(1, 1) + a(0, 2) * b(2, 1);
    r(0, 2) = a(0, 0) * b(0, 2) + a(0, 1) * b(1, 2) + a(0, 2) * b(2, 2);
    r(0, 3) = a(0, 0) * b(0, 3) + a(0, 1) * b(1, 3) + a(0, 2) * b(2, 3) + a(0, 3);
    r(1, 0) = a(1, 0) * b(0, 0) + a(1, 1) * b(1, 0) + a(1, 2) * b(2, 0);
    r(1, 1) = a(1, 0) * b(0, 1) + a(1, 1) * b(1, 1) + a(1, 2) * b(2, 1);
    r(1, 2) = a(1, 0) * b(0, 2) + a(1, 1) * b(1, 2) + a(1, 2) * b(2, 2);
    r(1, 3) = a(1, 0) * b(0, 3) + a(1, 1) * b(1, 3) + a(1, 2) * b(2, 3) + a(1, 3);
    r(2, 0) = a(2, 0) * b(0, 0) + a(2, 1) * b(1, 0) + a(2, 2) * b(2, 0);
    r(2, 1) = a(2, 0) * b(0, 1) + a(2, 1) * b(1, 1) + a(2, 2) * b(2, 1);
    r(2, 2) = a(2, 0) * b(0, 2) + a(2, 1) * b(1, 2) + a(2, 2) * b(2, 2);
    r(2, 3) = a(2, 0) * b(0, 3) + a(2, 1) * b(1, 3) + a(2, 2) * b(2, 3) + a(2, 3);
    return r;
}

float3x4 float3x4::inverse() const {
    const float3x4& a = *this;
    // Cofactors of the linear part, laid out as its adjugate (the transposed cofactors).
    float3x4 r;
    r(0, 0) = a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1);
    r(0, 1) = a(0, 2) * a(2, 1) - a(0, 1) * a(2, 2);
    r(0, 2) = a(0, 1) * a(1, 2) - a(0, 2) * a(1, 1);
    r(1, 0) = a(1, 2) * a(2, 0) - a(1, 0) * a(2, 2);
    r(1, 1) = a(0, 0) * a(2, 2) - a(0, 2) * a(2, 0);
    r(1, 2) = a(0, 2) * a(1, 0) - a(0, 0) * a(1, 2);
    r(2, 0) = a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0);
    r(2, 1) = a(0, 1) * a(2, 0) - a(0, 0) * a(2, 1);
    r(2, 2) = a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0);

    // The determinant, expanded along a's first row with the cofactors already in r's first
    // column. Scales 2, 4, 5 give r(0, 0) = 20 and a determinant of 40, so r(0, 0) ends as 0.5.
    // The linear part has to be invertible: a zero determinant makes invDet infinite.
    const float invDet = 1.0f / (a(0, 0) * r(0, 0) + a(0, 1) * r(1, 0) + a(0, 2) * r(2, 0));
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            r(row, col) *= invDet;
        }
    }
    // r's translation is still zero, so transform() applies the inverted linear part alone.
    r.setTranslation(-r.transform(a.getTranslation()));
    return r;
}

bool operator==(const float3x4& a, const float3x4& b) {
    return std::equal(a.m, a.m + 12, b.m);
}

} // namespace math
