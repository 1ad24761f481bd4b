/*
 * Checks the 3D affine map: the order of a product, the inverse, and the setters that replace one
 * part of the matrix and keep the other.
 */
#include "MathAssertions.h"

#include <algorithm>
#include <cmath>
#include <math/float3x4.h>

using math::float3;
using math::float3x3;
using math::float3x4;
using math_test::near;

namespace {

/// A map with rotation, shear, non-uniform scale and translation.
float3x4 general() {
    float3x4 m;
    const float entries[12] = {2, 0.5f, -1, 3, 0.25f, 1.5f, 0.75f, -2, -0.5f, 1, 3, 4};
    // Copied in row order, which makes the translation (3, -2, 4).
    std::copy(entries, entries + 12, m.m);
    return m;
}

} // namespace

TEST(Float3x4, ProductAppliesTheRightFactorFirst) {
    const float3x4 a = general();
    float3x4 b(0.5f);
    b.setTranslation(float3(1, -1, 2));
    // Replaces the scale of 0.5 by a quarter turn about z.
    b.setRotation(float3x3(float3(0, 1, 0), float3(-1, 0, 0), float3(0, 0, 1)));
    const float3 p(0.7f, -2.5f, 1.25f);
    EXPECT_TRUE(near((a * b).transform(p), a.transform(b.transform(p))));
    EXPECT_FALSE(near((b * a).transform(p), a.transform(b.transform(p))));
}

TEST(Float3x4, InverseUndoesTheMap) {
    const float3x4 m = general();
    EXPECT_TRUE(near(m.inverse() * m, float3x4()));
    EXPECT_TRUE(near(m * m.inverse(), float3x4()));
    const float3 p(5, -6, 7);
    EXPECT_TRUE(near(m.inverse().transform(m.transform(p)), p, 1e-4f));
}

TEST(Float3x4, InverseOfASingularMapIsNotFinite) {
    const float3x4 flat(0);
    // A singular map is told only by entries that are not finite, so a caller that may hold one
    // has to check the result.
    EXPECT_FALSE(std::isfinite(flat.inverse().m[0]));
}

TEST(Float3x4, SetRotationKeepsTheTranslation) {
    float3x4 m(2);
    m.setTranslation(float3(1, 2, 3));
    // The new linear part replaces the old scale: the diagonal becomes 4, not 2 * 4 = 8.
    m.setRotation(float3x3(4));
    float3x4 expected(4);
    expected.setTranslation(float3(1, 2, 3));
    EXPECT_EQ(m, expected);
    EXPECT_EQ(m.getTranslation(), float3(1, 2, 3));
}
