/*
 * Checks what the context's 2D shape calls put in the batcher and what then reaches the frame. A
 * shape call only queues triangles, so the geometry and shader tests read the batcher before
 * anything is drawn, and reset() throws the batch away between cases. The counter and pixel tests
 * call present() first, which draws the batch. Settings in the 2D render state, such as the alpha
 * factor, stay with the context until changed.
 */
#include "gr/gl/ContextGLTest.h"

#include <cmath>
#include <gr/RenderBatcher.h>
#include <string>
#include <vector>

namespace {

using gltest::Bytes;
using gr::Context;
using Stats = gr::Context::Statistics;

class GL_Context2DTest : public gltest::ContextGLTest {
protected:
    // Hands out the batcher's own vector, so later draws and reset() change what the reference
    // shows; copy it to compare two shapes.
    const std::vector<math::float3>& positions() { return context->batcher()->positions(); }
    std::string shaderName() {
        gr::Shader* shader = context->batcher()->getShader();
        return shader ? shader->name() : "";
    }
};

TEST_F(GL_Context2DTest, ALineWithEqualEndsDrawsNothing) {
    context->drawLine2D(0xFF000000, 5, 5, 5, 5, 3);
    EXPECT_FALSE(context->batcher()->pending());
}

TEST_F(GL_Context2DTest, AHorizontalLineIsAQuadOfItsWidthAtLeastOnePixel) {
    struct Case {
        int width;
        float halfHeight; // clip units
    };
    for (const Case& c : {Case{4, 4.0f / 480}, Case{1, 1.0f / 480}, Case{0, 1.0f / 480}}) {
        // Row 240 of 480 maps to clip y 0, so the corners' y values are the half heights
        // themselves.
        context->drawLine2D(0xFF000000, 10, 240, 110, 240, c.width);
        ASSERT_EQ(positions().size(), 6u) << c.width;
        // Corners 0 and 1 (triangle entries 0 and 1) lie above and below the line's start.
        EXPECT_NEAR(positions()[0].y - 0.0f, c.halfHeight, 1e-6f) << c.width;
        EXPECT_NEAR(positions()[1].y - 0.0f, -c.halfHeight, 1e-6f) << c.width;
        EXPECT_FLOAT_EQ(positions()[0].x, 10.0f * 2 / 320 - 1);
        EXPECT_FLOAT_EQ(positions()[0].z, 0.001f);
        // Without the reset the next case would add its vertices to these six.
        context->batcher()->reset();
    }
}

TEST_F(GL_Context2DTest, RectanglesOutsideTheViewportAreDroppedAndEdgeTouchingOnesDrawn) {
    context->fillRect2D(0xFF000000, -50, 10, 40, 40, Context::BLEND_AUTO);
    EXPECT_FALSE(context->batcher()->pending());
    // A width of 40 from -40 ends at x = 0, on the edge; from -50 it ended at -10, outside.
    context->fillRect2D(0xFF000000, -40, 10, 40, 40, Context::BLEND_AUTO);
    EXPECT_TRUE(context->batcher()->pending());
}

TEST_F(GL_Context2DTest, TheFillShaderFollowsBlendColourAndAlphaFactor) {
    struct Case {
        std::uint32_t color;
        Context::Blend blend;
        float alphaFactor;
        const char* shader;
    };
    // With BLEND_AUTO a translucent colour or a factor below 1 is enough to pick the alpha shader.
    // BLEND_NEVER overrules both, and a value outside the enumeration is drawn opaque.
    for (const Case& c : {Case{0xFF102030, Context::BLEND_ALWAYS, 1.0f, "2d-vertexcolor-alpha"},
                          Case{0xFF102030, Context::BLEND_AUTO, 1.0f, "2d-vertexcolor"},
                          Case{0xFF102030, Context::BLEND_AUTO, 0.5f, "2d-vertexcolor-alpha"},
                          Case{0x80102030, Context::BLEND_AUTO, 1.0f, "2d-vertexcolor-alpha"},
                          Case{0x80102030, Context::BLEND_NEVER, 0.5f, "2d-vertexcolor"},
                          Case{0x80102030, static_cast<Context::Blend>(7), 1.0f, "2d-vertexcolor"}}) {
        context->getRenderState2D().alphaFactor = c.alphaFactor;
        context->fillRect2D(c.color, 0, 0, 10, 10, c.blend);
        EXPECT_EQ(shaderName(), c.shader)
            << std::hex << c.color << " blend " << c.blend << " " << c.alphaFactor;
        context->batcher()->reset();
    }
}

TEST_F(GL_Context2DTest, ACircleIsOneBatchOfThirtyTwoTriangles) {
    context->fillCircle2D(0xFF0000FF, 160, 240, 50);
    context->present();
    EXPECT_EQ(counter(Stats::DRAW_CALLS), 1);
    EXPECT_EQ(counter(Stats::TRIANGLES), 32);
    EXPECT_EQ(counter(Stats::VERTICES), 96);
}

TEST_F(GL_Context2DTest, ARotatingMatrixMovesTheCircleCentreButNotItsRadii) {
    context->fillCircle2D(0xFF0000FF, 100, 100, 50);
    // A copy, because reset() and the second circle change the batcher's vector.
    const std::vector<math::float3> plain = positions();
    context->batcher()->reset();

    gr::RenderState2D& state = context->getRenderState2D();
    state.matrix[0] = 0.0f;
    state.matrix[1] = 1.0f;
    state.matrix[2] = -1.0f;
    state.matrix[3] = 0.0f;
    state.pivot = {-100.0f, 0.0f};
    context->fillCircle2D(0xFF0000FF, 100, 100, 50);
    const std::vector<math::float3>& turned = positions();
    ASSERT_EQ(turned.size(), plain.size());
    // Entry 1 is the centre; the first point lies at angle 0, one radius to the right.
    const float dx = turned[1].x - plain[1].x;
    const float dy = turned[1].y - plain[1].y;
    EXPECT_GT(std::fabs(dx) + std::fabs(dy), 0.1f);
    // Offsets from the centre are compared, so the move cancels out and a turned or scaled outline
    // would show.
    for (std::size_t i = 0; i < plain.size(); ++i) {
        EXPECT_NEAR(turned[i].x - turned[1].x, plain[i].x - plain[1].x, 1e-5f) << i;
        EXPECT_NEAR(turned[i].y - turned[1].y, plain[i].y - plain[1].y, 1e-5f) << i;
    }
}

TEST_F(GL_Context2DTest, ShapesAreDrawnInTheirColour) {
    clearFrame();
    context->fillRect2D(0xFFFF0000, 0, 0, 160, 480, Context::BLEND_AUTO);
    context->fillCircle2D(0xFF0000FF, 240, 100, 40);
    context->drawLine2D(0xFF000000, 170, 400, 310, 400, 6);
    context->present();
    EXPECT_EQ(counter(Stats::DRAW_CALLS), 1) << "one shader, one state: one batch";
    EXPECT_EQ(pixel(80, 240), gltest::RED);
    EXPECT_EQ(pixel(240, 100), (Bytes{0, 0, 255, 255}));
    EXPECT_EQ(pixel(240, 400), gltest::BLACK);
    EXPECT_EQ(pixel(240, 240), gltest::WHITE);
    // The 6 pixel line around row 400 covers about rows 397 to 403, so row 406 must stay white.
    EXPECT_EQ(pixel(240, 406), gltest::WHITE);
}

TEST_F(GL_Context2DTest, AClipRectangleLimitsTheBatch) {
    clearFrame();
    context->getRenderState2D().clipRect = gr::Rect(0, 0, 100, 100);
    context->fillRect2D(0xFFFF0000, 0, 0, 320, 480, Context::BLEND_AUTO);
    context->present();
    EXPECT_EQ(pixel(50, 50), gltest::RED);
    EXPECT_EQ(pixel(150, 50), gltest::WHITE);
    EXPECT_EQ(pixel(50, 150), gltest::WHITE);
}

} // namespace
