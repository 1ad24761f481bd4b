/*
 * Composes, builds and compares 2D affine transforms held as two rows of three, with the
 * translation in the last column.
 */
#include <algorithm>
#include <cmath>
#include <math/float2x3.h>

namespace math {

float2x3::float2x3(float angle, const float2& t) : float2x3(float2(std::cos(angle), std::sin(angle)), t) {}

float2x3 float2x3::operator*(const float2x3& b) const {
    const float2x3& a = *this;
    float2x3 r;
    r(0, 0) = a(0, 0) * b(0, 0) + a(0, 1) * b(1, 0);
    r(0, 1) = a(0, 0) * b(0, 1) + a(0, 1) * b(1, 1);
    // The unstored third row counts as (0, 0, 1), so a's own translation enters only the last
    // column.
    r(0, 2) = a(0, 0) * b(0, 2) + a(0, 1) * b(1, 2) + a(0, 2);
    r(1, 0) = a(1, 0) * b(0, 0) + a(1, 1) * b(1, 0);
    r(1, 1) = a(1, 0) * b(0, 1) + a(1, 1) * b(1, 1);
    r(1, 2) = a(1, 0) * b(0, 2) + a(1, 1) * b(1, 2) + a(1, 2);
    return r;
}

bool operator==(const float2x3& a, const float2x3& b) {
    return std::equal(a.m, a.m + 6, b.m);
}

} // namespace math
