/*
 * Checks the orthonormal basis built around a given z axis, which is passed with unit length or as
 * zero. The axis is kept as the third column, and the first two complete a right-handed frame.
 */
#include "MathAssertions.h"

#include <cmath>
#include <math/float3x3.h>

using math::float3;
using math::float3x3;
using math_test::near;

TEST(OrthonormalBasis, HintParallelToZTakesTheXAxis) {
    const float3x3 basis = float3x3::generateOrthonormalBasisFromZ(float3(0, 1, 0));
    EXPECT_EQ(basis.getColumn(0), float3(0, 0, 1));
    // With y = (1, 0, 0), the first column follows as cross(y, z) = (0, 0, 1).
    EXPECT_EQ(basis.getColumn(1), float3(1, 0, 0));
    EXPECT_EQ(basis.getColumn(2), float3(0, 1, 0));
}

TEST(OrthonormalBasis, IsRightHandedAndKeepsZ) {
    const float3 axes[] = {float3(0, 0, 1), float3(1, 0, 0), float3(0, -1, 0),
                           math::normalize0(float3(1, 2, 3)), math::normalize0(float3(-0.2f, 0.9f, 0.1f))};
    for (const float3& z : axes) {
        const float3x3 basis = float3x3::generateOrthonormalBasisFromZ(z);
        const float3 x = basis.getColumn(0);
        const float3 y = basis.getColumn(1);
        EXPECT_EQ(basis.getColumn(2), z);
        EXPECT_NEAR(math::length(x), 1, 1e-6f);
        EXPECT_NEAR(math::length(y), 1, 1e-6f);
        EXPECT_NEAR(math::dot(x, z), 0, 1e-6f);
        // A left-handed frame would pass the length and angle checks above and give -z here.
        EXPECT_TRUE(near(math::cross(x, y), z));
    }
}

TEST(OrthonormalBasis, ZeroAxisGivesZeroColumnsNotNaN) {
    const float3x3 basis = float3x3::generateOrthonormalBasisFromZ(float3());
    EXPECT_EQ(basis, float3x3(0));
}
