/*
 * Checks how 2D and 3D transforms compose, and what the setters for rotation, scale and
 * translation do to the matrix they share. A transform is a 3x4 matrix with a mode, and the modes
 * of both operands decide which parts of the product survive. The tests build operands, compose
 * them, and compare the result with plain matrix products or with applying the two maps one after
 * the other.
 */
#include "MathAssertions.h"

#include <algorithm>
#include <cmath>
#include <math/Transform.h>

using math::float2;
using math::float3;
using math::float3x4;
using math::Transform;
using math_test::near;

namespace {

constexpr float quarterTurn = 1.5707963f;

// The entries come in row order, so rows[3], rows[7] and rows[11] are the translation.
float3x4 fromRows(const float (&rows)[12]) {
    float3x4 m;
    std::copy(rows, rows + 12, m.m);
    return m;
}

// Puts p at z = 0, so the z column has no effect on the result.
float2 apply(const Transform& t, const float2& p) {
    return t.matrix.transform(float3(p, 0)).xy();
}

/// A 3D transform whose z row, z column and z translation all hold something.
Transform full3D() {
    return Transform(fromRows({2, 0.5f, 1, 3, -1, 1.5f, 2, -2, 0.5f, 1, 3, 4}), Transform::MODE_3D);
}

/// A 2D rotation, scale and translation.
Transform planar() {
    Transform t;
    t.setRotation(0.4f);
    t.setScale(float2(2, 0.5f));
    t.setTranslation(float2(-1, 6));
    return t;
}

} // namespace

TEST(Transform, DefaultIsThe2DIdentity) {
    const Transform t;
    EXPECT_EQ(t.matrix, float3x4());
    EXPECT_EQ(t.mode, Transform::MODE_2D);
}

TEST(Transform, RotationAfterTranslation) {
    Transform rotation;
    rotation.setRotation(quarterTurn);
    Transform translation;
    translation.setTranslation(float2(5, 7));

    // The argument acts first: (1, 0) moves to (6, 7), and the quarter turn takes that to (-7, 6).
    const Transform composed = rotation.transform(translation);
    EXPECT_EQ(composed.mode, Transform::MODE_2D);
    EXPECT_TRUE(near(apply(composed, float2(1, 0)), float2(-7, 6)));
}

TEST(Transform, TwoDimensionalAfterThreeDimensionalIs3D) {
    const Transform a = planar();
    const Transform b = full3D();
    const Transform composed = a.transform(b);

    EXPECT_EQ(composed.mode, Transform::MODE_3D);
    for (int col = 0; col < 4; ++col) {
        // A 2D left side passes z through, so this row has to be b's own, without rounding.
        EXPECT_EQ(composed.matrix(2, col), b.matrix(2, col)) << col;
    }
    const float3 p(0.5f, -2, 3);
    const float3 byB = b.matrix.transform(p);
    EXPECT_TRUE(near(composed.matrix.transform(p), float3(apply(a, byB.xy()), byB.z)));
}

TEST(Transform, ThreeDimensionalAfterTwoDimensionalIs2D) {
    const Transform a = full3D();
    const Transform b = planar();
    const Transform composed = a.transform(b);

    EXPECT_EQ(composed.mode, Transform::MODE_2D);
    // a's z row, z column and z translation are lost.
    const float3x4 identity;
    for (int col = 0; col < 4; ++col) {
        EXPECT_EQ(composed.matrix(2, col), identity(2, col)) << col;
    }
    EXPECT_EQ(composed.matrix(0, 2), 0);
    EXPECT_EQ(composed.matrix(1, 2), 0);
    const float2 p(0.5f, -2);
    // p starts at z = 0 and b keeps it there, so the loss of a's z column cannot show in x and y.
    EXPECT_TRUE(near(apply(composed, p), apply(a, apply(b, p))));
}

TEST(Transform, ThreeDimensionalComposeIsTheMatrixProduct) {
    Transform b = full3D();
    b.setRotation(0.7f);
    const Transform composed = full3D().transform(b);
    EXPECT_EQ(composed, Transform(full3D().matrix * b.matrix, Transform::MODE_3D));
}

TEST(Transform, AnyNonZeroModeOfTheArgumentCountsAs3D) {
    Transform b = full3D();
    b.mode = 2;
    // The result carries MODE_3D itself, not the argument's 2.
    EXPECT_EQ(planar().transform(b).mode, Transform::MODE_3D);
}

TEST(Transform, OnlyMode1CountsAs3DForTheLeftSide) {
    // A left side of mode 2 is lifted from its 2D part: b's z row survives.
    Transform a = full3D();
    a.mode = 2;
    const Transform b = full3D();
    const Transform composed = a.transform(b);
    EXPECT_EQ(composed.mode, Transform::MODE_3D);
    EXPECT_EQ(composed.matrix(2, 3), b.matrix(2, 3));
    // In the full product entry (2, 3) would be 0.5 * 3 + 1 * -2 + 3 * 4 + 4 = 15.5, where b has
    // 4.
    EXPECT_NE(composed, Transform(a.matrix * b.matrix, Transform::MODE_3D));
}

TEST(Transform, SetScaleKeepsTheRotation) {
    Transform t;
    t.setRotation(0.4f);
    t.setScale(float2(2, 3));
    Transform expected;
    expected.matrix = fromRows({2 * std::cos(0.4f), -3 * std::sin(0.4f), 0, 0, //
                                2 * std::sin(0.4f), 3 * std::cos(0.4f), 0, 0,  //
                                0, 0, 1, 0});
    EXPECT_TRUE(near(t.matrix, expected.matrix));

    // A new rotation replaces the scale as well, so angle 0 leads back to the identity.
    t.setRotation(0);
    EXPECT_EQ(t, Transform());
}

TEST(Transform, SetScaleLeavesAZeroAxisZero) {
    Transform t;
    t.setScale(float2(0, 1));
    // A zero column has no direction left to stretch, so the factor 5 cannot bring it back.
    t.setScale(float2(5, 1));
    EXPECT_EQ(t.matrix(0, 0), 0);
    EXPECT_EQ(t.matrix(1, 0), 0);
}

TEST(Transform, SetTranslationSetsXAndYOnly) {
    Transform t = full3D();
    t.setTranslation(float2(8, 9));
    float3x4 expected = full3D().matrix;
    expected(0, 3) = 8;
    expected(1, 3) = 9;
    EXPECT_EQ(t.matrix, expected);
    EXPECT_EQ(t.getTranslation(), float2(8, 9));
}

TEST(Transform, EqualityComparesTheModeToo) {
    const Transform flat = planar();
    Transform raised = flat;
    raised.mode = Transform::MODE_3D;
    EXPECT_EQ(flat, planar());
    EXPECT_NE(flat, raised);

    Transform moved = flat;
    // Equality covers the whole matrix, even the z translation of a 2D transform.
    moved.matrix(2, 3) = 1;
    EXPECT_NE(flat, moved);
}
