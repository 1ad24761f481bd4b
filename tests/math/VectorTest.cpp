/*
 * Checks the vector types of two, three and four components: scaling to unit length, conversion
 * between sizes, arithmetic and equality. Results are compared exactly where floats can hold them,
 * and with a tolerance where rounding may enter.
 */
#include "MathAssertions.h"

#include <math/float2.h>
#include <math/float3.h>
#include <math/float4.h>

using math::float2;
using math::float3;
using math::float4;
using math_test::near;

TEST(Normalize0, ScalesToUnitLengthOrGivesZero) {
    const struct {
        float2 v;
        float2 expected;
    } cases[] = {
        {{0, 0}, {0, 0}},
        {{3, 4}, {0.6f, 0.8f}},
        {{-5, 0}, {-1, 0}},
        // The squares underflow: the length is below the smallest normal float.
        {{1e-30f, 1e-30f}, {0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(near(math::normalize0(c.v), c.expected)) << c.v.x << ", " << c.v.y;
    }
    EXPECT_EQ(math::normalize0(float3(0, 0, 2)), float3(0, 0, 1));
    // The square would be 1e-60, which no float can hold; the zero vector comes back in place of a
    // division by a zero length.
    EXPECT_EQ(math::normalize0(float3(1e-30f, 0, 0)), float3());
}

TEST(Vectors, WidenAndNarrow) {
    EXPECT_EQ(float3(float2(1, 2), 3), float3(1, 2, 3));
    EXPECT_EQ(float3(1, 2, 3).xy(), float2(1, 2));
    EXPECT_EQ(float4(float3(1, 2, 3), 4), float4(1, 2, 3, 4));
    EXPECT_EQ(float4(1, 2, 3, 4).xyz(), float3(1, 2, 3));
}

TEST(Vectors, ArithmeticIsComponentWise) {
    EXPECT_EQ(float2(1, 2) + float2(10, 20), float2(11, 22));
    EXPECT_EQ(float2(1, 2) - float2(10, 20), float2(-9, -18));
    EXPECT_EQ(2.0f * float3(1, 2, 3) / 4.0f, float3(0.5f, 1, 1.5f));
    EXPECT_EQ(math::dot(float3(1, 2, 3), float3(4, 5, 6)), 32.0f);
    EXPECT_EQ(math::cross(float3(1, 0, 0), float3(0, 1, 0)), float3(0, 0, 1));
    EXPECT_EQ(math::length(float2(3, 4)), 5.0f);
}

TEST(Vectors, EqualityIsFloatEquality) {
    const float nan = std::nanf("");
    // The two zeros differ in their bits, so a bytewise comparison would fail here, while it would
    // wrongly call the two NaN vectors below equal.
    EXPECT_EQ(float2(0.0f, 1), float2(-0.0f, 1));
    EXPECT_NE(float2(nan, 1), float2(nan, 1));
}
