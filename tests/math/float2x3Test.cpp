/*
 * Checks the 2D affine map: its constructors, its product and its translation accessors. The three
 * columns are the image of the x axis, the image of the y axis and the translation, so an expected
 * matrix reads as where each axis and the origin go.
 */
#include "MathAssertions.h"

#include <cmath>
#include <math/float2x3.h>

using math::float2;
using math::float2x3;
using math_test::near;

constexpr float planeQuarterTurn = 1.5707963f;

TEST(Float2x3, AngleConstructorRotatesThenTranslates) {
    const float2x3 m(planeQuarterTurn, float2(5, 7));
    EXPECT_TRUE(near(m, float2x3(float2(0, 1), float2(-1, 0), float2(5, 7))));
    // (1, 0) turns to (0, 1), then moves by (5, 7).
    EXPECT_TRUE(near(m.transform(float2(1, 0)), float2(5, 8)));
}

TEST(Float2x3, VectorConstructorRotatesAndScales) {
    // a = (0, 2): a quarter turn and a scale of 2.
    const float2x3 m(float2(0, 2), float2(1, 1));
    // The second column is the first one turned by a quarter: (-a.y, a.x) = (-2, 0).
    EXPECT_EQ(m, float2x3(float2(0, 2), float2(-2, 0), float2(1, 1)));
    EXPECT_EQ(m.transform(float2(1, 0)), float2(1, 3));
}

TEST(Float2x3, ScalarConstructorFillsTheDiagonal) {
    EXPECT_EQ(float2x3(3), float2x3(float2(3, 0), float2(0, 3), float2(0, 0)));
    EXPECT_EQ(float2x3(), float2x3(1));
}

TEST(Float2x3, ProductAppliesTheRightFactorFirst) {
    const float2x3 a(0.3f, float2(2, -1));
    const float2x3 b(float2(1.5f, 0.5f), float2(-4, 3));
    const float2 p(0.7f, -2.5f);
    EXPECT_TRUE(near((a * b).transform(p), a.transform(b.transform(p))));
    // Shows that these two maps do not commute; otherwise the check above would pass for either
    // order.
    EXPECT_FALSE(near((b * a).transform(p), a.transform(b.transform(p))));
}

TEST(Float2x3, SetTranslationKeepsTheLinearPart) {
    float2x3 m(float2(0, 2), float2(1, 1));
    m.setTranslation(float2(-3, 4));
    EXPECT_EQ(m, float2x3(float2(0, 2), float2(-3, 4)));
    EXPECT_EQ(m.getTranslation(), float2(-3, 4));
}
