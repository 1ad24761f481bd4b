/*
 * Checks how a 2D oriented box is built from a frame and half extents, and which points it
 * contains. The constructor is expected to bring the frame's axes to unit length and to move their
 * lengths into the extents, so the tests read both back and then probe the box with points, on its
 * border and for flattened frames too.
 */
#include "MathAssertions.h"

#include <cmath>
#include <math/OBB2D.h>

using math::float2;
using math::float2x3;
using math::OBB2D;

TEST(OBB2D, DefaultIsAPointAtTheOrigin) {
    const OBB2D box;
    EXPECT_EQ(box.getTransform(), float2x3());
    EXPECT_EQ(box.getExtents(), float2(0, 0));
    EXPECT_TRUE(box.overlaps(float2(0, 0)));
    EXPECT_FALSE(box.overlaps(float2(0.001f, 0)));
}

TEST(OBB2D, FoldsTheFrameScaleIntoTheExtents) {
    // The x axis has length 2, so the half extent 3 becomes 2 * 3 = 6; the unit y axis leaves 4 as
    // it is.
    const OBB2D box(float2x3(float2(2, 0), float2(0, 1), float2(10, 0)), float2(3, 4));
    EXPECT_EQ(box.getTransform(), float2x3(float2(1, 0), float2(0, 1), float2(10, 0)));
    EXPECT_EQ(box.getExtents(), float2(6, 4));
}

TEST(OBB2D, OverlapsInsideAndOnTheBorderOnly) {
    // Centre (10, 20), turned a quarter: its x axis points along +y.
    const OBB2D box(float2x3(float2(0, 1), float2(-1, 0), float2(10, 20)), float2(2, 1));
    // Comparisons with NaN are false, so the overlap test has to ask whether a point is within the
    // extents, not whether it is beyond them.
    const float nan = std::nanf("");
    const struct {
        float2 p;
        bool inside;
    } cases[] = {
        {{10, 20}, true},   {{10, 22}, true},       {{10, 18}, true},       {{11, 20}, true},
        {{9, 22}, true},    {{10, 22.001f}, false}, {{11.001f, 20}, false}, {{12, 20}, false},
        {{nan, 20}, false}, {{10, nan}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(box.overlaps(c.p), c.inside) << c.p.x << ", " << c.p.y;
    }
}

TEST(OBB2D, ZeroAxisGivesASegmentNotAStrip) {
    // The y axis points along -x; x is flattened to nothing.
    const OBB2D box(float2x3(float2(0, 0), float2(-1, 0), float2(0, 0)), float2(5, 2));
    // The lost x axis is rebuilt at a right angle to y, but its extent is 0 * 5 = 0.
    EXPECT_EQ(box.getTransform(), float2x3(float2(0, 1), float2(-1, 0), float2(0, 0)));
    EXPECT_EQ(box.getExtents(), float2(0, 2));
    EXPECT_TRUE(box.overlaps(float2(-1.5f, 0)));
    EXPECT_FALSE(box.overlaps(float2(-2.5f, 0)));
    // With the extent 5 kept along the rebuilt axis, this point would count as inside.
    EXPECT_FALSE(box.overlaps(float2(-1.5f, 3)));
}

TEST(OBB2D, ZeroFrameGivesAPoint) {
    const OBB2D box(float2x3(0), float2(5, 2));
    EXPECT_EQ(box.getTransform(), float2x3());
    EXPECT_TRUE(box.overlaps(float2(0, 0)));
    EXPECT_FALSE(box.overlaps(float2(0.5f, 0.5f)));
}
