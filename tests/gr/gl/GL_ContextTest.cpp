/*
 * Exercises the OpenGL ES context end to end: its size and state, shader cache, render targets,
 * batch flushing, image loading and direct device draws. Tests watch three things: counts of GL
 * calls, the cached GL state next to what GL itself reports, and pixels after present(). Images
 * may be decoded ahead on a thread; a later load of the same file takes that result, and tests
 * swap the file in between to show which one was used. The last tests destroy the context while
 * objects it made are still held.
 */
#include "gr/gl/ContextGLTest.h"
#include "gr/gl/GLTestSupport.h"
#include "support/AllocationCount.h"
#include "support/ExceptionMessage.h"

#include <gr/GraphicsException.h>
#include <gr/dev/VertexFormat.h>
#include <gr/gles2/GL_Device.h>
#include <gr/gles2/GL_Shader.h>
#include <gr/gles2/GL_Texture.h>
#include <img/ImageWriter.h>
#include <io/BundleInputStream.h>
#include <io/ByteArrayInputStream.h>
#include <io/DirectoryRoots.h>
#include <io/IOException.h>
#include <io/OutputStream.h>
#include <io/TestFiles.h>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using gltest::Bytes;
using gr::Context;
using gr::gles2::GL_State;
using gr::gles2::GLFunction;
using Stats = gr::Context::Statistics;

/// Bytes written to memory.
class MemoryOutputStream : public io::OutputStream {
public:
    MemoryOutputStream() : io::OutputStream(nullptr) {}
    // Appends, so output that a writer delivers in several calls ends up in one run of bytes, in
    // order.
    void write(const void* data, int count) override {
        bytes.insert(bytes.end(), static_cast<const std::uint8_t*>(data),
                     static_cast<const std::uint8_t*>(data) + count);
    }
    std::string toString() const override { return "memory"; }
    std::vector<std::uint8_t> bytes;
};

/// A PNG of `width` x `height` pixels, all of the colour `rgba`.
std::vector<std::uint8_t> png(int width, int height, const Bytes& rgba) {
    // Four bytes a pixel in the order red, green, blue, alpha, which is how A8B8G8R8 lies in
    // little-endian memory. Bytes can therefore be copied as they stand.
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), rgba.begin(), rgba.end());
    MemoryOutputStream out;
    img::ImageWriter::write(out, io::FILEFORMAT_PNG, pixels.data(), width, height,
                            img::SurfaceFormat::A8B8G8R8);
    return out.bytes;
}

GLint framebufferBinding() {
    // Framebuffer names are not negative, so if the query leaves this untouched, a comparison with
    // a real name fails.
    GLint framebuffer = -1;
    gr::gles2::gl().getIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    return framebuffer;
}

class GL_ContextTest : public gltest::ContextGLTest {};

TEST_F(GL_ContextTest, SidewaysOrientationsExchangeWidthAndHeight) {
    struct Case {
        Context::OrientationType orientation;
        int width;
        int height;
    };
    for (const Case& c :
         {Case{Context::ORIENTATION_0, 320, 480}, Case{Context::ORIENTATION_90, 480, 320},
          Case{Context::ORIENTATION_180, 320, 480}, Case{Context::ORIENTATION_270, 480, 320}}) {
        // The size passed in is that of the unrotated surface. At 90 degrees 320 x 480 becomes a
        // context 480 wide and 320 high, and the viewport follows the turned size.
        open(320, 480, c.orientation);
        EXPECT_EQ(context->width(), c.width) << c.orientation;
        EXPECT_EQ(context->height(), c.height) << c.orientation;
        EXPECT_EQ(context->viewport(), gr::Rect(0, 0, c.width, c.height));
        EXPECT_EQ(context->orientation(), c.orientation);
    }
}

TEST_F(GL_ContextTest, StartsWithTheInterfaceDefaults) {
    EXPECT_STREQ(context->platformString(), "gles2");
    EXPECT_TRUE(context->ready());
    EXPECT_EQ(context->SurfaceFormat(), img::SurfaceFormat::B8G8R8);
    EXPECT_EQ(context->getFovScaleBias(), math::float2(1.0f, 0.0f));
    EXPECT_EQ(context->projectionTransform(), math::float4x4());
    EXPECT_EQ(context->windingOrder(), static_cast<GLenum>(GL_CW));
    // GL itself starts with counter-clockwise front faces, so the context must have set this one.
    // The cached state has to agree with the context's own winding order.
    EXPECT_EQ(GL_State::sm_current.frontFaceMode, static_cast<GLenum>(GL_CW));
    EXPECT_TRUE(GL_State::sm_current.isEnabled(GL_DEPTH_TEST));
    EXPECT_NE(dynamic_cast<gr::GL_Device*>(context->device()), nullptr);
    EXPECT_EQ(context->screenFramebuffer(), host->framebuffer());
}

TEST_F(GL_ContextTest, ResetToTheSameSizeIssuesNoViewport) {
    open(320, 480, Context::ORIENTATION_90);
    const std::uint64_t viewports = calls(GLFunction::viewport);
    // reset() also takes the unrotated size. For this sideways context 320 x 480 means the current
    // 480 x 320, so there is nothing to change; comparing without the turn would issue a needless
    // viewport call.
    context->reset(320, 480);
    EXPECT_EQ(calls(GLFunction::viewport), viewports);
    EXPECT_EQ(context->width(), 480);

    context->reset(480, 640);
    EXPECT_EQ(context->width(), 640);
    EXPECT_EQ(context->height(), 480);
    EXPECT_EQ(context->viewport(), gr::Rect(0, 0, 640, 480));
}

TEST_F(GL_ContextTest, ViewportAndClipRectangleUseTheBottomLeftOrigin) {
    // Rectangles are given as left, top, right, bottom with y downwards, while GL wants the lower
    // left corner and a size. The bottom edge 220 becomes y = 480 - 220 = 260, and the size is 110
    // - 10 by 220 - 20.
    context->setViewport(gr::Rect(10, 20, 110, 220));
    GLint box[4] = {};
    gr::gles2::gl().getIntegerv(GL_VIEWPORT, box);
    EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{10, 480 - 220, 100, 200}));

    context->setClipRect(gr::Rect(5, 6, 15, 26));
    gr::gles2::gl().getIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{5, 480 - 26, 10, 20}));
    EXPECT_TRUE(gr::gles2::gl().isEnabled(GL_SCISSOR_TEST));
    // Setting the clip rectangle must leave the viewport alone.
    EXPECT_EQ(context->viewport(), gr::Rect(10, 20, 110, 220));
}

TEST_F(GL_ContextTest, CreateShaderLoadsEachEffectOnceAndHandsOutClones) {
    const std::uint64_t compiles = calls(GLFunction::compileShader);
    lang::Ptr<gr::Shader> first = context->createShader("data/shaders/gles2/2d-sprite.fx", 0);
    // One compile for the vertex shader and one for the fragment shader.
    EXPECT_EQ(calls(GLFunction::compileShader) - compiles, 2u);
    EXPECT_EQ(first->referenceCount(), 2) << "shared with the cache";

    // The bare name leads to the same cache entry as the full path, so no file is read into a new
    // program.
    lang::Ptr<gr::Shader> second = context->createShader("2d-sprite", 0);
    EXPECT_EQ(calls(GLFunction::compileShader) - compiles, 2u) << "a clone compiles nothing";
    EXPECT_NE(second.get(), first.get());
    EXPECT_EQ(second->name(), "2d-sprite");
    // The cache holds only the shader made from the file; a clone belongs to its caller alone.
    EXPECT_EQ(second->referenceCount(), 1);
    EXPECT_EQ(first->prototype(), first.get());
    EXPECT_EQ(second->prototype(), first.get()) << "a clone keeps the shader made from the file";
    const lang::Ptr<gr::Shader> third(second->clone());
    EXPECT_EQ(third->prototype(), first.get()) << "through any number of clones";

    lang::Ptr<gr::Shader> uncached = context->createShader("data/shaders/gles2/2d-sprite.fx", 4);
    EXPECT_EQ(calls(GLFunction::compileShader) - compiles, 4u) << "flag 4 loads the file again";
    EXPECT_EQ(uncached->referenceCount(), 1);
    EXPECT_EQ(uncached->prototype(), uncached.get());
    // The fourth reference is the test's own. The uncached shader adds none, since it is its own
    // prototype.
    EXPECT_EQ(first->referenceCount(), 4) << "held by the cache and the two clones";
}

TEST_F(GL_ContextTest, AMissingEffectFileFailsAndIsNotCached) {
    EXPECT_THROW(context->createShader("data/shaders/gles2/missing.fx", 0), io::IOException);
    // The bare name would find an entry left behind by the first call, so this throw shows that a
    // failed load adds nothing to the cache.
    EXPECT_THROW(context->createShader("missing", 0), io::IOException);
}

TEST_F(GL_ContextTest, BuiltInShadersAreMadeOnceFromTheShaderPath) {
    gr::Shader* plain = context->getPlainShader();
    EXPECT_EQ(plain->name(), "2d-vertexcolor");
    // The same pointer comes back: the context makes the shader on demand and keeps it.
    EXPECT_EQ(context->getPlainShader(), plain);
    EXPECT_EQ(context->getPlainAlphaShader()->name(), "2d-vertexcolor-alpha");
    EXPECT_EQ(context->getSpriteShader()->name(), "2d-sprite");
    EXPECT_EQ(context->getSpriteAlphaShader()->name(), "2d-sprite-alpha");
}

TEST_F(GL_ContextTest, DynamicPrimitivesAreRoundedUpAndReused) {
    gr::VertexFormat format;
    format.addPosition(gr::VertexFormat::DF_FLOAT3);
    gr::Primitive* small = context->getDynamicPrimitive(gr::Primitive::PRIM_TRIANGLES, format, 6, 0);
    // Counts are rounded up to at least 32, so requests of slightly different sizes can share one
    // primitive: 6 and 30 both fit in 32. No indices asked for means none allocated.
    EXPECT_EQ(small->vertices(), 32);
    EXPECT_EQ(small->indices(), 0);
    EXPECT_EQ(context->getDynamicPrimitive(gr::Primitive::PRIM_TRIANGLES, format, 30, 0), small);

    gr::Primitive* larger = context->getDynamicPrimitive(gr::Primitive::PRIM_TRIANGLES, format, 33, 1);
    EXPECT_NE(larger, small);
    // 33 vertices no longer fit in 32 and go up to 64; a single index goes up to 32.
    EXPECT_EQ(larger->vertices(), 64);
    EXPECT_EQ(larger->indices(), 32);
    EXPECT_NE(context->getDynamicPrimitive(gr::Primitive::PRIM_LINES, format, 6, 0), small);
    gr::VertexFormat colored = format;
    colored.addDiffuse(gr::VertexFormat::DF_BYTE4);
    EXPECT_NE(context->getDynamicPrimitive(gr::Primitive::PRIM_TRIANGLES, colored, 6, 0), small);
    // The small and the larger one, one for lines and one with the colour element. Primitive type
    // and vertex format must both match before a primitive is reused.
    EXPECT_EQ(context->dynamicPrimitives().size(), 4u);
}

TEST_F(GL_ContextTest, ClearingDepthLeavesTheDepthMaskOff) {
    context->clear(0xFF000000, false, true, false);
    // glClear touches depth only while the depth mask is on, so clear() cannot simply leave the
    // mask off throughout. What is fixed here is the state it ends in, both in the cache and in
    // GL.
    EXPECT_FALSE(GL_State::sm_current.depthWriteEnabled);
    // Starts as the opposite of the expected answer, so a query that writes nothing cannot pass.
    GLboolean mask = GL_TRUE;
    gr::gles2::gl().getBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(mask, GL_FALSE);
}

TEST_F(GL_ContextTest, ClearFillsTheFrameWithTheColour) {
    clearFrame(0xFFFF0000);
    EXPECT_EQ(pixel(0, 0), gltest::RED);
    EXPECT_EQ(pixel(319, 479), gltest::RED);
}

TEST_F(GL_ContextTest, ARenderTargetMirrorsTheProjectionOnceAndTheScreenMirrorsItBack) {
    lang::Ptr<gr::Texture> target =
        context->createTexture(64, 32, 0, img::SurfaceFormat::A8B8G8R8, Context::USAGE_RENDER_TARGET);
    lang::Ptr<gr::Texture> other =
        context->createTexture(16, 16, 0, img::SurfaceFormat::A8B8G8R8, Context::USAGE_RENDER_TARGET);
    math::float4x4 mirrored;
    // The identity with y negated. Mirroring also reverses the turning direction of triangles,
    // which is why the winding order changes along with the projection.
    mirrored(1, 1) = -1.0f;

    context->setRenderTarget(target.get());
    EXPECT_EQ(context->projectionTransform(), mirrored);
    EXPECT_EQ(context->windingOrder(), static_cast<GLenum>(GL_CCW));
    EXPECT_EQ(context->viewport(), gr::Rect(0, 0, 64, 32));
    EXPECT_EQ(framebufferBinding(),
              static_cast<GLint>(dynamic_cast<gr::gles2::GL_Texture*>(target.get())->framebufferName()));

    // Going from target to target must not mirror again: a second flip would bring y back to +1
    // and the winding order back to clockwise.
    context->setRenderTarget(other.get());
    EXPECT_EQ(context->projectionTransform(), mirrored);
    EXPECT_EQ(context->windingOrder(), static_cast<GLenum>(GL_CCW));
    // A projection set while a target is bound has to get the mirror as well, or the picture in
    // the target would turn over.
    context->setOrthographicProjection();
    EXPECT_EQ(context->projectionTransform(), mirrored) << "set while a target is bound";

    // Null selects the screen, which takes back the mirror, the winding order and the full
    // viewport. The screen's framebuffer is the host's and need not be 0.
    context->setRenderTarget(nullptr);
    EXPECT_EQ(context->projectionTransform(), math::float4x4());
    EXPECT_EQ(context->windingOrder(), static_cast<GLenum>(GL_CW));
    EXPECT_EQ(context->viewport(), gr::Rect(0, 0, 320, 480));
    EXPECT_EQ(framebufferBinding(), static_cast<GLint>(host->framebuffer()));
}

TEST_F(GL_ContextTest, StateChangesThatTheBatchDependsOnDrawItFirst) {
    lang::Ptr<gr::Texture> target =
        context->createTexture(16, 16, 0, img::SurfaceFormat::A8B8G8R8, Context::USAGE_RENDER_TARGET);
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    // The order matters: "target" binds the texture that "screen" then leaves. The present case is
    // the only one that may call the present callback, as the count after the loop shows.
    const std::vector<Case> cases = {
        {"viewport", [&] { context->setViewport(gr::Rect(320, 480)); }},
        {"clip", [&] { context->setClipRect(gr::Rect(320, 480)); }},
        {"target", [&] { context->setRenderTarget(target.get()); }},
        {"screen", [&] { context->setRenderTarget(nullptr); }},
        {"winding", [&] { context->flipWindingOrder(); }},
        {"present", [&] { context->present(); }},
    };
    for (const Case& c : cases) {
        // 10 x 10 also fits in the 16 x 16 target, so the rectangle is not dropped as lying
        // outside when the target is bound.
        context->fillRect2D(0xFF00FF00, 0, 0, 10, 10, Context::BLEND_AUTO);
        const int draws = counter(Stats::DRAW_CALLS);
        c.change();
        // Exactly one more draw call: the waiting batch is drawn by the change itself, before the
        // new state could affect it.
        EXPECT_EQ(counter(Stats::DRAW_CALLS), draws + 1) << c.name;
        EXPECT_FALSE(context->batcher()->pending()) << c.name;
    }
    EXPECT_EQ(gltest::presentCalls, 1);
}

TEST_F(GL_ContextTest, FactoriesCountWhatTheyCreate) {
    lang::Ptr<gr::Texture> texture =
        context->createTexture(8, 4, 0, img::SurfaceFormat::R8G8B8, Context::USAGE_DEFAULT);
    // The format held may differ from the one asked for. R8G8B8 is kept as B8G8R8, still 3 bytes a
    // pixel, so the counter shows 8 * 4 * 3 = 96 bytes.
    EXPECT_EQ(texture->format(), img::SurfaceFormat::B8G8R8);
    EXPECT_EQ(counter(Stats::TEXTURES), 1);
    EXPECT_EQ(counter(Stats::TEXTURE_BYTES), 8 * 4 * 3);

    lang::Ptr<gr::Image> image =
        context->createImage(4, 4, 0, img::SurfaceFormat::A8R8G8B8, Context::USAGE_DEFAULT);
    EXPECT_EQ(image->format(), img::SurfaceFormat::A8B8G8R8);
    EXPECT_EQ(counter(Stats::IMAGES), 1);
    EXPECT_EQ(counter(Stats::IMAGE_BYTES), 4 * 4 * 4);
    EXPECT_EQ(counter(Stats::TEXTURES), 2) << "an image's texture is a texture";

    EXPECT_EQ(support::messageOf<gr::GraphicsException>([&] { context->createCubeTexture("sky.png"); }),
              "Cube textures not supported");
}

TEST_F(GL_ContextTest, AnImageIsReadFromAStreamAndDrawn) {
    const std::vector<std::uint8_t> file = png(4, 2, gltest::RED);
    io::ByteArrayInputStream stream(file.data(), static_cast<int>(file.size()));
    // Taken before the load, so only the calls made by createImage() are counted.
    const std::uint64_t created = calls(GLFunction::texImage2D);
    const std::uint64_t filled = calls(GLFunction::texSubImage2D);
    lang::Ptr<gr::Image> image = context->createImage(stream, "red.png");
    EXPECT_EQ(calls(GLFunction::texImage2D) - created, 1u) << "the texture is created with its pixels";
    EXPECT_EQ(calls(GLFunction::texSubImage2D) - filled, 0u) << "never allocated empty, then filled";
    EXPECT_EQ(image->width(), 4);
    EXPECT_EQ(image->height(), 2);
    EXPECT_EQ(image->getTexture()->getName(), "red.png");
    EXPECT_EQ(log->count(lang::log::PRIORITY_INFO, "GL",
                         "Loading image red.png: 4x2 A8B8G8R8 (as 4x2 A8B8G8R8) mips: 0"),
              1);

    clearFrame();
    // The 4 x 2 picture is stretched over the whole frame, so the centre pixel is enough to show
    // its colour.
    image->draw(context.get(), 0.0f, 0.0f, 0, 0, 4, 2, 320.0f, 480.0f);
    context->present();
    EXPECT_EQ(pixel(160, 240), gltest::RED);
    // One present() in the test, one callback: loading the image must not present by itself.
    EXPECT_EQ(gltest::presentCalls, 1);
}

TEST_F(GL_ContextTest, AnImageIsDecodedOutsideTheHeap) {
    // A freed block this large would stay with the heap, and the pixels in the process's memory.
    const std::vector<std::uint8_t> file = png(256, 128, gltest::RED);
    io::ByteArrayInputStream stream(file.data(), static_cast<int>(file.size()));
    // The encoded file exists by now, so only allocations made while loading count.
    test::resetLargestAllocation();
    lang::Ptr<gr::Image> image = context->createImage(stream, "wide.png");
    // The pixels take 256 * 128 * 4 = 131072 bytes. With a quarter of that, 32768, as the limit,
    // neither the whole picture nor half of it may be allocated in one block.
    EXPECT_LT(test::largestAllocation(), 256u * 128u * 4u / 4u);

    clearFrame();
    image->draw(context.get(), 0.0f, 0.0f, 0, 0, 256, 128, 320.0f, 480.0f);
    context->present();
    EXPECT_EQ(pixel(160, 240), gltest::RED);
}

/// Points the bundle root at a fresh folder for the life of the object, and back afterwards.
class BundleFolder {
public:
    // The old root is saved before the new one is set. The path gets a closing slash, as the root
    // is a prefix for file names.
    BundleFolder() : m_before(io::detail::bundlePath()) { io::detail::setBundlePath(m_folder.path() + "/"); }
    // The root is put back before the members are destroyed, so it does not point at the folder
    // while that goes away.
    ~BundleFolder() { io::detail::setBundlePath(m_before); }

    /// Replaces the bundle file `name` with a new file of `bytes`: a stream already open keeps the old one.
    void put(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        const std::string path = m_folder / name;
        // Written under another name and then renamed over the old file. Writing into the file
        // directly would change the bytes that a decode with the file already open is still
        // reading.
        io::test::writeFile(path + ".new", std::string(bytes.begin(), bytes.end()));
        // A failed assertion leaves only put(), not the test that called it.
        ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
    }
    std::string path(const std::string& name) const { return m_folder / name; }

private:
    io::test::TemporaryFolder m_folder;
    std::string m_before;
};

TEST_F(GL_ContextTest, AnImageDecodedAheadIsTakenByTheFirstLoadOfItsFile) {
    std::vector<lang::Ptr<gr::Image>> images;
    std::string path;
    {
        const BundleFolder bundle;
        path = bundle.path("ahead.png");
        bundle.put("ahead.png", png(4, 2, gltest::RED));
        gr::gles2::GL_Context::decodeImageAhead("ahead.png");
        // Asking twice for the same file must not queue a second result: the second load below has
        // to read the file and find white.
        gr::gles2::GL_Context::decodeImageAhead("ahead.png");
        // The decode has the file open: what the file holds from now on is for later loads.
        bundle.put("ahead.png", png(4, 2, gltest::WHITE));
        for (int load = 0; load < 2; ++load) {
            io::BundleInputStream stream("ahead.png");
            // The stream's text is its full path, which becomes the texture's name and appears in
            // the log line.
            images.push_back(context->createImage(stream, stream.toString()));
        }
    }
    // Both loads write the same line, whether the pixels came from the decode ahead or from the
    // file.
    EXPECT_EQ(log->count(lang::log::PRIORITY_INFO, "GL",
                         "Loading image " + path + ": 4x2 A8B8G8R8 (as 4x2 A8B8G8R8) mips: 0"),
              2);
    // The first load takes the red pixels decoded ahead and uses them up; the second reads the
    // white file.
    const Bytes expected[] = {gltest::RED, gltest::WHITE};
    for (int load = 0; load < 2; ++load) {
        EXPECT_EQ(images[load]->getTexture()->getName(), path);
        clearFrame();
        images[load]->draw(context.get(), 0.0f, 0.0f, 0, 0, 4, 2, 320.0f, 480.0f);
        context->present();
        EXPECT_EQ(pixel(160, 240), expected[load]) << "load " << load;
    }
}

// The decodes queued ahead run one after the other; a load may come before, while or after the thread reaches
// its file, and in any order: each takes the pixels of the file as it was when it was queued.
TEST_F(GL_ContextTest, ImagesDecodedAheadOneAfterTheOtherAreEachTakenByTheirFirstLoadInAnyOrder) {
    const char* const names[] = {"first.png", "second.png", "third.png", "fourth.png"};
    std::vector<lang::Ptr<gr::Image>> images;
    {
        const BundleFolder bundle;
        for (const char* name : names) {
            bundle.put(name, png(64, 64, gltest::RED));
            gr::gles2::GL_Context::decodeImageAhead(name);
            // The file turns white as soon as its decode is queued, so a load that read the file
            // itself would be caught by the pixel check.
            bundle.put(name, png(64, 64, gltest::WHITE));
        }
        // Starting with the last file queued makes it likely that a load asks for a decode the
        // thread has not reached yet.
        for (const char* name : {names[3], names[0], names[2], names[1]}) {
            io::BundleInputStream stream(name);
            images.push_back(context->createImage(stream, stream.toString()));
        }
    }
    for (const lang::Ptr<gr::Image>& image : images) {
        clearFrame();
        image->draw(context.get(), 0.0f, 0.0f, 0, 0, 64, 64, 320.0f, 480.0f);
        context->present();
        EXPECT_EQ(pixel(160, 240), gltest::RED) << image->getTexture()->getName();
    }
}

TEST_F(GL_ContextTest, AnImageDecodedAheadAndDroppedIsReadFromItsFile) {
    lang::Ptr<gr::Image> image;
    {
        const BundleFolder bundle;
        bundle.put("dropped.png", png(4, 2, gltest::RED));
        gr::gles2::GL_Context::decodeImageAhead("dropped.png");
        bundle.put("dropped.png", png(4, 2, gltest::WHITE));
        // Dropping discards the red result, so the load falls back to the file, which is white by
        // now. Red in the frame would mean that the queued decode was still used.
        gr::gles2::GL_Context::dropDecodesAhead();
        io::BundleInputStream stream("dropped.png");
        image = context->createImage(stream, stream.toString());
    }
    clearFrame();
    image->draw(context.get(), 0.0f, 0.0f, 0, 0, 4, 2, 320.0f, 480.0f);
    context->present();
    EXPECT_EQ(pixel(160, 240), gltest::WHITE);
}

TEST_F(GL_ContextTest, AnImageThatDoesNotDecodeAheadFailsItsLoadAsBefore) {
    const BundleFolder bundle;
    std::vector<std::uint8_t> broken = png(16, 16, gltest::RED);
    broken.resize(broken.size() / 2);
    bundle.put("broken.png", broken);
    gr::gles2::GL_Context::decodeImageAhead("broken.png");
    // No such file exists, and asking for it must neither throw here nor log an error.
    gr::gles2::GL_Context::decodeImageAhead("missing.png");
    io::BundleInputStream stream("broken.png");
    // The failed decode ahead stays silent and the caller sees the same exception as from an
    // ordinary load.
    EXPECT_THROW(context->createImage(stream, stream.toString()), io::IOException);
    for (const lang::log::Event& record : log->records)
        EXPECT_NE(record.priority, lang::log::PRIORITY_ERROR)
            << "a missing file is left to its load: " << record.message;
}

/// `value` as `size` little-endian bytes at the end of `bytes`.
void putLE(std::vector<std::uint8_t>& bytes, std::uint32_t value, int size) {
    // Lowest byte first: 54 in 4 bytes becomes 54, 0, 0, 0. The size must stay within 1 to 4, as a
    // shift by 32 or more is undefined for a 32-bit value.
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

/// A bottom-up BMP of 4 x 2 pixels of `depth` bits, every pixel the little-endian bytes of `pixel`.
std::vector<std::uint8_t> bmp(int depth, const Bytes& pixel) {
    std::vector<std::uint8_t> file = {'B', 'M'};
    // The 2 signature bytes are followed by 8 zero bytes, which brings the pixel-data offset to
    // byte 10. File header and info header are 14 + 40 = 54 bytes together.
    file.resize(10, 0); // file size, reserved
    putLE(file, 54, 4); // pixel-data offset
    putLE(file, 40, 4); // info-header size
    putLE(file, 4, 4);  // width
    putLE(file, 2, 4);  // height
    putLE(file, 1, 2);  // planes
    putLE(file, static_cast<std::uint32_t>(depth), 2);
    // The rest of the info header is zero, which among other things means no compression.
    file.resize(54, 0);
    // BMP rows are padded to a multiple of 4 bytes. At 16 bits, 4 pixels take 8 bytes and (8 + 3)
    // / 4 * 4 stays 8; at 32 bits the row is 16 bytes.
    const std::size_t rowBytes = (4 * static_cast<std::size_t>(depth) / 8 + 3) / 4 * 4;
    for (std::size_t y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x)
            file.insert(file.end(), pixel.begin(), pixel.end());
        // Fills the row up to its padded length. The pixel must have depth / 8 bytes, otherwise
        // this would cut the row off or leave zeros in it.
        file.resize(54 + (y + 1) * rowBytes, 0);
    }
    return file;
}

/// An uncompressed true-colour TGA of 4 x 2 pixels of `depth` bits, every pixel the bytes of `pixel`.
std::vector<std::uint8_t> tga(int depth, const Bytes& pixel) {
    std::vector<std::uint8_t> file = {0, 0, 2}; // no ID, no colour map, true colour
    // The 3 bytes above and 9 zeros make 12, where the width starts. Height, depth and descriptor
    // follow, giving a header of 18 bytes.
    file.resize(12, 0);                         // colour-map specification, origin
    putLE(file, 4, 2);
    putLE(file, 2, 2);
    putLE(file, static_cast<std::uint32_t>(depth), 1);
    putLE(file, 0, 1); // bottom-up
    // 4 x 2 = 8 pixels, one after the other: unlike BMP, TGA rows have no padding.
    for (int i = 0; i < 8; ++i)
        file.insert(file.end(), pixel.begin(), pixel.end());
    return file;
}

TEST_F(GL_ContextTest, FileFormatsWithoutAGLLayoutLoadInOneItTakes) {
    const struct {
        const char* name;
        std::vector<std::uint8_t> file;
        img::SurfaceFormat::SurfaceFormatType read;
        img::SurfaceFormat::SurfaceFormatType held;
    } cases[] = {
        // The fourth byte of a 32-bit BMP is padding, not alpha: the picture stays opaque.
        {"x8r8g8b8.bmp", bmp(32, {0x00, 0x00, 0xFF, 0x00}), img::SurfaceFormat::X8R8G8B8,
         img::SurfaceFormat::B8G8R8},
        {"r5g5b5.bmp", bmp(16, {0x00, 0x7C}), img::SurfaceFormat::R5G5B5, img::SurfaceFormat::R5G6B5},
        {"r5g5b5.tga", tga(16, {0x00, 0x7C}), img::SurfaceFormat::R5G5B5, img::SurfaceFormat::R5G6B5},
    };
    for (const auto& c : cases) {
        // The same replacement of the format must happen for an empty texture and for an image
        // read from a file, so both are checked against one expected value.
        lang::Ptr<gr::Texture> texture = context->createTexture(4, 2, 0, c.read, Context::USAGE_DEFAULT);
        EXPECT_EQ(texture->format(), c.held) << c.name;

        io::ByteArrayInputStream stream(c.file.data(), static_cast<int>(c.file.size()));
        lang::Ptr<gr::Image> image = context->createImage(stream, c.name);
        EXPECT_EQ(image->format(), c.held) << c.name;

        clearFrame();
        image->draw(context.get(), 0.0f, 0.0f, 0, 0, 4, 2, 320.0f, 480.0f);
        context->present();
        EXPECT_EQ(pixel(160, 240), gltest::RED) << c.name;
    }
}

TEST_F(GL_ContextTest, ATruncatedImageStreamFailsWithoutAnImage) {
    std::vector<std::uint8_t> file = png(16, 16, gltest::RED);
    file.resize(file.size() / 2);
    io::ByteArrayInputStream stream(file.data(), static_cast<int>(file.size()));
    // Half of the file is gone, so the decoder runs out of data; the error must reach the caller
    // rather than an image with part of its rows.
    EXPECT_THROW(context->createImage(stream, "broken.png"), io::IOException);
}

TEST_F(GL_ContextTest, ExtensionsAreMatchedAsWholeWords) {
    struct Case {
        const char* list;
        const char* name;
        bool supported;
    };
    // A plain substring search would accept the longer name in the first case. In the fourth the
    // first hit is the tail of another word, so the search must go on to the second. A name with a
    // space in it, or an empty one, is no word at all.
    for (const Case& c :
         {Case{"GL_OES_texture_npot_extra GL_X", "GL_OES_texture_npot", false},
          Case{"GL_X GL_OES_texture_npot", "GL_OES_texture_npot", true},
          Case{"GL_OES_texture_npot", "GL_OES_texture_npot", true},
          Case{"GL_XGL_OES_texture_npot GL_OES_texture_npot GL_Y", "GL_OES_texture_npot", true},
          Case{"GL_X GL_Y", "GL_X GL_Y", false}, Case{"GL_X", "", false}}) {
        gltest::FakeExtensions fake(c.list);
        EXPECT_EQ(gr::gles2::GL_Context::isExtensionSupported(c.name), c.supported)
            << c.list << " / " << c.name;
    }
}

TEST_F(GL_ContextTest, SavedCacheStatesComeBackWithoutGLCalls) {
    const GL_State before = GL_State::sm_current;
    // An unknown name leaves the state as it is.
    context->restoreCachedState("never saved");
    EXPECT_EQ(GL_State::sm_current.cullingEnabled, before.cullingEnabled);
    EXPECT_EQ(GL_State::sm_current.frontFaceMode, before.frontFaceMode);

    context->saveCachedState("start");
    GL_State::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, false);
    // Counted after blendFunc(), so that call's own work is left out and the total covers
    // restoring and resetting.
    const std::uint64_t total = gr::gles2::gl().totalCalls();
    context->restoreCachedState("start");
    // Only the cache goes back to the saved values. No GL call is made, so restoring does not by
    // itself change what GL has set.
    EXPECT_EQ(GL_State::sm_current.blendSource, static_cast<GLenum>(GL_ONE));
    EXPECT_EQ(GL_State::sm_current.enableFlags, before.enableFlags);

    context->resetCachedState();
    // Resetting puts the cache at GL's own default of counter-clockwise, although the context
    // works with clockwise.
    EXPECT_EQ(GL_State::sm_current.frontFaceMode, static_cast<GLenum>(GL_CCW));
    EXPECT_EQ(gr::gles2::gl().totalCalls(), total);
}

TEST_F(GL_ContextTest, TheDeviceDrawsTrianglesWithTheFirstPassProgram) {
    lang::Ptr<gr::Shader> shader = context->createShader("data/shaders/gles2/2d-vertexcolor.fx", 0);
    struct Vertex {
        float x, y, z;
        std::uint8_t rgba[4];
    };
    // Two triangles that cover the whole clip square, both clockwise, like the front faces of this
    // context. The colour bytes are blue.
    const Vertex vertices[6] = {{-1, 1, 0, {0, 0, 255, 255}},  {1, 1, 0, {0, 0, 255, 255}},
                                {-1, -1, 0, {0, 0, 255, 255}}, {-1, -1, 0, {0, 0, 255, 255}},
                                {1, 1, 0, {0, 0, 255, 255}},   {1, -1, 0, {0, 0, 255, 255}}};
    gr::dev::VertexFormat format;
    format.add(0, 3, gr::dev::VertexFormat::TYPE_FLOAT, gr::dev::VertexFormat::SEMANTIC_POSITION, false);
    // The colour follows three floats of 4 bytes, hence offset 12; with its 4 bytes the vertex is
    // 16 bytes long. The bytes are normalised, so 255 reaches the shader as 1.
    format.add(12, 4, gr::dev::VertexFormat::TYPE_UNSIGNED_BYTE, gr::dev::VertexFormat::SEMANTIC_DIFFUSE,
               true);
    format.stride = sizeof(Vertex);

    gr::dev::Device* device = context->device();
    // The device needs a shader set before it can draw; without one the draw is refused with an
    // exception.
    EXPECT_THROW(device->draw(gr::dev::Device::PRIMITIVE_TRIANGLES, 2, format,
                              reinterpret_cast<unsigned*>(const_cast<Vertex*>(vertices)), nullptr),
                 gr::GraphicsException);

    clearFrame();
    device->setShader(shader.get());
    // The batcher is not involved here, so the test sets the shader's parameters itself. With the
    // identity as transform the vertex positions are already clip coordinates.
    shader->setFloat("ALPHA_FACTOR", 1.0f);
    shader->setFloat("COLOR_SATURATION", 1.0f);
    shader->setMatrix(gr::Shader::TOTALTM, math::float4x4());
    const std::uint64_t draws = calls(GLFunction::drawArrays);
    // A copy, because the context goes on counting in its own statistics.
    const Stats before = context->statistics();
    // begin() returns the number of passes. The draw has to lie between beginPass() and endPass(),
    // where the pass's program is in use.
    ASSERT_EQ(shader->begin(), 1);
    shader->beginPass(0);
    // Two primitives are 6 vertices. The null index pointer makes this a plain drawArrays call.
    device->draw(gr::dev::Device::PRIMITIVE_TRIANGLES, 2, format,
                 reinterpret_cast<unsigned*>(const_cast<Vertex*>(vertices)), nullptr);
    shader->endPass();
    shader->end();
    EXPECT_EQ(calls(GLFunction::drawArrays) - draws, 1u);
    // The device's draws count with every other draw of the context.
    EXPECT_EQ(counter(Stats::DRAW_CALLS) - before[Stats::DRAW_CALLS], 1);
    EXPECT_EQ(counter(Stats::TRIANGLES) - before[Stats::TRIANGLES], 2);
    EXPECT_EQ(counter(Stats::VERTICES) - before[Stats::VERTICES], 6);
    // One pixel in each triangle: (10, 10) lies in the upper left one and (300, 470) in the lower
    // right one.
    EXPECT_EQ(pixel(10, 10), (Bytes{0, 0, 255, 255}));
    EXPECT_EQ(pixel(300, 470), (Bytes{0, 0, 255, 255}));
}

} // namespace

namespace {

/// A context that keeps its textures' pixels to restore them after hibernation.
class ShadowingGLContext : public gr::gles2::GL_Context {
public:
    ShadowingGLContext(int width, int height, PresentCallback onPresent)
        : GL_Context(width, height, ORIENTATION_0, onPresent) {
        // Switched on in the constructor, so it applies to the first texture already.
        setTextureShadowingEnabled(true);
    }
};

// The shadowing context is built without the fixture's host, and its test does not look at
// presented frames, so the callback has nothing to do.
void presentNothing() {}

TEST_F(GL_ContextTest, AnAbsoluteShaderPathNamesAFolderOfTheFileSystem) {
    // The bundle holds no shaders: only the absolute path can find them.
    io::test::TemporaryFolder emptyBundle;
    io::detail::setBundlePath(emptyBundle.path() + "/");
    const std::string installed = ZELMAR_TEST_DATA_DIR "/../../data/shaders/gles2";
    // The absolute path is used as it stands and finds the shaders. The relative one is looked up
    // under the bundle root, which is empty here, and must fail.
    const std::pair<std::string, bool> cases[] = {{installed, true}, {"data/shaders/gles2", false}};
    for (const auto& [path, found] : cases) {
        SCOPED_TRACE(path);
        open(16, 16);
        // Set again after open(), so the root is the empty folder whatever open() did to it.
        io::detail::setBundlePath(emptyBundle.path() + "/");
        // Has to come before the first getSpriteShader(), which loads from this path and then
        // keeps the shader.
        context->setShaderPath(path);
        const std::string message = support::messageOf<io::IOException>(
            [&] { lang::Ptr<gr::Shader> shader = context->getSpriteShader(); });
        // messageOf() answers "nothing thrown" when the call returns normally, so equality means
        // that the shader was found.
        EXPECT_EQ(message == "nothing thrown", found) << message;
    }
}

} // namespace

TEST_F(GL_ContextTest, ShadowedTexturesLeaveTheContextsListWhenDestroyed) {
    // The fixture's context goes first, leaving the shadowing context as the one in use.
    context = nullptr;
    lang::Ptr<gr::Context> shadowing = new ShadowingGLContext(320, 480, &presentNothing);
    lang::Ptr<gr::Texture> kept = shadowing->createTexture(4, 4, 0, img::SurfaceFormat::A8B8G8R8, 0);
    lang::Ptr<gr::Texture> dropped = shadowing->createTexture(4, 4, 0, img::SurfaceFormat::A8B8G8R8, 0);
    dropped = nullptr;
    // Restoring walks the list: a freed texture left in it would be used after its end.
    shadowing->hibernateContext();
    // Restoring goes through the textures still listed, here just the one kept.
    shadowing->resumeContext();
    EXPECT_EQ(kept->width(), 4);
    // A texture that outlives its context no longer reaches it.
    shadowing = nullptr;
    // The texture's destructor runs after its context is gone, so it must not try to leave that
    // context's list.
    kept = nullptr;
}

TEST_F(GL_ContextTest, ObjectsThatOutliveTheirContextNeverReachIt) {
    clearFrame();
    lang::Ptr<gr::Image> image =
        context->createImage(8, 8, 0, img::SurfaceFormat::A8B8G8R8, Context::USAGE_DEFAULT);
    lang::Ptr<gr::Texture> texture = context->createTexture(4, 4, 0, img::SurfaceFormat::A8B8G8R8, 0);
    lang::Ptr<gr::Shader> shader = context->createShader("data/shaders/gles2/2d-sprite", 0);
    lang::Ptr<gr::Primitive> primitive = context->createPrimitive(
        gr::Primitive::PRIM_TRIANGLES, gr::VertexFormat().addPosition(gr::VertexFormat::DF_FLOAT3), 3, 0,
        Context::USAGE_DEFAULT);
    // A batch of the image is pending when the context goes.
    image->draw(context.get(), 0.0f, 0.0f, 0, 0, 8, 8, 8.0f, 8.0f);
    // Shows that the link is there beforehand, so the null checked below comes from the context's
    // end.
    EXPECT_EQ(image->context(), context.get());

    // Releases the context while its batch is waiting and the test still holds four of its
    // objects. Destroying it has to clear their link to it.
    context = nullptr;

    // The casts give the list one element type. The image's inner texture is included because it
    // has a link to the context of its own.
    for (gr::ContextObject* object :
         {static_cast<gr::ContextObject*>(image.get()), static_cast<gr::ContextObject*>(texture.get()),
          static_cast<gr::ContextObject*>(shader.get()), static_cast<gr::ContextObject*>(primitive.get()),
          static_cast<gr::ContextObject*>(image->getTexture())})
        EXPECT_EQ(object->context(), nullptr);
    // Drawing and begin() would reach the context's batcher and statistics: they do nothing now.
    image->draw(nullptr, 0.0f, 0.0f, 0, 0, 8, 8, 8.0f, 8.0f);
    const math::float2 uvs[4] = {};
    // The other two forms of draw() are tried as well, since each must notice the missing context
    // by itself.
    image->draw(nullptr, 0.0f, 0.0f, 8.0f, 8.0f, uvs);
    const math::float3 corners[4] = {};
    image->draw(nullptr, corners, uvs, nullptr);
    shader->begin();
    shader->end();
    // The objects are released with no context left. Their destructors must cope with that, and
    // reaching the end without a crash is part of what is tested.
    image = nullptr;
    texture = nullptr;
    shader = nullptr;
    primitive = nullptr;
}
