/*
 * Loads the effects shipped under data/shaders/gles2 and checks them on a headless GL host, first
 * by their parsed state and program interface, then by the pixels they draw. The fixture supplies
 * a shader with neutral uniforms, quads shaped like the batcher's and one-texel textures. Each
 * drawing case sets its uniforms, fills the frame with a known colour, draws one quad and reads a
 * pixel back. The fill has to come before the draw, because the expected bytes of blended cases
 * include the background.
 */
#include "gr/gl/EffectGLTest.h"

#include <algorithm>
#include <gr/gles2/GL_State.h>
#include <gr/gles2/GL_Texture.h>
#include <img/SurfaceFormat.h>
#include <string>
#include <vector>

using gltest::Bytes;
using gr::ContextObject;
using gr::Shader;
using gr::VertexFormat;
using gr::gles2::GL_Primitive;
using gr::gles2::GL_Shader;

namespace {

const char* const FOLDER = "data/shaders/gles2/";

class BuiltInEffectsTest : public gltest::EffectGLTest {
protected:
    // The base SetUp points the bundle root at a temporary folder, so the switch to the source
    // tree has to come after it. In the other order load() would look for the effects in that
    // temporary folder.
    void SetUp() override {
        EffectGLTest::SetUp();
        useSourceBundle();
    }

    // Loads the effect afresh, so values set by one case do not reach the next. The neutral values
    // leave colours and positions as they are; a test overrides them after this call.
    lang::Ptr<GL_Shader> builtIn(const std::string& name) {
        lang::Ptr<GL_Shader> shader = load(FOLDER + name + ".fx");
        // What the 2D batcher sets at every flush.
        shader->setFloat("ALPHA_FACTOR", 1.0f);
        shader->setFloat("COLOR_SATURATION", 1.0f);
        shader->setMatrix(Shader::TOTALTM, math::float4x4());
        return shader;
    }

    /// A quad from clip-space corners (left, top) to (right, bottom), as the batcher builds them: DF_FLOAT3
    /// positions at z 0.001, optional DF_BYTE4 colours of 0xAARRGGBB or DF_FLOAT4 colours, and optional
    /// texture coordinates (0, 0) top left to (1, 1) bottom right.
    lang::Ptr<GL_Primitive> quad(float left, float top, float right, float bottom, std::uint32_t argb,
                                 bool floatColors, bool texCoords) {
        VertexFormat format;
        format.addPosition(VertexFormat::DF_FLOAT3);
        // An argb of 0 means no colour attribute at all, so a quad of fully transparent black
        // cannot be asked for here.
        if (argb)
            format.addDiffuse(floatColors ? VertexFormat::DF_FLOAT4 : VertexFormat::DF_BYTE4);
        if (texCoords)
            format.addTextureCoordinate(VertexFormat::DF_FLOAT2);
        lang::Ptr<GL_Primitive> primitive = new GL_Primitive(&context, gr::Primitive::PRIM_TRIANGLES, format,
                                                             4, 6, gr::Context::USAGE_DYNAMIC);
        // The write lock spans the vertex and index writes below and is released when the function
        // returns, before a caller can draw.
        ContextObject::Lock lock(primitive.get(), ContextObject::LOCK_WRITE);
        const math::float4 corners[] = {{left, top, 0.001f, 1},
                                        {right, top, 0.001f, 1},
                                        {left, bottom, 0.001f, 1},
                                        {right, bottom, 0.001f, 1}};
        primitive->setVertexPositions(0, corners, 4);
        if (argb) {
            // Byte colours are passed as 0 to 255 and float colours as 0 to 1, so 0xFF00FF00
            // becomes (0, 255, 0, 255) or (0, 1, 0, 1).
            const float scale = floatColors ? 1.0f / 255.0f : 1.0f;
            const math::float4 color(float((argb >> 16) & 255) * scale, float((argb >> 8) & 255) * scale,
                                     float(argb & 255) * scale, float(argb >> 24) * scale);
            const math::float4 colors[] = {color, color, color, color};
            primitive->setVertexDiffuseColors(0, colors, 4);
        }
        if (texCoords) {
            // Same order as the corners above. The second coordinate grows downwards while
            // clip-space y grows upwards.
            const math::float4 uvs[] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 0}};
            primitive->setVertexTextureCoordinates(0, 0, uvs, 4);
        }
        // Both triangles share the edge from corner 1 to corner 2 and wind the same way, so
        // culling would keep or drop them together.
        const int indices[] = {0, 1, 2, 2, 1, 3};
        primitive->setIndices(0, indices, 6);
        return primitive;
    }

    /// A 1 x 1 texture of the RGBA bytes `rgba`.
    lang::Ptr<gr::gles2::GL_Texture> texel(const Bytes& rgba) {
        // With a single texel, every texture coordinate from 0 to 1 samples the same colour, so
        // the expected pixels do not depend on filtering.
        lang::Ptr<gr::gles2::GL_Texture> texture =
            new gr::gles2::GL_Texture(&context, 1, 1, 0, img::SurfaceFormat::A8B8G8R8, 0);
        texture->blt(0, 0, rgba.data(), 4, 0, 1, 1, img::SurfaceFormat::A8B8G8R8);
        return texture;
    }

    /// Fills the frame with an opaque colour.
    static void fillFrame(float red, float green, float blue) {
        // Alpha 1 matters to the blended cases, whose expected alpha includes the background's
        // share.
        gr::gles2::GL_State::clearColor(red, green, blue, 1.0f, false);
        gr::gles2::gl().clear(GL_COLOR_BUFFER_BIT);
    }
};

// Compares each effect with a table row: whether it blends, which vertex attributes it reads and
// which uniforms it has. A new attribute or uniform in an effect needs its row changed too.
TEST_F(BuiltInEffectsTest, EachHasADefaultTechniqueWithTwoDimensionalStates) {
    struct Case {
        const char* name;
        bool blending;
        std::vector<VertexFormat::DataType> attributes;
        std::vector<const char*> uniforms;
    };
    const Case cases[] = {
        {"2d-vertexcolor",
         false,
         {VertexFormat::DT_POSITION, VertexFormat::DT_DIFFUSE},
         {"TOTALTM", "ALPHA_FACTOR", "COLOR_SATURATION"}},
        {"2d-vertexcolor-alpha",
         true,
         {VertexFormat::DT_POSITION, VertexFormat::DT_DIFFUSE},
         {"TOTALTM", "ALPHA_FACTOR", "COLOR_SATURATION"}},
        {"2d-sprite",
         false,
         {VertexFormat::DT_POSITION, VertexFormat::DT_TEX0},
         {"TOTALTM", "ALPHA_FACTOR", "COLOR_SATURATION", "BASEMAP"}},
        {"2d-sprite-alpha",
         true,
         {VertexFormat::DT_POSITION, VertexFormat::DT_TEX0},
         {"TOTALTM", "ALPHA_FACTOR", "COLOR_SATURATION", "BASEMAP"}},
        {"ptc",
         true,
         {VertexFormat::DT_POSITION, VertexFormat::DT_TEX0, VertexFormat::DT_DIFFUSE},
         {"TOTALTM", "BASEMAP"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lang::Ptr<GL_Shader> shader = builtIn(c.name);
        EXPECT_EQ(shader->name(), c.name);
        EXPECT_TRUE(shader->hasTechnique("Default"));
        // The two ASSERT checks guard the index 0 lookups that follow. A failure leaves the whole
        // test, so the remaining effects are not checked in that run.
        ASSERT_EQ(shader->techniqueCount(), 1);
        ASSERT_EQ(shader->getTechnique(0)->passCount(), 1);
        EXPECT_EQ(shader->priority(), 0);
        EXPECT_EQ(shader->sort(), Shader::SORT_NONE);

        const gr::gles2::GL_Pass* pass = shader->getTechnique(0)->getPass(0);
        const gr::gles2::GL_State& state = pass->getState();
        EXPECT_FALSE(state.cullingEnabled);
        EXPECT_FALSE(state.depthTestEnabled);
        EXPECT_FALSE(state.depthWriteEnabled);
        EXPECT_EQ(state.blendingEnabled, c.blending);
        // The blend function is compared only where blending is on; an effect that does not blend
        // may hold other values.
        if (c.blending) {
            EXPECT_EQ(state.blendEquationMode, static_cast<GLenum>(GL_FUNC_ADD));
            EXPECT_EQ(state.blendSource, static_cast<GLenum>(GL_SRC_ALPHA));
            EXPECT_EQ(state.blendDestination, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
        }

        const gr::gles2::GL_Shader_Platform* program = pass->program();
        // Walks all attribute types rather than just the wanted ones, so an attribute the row does
        // not list fails as well. A negative location means the program does not have it.
        for (int t = 0; t < VertexFormat::DT_SIZE; ++t) {
            const auto type = static_cast<VertexFormat::DataType>(t);
            const bool wanted =
                std::find(c.attributes.begin(), c.attributes.end(), type) != c.attributes.end();
            EXPECT_EQ(program->attributeLocation(type) >= 0, wanted) << VertexFormat::toString(type);
        }
        // Equal counts together with every listed name being found leave no room for an unlisted
        // uniform.
        EXPECT_EQ(program->uniforms().size(), c.uniforms.size());
        for (const char* uniform : c.uniforms)
            EXPECT_GE(program->uniformLocation(uniform), 0) << uniform;
    }
    EXPECT_EQ(glErrors(), 0);
}

TEST_F(BuiltInEffectsTest, TwoDimensionalVerticesGoThroughTotalTm) {
    lang::Ptr<GL_Shader> shader = builtIn("2d-vertexcolor");
    // The upper half of clip space.
    lang::Ptr<GL_Primitive> upper = quad(-1, 1, 1, 0, 0xFF00FF00, false, false);
    math::float4x4 mirrored;
    // Negating y moves the quad's span from 1..0 to -1..0, so the green lands in the lower half.
    mirrored(1, 1) = -1.0f; // what the context makes of the projection while a render target is set
    struct Case {
        const char* name;
        math::float4x4 total;
        Bytes top;
        Bytes bottom;
    };
    const Case cases[] = {
        {"identity: the processor's clip space as it is", math::float4x4(), {0, 255, 0, 255}, {0, 0, 0, 0}},
        {"mirrored projection", mirrored, {0, 0, 0, 0}, {0, 255, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears to transparent black, which is why the half the quad misses is expected as {0, 0,
        // 0, 0}.
        clearFrame();
        // Mirroring also reverses the winding of the triangles, so both cases can draw only while
        // the effect keeps culling off.
        shader->setMatrix(Shader::TOTALTM, c.total);
        draw(shader.get(), upper.get());
        EXPECT_EQ(pixel(32, 8), c.top);
        EXPECT_EQ(pixel(32, 56), c.bottom);
    }
}

TEST_F(BuiltInEffectsTest, ColoursFollowTheTwoDimensionalState) {
    struct Case {
        const char* name;
        const char* effect;
        std::uint32_t argb;
        float alphaFactor;
        float saturation;
        Bytes expected; // over an opaque white frame
    };
    // For 0x80000000 over white, alpha is 128/255, about 0.502: each colour channel is 0 + 255 *
    // 0.498 = 127, and alpha is 128 * 0.502 + 255 * 0.498 = 191. Without blending, the factor 0.5
    // only changes the alpha written, 255 * 0.5 = 128 after rounding, and red stays 255.
    const Case cases[] = {
        {"opaque colour", "2d-vertexcolor", 0xFF3366CC, 1.0f, 1.0f, {0x33, 0x66, 0xCC, 0xFF}},
        {"opaque draws without blending", "2d-vertexcolor", 0xFFFF0000, 0.5f, 1.0f, {255, 0, 0, 128}},
        {"no saturation is grey", "2d-vertexcolor", 0xFFFF0000, 1.0f, 0.0f, {76, 76, 76, 255}},
        {"blended by the colour's alpha",
         "2d-vertexcolor-alpha",
         0x80000000,
         1.0f,
         1.0f,
         {127, 127, 127, 191}},
        {"blended by the alpha factor", "2d-vertexcolor-alpha", 0xFF000000, 0.5f, 1.0f, {128, 128, 128, 191}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lang::Ptr<GL_Shader> shader = builtIn(c.effect);
        shader->setFloat("ALPHA_FACTOR", c.alphaFactor);
        shader->setFloat("COLOR_SATURATION", c.saturation);
        lang::Ptr<GL_Primitive> full = quad(-1, 1, 1, -1, c.argb, false, false);
        fillFrame(1, 1, 1);
        draw(shader.get(), full.get());
        // One step of tolerance covers rounding, since 255 * 0.5 = 127.5 may be stored as 127 or
        // 128. The hex text is produced only on failure.
        EXPECT_LE(gltest::maxDifference(pixel(20, 20), c.expected), 1) << gltest::hex(pixel(20, 20));
    }
}

TEST_F(BuiltInEffectsTest, SpritesDrawTheirTextureAndParticlesTintIt) {
    lang::Ptr<gr::gles2::GL_Texture> orange = texel({255, 128, 0, 255});
    lang::Ptr<gr::gles2::GL_Texture> halfWhite = texel({255, 255, 255, 128});
    struct Case {
        const char* name;
        const char* effect;
        // Borrowed from the two Ptr variables above, which must outlive the loop.
        gr::gles2::GL_Texture* texture;
        std::uint32_t argb; // float vertex colours for ptc; 0 for none
        float alphaFactor;
        Bytes expected; // over an opaque blue frame
    };
    // Orange at half alpha over blue gives red 255 * 0.5 = 128, green 128 * 0.5 = 64, blue 0 + 255
    // * 0.5 = 127 and alpha 127.5 * 0.5 + 127.5 = 191. The green tint multiplies channel by
    // channel: (255, 128, 0) times (0, 1, 0) is (0, 128, 0).
    const Case cases[] = {
        {"sprite", "2d-sprite", orange.get(), 0, 1.0f, {255, 128, 0, 255}},
        {"sprite alpha, opaque texel at half alpha factor",
         "2d-sprite-alpha",
         orange.get(),
         0,
         0.5f,
         {128, 64, 127, 191}},
        {"sprite alpha, half transparent texel",
         "2d-sprite-alpha",
         halfWhite.get(),
         0,
         1.0f,
         {128, 128, 255, 191}},
        {"particle tinted green", "ptc", orange.get(), 0xFF00FF00, 1.0f, {0, 128, 0, 255}},
        {"particle at half alpha", "ptc", halfWhite.get(), 0xFFFFFFFF, 1.0f, {128, 128, 255, 191}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lang::Ptr<GL_Shader> shader = builtIn(c.effect);
        // Also set for "ptc", whose uniform list has no such name; its rows keep the factor at 1,
        // and their half alpha comes from the texel.
        shader->setFloat("ALPHA_FACTOR", c.alphaFactor);
        shader->setTexture("BASEMAP", c.texture);
        // Sprite rows pass argb 0, so their quads carry just positions and texture coordinates,
        // the attributes those effects read.
        lang::Ptr<GL_Primitive> full = quad(-1, 1, 1, -1, c.argb, true, true);
        fillFrame(0, 0, 1);
        draw(shader.get(), full.get());
        EXPECT_LE(gltest::maxDifference(pixel(20, 20), c.expected), 1) << gltest::hex(pixel(20, 20));
    }
    EXPECT_EQ(glErrors(), 0);
}

} // namespace
