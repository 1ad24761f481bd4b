#include "MathAssertions.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <math/Domain.h>
#include <math/RandomUtil.h>
#include <math/float3x3.h>

namespace {

using math::float2;
using math::float3;
using math::RandomUtil;
using math_test::near;

constexpr int DRAWS = 2000;

double word(std::uint32_t w) {
    return w / 4294967296.0;
}

// The expected words were computed apart from the engine, from the published seeds and steps of xorshift128
// and of the multiply-with-carry generator. Every test of this program shares the generator, so the check
// runs in a child process of its own, in which the generator is fresh.
void drawFromAFreshGenerator() {
    EXPECT_EQ(RandomUtil::random(), word(0x6d16d313));
    // A 2D box draws x, then y.
    EXPECT_EQ(RandomUtil::getPointInBox(float2(0, 0), float2(1, 1)),
              float2(static_cast<float>(word(0xd8b1ba7b)), static_cast<float>(word(0x9f034706))));
    EXPECT_EQ(RandomUtil::getRandom(10, 20), 10 + 10 * word(0x47072697));
    EXPECT_EQ(RandomUtil::random(), word(0xce910c99));
    // Past the end of the table, where the index wraps around.
    for (int i = 0; i < 5000; ++i) {
        RandomUtil::random();
    }
    EXPECT_EQ(RandomUtil::random(), word(0x87047885));
    std::exit(testing::Test::HasFailure() ? 1 : 0);
}

TEST(RandomUtilTest, AFreshProcessDrawsTheFixedSequence) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // the child starts the program anew
    EXPECT_EXIT(drawFromAFreshGenerator(), testing::ExitedWithCode(0), "");
}

TEST(RandomUtilTest, DrawsStayInTheirRanges) {
    for (int i = 0; i < DRAWS; ++i) {
        const double u = RandomUtil::random();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
        const double v = RandomUtil::getRandom(-3, 5);
        ASSERT_GE(v, -3.0);
        ASSERT_LT(v, 5.0);
    }
}

TEST(RandomUtilTest, DiskRadiiLieBetweenTheTwoRadii) {
    for (int i = 0; i < DRAWS; ++i) {
        float x, y;
        RandomUtil::getPointOnDisk(2.0f, 5.0f, x, y);
        const float r = std::hypot(x, y);
        ASSERT_GE(r, 2.0f - 1e-5f);
        ASSERT_LE(r, 5.0f + 1e-5f);
    }
}

TEST(RandomUtilTest, A3DDiskLiesInThePlaneOrthogonalToItsNormal) {
    const float3 centre(1, 2, 3);
    const float3 normal(0, 0, 7);
    for (int i = 0; i < DRAWS; ++i) {
        const float3 offset = RandomUtil::getPointOnDisk(centre, normal, 1.0f, 2.0f) - centre;
        ASSERT_NEAR(offset.z, 0.0f, 1e-5f);
        ASSERT_GE(math::length(offset), 1.0f - 1e-5f);
        ASSERT_LE(math::length(offset), 2.0f + 1e-5f);
    }
}

TEST(RandomUtilTest, SphereOffsetsLieBetweenTheTwoRadii) {
    for (int i = 0; i < DRAWS; ++i) {
        const float r = math::length(RandomUtil::getPointInSphere(3.0f, 1.0f));
        ASSERT_GE(r, 1.0f - 1e-5f);
        ASSERT_LE(r, 3.0f + 1e-5f);
    }
}

TEST(RandomUtilTest, CylinderPointsLieAroundTheAxisBetweenItsEnds) {
    const float3 a(1, 1, 1);
    const float3 axis(0, 4, 0);
    for (int i = 0; i < DRAWS; ++i) {
        const float3 offset = RandomUtil::getPointInCylinder(a, a + axis, 0.5f, 1.0f) - a;
        const float height = math::dot(offset, axis) / math::dot(axis, axis);
        ASSERT_GE(height, 0.0f);
        ASSERT_LE(height, 1.0f);
        const float distance = math::length(offset - axis * height);
        ASSERT_GE(distance, 0.5f - 1e-5f);
        ASSERT_LE(distance, 1.0f + 1e-5f);
    }
}

TEST(RandomUtilTest, AZeroNormalOrAxisGivesPointsOnTheCentreOrTheAxis) {
    const float3 centre(1, 2, 3);
    EXPECT_EQ(RandomUtil::getPointOnDisk(centre, float3(), 1.0f, 2.0f), centre);
    EXPECT_EQ(RandomUtil::getPointInCylinder(centre, centre, 1.0f, 2.0f), centre);
}

TEST(RandomUtilTest, TrianglePointsFoldBackInsideTheTriangle) {
    const float2 a(1, 1);
    for (int i = 0; i < DRAWS; ++i) {
        const float2 p = RandomUtil::getPointOnTriangle(a, float2(2, 0), float2(0, 2)) - a;
        ASSERT_GE(p.x, 0.0f);
        ASSERT_GE(p.y, 0.0f);
        ASSERT_LE(p.x + p.y, 2.0f + 1e-5f);
    }
}

TEST(RandomUtilTest, RectanglePointsCoverTheParallelogram) {
    const float3 corner(0, 0, 1);
    for (int i = 0; i < DRAWS; ++i) {
        const float3 p = RandomUtil::getPointOnRectangle(corner, float3(2, 0, 0), float3(1, 1, 0));
        // p = corner + s (2, 0, 0) + t (1, 1, 0) with s and t in [0, 1).
        const float t = p.y;
        const float s = (p.x - t) / 2;
        ASSERT_GE(s, -1e-6f);
        ASSERT_LT(s, 1.0f);
        ASSERT_GE(t, 0.0f);
        ASSERT_LT(t, 1.0f);
        ASSERT_EQ(p.z, 1.0f);
    }
}

} // namespace
