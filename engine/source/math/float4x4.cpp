/*
 * Multiplies, transposes and inverts general 4x4 matrices, applies them to column vectors, and
 * builds the perspective projection. No row is assumed fixed, so the inverse also handles
 * projections. Results are built in a local matrix, except by setPerspectiveProjection, which
 * overwrites the object.
 */
#include <algorithm>
#include <cmath>
#include <math/float4x4.h>

namespace math {

float4x4 float4x4::operator*(const float4x4& b) const {
    float4x4 r;
    for (int row = 0; row < 4; ++row) {
        // Elements are stored row by row, so this points at the four of the current row.
        const float* a = m + row * 4;
        for (int col = 0; col < 4; ++col) {
            r(row, col) = a[0] * b(0, col) + a[1] * b(1, col) + a[2] * b(2, col) + a[3] * b(3, col);
        }
    }
    return r;
}

float4x4 float4x4::transpose() const {
    float4x4 r;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            r(col, row) = (*this)(row, col);
        }
    }
    return r;
}

float4x4 float4x4::inverse() const {
    const float4x4& a = *this;
    // The 2x2 minors of the top two rows (s) and of the bottom two rows (c); every
    // 3x3 cofactor, and the determinant, is a sum of their products.
    const float s0 = a(0, 0) * a(1, 1) - a(1, 0) * a(0, 1);
    // The column pairs run 01, 02, 03, 12, 13, 23 in both sets, so s0 and c5 cover complementary
    // columns, as do s1 and c4, and s2 and c3.
    const float s1 = a(0, 0) * a(1, 2) - a(1, 0) * a(0, 2);
    const float s2 = a(0, 0) * a(1, 3) - a(1, 0) * a(0, 3);
    const float s3 = a(0, 1) * a(1, 2) - a(1, 1) * a(0, 2);
    const float s4 = a(0, 1) * a(1, 3) - a(1, 1) * a(0, 3);
    const float s5 = a(0, 2) * a(1, 3) - a(1, 2) * a(0, 3);
    const float c0 = a(2, 0) * a(3, 1) - a(3, 0) * a(2, 1);
    const float c1 = a(2, 0) * a(3, 2) - a(3, 0) * a(2, 2);
    const float c2 = a(2, 0) * a(3, 3) - a(3, 0) * a(2, 3);
    const float c3 = a(2, 1) * a(3, 2) - a(3, 1) * a(2, 2);
    const float c4 = a(2, 1) * a(3, 3) - a(3, 1) * a(2, 3);
    const float c5 = a(2, 2) * a(3, 3) - a(3, 2) * a(2, 3);

    // Each top minor is multiplied by the bottom minor of the other two columns. The matrix has to
    // be invertible, since a zero determinant makes invDet infinite.
    const float invDet = 1.0f / (s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0);

    float4x4 r;
    r(0, 0) = (a(1, 1) * c5 - a(1, 2) * c4 + a(1, 3) * c3) * invDet;
    r(0, 1) = (-a(0, 1) * c5 + a(0, 2) * c4 - a(0, 3) * c3) * invDet;
    // Columns 2 and 3 of the result combine a bottom row with the top minors s; columns 0 and 1
    // combine a top row with c.
    r(0, 2) = (a(3, 1) * s5 - a(3, 2) * s4 + a(3, 3) * s3) * invDet;
    r(0, 3) = (-a(2, 1) * s5 + a(2, 2) * s4 - a(2, 3) * s3) * invDet;
    r(1, 0) = (-a(1, 0) * c5 + a(1, 2) * c2 - a(1, 3) * c1) * invDet;
    r(1, 1) = (a(0, 0) * c5 - a(0, 2) * c2 + a(0, 3) * c1) * invDet;
    r(1, 2) = (-a(3, 0) * s5 + a(3, 2) * s2 - a(3, 3) * s1) * invDet;
    r(1, 3) = (a(2, 0) * s5 - a(2, 2) * s2 + a(2, 3) * s1) * invDet;
    r(2, 0) = (a(1, 0) * c4 - a(1, 1) * c2 + a(1, 3) * c0) * invDet;
    r(2, 1) = (-a(0, 0) * c4 + a(0, 1) * c2 - a(0, 3) * c0) * invDet;
    r(2, 2) = (a(3, 0) * s4 - a(3, 1) * s2 + a(3, 3) * s0) * invDet;
    r(2, 3) = (-a(2, 0) * s4 + a(2, 1) * s2 - a(2, 3) * s0) * invDet;
    r(3, 0) = (-a(1, 0) * c3 + a(1, 1) * c1 - a(1, 2) * c0) * invDet;
    r(3, 1) = (a(0, 0) * c3 - a(0, 1) * c1 + a(0, 2) * c0) * invDet;
    r(3, 2) = (-a(3, 0) * s3 + a(3, 1) * s1 - a(3, 2) * s0) * invDet;
    r(3, 3) = (a(2, 0) * s3 - a(2, 1) * s1 + a(2, 2) * s0) * invDet;
    return r;
}

float4 float4x4::transform(const float4& v) const {
    const float4x4& a = *this;
    return {a(0, 0) * v.x + a(0, 1) * v.y + a(0, 2) * v.z + a(0, 3) * v.w,
            a(1, 0) * v.x + a(1, 1) * v.y + a(1, 2) * v.z + a(1, 3) * v.w,
            a(2, 0) * v.x + a(2, 1) * v.y + a(2, 2) * v.z + a(2, 3) * v.w,
            a(3, 0) * v.x + a(3, 1) * v.y + a(3, 2) * v.z + a(3, 3) * v.w};
}

float3 float4x4::transform(const float3& p) const {
    // w = 1 makes the translation count. The resulting w is dropped without a divide, so
    // projecting a point needs the float4 overload.
    return transform(float4(p, 1)).xyz();
}

void float4x4::setPerspectiveProjection(float fov, float zNear, float zFar, float aspect) {
    // fov is in radians and spans the x axis; a right angle gives f = 1.
    const float f = std::fabs(1.0f / std::tan(fov / 2));
    // The two planes must differ. With zNear = 1 and zFar = 101 the z row holds 1.01 and -1.01,
    // and w becomes the input z, so z = 1 maps to 0 and z = 101 to 101 / 101 = 1.
    const float depth = zFar - zNear;
    // The y scale is f * aspect for every near plane, zero included.
    *this = float4x4(0);
    (*this)(0, 0) = f;
    (*this)(1, 1) = f * aspect;
    (*this)(2, 2) = zFar / depth;
    (*this)(2, 3) = -zNear * zFar / depth;
    (*this)(3, 2) = 1;
}

bool operator==(const float4x4& a, const float4x4& b) {
    return std::equal(a.m, a.m + 16, b.m);
}

} // namespace math
