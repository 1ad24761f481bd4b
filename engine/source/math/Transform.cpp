/*
 * Builds and combines affine transforms whose mode tells whether they are treated as 2D or 3D.
 * Rotation and scale share the upper-left 2x2 block: setRotation overwrites it with unit columns
 * and so drops an earlier scale, while setScale keeps the columns' directions, so rotation has to
 * be set before scale.
 */
#include <cmath>
#include <math/Transform.h>

namespace math {

void Transform::setRotation(float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    matrix(0, 0) = c;
    matrix(0, 1) = -s;
    matrix(1, 0) = s;
    matrix(1, 1) = c;
}

void Transform::setScale(const float2& s) {
    for (int col = 0; col < 2; ++col) {
        // Normalising first replaces the old scale instead of multiplying it: a column (0, 3) with
        // s.x = 2 becomes (0, 2).
        const float2 axis = normalize0(float2(matrix(0, col), matrix(1, col))) * (col == 0 ? s.x : s.y);
        matrix(0, col) = axis.x;
        matrix(1, col) = axis.y;
    }
}

// The result applies b first, then this transform.
Transform Transform::transform(const Transform& b) const {
    const float3x4& a = matrix;
    const float3x4& bm = b.matrix;

    if (b.mode != MODE_2D && mode == MODE_3D) {
        return Transform(a * bm, MODE_3D);
    }

    Transform r;
    if (b.mode != MODE_2D) {
        // This 2D part lifted to 3D (z untouched), then b: b's z row passes through.
        r.mode = MODE_3D;
        for (int col = 0; col < 3; ++col) {
            r.matrix(0, col) = a(0, 0) * bm(0, col) + a(0, 1) * bm(1, col);
            r.matrix(1, col) = a(1, 0) * bm(0, col) + a(1, 1) * bm(1, col);
        }
        for (int col = 0; col < 4; ++col) {
            r.matrix(2, col) = bm(2, col);
        }
    } else {
        r.matrix(0, 0) = a(0, 0) * bm(0, 0) + a(0, 1) * bm(1, 0);
        r.matrix(0, 1) = a(0, 0) * bm(0, 1) + a(0, 1) * bm(1, 1);
        r.matrix(1, 0) = a(1, 0) * bm(0, 0) + a(1, 1) * bm(1, 0);
        r.matrix(1, 1) = a(1, 0) * bm(0, 1) + a(1, 1) * bm(1, 1);
    }
    // b's offset goes through this linear part before this transform's own offset is added.
    r.matrix(0, 3) = a(0, 0) * bm(0, 3) + a(0, 1) * bm(1, 3) + a(0, 3);
    r.matrix(1, 3) = a(1, 0) * bm(0, 3) + a(1, 1) * bm(1, 3) + a(1, 3);
    return r;
}

bool operator==(const Transform& a, const Transform& b) {
    return a.matrix == b.matrix && a.mode == b.mode;
}

} // namespace math
