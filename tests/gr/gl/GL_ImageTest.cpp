/*
 * Draws images through a context and checks the quads that the batcher has pending: corners,
 * texture coordinates, culling and the sprite shader chosen. Drawing only queues a quad, so these
 * tests read the batch before it is sent, while the ones that look at pixels call present first.
 * The last tests ask an image which texels are known to be opaque, which it learns from the pixels
 * handed to blt. The frame is 320 x 480 with y running down.
 */
#include "gr/gl/ContextGLTest.h"

#include <cstdlib>
#include <gr/RenderBatcher.h>
#include <gr/gles2/GL_Image.h>
#include <lang/WeakPtr.h>
#include <string>
#include <vector>

namespace {

using gltest::Bytes;
using gr::Context;
using Stats = gr::Context::Statistics;

// Depth of the corners that draw converts to clip space; pretransformed ones come out with 0
// instead.
constexpr float Z = 0.001f;

class GL_ImageTest : public gltest::ContextGLTest {
protected:
    lang::Ptr<gr::Image> makeImage(int width, int height, const img::SurfaceFormat& format) {
        return context->createImage(width, height, 0, format, Context::USAGE_DEFAULT);
    }
    const std::vector<math::float3>& positions() { return context->batcher()->positions(); }
    /// Corner `i` (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right) of the first pending quad.
    math::float3 corner(int i) {
        // A quad is stored as two triangles of three vertices. The first holds corners 0, 1 and 2;
        // vertices 3 and 4 repeat shared corners, so corner 3 is vertex 5.
        static const int AT[4] = {0, 1, 2, 5};
        return positions()[AT[i]];
    }
    math::float2 uv(int i) {
        static const int AT[4] = {0, 1, 2, 5};
        return context->batcher()->texCoords()[AT[i]];
    }
};

TEST_F(GL_ImageTest, AFullScreenQuadCoversTheClipSquare) {
    lang::Ptr<gr::Image> image = makeImage(32, 32, img::SurfaceFormat::B8G8R8);
    image->draw(context.get(), 0.0f, 0.0f, 0, 0, 32, 32, 320.0f, 480.0f);
    ASSERT_EQ(positions().size(), 6u);
    EXPECT_EQ(corner(0), math::float3(-1, 1, Z));
    EXPECT_EQ(corner(1), math::float3(1, 1, Z));
    EXPECT_EQ(corner(2), math::float3(-1, -1, Z));
    EXPECT_EQ(corner(3), math::float3(1, -1, Z));
    EXPECT_EQ(context->batcher()->getImage(), image.get());
}

TEST_F(GL_ImageTest, TextureCoordinatesDivideByTheTextureSize) {
    lang::Ptr<gr::Image> image = makeImage(64, 32, img::SurfaceFormat::B8G8R8);
    // The 16 texels from x 16 on give u from 16 / 64 = 0.25 to 32 / 64 = 0.5, and v ends at 16 /
    // 32 = 0.5.
    image->draw(context.get(), 0.0f, 0.0f, 16, 0, 16, 16, 16.0f, 16.0f);
    EXPECT_EQ(uv(0), math::float2(0.25f, 0.0f));
    EXPECT_EQ(uv(3), math::float2(0.5f, 0.5f));
}

TEST_F(GL_ImageTest, TheRotationPathTurnsCornersAboutThePivot) {
    lang::Ptr<gr::Image> image = makeImage(4, 4, img::SurfaceFormat::B8G8R8);
    gr::RenderState2D& state = context->getRenderState2D();
    // This sets off the rotation path, but its value is not the angle used: the corners follow the
    // matrix, here a quarter turn.
    state.rotation = 1.0f;
    state.matrix[0] = 0.0f; // x axis onto y
    state.matrix[1] = 1.0f;
    state.matrix[2] = -1.0f; // y axis onto -x
    state.matrix[3] = 0.0f;
    state.pivot = {10.0f, 0.0f};
    image->draw(context.get(), 100.0f, 100.0f, 0, 0, 4, 4, 20.0f, 10.0f);
    // The top-right corner (20, 0) turns about (10, 0) onto (10, 10), then moves by (100, 100).
    EXPECT_FLOAT_EQ(corner(1).x, 110.0f * 2 / 320 - 1);
    // Clip y points up while screen y points down: y 110 gives 1 - 220 / 480, about 0.542, whereas
    // x 110 gives 220 / 320 - 1 = -0.3125.
    EXPECT_FLOAT_EQ(corner(1).y, 1 - 110.0f * 2 / 480);
}

TEST_F(GL_ImageTest, QuadsWhollyOutsideTheClipSquareAreDropped) {
    lang::Ptr<gr::Image> image = makeImage(4, 4, img::SurfaceFormat::B8G8R8);
    struct Case {
        float x, y;
        bool drawn;
    };
    // The quads are 10 x 10. Touching an edge is not treated alike on all sides: at x -10 and at y
    // 480 the quad meets the left or the bottom edge and is kept, while at x 320 it begins on the
    // right edge and is dropped.
    for (const Case& c :
         {Case{-20, 0, false}, Case{320, 0, false}, Case{0, -5, true}, Case{0, 481, false},
          Case{0, 480, true}, Case{0, -30, false}, Case{-10, 0, true}, Case{310, 470, true}}) {
        const int before = counter(Stats::IMAGE_QUADS);
        image->draw(context.get(), c.x, c.y, 0, 0, 4, 4, 10.0f, 10.0f);
        EXPECT_EQ(counter(Stats::IMAGE_QUADS) - before, c.drawn ? 1 : 0) << c.x << ", " << c.y;
    }
}

TEST_F(GL_ImageTest, TheSpriteShaderFollowsAlphaAndTheDrawKind) {
    const math::float2 uvs[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    const math::float3 corners[4] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {10, 10, 0}};
    struct Case {
        const char* name;
        img::SurfaceFormat format;
        float alphaFactor;
        int draw; // 1, 2 or 4
        const char* shader;
    };
    // The alpha shader is picked for a format with alpha or for an alphaFactor below 1. The draw
    // that takes four free corners ignores alphaFactor, so a faded opaque image keeps "2d-sprite"
    // there.
    for (const Case& c : {Case{"opaque", img::SurfaceFormat::B8G8R8, 1.0f, 1, "2d-sprite"},
                          Case{"opaque faded", img::SurfaceFormat::B8G8R8, 0.5f, 1, "2d-sprite-alpha"},
                          Case{"opaque faded, uv", img::SurfaceFormat::B8G8R8, 0.5f, 2, "2d-sprite-alpha"},
                          Case{"opaque faded, corners", img::SurfaceFormat::B8G8R8, 0.5f, 4, "2d-sprite"},
                          Case{"alpha", img::SurfaceFormat::A8B8G8R8, 1.0f, 1, "2d-sprite-alpha"},
                          Case{"alpha, corners", img::SurfaceFormat::A8B8G8R8, 1.0f, 4, "2d-sprite-alpha"}}) {
        lang::Ptr<gr::Image> image = makeImage(4, 4, c.format);
        context->getRenderState2D().alphaFactor = c.alphaFactor;
        if (c.draw == 1)
            image->draw(context.get(), 0.0f, 0.0f, 0, 0, 4, 4, 10.0f, 10.0f);
        else if (c.draw == 2)
            image->draw(context.get(), 0.0f, 0.0f, 10.0f, 10.0f, uvs);
        else
            image->draw(context.get(), corners, uvs, nullptr);
        ASSERT_NE(context->batcher()->getShader(), nullptr) << c.name;
        EXPECT_EQ(context->batcher()->getShader()->name(), c.shader) << c.name;
        // The next row's shader has to be read from a batch of its own.
        context->batcher()->reset();
    }
}

TEST_F(GL_ImageTest, PretransformedCornersPassUnchangedAndUnculled) {
    lang::Ptr<gr::Image> image = makeImage(4, 4, img::SurfaceFormat::B8G8R8);
    const math::float2 uvs[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    context->getRenderState2D().pretransformed = true;
    image->draw(context.get(), 2.0f, 3.0f, 4.0f, 5.0f, uvs);
    ASSERT_EQ(positions().size(), 6u);
    EXPECT_EQ(corner(0), math::float3(2, 3, 0));
    // The far corner is 2 + 4 and 3 + 5, with no scaling to the frame. The whole quad lies outside
    // the clip square of -1 to 1, so culling would have dropped it.
    EXPECT_EQ(corner(3), math::float3(6, 8, 0));
}

TEST_F(GL_ImageTest, TheTopLeftTexelIsDrawnAtTheTopLeft) {
    lang::Ptr<gr::Image> image = makeImage(2, 2, img::SurfaceFormat::A8B8G8R8);
    // Two rows of two texels, top row first: red and green, then blue and black, 8 bytes a row.
    const std::uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 0, 0, 0, 255};
    image->blt(0, 0, texels, 8, 0, 2, 2, img::SurfaceFormat::A8B8G8R8);
    clearFrame();
    image->draw(context.get(), 0.0f, 0.0f, 0, 0, 2, 2, 320.0f, 480.0f);
    context->present();
    // At the texel centres, where filtering takes nothing of the neighbours.
    const auto near = [](const Bytes& a, const Bytes& b) {
        for (std::size_t i = 0; i < 4; ++i)
            if (std::abs(a[i] - b[i]) > 3)
                return false;
        return true;
    };
    EXPECT_PRED2(near, pixel(80, 120), gltest::RED);
    EXPECT_PRED2(near, pixel(240, 120), (Bytes{0, 255, 0, 255}));
    EXPECT_PRED2(near, pixel(80, 360), (Bytes{0, 0, 255, 255}));
    EXPECT_PRED2(near, pixel(240, 360), gltest::BLACK);
}

TEST_F(GL_ImageTest, QuadsOfAnImageDroppedByItsOwnerAreStillDrawn) {
    lang::Ptr<gr::Image> image = makeImage(1, 1, img::SurfaceFormat::A8B8G8R8);
    const std::uint8_t red[4] = {255, 0, 0, 255};
    image->blt(0, 0, red, 4, 0, 1, 1, img::SurfaceFormat::A8B8G8R8);
    lang::WeakPtr<gr::Image> watch = image;
    clearFrame();
    image->draw(context.get(), 0.0f, 0.0f, 0, 0, 1, 1, 320.0f, 480.0f);
    // The batch must own a reference, because the texture is still needed at present. Afterwards
    // the weak pointer must be empty, which shows that the batch lets go of the image once it is
    // drawn.
    image = nullptr;
    EXPECT_TRUE(watch.lock()) << "the pending batch keeps it";
    context->present();
    EXPECT_FALSE(watch.lock());
    EXPECT_EQ(pixel(160, 240), gltest::RED);
}

// An 8 x 8 RGBA image whose texel (5, 6) has alpha 254, blocks of 4 x 4 texels.
TEST_F(GL_ImageTest, OpacityIsKnownPerBlockOfTexelsFromThePixelsGiven) {
    static_assert(gr::gles2::GL_Image::OPACITY_BLOCK == 4);
    lang::Ptr<gr::Image> image = makeImage(8, 8, img::SurfaceFormat::A8B8G8R8);
    EXPECT_FALSE(image->opaque(gr::Rect(0, 0, 4, 4))) << "nothing given yet";
    std::vector<std::uint8_t> texels(8 * 8 * 4, 255);
    // Row 6, column 5, fourth byte: (6 * 8 + 5) * 4 + 3 = 215. One step below 255 already counts
    // as translucent.
    texels[(6 * 8 + 5) * 4 + 3] = 254;
    image->blt(0, 0, texels.data(), 8 * 4, 0, 8, 8, img::SurfaceFormat::A8B8G8R8);
    // The answer is false when a rectangle touches a block with a translucent texel, even if its
    // own texels are opaque: (3, 3, 5, 5) reaches into the block from (4, 4) to (8, 8). An empty
    // rectangle, or one reaching outside the image, gives false too.
    const struct {
        gr::Rect texels;
        bool opaque;
    } cases[] = {
        {gr::Rect(0, 0, 4, 4), true},   {gr::Rect(1, 1, 3, 3), true},  {gr::Rect(0, 0, 8, 4), true},
        {gr::Rect(0, 0, 4, 8), true},   {gr::Rect(0, 0, 8, 8), false}, {gr::Rect(5, 6, 6, 7), false},
        {gr::Rect(3, 3, 5, 5), false},  {gr::Rect(2, 2, 2, 6), false}, {gr::Rect(-1, 0, 4, 4), false},
        {gr::Rect(0, 0, 9, 4), false},  {gr::Rect(0, 4, 4, 9), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(image->opaque(c.texels), c.opaque)
            << c.texels.left << "," << c.texels.top << " to " << c.texels.right << "," << c.texels.bottom;

    // A blt over part of a block leaves it counted as translucent; one over whole blocks decides them anew.
    const std::vector<std::uint8_t> opaque(4 * 4 * 4, 255);
    // The texels of this block are all still 255, but the four given do not cover it, so the
    // answer errs on the translucent side.
    image->blt(0, 0, opaque.data(), 2 * 4, 0, 2, 2, img::SurfaceFormat::A8B8G8R8);
    EXPECT_FALSE(image->opaque(gr::Rect(0, 0, 4, 4)));
    EXPECT_TRUE(image->opaque(gr::Rect(4, 0, 8, 4)));
    image->blt(4, 4, opaque.data(), 4 * 4, 0, 4, 4, img::SurfaceFormat::A8B8G8R8);
    EXPECT_TRUE(image->opaque(gr::Rect(4, 4, 8, 8)));
}

TEST_F(GL_ImageTest, EveryTexelOfAFormatWithoutAlphaIsOpaque) {
    lang::Ptr<gr::Image> image = makeImage(6, 5, img::SurfaceFormat::B8G8R8);
    const std::vector<std::uint8_t> texels(6 * 5 * 3, 0);
    image->blt(0, 0, texels.data(), 6 * 3, 0, 6, 5, img::SurfaceFormat::B8G8R8);
    // With 6 x 5 texels the last blocks hold just 2 columns or 1 row, yet a blt up to the edge
    // counts as covering them.
    EXPECT_TRUE(image->opaque(gr::Rect(0, 0, 6, 5))) << "the last blocks stop at the texture's edge";
    lang::Ptr<gr::Image> translucent = makeImage(4, 4, img::SurfaceFormat::R4G4B4A4);
    const std::vector<std::uint8_t> full(4 * 4 * 2, 255);
    translucent->blt(0, 0, full.data(), 4 * 2, 0, 4, 4, img::SurfaceFormat::R4G4B4A4);
    EXPECT_FALSE(translucent->opaque(gr::Rect(0, 0, 4, 4)))
        << "alpha this does not read counts as translucent";
}

} // namespace
