/*
 * Checks when the batcher of a GL context joins quads into one draw and when it has to draw what
 * it holds first. The fixture creates two images and fetches a sprite shader; a test queues
 * geometry with render() or Image::draw(), ends the batch with flush() or present(), and then
 * compares the context's statistics with the number of GL calls made. Queued quads stay in the
 * batcher until something forces a draw, so the order of state changes, render calls and counter
 * reads matters throughout. Later tests cover the choice between nearest and linear filtering,
 * down to the pixels shown.
 */
#include "gr/gl/ContextGLTest.h"
#include "support/ExceptionMessage.h"

#include <functional>
#include <gr/GraphicsException.h>
#include <gr/RenderBatcher.h>
#include <gr/gles2/GL_Image.h>
#include <gr/gles2/GL_Shader.h>
#include <gr/gles2/GL_Texture.h>
#include <string>
#include <vector>

namespace {

using gltest::Bytes;
using gr::RenderBatcher;
using gr::gles2::GLFunction;
using Stats = gr::Context::Statistics;

// Clip-space corners in the order top left, top right, bottom left, bottom right, covering the
// left half of the screen.
const math::float3 CORNERS[4] = {{-1, 1, 0}, {0, 1, 0}, {-1, -1, 0}, {0, -1, 0}};
// The right half, in the same corner order, so that two quads can be told apart by the pixel that
// is read.
const math::float3 RIGHT_CORNERS[4] = {{0, 1, 0}, {1, 1, 0}, {0, -1, 0}, {1, -1, 0}};
const math::float2 UVS[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
// Only the presence of this stream matters to the case that passes it, which is why the four
// entries are alike.
const math::float4 COLORS[4] = {{255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}};

/// A sprite shader whose begin() throws while `fail` is set.
class FailingShader : public gr::gles2::GL_Shader {
public:
    explicit FailingShader(gr::gles2::GL_Context* context)
        : GL_Shader(context, "2d-sprite", "data/shaders/gles2/2d-sprite.fx", 0) {}
    // Throws before the base begin() runs, so a failing flush stops ahead of the shader's own
    // set-up.
    int begin() override {
        if (fail)
            throw gr::GraphicsException(lang::Format("begin failed"));
        return GL_Shader::begin();
    }
    bool fail = true;
};

// Gives each test two images and a shader on the context made by the base fixture, which therefore
// has to be set up first.
class RenderBatcherTest : public gltest::ContextGLTest {
protected:
    void SetUp() override {
        ContextGLTest::SetUp();
        image = context->createImage(2, 2, 0, img::SurfaceFormat::A8B8G8R8, gr::Context::USAGE_DEFAULT);
        // Same size and format as the first image, so a batch split between the two can only come
        // from their being different objects.
        other = context->createImage(2, 2, 0, img::SurfaceFormat::A8B8G8R8, gr::Context::USAGE_DEFAULT);
        sprite = context->getSpriteAlphaShader();
    }

    // The images are released before the base fixture is torn down.
    void TearDown() override {
        image = nullptr;
        other = nullptr;
        ContextGLTest::TearDown();
    }

    // Dereferences the context, so it may not be called once a test has set context to null.
    RenderBatcher& batcher() { return *context->batcher(); }

    // Queues one quad over the left half without a colour stream. A null argument selects the
    // fixture's first image or the sprite alpha shader, so a test names only what it wants to
    // differ.
    void imageQuad(gr::Image* which = nullptr, gr::Shader* shader = nullptr) {
        batcher().render(RenderBatcher::TYPE_IMAGE, shader ? shader : sprite, CORNERS, UVS, nullptr,
                         which ? which : image.get());
    }

    lang::Ptr<gr::Image> image;
    lang::Ptr<gr::Image> other;
    // A plain pointer fetched from the context, which is why TearDown() does not release it.
    gr::Shader* sprite = nullptr;
};

TEST_F(RenderBatcherTest, TwoQuadsOfOneImageShaderAndStateMakeOneDrawOfTwelveVertices) {
    // GL call counts are cumulative, so the test compares against a value taken before its own
    // drawing.
    const std::uint64_t draws = calls(GLFunction::drawArrays);
    imageQuad();
    imageQuad();
    // Both quads are still waiting: 2 quads of 6 vertices. Had the second one forced a draw, only
    // 6 would be left here.
    EXPECT_EQ(batcher().vertexCount(), 12);
    context->flush();

    EXPECT_EQ(calls(GLFunction::drawArrays) - draws, 1u);
    EXPECT_EQ(counter(Stats::VERTICES), 12);
    // 12 vertices at three per triangle.
    EXPECT_EQ(counter(Stats::TRIANGLES), 4);
    EXPECT_EQ(counter(Stats::DRAW_CALLS), 1);
    EXPECT_EQ(counter(Stats::IMAGE_QUADS), 2);
    EXPECT_EQ(counter(Stats::IMAGE_BATCHES), 1);
    EXPECT_FALSE(batcher().pending());
}

TEST_F(RenderBatcherTest, QuadsAreSplitIntoTrianglesSharingTheInnerEdge) {
    imageQuad();
    const std::vector<math::float3>& positions = batcher().positions();
    ASSERT_EQ(positions.size(), 6u);
    // The triangles 0-1-2 and 2-1-3 share the edge from top right to bottom left and run the same
    // way round, so both face the same side.
    const int order[6] = {0, 1, 2, 2, 1, 3};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(positions[i], CORNERS[order[i]]) << i;
        EXPECT_EQ(batcher().texCoords()[i], UVS[order[i]]) << i;
    }
    // imageQuad() passes null for the colours, and a missing stream stays empty instead of being
    // filled with a default.
    EXPECT_TRUE(batcher().colors().empty());
}

// What happens between two image quads, and how many draws the pair then takes.
struct Between {
    const char* name;
    // Runs on the context's live 2D state after the first quad is queued and before the second.
    std::function<void(gr::RenderState2D&)> changeState;
    // 1 when the quads stay together, 2 when the change separates them.
    int draws;
};

class RenderBatcherStateTest : public RenderBatcherTest, public ::testing::WithParamInterface<Between> {};

TEST_P(RenderBatcherStateTest, OnlyChangesThatAlterTheDrawFlushTheBatch) {
    imageQuad();
    GetParam().changeState(context->getRenderState2D());
    imageQuad();
    context->flush();
    EXPECT_EQ(counter(Stats::DRAW_CALLS), GetParam().draws);
    // The same 12 vertices are drawn either way; only their division into draws depends on the
    // change.
    EXPECT_EQ(counter(Stats::VERTICES), 12);
}

// The first case is the control that changes nothing. Each name becomes part of a test name, so it
// has to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Changes, RenderBatcherStateTest,
    ::testing::Values(Between{"nothing", [](gr::RenderState2D&) {}, 1},
                      Between{"clipRect", [](gr::RenderState2D& s) { s.clipRect = gr::Rect(10, 10); }, 2},
                      Between{"alphaFactor", [](gr::RenderState2D& s) { s.alphaFactor = 0.5f; }, 2},
                      Between{"colorSaturation", [](gr::RenderState2D& s) { s.colorSaturation = 0.0f; }, 2},
                      Between{"transform", [](gr::RenderState2D& s) { s.transform(0, 3) = 0.5f; }, 2},
                      // Read on the CPU when the corners are made, so the draw does not depend on them.
                      Between{"translation",
                              [](gr::RenderState2D& s) {
                                  s.translation = {5, 5};
                              },
                              1},
                      Between{"rotation", [](gr::RenderState2D& s) { s.rotation = 1.0f; }, 1}),
    [](const ::testing::TestParamInfo<Between>& testInfo) { return std::string(testInfo.param.name); });

// Each case repeats the first quad with one property changed, which has to be enough to end the
// batch.
TEST_F(RenderBatcherTest, AnotherImageShaderKindOrVertexStreamStartsANewBatch) {
    struct Case {
        const char* name;
        std::function<void()> second;
    };
    gr::Shader* opaque = context->getSpriteShader();
    const std::vector<Case> cases = {
        {"image", [&] { imageQuad(other.get()); }},
        {"shader", [&] { imageQuad(nullptr, opaque); }},
        {"kind",
         [&] { batcher().render(RenderBatcher::TYPE_FILL, sprite, CORNERS, UVS, nullptr, image.get()); }},
        {"colours added",
         [&] { batcher().render(RenderBatcher::TYPE_IMAGE, sprite, CORNERS, UVS, COLORS, image.get()); }},
        {"texture coordinates dropped",
         [&] {
             batcher().render(RenderBatcher::TYPE_IMAGE, sprite, CORNERS, nullptr, nullptr, image.get());
         }},
    };
    for (const Case& c : cases) {
        // Read after the previous case was flushed, so the difference covers this pair of quads
        // alone.
        const int before = counter(Stats::DRAW_CALLS);
        imageQuad();
        c.second();
        EXPECT_EQ(counter(Stats::DRAW_CALLS) - before, 1) << c.name << ": the first quad is drawn";
        // The second quad is not drawn yet; its 6 vertices form the new batch.
        EXPECT_EQ(batcher().vertexCount(), 6) << c.name;
        // Empties the batcher for the next case. Without it the next imageQuad() could draw the
        // leftover quad, and the difference would be 2 instead of 1.
        context->flush();
    }
}

TEST_F(RenderBatcherTest, EachQuadIsDrawnWithItsOwnColourSaturation) {
    lang::Ptr<gr::Image> red =
        context->createImage(1, 1, 0, img::SurfaceFormat::A8B8G8R8, gr::Context::USAGE_DEFAULT);
    // One opaque red texel: the bytes of this format lie in memory as red, green, blue, alpha.
    const std::uint8_t texel[4] = {255, 0, 0, 255};
    red->blt(0, 0, texel, 4, 0, 1, 1, img::SurfaceFormat::A8B8G8R8);
    clearFrame(0xFF000000);
    batcher().render(RenderBatcher::TYPE_IMAGE, sprite, CORNERS, UVS, nullptr, red.get());
    // Changed while the red quad is still queued. If the batch were drawn with the state current
    // at flush time, both quads would turn grey.
    context->getRenderState2D().colorSaturation = 0.0f;
    batcher().render(RenderBatcher::TYPE_IMAGE, sprite, RIGHT_CORNERS, UVS, nullptr, red.get());
    // The second quad is still pending here; present() draws it without a separate flush.
    context->present();

    // On a screen 320 wide, x = 80 is the middle of the left quad and x = 240 that of the right
    // one.
    EXPECT_EQ(pixel(80, 240), gltest::RED);
    const Bytes grey = pixel(240, 240);
    // 0.299 * 255 is about 76.2; the tolerance leaves room for rounding in the shader and the
    // frame buffer.
    EXPECT_NEAR(grey[0], 76, 2); // 0.299 of full red
    EXPECT_EQ(grey[0], grey[1]);
    EXPECT_EQ(grey[1], grey[2]);
}

// A batch that stayed pending after the exception would throw again at the next flush, so it has
// to be gone, along with its reference to the image.
TEST_F(RenderBatcherTest, AFlushThatThrowsDropsTheBatchAndBatchingGoesOn) {
    lang::Ptr<FailingShader> failing = new FailingShader(context.get());
    batcher().render(RenderBatcher::TYPE_IMAGE, failing.get(), CORNERS, UVS, nullptr, image.get());
    EXPECT_EQ(support::messageOf<gr::GraphicsException>([&] { context->flush(); }), "begin failed");
    EXPECT_FALSE(batcher().pending());
    EXPECT_EQ(batcher().getImage(), nullptr);

    imageQuad();
    imageQuad();
    context->flush();
    // One draw of 12 vertices: the quad that failed is neither counted nor carried over into the
    // new batch.
    EXPECT_EQ(counter(Stats::DRAW_CALLS), 1);
    EXPECT_EQ(counter(Stats::VERTICES), 12);
}

// The total covers GL calls of every kind, so an empty flush may not even set state, whether it
// comes through the context or straight from the batcher.
TEST_F(RenderBatcherTest, NothingPendingDrawsNothing) {
    const std::uint64_t total = gr::gles2::gl().totalCalls();
    context->flush();
    batcher().flush();
    EXPECT_EQ(gr::gles2::gl().totalCalls(), total);
    EXPECT_EQ(counter(Stats::IMAGE_BATCHES), 0);
    EXPECT_EQ(counter(Stats::DRAW_CALLS), 0);
}

TEST_F(RenderBatcherTest, ALineAfterAQuadDrawsTheQuadAndStartsALineBatch) {
    imageQuad();
    const math::float3 ends[2] = {{-1, 0, 0}, {1, 0, 0}};
    const math::float4 colors[2] = {{0, 0, 0, 255}, {0, 0, 0, 255}};
    // A line takes two vertices and passes neither texture coordinates nor an image.
    batcher().render(RenderBatcher::TYPE_LINE, context->getPlainShader(), ends, nullptr, colors, nullptr);
    // Already drawn by the render() call: quads and lines cannot share a primitive type, so the
    // quad goes out before the line is queued.
    EXPECT_EQ(counter(Stats::DRAW_CALLS), 1);
    EXPECT_EQ(batcher().type(), RenderBatcher::TYPE_LINE);
    EXPECT_EQ(batcher().vertexCount(), 2);

    context->flush();
    EXPECT_EQ(counter(Stats::VERTICES), 6 + 2);
    // Still 1 after the second draw, because a line batch does not count as an image batch.
    EXPECT_EQ(counter(Stats::IMAGE_BATCHES), 1);
    // The primitive added last belongs to the line batch.
    EXPECT_EQ(context->dynamicPrimitives().back()->type(), gr::Primitive::PRIM_LINES);
}

// Unlike flush(), reset() discards the queued vertices and the shader, so the flush that follows
// finds nothing to draw.
TEST_F(RenderBatcherTest, ResetDropsThePendingBatchWithoutDrawing) {
    imageQuad();
    batcher().reset();
    context->flush();
    EXPECT_EQ(counter(Stats::DRAW_CALLS), 0);
    EXPECT_EQ(batcher().getShader(), nullptr);
}

TEST_F(RenderBatcherTest, QuadsOfOneSheetTakeOneDrawPerBatchCapacity) {
    constexpr int QUADS_PER_BATCH = RenderBatcher::VERTEX_CAPACITY / 6;
    // The sizes sit on the boundary: a batch filled exactly still takes one draw, and one quad
    // more takes a second.
    for (const int quads : {1, QUADS_PER_BATCH, QUADS_PER_BATCH + 1, 5000}) {
        // The counters add up over frames, so they start again from zero for each size.
        context->statistics() = gr::Context::Statistics();
        const std::uint64_t draws = calls(GLFunction::drawArrays);
        for (int i = 0; i < quads; ++i)
            image->draw(context.get(), static_cast<float>(i % 300), static_cast<float>(i % 400), 0, 0, 1, 1,
                        16.0f, 16.0f);
        context->present();
        // Division rounded up: with Q quads per batch, Q + 1 quads give (Q + 1 + Q - 1) / Q = 2
        // draws.
        const int expected = (quads + QUADS_PER_BATCH - 1) / QUADS_PER_BATCH;
        EXPECT_EQ(counter(Stats::DRAW_CALLS), expected) << quads << " quads";
        EXPECT_EQ(calls(GLFunction::drawArrays) - draws, static_cast<std::uint64_t>(expected)) << quads;
        EXPECT_EQ(counter(Stats::IMAGE_QUADS), quads);
        EXPECT_EQ(counter(Stats::VERTICES), 6 * quads);
    }
    // Later frames reuse the pooled primitives.
    const std::size_t pooled = context->dynamicPrimitives().size();
    for (int i = 0; i < 5000; ++i)
        image->draw(context.get(), 0.0f, 0.0f, 0, 0, 1, 1, 16.0f, 16.0f);
    context->present();
    EXPECT_EQ(context->dynamicPrimitives().size(), pooled);
}

TEST_F(RenderBatcherTest, APendingBatchIsDroppedWithTheContext) {
    imageQuad();
    other = nullptr;
    image = nullptr; // the batch still holds it
    const std::uint64_t draws = calls(GLFunction::drawArrays);
    context = nullptr;
    // Destroying the context with a quad still queued must not issue a late draw. The count is
    // read without going through the context, which no longer exists.
    EXPECT_EQ(calls(GLFunction::drawArrays), draws);
}

// Quads of a 6 x 5 image on the 320 x 480 screen: where they land and which texels they show.
struct Mapping {
    const char* name;
    // Destination in pixels. It may be fractional, and a negative width mirrors the quad.
    float x, y, width, height;
    // Source rectangle in texels.
    int srcX, srcY, srcWidth, srcHeight;
    // Whether the quad should be drawn with nearest filtering.
    bool exact;
};

class RenderBatcherTexelTest : public RenderBatcherTest, public ::testing::WithParamInterface<Mapping> {};

TEST_P(RenderBatcherTexelTest, OnlyQuadsShowingTheirTexelsOneToOneOnWholePixelsAreDrawnNearest) {
    const Mapping& m = GetParam();
    lang::Ptr<gr::Image> sheet =
        context->createImage(6, 5, 0, img::SurfaceFormat::A8B8G8R8, gr::Context::USAGE_DEFAULT);
    // draw() takes the source rectangle before the destination size, unlike the field order of
    // Mapping.
    sheet->draw(context.get(), m.x, m.y, m.srcX, m.srcY, m.srcWidth, m.srcHeight, m.width, m.height);
    ASSERT_TRUE(batcher().pending());
    // The batch makes its choice when the quad is queued; the check after the flush confirms that
    // it reached the texture.
    EXPECT_EQ(batcher().nearest(), m.exact);
    context->flush();
    auto* texture = dynamic_cast<gr::gles2::GL_Texture*>(sheet->getTexture());
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->nearestFiltering(), m.exact);
}

// The far-corner case puts the last texel (5, 4) on the last pixel (319, 479). The mirrored quad
// starts at x = 16 and runs back to 10, covering the same pixels as the first case but with its
// texels reversed.
INSTANTIATE_TEST_SUITE_P(
    Quads, RenderBatcherTexelTest,
    ::testing::Values(Mapping{"WholeImageOnWholePixels", 10, 20, 6, 5, 0, 0, 6, 5, true},
                      Mapping{"OneTexelAtTheFarCorner", 319, 479, 1, 1, 5, 4, 1, 1, true},
                      Mapping{"HalfAPixelOff", 10.5f, 20, 6, 5, 0, 0, 6, 5, false},
                      Mapping{"Enlarged", 10, 20, 12, 10, 0, 0, 6, 5, false},
                      Mapping{"SqueezedAcross", 10, 20, 5, 5, 0, 0, 6, 5, false},
                      Mapping{"Mirrored", 16, 20, -6, 5, 0, 0, 6, 5, false}),
    [](const ::testing::TestParamInfo<Mapping>& mapping) { return std::string(mapping.param.name); });

TEST_F(RenderBatcherTest, ATransformOfThe2DStateOrOfTheCameraKeepsLinearFiltering) {
    // One pixel measures 2 / 320 by 2 / 480 in clip space, so this quad covers exactly the top
    // left pixel.
    const math::float3 onPixels[4] = {{-1, 1, 0}, {-1 + 2.0f / 320, 1, 0}, {-1, 1 - 2.0f / 480, 0},
                                      {-1 + 2.0f / 320, 1 - 2.0f / 480, 0}};
    // Half of the 2 x 2 image in each direction, which is one texel.
    const math::float2 oneTexel[4] = {{0, 0}, {0.5f, 0}, {0, 0.5f}, {0.5f, 0.5f}};
    EXPECT_TRUE(batcher().texelExact(onPixels, oneTexel, image.get()));
    // Without texture coordinates or without an image there is nothing to match against pixels,
    // and the answer is false.
    EXPECT_FALSE(batcher().texelExact(onPixels, nullptr, image.get()));
    EXPECT_FALSE(batcher().texelExact(onPixels, oneTexel, nullptr));
    math::float4x4 turned;
    turned(0, 1) = 1;
    turned(1, 0) = -1;
    // A new matrix carries ones on its diagonal; clearing two of them leaves a quarter turn in the
    // plane of the screen.
    turned(0, 0) = turned(1, 1) = 0;
    context->getRenderState2D().transform = turned;
    EXPECT_FALSE(batcher().texelExact(onPixels, oneTexel, image.get()));
    // Put back to the default so that the next refusal can only come from the view transform.
    context->getRenderState2D().transform = math::float4x4();
    context->setViewTransform(turned);
    EXPECT_FALSE(batcher().texelExact(onPixels, oneTexel, image.get()));
}

// Linear filtering at texel centres reads nothing of the neighbours: the nearest texel is what it shows,
// whichever filter draws it.
TEST_F(RenderBatcherTest, AOneToOneQuadShowsEachTexelOnItsPixelAndAScaledOneInItsBatchMakesItLinear) {
    lang::Ptr<gr::Image> sheet =
        context->createImage(6, 5, 0, img::SurfaceFormat::A8B8G8R8, gr::Context::USAGE_DEFAULT);
    std::vector<std::uint8_t> texels(6 * 5 * 4);
    // Every fourth byte is alpha and stays opaque. The others vary, for example 8 * 37 % 256 = 40
    // for byte 8, so a texel shown on the wrong pixel is noticed.
    for (std::size_t i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<std::uint8_t>(i % 4 == 3 ? 255 : (i * 37) % 256);
    sheet->blt(0, 0, texels.data(), 6 * 4, 0, 6, 5, img::SurfaceFormat::A8B8G8R8);
    auto* texture = dynamic_cast<gr::gles2::GL_Texture*>(sheet->getTexture());
    ASSERT_NE(texture, nullptr);
    // The second round adds an enlarged quad to the same batch. It covers 60 x 50 pixels at the
    // top left, well away from the pixels that are compared.
    for (const bool withScaled : {false, true}) {
        clearFrame();
        const std::uint64_t draws = calls(GLFunction::drawArrays);
        sheet->draw(context.get(), 301, 470, 0, 0, 6, 5, 6, 5);
        if (withScaled)
            sheet->draw(context.get(), 0, 0, 0, 0, 6, 5, 60, 50);
        context->present();
        // Both quads still share one draw, and one draw uses a single filter for its texture, so
        // the scaled quad makes the whole batch linear.
        EXPECT_EQ(calls(GLFunction::drawArrays) - draws, 1u) << withScaled;
        EXPECT_EQ(texture->nearestFiltering(), !withScaled);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                // Four bytes per texel in rows of six: x = 2, y = 1 starts at byte (6 + 2) * 4 =
                // 32.
                const auto at = texels.begin() + (y * 6 + x) * 4;
                EXPECT_EQ(pixel(301 + x, 470 + y), Bytes(at, at + 4)) << x << "," << y << " " << withScaled;
            }
    }
}

} // namespace
