/*
 * Checks the 4x4 matrix: perspective projection, widening from a 3x4 map, product, transpose,
 * inverse and the transforms of points and vectors. Matrices are written row by row and act on
 * column vectors, so the last row yields w. Transforming a float4 returns w undivided, and
 * transforming a float3 leaves the last row out.
 */
#include "MathAssertions.h"

#include <algorithm>
#include <cmath>
#include <math/float4x4.h>

using math::float3;
using math::float3x4;
using math::float4;
using math::float4x4;
using math_test::near;

namespace {

constexpr float rightAngle = 1.5707963f;

float4x4 fromRows(const float (&rows)[16]) {
    float4x4 m;
    std::copy(rows, rows + 16, m.m);
    return m;
}

/// A projection times a view: a full matrix with a non-trivial last row.
float4x4 generalMatrix() {
    float4x4 projection;
    projection.setPerspectiveProjection(1.1f, 0.5f, 50, 1.3f);
    const float4x4 view = fromRows({0.8f, -0.6f, 0, 3, 0.6f, 0.8f, 0, -1, 0, 0, 1, 10, 0, 0, 0, 1});
    // The view acts first. The projection's last row (0, 0, 1, 0) picks the view's z row, so the
    // product ends in (0, 0, 1, 10).
    return projection * view;
}

} // namespace

TEST(Float4x4, PerspectiveProjectionOfAQuarterTurn) {
    float4x4 m;
    m.setPerspectiveProjection(rightAngle, 1, 101, 1);
    // Half the angle is 45 degrees, whose tangent is 1. The depth entries are 101 / (101 - 1) =
    // 1.01 and -1 * 1.01.
    EXPECT_TRUE(near(m, fromRows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.01f, -1.01f, 0, 0, 1, 0})));
}

TEST(Float4x4, PerspectiveMapsNearToZeroAndFarToOne) {
    float4x4 m;
    m.setPerspectiveProjection(rightAngle, 2, 100, 0.5f);
    // w is the view depth, 2 here and 100 at the far plane; the caller has to divide by it to get
    // the depth from 0 to 1.
    const float4 atNear = m.transform(float4(0, 0, 2, 1));
    const float4 atFar = m.transform(float4(0, 0, 100, 1));
    EXPECT_NEAR(atNear.z / atNear.w, 0, 1e-6f);
    EXPECT_NEAR(atFar.z / atFar.w, 1, 1e-6f);
    // The angle fixes m(0, 0), and the last argument scales that into m(1, 1).
    EXPECT_NEAR(m(1, 1), m(0, 0) * 0.5f, 1e-6f);
}

TEST(Float4x4, PerspectiveWithAZeroNearPlaneStaysFinite) {
    float4x4 m;
    m.setPerspectiveProjection(rightAngle, 0, 10, 2);
    EXPECT_NEAR(m(1, 1), 2, 1e-6f);
    // The entry is a multiple of the near distance, so it vanishes with it.
    EXPECT_EQ(m(2, 3), 0);
}

TEST(Float4x4, WideningAddsTheLastRow) {
    float3x4 a(2);
    a.setTranslation(float3(1, 2, 3));
    EXPECT_EQ(float4x4(a), fromRows({2, 0, 0, 1, 0, 2, 0, 2, 0, 0, 2, 3, 0, 0, 0, 1}));
    EXPECT_EQ(float4x4(3), fromRows({3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 3}));
}

TEST(Float4x4, ProductAppliesTheRightFactorFirst) {
    const float4x4 a = generalMatrix();
    const float4x4 b = fromRows({1, 2, 0, 0, 0, 1, 0, 5, 3, 0, 1, 0, 0, 0, 0, 1});
    const float4 v(0.5f, -1, 2, 1);
    EXPECT_TRUE(near((a * b).transform(v), a.transform(b.transform(v)), 1e-4f));
    EXPECT_FALSE(near((b * a).transform(v), a.transform(b.transform(v)), 1e-4f));
}

TEST(Float4x4, TransposeSwapsRowsAndColumns) {
    const float4x4 m = fromRows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    EXPECT_EQ(m.transpose(), fromRows({1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16}));
}

TEST(Float4x4, InverseUndoesTheMatrix) {
    const float4x4 m = generalMatrix();
    EXPECT_TRUE(near(m * m.inverse(), float4x4()));
    EXPECT_TRUE(near(m.inverse() * m, float4x4()));
}

TEST(Float4x4, PointTransformIgnoresTheLastRow) {
    const float4x4 m = fromRows({1, 0, 0, 1, 0, 2, 0, 0, 0, 0, 1, -3, 5, 5, 5, 5});
    // w would be 20: nothing is divided by it.
    EXPECT_EQ(m.transform(float3(1, 1, 1)), float3(2, 2, -2));
}
