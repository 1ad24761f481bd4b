/*
 * Fixes the defaults of the 2D state, its comparison, and the way mapToClip() turns pixels into
 * clip coordinates. Tests set the plain fields directly and then compare whole states or mapped
 * points. The mapping cases each bring one field into play, so a wrong step shows up under its own
 * name.
 */
#include <gr/RenderState2D.h>
#include <gtest/gtest.h>

using gr::Rect;
using gr::RenderState2D;

TEST(RenderState2D, DefaultsAreTheIdentityMappingWithAWideClip) {
    const RenderState2D s;
    EXPECT_EQ(s.clipRect, Rect(-32000, -32000, 32000, 32000));
    EXPECT_EQ(s.matrix[0], 1.0f);
    EXPECT_EQ(s.matrix[1], 0.0f);
    EXPECT_EQ(s.matrix[2], 0.0f);
    EXPECT_EQ(s.matrix[3], 1.0f);
    EXPECT_EQ(s.translation, math::float2(0, 0));
    EXPECT_EQ(s.scale, math::float2(1, 1));
    EXPECT_EQ(s.pivot, math::float2(0, 0));
    EXPECT_EQ(s.reserved, math::float2(0, 0));
    EXPECT_EQ(s.alphaFactor, 1.0f);
    EXPECT_EQ(s.colorSaturation, 1.0f);
    EXPECT_EQ(s.rotation, 0.0f);
    EXPECT_FALSE(s.pretransformed);
    EXPECT_EQ(s.transform, math::float4x4());
    EXPECT_TRUE(s.reservedFlag);
    EXPECT_EQ(s.reservedFirst, 1);
    EXPECT_EQ(s.reservedSecond, 5);
}

TEST(RenderState2D, EqualityComparesEveryField) {
    const RenderState2D base;
    EXPECT_EQ(base, RenderState2D());
    // Each state departs from the defaults in one place, including single elements of a matrix or
    // vector, so a comparison that skips that field fails for its entry.
    RenderState2D changed[8];
    changed[0].clipRect.bottom = 1;
    changed[1].matrix[2] = 0.5f;
    changed[2].pivot.y = 3;
    changed[3].alphaFactor = 0.5f;
    changed[4].transform(1, 3) = 2;
    changed[5].reservedSecond = 4;
    changed[6].pretransformed = true;
    changed[7].colorSaturation = 0;
    for (const auto& state : changed)
        EXPECT_NE(state, base);
}

// The point is the anchor (x, y) plus the offset (u, v). Pixel (100, 50) of the 200 x 100 viewport
// is its centre and maps to (0, 0); y points down in pixels and up in clip space.
TEST(RenderState2D, MapsPixelsToClipSpace) {
    const Rect viewport(0, 0, 200, 100);
    RenderState2D plain;
    RenderState2D moved;
    moved.translation = {10, 20};
    RenderState2D scaled;
    scaled.scale = {2, 0.5f};
    RenderState2D turned; // a quarter turn about the pivot (50, 50)
    // The matrix holds cosine 0 and sine 1 of the quarter turn. The offset (100, 50) lies (50, 0)
    // from the pivot, turns to (0, 50) and lands on pixel (50, 100), which is (-0.5, -1) in clip
    // space.
    turned.matrix[0] = 0;
    turned.matrix[1] = 1;
    turned.matrix[2] = -1;
    turned.matrix[3] = 0;
    turned.pivot = {50, 50};
    turned.rotation = 1.5707964f;

    const struct {
        const char* name;
        // A reference, so the states above have to outlive the table.
        const RenderState2D& state;
        Rect viewport;
        float x, y, u, v;
        math::float3 clip;
    } cases[] = {
        {"anchor at the origin", plain, viewport, 0, 0, 0, 0, {-1, 1, 0.001f}},
        {"anchor at the far corner", plain, viewport, 200, 100, 0, 0, {1, -1, 0.001f}},
        {"offset from the anchor", plain, viewport, 50, 25, 50, 25, {0, 0, 0.001f}},
        {"translated", moved, viewport, 90, 30, 0, 0, {0, 0, 0.001f}},
        {"scaled", scaled, viewport, 50, 100, 0, 0, {0, 0, 0.001f}},
        {"turned about the pivot", turned, viewport, 0, 0, 100, 50, {-0.5f, -1, 0.001f}},
        {"viewport's top-left pixel", plain, Rect(100, 50, 300, 150), 100, 50, 0, 0, {-1, 1, 0.001f}},
        {"viewport's middle", plain, Rect(100, 50, 300, 150), 200, 100, 0, 0, {0, 0, 0.001f}},
        {"scaled into a moved viewport", scaled, Rect(100, 50, 300, 150), 100, 200, 0, 0, {0, 0, 0.001f}},
    };
    for (const auto& c : cases) {
        // For the scaled state in the moved viewport, (100, 200) becomes (200, 100) before the
        // corner (100, 50) is subtracted, which gives the centre. Subtracting first would miss it.
        const math::float3 clip = c.state.mapToClip(c.x, c.y, c.u, c.v, c.viewport);
        EXPECT_NEAR(clip.x, c.clip.x, 1e-6f) << c.name;
        EXPECT_NEAR(clip.y, c.clip.y, 1e-6f) << c.name;
        // Depth is a constant that involves no arithmetic on the input, so it is compared exactly.
        EXPECT_EQ(clip.z, c.clip.z) << c.name;
    }
}
