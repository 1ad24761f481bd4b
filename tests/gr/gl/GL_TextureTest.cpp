/*
 * Checks GL_Texture against a live GL, from creation through uploads with blt to release. The
 * pixel tests upload known bytes, read them back through GL and compare them with a software
 * conversion such as asRGBA. FakeExtensions changes the extension list, so one driver can stand
 * for devices that support more or less. Recorders and counters are set up before the texture they
 * watch, because the constructor already makes GL calls. Texture bindings made here go through
 * GL_State so that its mirror stays in step with the driver, and many tests end by checking how
 * many GL errors were logged.
 */
#include "gr/StubContext.h"
#include "gr/gl/GLTestSupport.h"
#include "support/ExceptionMessage.h"

#include <algorithm>
#include <cstring>
#include <gr/Context.h>
#include <gr/GraphicsException.h>
#include <gr/gles2/GLExtensions.h>
#include <gr/gles2/GLTable.h>
#include <gr/gles2/GL_State.h>
#include <gr/gles2/GL_Texture.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>
#include <random>
#include <string>
#include <vector>

using gltest::Bytes;
using gltest::CallCounter;
using gltest::FakeExtensions;
using gltest::TextureImageRecorder;
using gr::gles2::gl;
using gr::gles2::GL_State;
using gr::gles2::GL_Texture;
using gr::gles2::GLFunction;
using img::SurfaceFormat;

namespace {

// Ends with texture 0 bound on the active unit rather than whatever was bound before, so a caller
// must bind its own texture again afterwards.
GLint textureParameter(GLuint texture, GLenum name) {
    GL_State::bindTexture(GL_TEXTURE_2D, texture, false);
    GLint value = 0;
    gl().getTexParameteriv(GL_TEXTURE_2D, name, &value);
    GL_State::bindTexture(GL_TEXTURE_2D, 0, false);
    return value;
}

// std::mt19937 yields the same sequence for a seed on every platform, so a failing upload can be
// repeated. The cast keeps the low 8 bits of each draw.
Bytes randomBytes(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    return bytes;
}

// What GL reads back from `format` pixels: the software conversion to R, G, B, A bytes. GL rows are not
// flipped on upload, so texel row 0 (the first uploaded) is GL's bottom row, as readTexture returns it.
Bytes asRGBA(const SurfaceFormat& format, const Bytes& pixels, int width, int height) {
    Bytes rgba(static_cast<std::size_t>(width) * height * 4);
    SurfaceFormat target(SurfaceFormat::A8B8G8R8);
    // The pitch of a source row is the memory one row of `width` pixels takes. EXPECT_TRUE is used
    // because ASSERT_TRUE returns without a value and so does not compile in a function that
    // returns one.
    EXPECT_TRUE(target.copyPixels(rgba.data(), width * 4, SurfaceFormat(), nullptr, format, pixels.data(),
                                  format.getMemoryUsage(width, 1), SurfaceFormat(), nullptr, width, height));
    return rgba;
}

class ShadowingContext : public gr::test::StubContext {
public:
    ShadowingContext() { setTextureShadowingEnabled(true); }
};

} // namespace

using GLTextureTest = gltest::GLTest;

// `mipLevels` counts the levels after the base: 8 on a 256 by 256 texture gives nine images, 3
// gives four that end at 32 by 32. Each side halves down to 1 and stays there, so 256 by 64 goes
// on with 4x1, 2x1 and 1x1. A mipmap filter needs a chain that reaches 1x1, as GL treats a shorter
// one as incomplete; other textures get GL_LINEAR. A lone 1x1 image is already a full chain.
TEST_F(GLTextureTest, DefinesEveryMipLevelAndPicksTheFilterFromTheChainLength) {
    const struct {
        int width, height, mipLevels;
        std::vector<std::pair<int, int>> sizes;
        GLint minFilter;
    } cases[] = {
        {256,
         256,
         8,
         {{256, 256}, {128, 128}, {64, 64}, {32, 32}, {16, 16}, {8, 8}, {4, 4}, {2, 2}, {1, 1}},
         GL_LINEAR_MIPMAP_NEAREST},
        {256, 256, 3, {{256, 256}, {128, 128}, {64, 64}, {32, 32}}, GL_LINEAR},
        {256,
         64,
         8,
         {{256, 64}, {128, 32}, {64, 16}, {32, 8}, {16, 4}, {8, 2}, {4, 1}, {2, 1}, {1, 1}},
         GL_LINEAR_MIPMAP_NEAREST},
        {1, 1, 0, {{1, 1}}, GL_LINEAR_MIPMAP_NEAREST},
        {64, 64, 0, {{64, 64}}, GL_LINEAR},
    };
    for (const auto& c : cases) {
        TextureImageRecorder recorder;
        lang::Ptr<GL_Texture> texture =
            new GL_Texture(nullptr, c.width, c.height, c.mipLevels, SurfaceFormat::A8B8G8R8, 0);
        std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + " with " +
                           std::to_string(c.mipLevels) + " mip levels";
        ASSERT_EQ(recorder.texImage().size(), c.sizes.size()) << name;
        for (std::size_t level = 0; level < c.sizes.size(); ++level) {
            EXPECT_EQ(recorder.texImage()[level].level, static_cast<int>(level)) << name;
            EXPECT_EQ(recorder.texImage()[level].width, c.sizes[level].first) << name << " level " << level;
            EXPECT_EQ(recorder.texImage()[level].height, c.sizes[level].second) << name << " level " << level;
        }
        EXPECT_EQ(textureParameter(texture->textureName(), GL_TEXTURE_MIN_FILTER), c.minFilter) << name;
        EXPECT_EQ(textureParameter(texture->textureName(), GL_TEXTURE_MAG_FILTER), GL_LINEAR) << name;
    }
    EXPECT_EQ(glErrors(), 0);
}

TEST_F(GLTextureTest, ATextureOnePixelOverTheMaximumIsRefusedBeforeAnyGLObjectIsMade) {
    GLint maximum = 0;
    gl().getIntegerv(GL_MAX_TEXTURE_SIZE, &maximum);
    // Each row exceeds the limit by one on one side, so a check of width or height alone would
    // miss a row.
    const struct { int width, height; } cases[] = {{maximum + 1, 16}, {16, maximum + 1}};
    for (const auto& c : cases) {
        CallCounter calls;
        std::string message = support::messageOf<gr::GraphicsException>([&] {
            lang::Ptr<GL_Texture> texture =
                new GL_Texture(nullptr, c.width, c.height, 0, SurfaceFormat::A8B8G8R8, 0);
        });
        EXPECT_EQ(message,
                  "Texture is too large: " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                      ", maximum supported size: " + std::to_string(maximum) + "x" + std::to_string(maximum));
        // The size check runs before glGenTextures, so a refused texture has nothing to clean up
        // in GL.
        EXPECT_EQ(calls(GLFunction::genTextures), 0u);
    }
}

TEST_F(GLTextureTest, WithoutNonPowerOfTwoSupportEdgesAreClampedAndMipsRefused) {
    // Hides one extension from the driver's real list. Without it, OpenGL ES 2 samples textures
    // whose sides are not powers of two only with clamped edges and without mipmaps; otherwise
    // they count as incomplete.
    FakeExtensions fake(FakeExtensions::driverListWithout({"GL_OES_texture_npot"}));
    ASSERT_FALSE(gr::gles2::isExtensionSupported("GL_OES_texture_npot"));

    lang::Ptr<GL_Texture> clamped = new GL_Texture(nullptr, 100, 64, 0, SurfaceFormat::A8B8G8R8, 0);
    EXPECT_EQ(textureParameter(clamped->textureName(), GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(textureParameter(clamped->textureName(), GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);

    lang::Ptr<GL_Texture> square = new GL_Texture(nullptr, 128, 64, 0, SurfaceFormat::A8B8G8R8, 0);
    EXPECT_EQ(textureParameter(square->textureName(), GL_TEXTURE_WRAP_S), GL_REPEAT);

    CallCounter calls;
    EXPECT_EQ(support::messageOf<gr::GraphicsException>([] {
                  lang::Ptr<GL_Texture> texture =
                      new GL_Texture(nullptr, 100, 64, 1, SurfaceFormat::A8B8G8R8, 0);
              }),
              "Mipmapping is not supported with non power-of-two textures");
    // Unlike the size check, this refusal comes after the texture name was made, so the name has
    // to be deleted on the way out: one genTextures, one deleteTextures.
    EXPECT_EQ(calls(GLFunction::genTextures), 1u);
    EXPECT_EQ(calls(GLFunction::deleteTextures), 1u) << "the half-made texture is not left in GL";
}

TEST_F(GLTextureTest, WithNonPowerOfTwoSupportSuchTexturesKeepTheDefaultWrapAndTheirMips) {
    ASSERT_TRUE(gr::gles2::isExtensionSupported("GL_OES_texture_npot"));
    lang::Ptr<GL_Texture> texture = new GL_Texture(nullptr, 100, 64, 1, SurfaceFormat::A8B8G8R8, 0);
    EXPECT_EQ(textureParameter(texture->textureName(), GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(glErrors(), 0);
}

TEST_F(GLTextureTest, ARenderTargetStartsClearedWholeWhateverTheScissorBox) {
    // glClear obeys the scissor box: with this one on, 4 of the 128 pixels would be cleared. The
    // creation has to keep its clear free of the scissor test and still leave the test on
    // afterwards, in the mirror as well as in GL.
    GL_State::enable(GL_SCISSOR_TEST);
    GL_State::scissor(0, 0, 2, 2, false);
    lang::Ptr<GL_Texture> target = new GL_Texture(nullptr, 16, 8, 0, SurfaceFormat::A8B8G8R8, 8);
    const Bytes pixels = gltest::readTexture(target->textureName(), 16, 8);
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        ASSERT_EQ(Bytes(pixels.begin() + i, pixels.begin() + i + 4), (Bytes{255, 0, 255, 0}))
            << "pixel " << i / 4;
    EXPECT_TRUE(GL_State::sm_current.isEnabled(GL_SCISSOR_TEST)) << "the scissor test of the frame stays on";
    EXPECT_TRUE(gl().isEnabled(GL_SCISSOR_TEST));
    EXPECT_EQ(glErrors(), 0);
}

TEST_F(GLTextureTest, ARenderTargetStartsClearedToMagentaWithoutAlpha) {
    GLuint frame = host->framebuffer();
    lang::Ptr<GL_Texture> target = new GL_Texture(nullptr, 16, 8, 0, SurfaceFormat::A8B8G8R8, 8);
    ASSERT_NE(target->framebufferName(), 0u);
    ASSERT_NE(target->depthBufferName(), 0u);

    GLint bound = 0;
    gl().getIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), frame) << "the frame being drawn stays bound";

    // Binds the target directly to inspect it, and the frame again once the pixels are read, so
    // the target created further down finds the frame bound as before.
    gl().bindFramebuffer(GL_FRAMEBUFFER, target->framebufferName());
    EXPECT_EQ(gl().checkFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    Bytes pixels(16 * 8 * 4);
    gl().readPixels(0, 0, 16, 8, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    gl().bindFramebuffer(GL_FRAMEBUFFER, frame);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        ASSERT_EQ(pixels[i], 255) << i;
        ASSERT_EQ(pixels[i + 1], 0) << i;
        ASSERT_EQ(pixels[i + 2], 255) << i;
        ASSERT_EQ(pixels[i + 3], 0) << i;
    }

    // Creating the target leaves depth writing off in the mirror. A pass that writes depth gets it
    // back from its begin, which compares against this mirror and sends the difference.
    EXPECT_FALSE(GL_State::sm_current.depthWriteEnabled);
    // 16 by 8 has powers of two on both sides and would keep GL_REPEAT as a plain texture, so the
    // clamping comes from its being a render target.
    EXPECT_EQ(textureParameter(target->textureName(), GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    lang::Ptr<GL_Texture> other = new GL_Texture(nullptr, 4, 4, 0, SurfaceFormat::A8B8G8R8, 16);
    EXPECT_NE(other->framebufferName(), 0u) << "usage 16 also makes a render target";
    EXPECT_EQ(glErrors(), 0);
}

TEST_F(GLTextureTest, UploadsReachTheTextureAsGiven) {
    // The formats take 4, 3 and 2 bytes per pixel. At width 8 their rows are 32, 24 and 16 bytes,
    // multiples of 4, so even GL's default unpack alignment asks for no padding.
    const struct {
        SurfaceFormat format;
        int bytesPerPixel;
    } cases[] = {
        {SurfaceFormat::A8B8G8R8, 4},
        {SurfaceFormat::B8G8R8, 3},
        {SurfaceFormat::R5G6B5, 2},
    };
    for (const auto& c : cases) {
        const int width = 8;
        const int height = 4;
        lang::Ptr<GL_Texture> texture = new GL_Texture(nullptr, width, height, 0, c.format, 0);
        Bytes pixels = randomBytes(static_cast<std::size_t>(width) * height * c.bytesPerPixel, 7);
        texture->blt(0, 0, pixels.data(), width * c.bytesPerPixel, 0, width, height, c.format);
        Bytes expected = asRGBA(c.format, pixels, width, height);
        Bytes actual = gltest::readTexture(texture->textureName(), width, height);
        // GL expands 5- and 6-bit channels with its own rounding.
        EXPECT_LE(gltest::maxDifference(actual, expected), c.bytesPerPixel == 2 ? 1 : 0)
            << c.format.toString() << "\nexpected " << gltest::hex(expected) << "\nactual   "
            << gltest::hex(actual);
    }
    EXPECT_EQ(glErrors(), 0);
}

TEST_F(GLTextureTest, ASubRectangleLandsAtItsPlaceInItsLevel) {
    lang::Ptr<GL_Texture> texture = new GL_Texture(nullptr, 8, 8, 3, SurfaceFormat::A8B8G8R8, 0);
    // Level 1 of an 8 by 8 texture is 4 by 4, with a pitch of 16 bytes. It is filled with zeros
    // first, so every texel read below has a known value.
    Bytes zeros(4 * 4 * 4, 0);
    texture->blt(0, 0, zeros.data(), 16, 1, 4, 4, SurfaceFormat::A8B8G8R8);
    const std::uint8_t white[4] = {255, 255, 255, 255};
    texture->blt(3, 2, white, 4, 1, 1, 1, SurfaceFormat::A8B8G8R8);
    Bytes level1 = gltest::readTexture(texture->textureName(), 4, 4, 1);
    // Reads the red byte of each texel: the white one at column 3, row 2 starts at (2 * 4 + 3) * 4
    // = 44.
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(level1[(y * 4 + x) * 4], (x == 3 && y == 2) ? 255 : 0) << x << "," << y;
    }
}

TEST_F(GLTextureTest, ATextureLoadedFromAFileIsCreatedWithItsPixels) {
    const Bytes pixels = randomBytes(8 * 4 * 4, 11);
    const struct {
        const char* name;
        int usage;
        int x, width; // the upload: columns x to x + width of all four rows
        // Expected numbers of texImage2D and texSubImage2D calls over creation and upload
        // together. With USAGE_FROM_FILE a blt of the whole level makes the texImage2D call itself
        // and passes the pixels, which saves the second call; a partial blt still needs an empty
        // level to write into.
        std::uint64_t created, filled;
    } cases[] = {
        {"a plain texture: created empty, then filled", 0, 0, 8, 1, 1},
        {"from a file, the whole level: created with the pixels", gr::Context::USAGE_FROM_FILE, 0, 8, 1, 0},
        {"from a file, part of the level: created empty first", gr::Context::USAGE_FROM_FILE, 2, 6, 1, 1},
    };
    for (const auto& c : cases) {
        const std::uint64_t created = gl().calls(GLFunction::texImage2D);
        const std::uint64_t filled = gl().calls(GLFunction::texSubImage2D);
        lang::Ptr<GL_Texture> texture = new GL_Texture(nullptr, 8, 4, 0, SurfaceFormat::A8B8G8R8, c.usage);
        Bytes part;
        // Cuts the uploaded columns out of each row into a tightly packed block. For x = 2 and
        // width = 6, row 1 is bytes (8 + 2) * 4 = 40 up to 64, and the pitch passed to blt is 24.
        for (int y = 0; y < 4; ++y)
            part.insert(part.end(), pixels.begin() + (y * 8 + c.x) * 4,
                        pixels.begin() + (y * 8 + c.x + c.width) * 4);
        texture->blt(c.x, 0, part.data(), c.width * 4, 0, c.width, 4, SurfaceFormat::A8B8G8R8);
        EXPECT_EQ(gl().calls(GLFunction::texImage2D) - created, c.created) << c.name;
        EXPECT_EQ(gl().calls(GLFunction::texSubImage2D) - filled, c.filled) << c.name;
        const Bytes actual = gltest::readTexture(texture->textureName(), 8, 4);
        for (int y = 0; y < 4; ++y) {
            for (int x = c.x; x < c.x + c.width; ++x) {
                const std::size_t at = static_cast<std::size_t>(y * 8 + x) * 4;
                EXPECT_TRUE(std::equal(actual.begin() + at, actual.begin() + at + 4, pixels.begin() + at))
                    << c.name << " at " << x << "," << y;
            }
        }
    }
    EXPECT_EQ(glErrors(), 0);
}

TEST_F(GLTextureTest, CompressedPixelsTheDeviceLacksAreDecodedInSoftware) {
    const struct {
        SurfaceFormat format;
        // The DXT rows hide two names each, because either extension alone can provide the format.
        std::vector<std::string> hidden;
        // Format the texture holds instead: R5G6B5 for the formats without alpha, A8B8G8R8 for
        // those that can carry it. DXT1 belongs to the second group because its blocks may hold
        // transparent pixels.
        SurfaceFormat holds;
    } cases[] = {
        // PVRTC has no extension on this driver at all.
        {SurfaceFormat::RGBA_PVRTC_GL_4BPP, {}, SurfaceFormat::A8B8G8R8},
        {SurfaceFormat::RGB_PVRTC_GL_2BPP, {}, SurfaceFormat::R5G6B5},
        {SurfaceFormat::DXT1,
         {"GL_EXT_texture_compression_dxt1", "GL_EXT_texture_compression_s3tc"},
         SurfaceFormat::A8B8G8R8},
        {SurfaceFormat::DXT5,
         {"GL_ANGLE_texture_compression_dxt5", "GL_EXT_texture_compression_s3tc"},
         SurfaceFormat::A8B8G8R8},
        {SurfaceFormat::ETC1_RGB_4BPP, {"GL_OES_compressed_ETC1_RGB8_texture"}, SurfaceFormat::R5G6B5},
    };
    const int width = 16;
    const int height = 8;
    for (const auto& c : cases) {
        FakeExtensions fake(FakeExtensions::driverListWithout(c.hidden));
        ASSERT_FALSE(GL_Texture::isFormatSupported(c.format)) << c.format.toString();
        EXPECT_EQ(GL_Texture::compatibleFormat(c.format), c.holds) << c.format.toString();

        TextureImageRecorder recorder;
        CallCounter calls;
        lang::Ptr<GL_Texture> texture = new GL_Texture(nullptr, width, height, 0, c.format, 0);
        EXPECT_EQ(texture->format(), c.holds) << c.format.toString();
        Bytes blocks = randomBytes(static_cast<std::size_t>(c.format.getMemoryUsage(width, height)), 11);
        texture->blt(0, 0, blocks.data(), c.format.getMemoryUsage(width, 1), 0, width, height, c.format);
        EXPECT_EQ(recorder.compressedTexImage().size(), 0u) << c.format.toString();

        // Converts in two steps, from the blocks to the held format and from there to RGBA. Going
        // straight to RGBA would keep the 8-bit precision that R5G6B5 loses, and the comparison
        // could fail.
        Bytes decoded(static_cast<std::size_t>(c.holds.getMemoryUsage(width, height)));
        ASSERT_TRUE(c.holds.copyPixels(decoded.data(), c.holds.getMemoryUsage(width, 1), SurfaceFormat(),
                                       nullptr, c.format, blocks.data(), c.format.getMemoryUsage(width, 1),
                                       SurfaceFormat(), nullptr, width, height));
        Bytes expected = asRGBA(c.holds, decoded, width, height);
        Bytes actual = gltest::readTexture(texture->textureName(), width, height);
        EXPECT_LE(gltest::maxDifference(actual, expected), c.holds == SurfaceFormat::R5G6B5 ? 1 : 0)
            << c.format.toString() << "\nexpected " << gltest::hex(expected) << "\nactual   "
            << gltest::hex(actual);
    }
    EXPECT_EQ(glErrors(), 0);
}

TEST_F(GLTextureTest, CompressedPixelsTheDeviceTakesGoToGLCompressed) {
    const SurfaceFormat formats[] = {SurfaceFormat::DXT1, SurfaceFormat::DXT3, SurfaceFormat::DXT5,
                                     SurfaceFormat::ETC1_RGB_4BPP};
    for (SurfaceFormat format : formats) {
        ASSERT_TRUE(GL_Texture::isFormatSupported(format)) << format.toString();
        TextureImageRecorder recorder;
        lang::Ptr<GL_Texture> texture = new GL_Texture(nullptr, 8, 8, 1, format, 0);
        EXPECT_EQ(texture->format(), format);
        EXPECT_EQ(recorder.texImage().size(), 0u) << "compressed levels come from blt only";

        // For an 8 by 8 level DXT1 and ETC1 take four 8-byte blocks, 32 bytes, and DXT3 and DXT5
        // four 16-byte blocks, 64 bytes; the 4 by 4 level is a single block.
        Bytes level0 = randomBytes(static_cast<std::size_t>(format.getMemoryUsage(8, 8)), 3);
        Bytes level1 = randomBytes(static_cast<std::size_t>(format.getMemoryUsage(4, 4)), 4);
        // An ETC1 block is 8 bytes, and bit 1 of its byte 3 selects differential mode, so clearing
        // that bit suffices. Level 1 stays random because its pixels are not compared.
        if (format == SurfaceFormat::ETC1_RGB_4BPP) {
            // Random differential blocks may leave the colour range, which ETC1 leaves undefined (and later
            // formats give other meanings): keep to individual colours.
            for (std::size_t block = 0; block < level0.size(); block += 8)
                level0[block + 3] &= ~2;
        }
        // The position 5,5 and the pitch 0 have no effect: a compressed level is sent whole, as
        // the recorded sizes and the decoded pixels show.
        texture->blt(5, 5, level0.data(), 0, 0, 8, 8, format);
        texture->blt(0, 0, level1.data(), 0, 1, 4, 4, format);
        ASSERT_EQ(recorder.compressedTexImage().size(), 2u);
        EXPECT_EQ(recorder.compressedTexImage()[0].imageSize, format.getMemoryUsage(8, 8));
        EXPECT_EQ(recorder.compressedTexImage()[1].level, 1);
        EXPECT_EQ(recorder.compressedTexImage()[1].imageSize, format.getMemoryUsage(4, 4));

        // The driver's decoding agrees with ours.
        SurfaceFormat rgba(SurfaceFormat::A8B8G8R8);
        Bytes expected(8 * 8 * 4);
        rgba.copyPixels(expected.data(), 32, SurfaceFormat(), nullptr, format, level0.data(),
                        format.getMemoryUsage(8, 1), SurfaceFormat(), nullptr, 8, 8);
        // A compressed texture cannot be attached to a framebuffer for glReadPixels, so its pixels
        // are sampled instead. The tolerance of 1 leaves room for decoders that round blended
        // colours differently.
        Bytes actual = gltest::sampleTexture(texture->textureName(), 8, 8);
        EXPECT_LE(gltest::maxDifference(actual, expected), 1)
            << format.toString() << "\nexpected " << gltest::hex(expected) << "\nactual   "
            << gltest::hex(actual);
    }
    EXPECT_EQ(glErrors(), 0);
}

TEST_F(GLTextureTest, PVRTCLevelsAreSentWholeWhereTheDeviceTakesThem) {
    FakeExtensions fake(FakeExtensions::driverListWithout({}) + " GL_IMG_texture_compression_pvrtc");
    TextureImageRecorder recorder;
    lang::Ptr<GL_Texture> texture = new GL_Texture(nullptr, 4, 4, 0, SurfaceFormat::RGB_PVRTC_GL_2BPP, 0);
    EXPECT_EQ(texture->format(), SurfaceFormat::RGB_PVRTC_GL_2BPP);
    EXPECT_EQ(recorder.texImage().size(), 0u);
    // By plain count, 16 pixels at 2 bits are 4 bytes. PVRTC stores at least 16 by 8 pixels at 2
    // bits each, which gives 16 * 8 * 2 / 8 = 32.
    Bytes blocks(32, 0);
    texture->blt(0, 0, blocks.data(), 0, 0, 4, 4, SurfaceFormat::RGB_PVRTC_GL_2BPP);
    ASSERT_EQ(recorder.compressedTexImage().size(), 1u);
    EXPECT_EQ(recorder.compressedTexImage()[0].imageSize, 32) << "at least 32 bytes for a 2 bpp level";
    // This driver has no PVRTC in truth and refuses the upload: logged, not thrown.
    EXPECT_EQ(glErrors(), 1);
}

TEST_F(GLTextureTest, ReadingBackAndWritingLocksAreRefused) {
    lang::Ptr<GL_Texture> texture = new GL_Texture(nullptr, 4, 4, 0, SurfaceFormat::A8B8G8R8, 0);
    texture->lock(gr::ContextObject::LOCK_READ);
    EXPECT_TRUE(texture->isLocked());
    texture->unlock();
    EXPECT_FALSE(texture->isLocked());
    for (auto type : {gr::ContextObject::LOCK_WRITE, gr::ContextObject::LOCK_READWRITE}) {
        EXPECT_EQ(support::messageOf<lang::Exception>([&] { texture->lock(type); }),
                  "Only LOCK_READ is supported when locking texture");
    }
    // OpenGL ES has no glGetTexImage, so getData throws instead of filling these two outputs.
    void* data = nullptr;
    int size = 0;
    EXPECT_EQ(support::messageOf<lang::Exception>([&] { texture->getData(&data, &size); }),
              "Texture readback is not supported by OpenGL ES");
    EXPECT_EQ(texture->rect(), gr::Rect(0, 0, 4, 4));
}

TEST_F(GLTextureTest, ReleasingUnbindsEveryUnitAndLeavesUnitZeroActive) {
    lang::Ptr<GL_Texture> texture = new GL_Texture(nullptr, 4, 4, 0, SurfaceFormat::A8B8G8R8, 8);
    GLuint name = texture->textureName();
    // Leaves unit 3 active with the texture bound to it. deallocate has to clear this slot in the
    // mirror too: GL drops the binding of a deleted texture by itself, and a new texture given the
    // same name would otherwise look already bound and its bind be skipped.
    GL_State::activeTexture(GL_TEXTURE3, false);
    GL_State::bindTexture(GL_TEXTURE_2D, name, false);
    texture->deallocate();
    EXPECT_EQ(texture->textureName(), 0u);
    EXPECT_EQ(texture->framebufferName(), 0u);
    EXPECT_FALSE(gl().isTexture(name));
    EXPECT_EQ(GL_State::sm_current.activeTextureUnit, static_cast<GLenum>(GL_TEXTURE0));
    EXPECT_EQ(GL_State::sm_current.boundTextures[3], 0u);

    // Rebuilt from its creation parameters.
    const GL_Texture::CreationParameters& p = texture->creationParameters();
    texture->allocate(nullptr, p.width, p.height, p.mipLevels, p.format, p.usage);
    EXPECT_NE(texture->textureName(), 0u);
    EXPECT_NE(texture->framebufferName(), 0u);
    EXPECT_EQ(glErrors(), 0);
}

TEST_F(GLTextureTest, UploadsAreShadowedOnlyWhileTheContextAsksAndNotWhileRestoring) {
    lang::Ptr<ShadowingContext> context = new ShadowingContext;
    lang::Ptr<GL_Texture> texture = new GL_Texture(context.get(), 4, 2, 0, SurfaceFormat::A8B8G8R8, 0);
    Bytes pixels = randomBytes(4 * 2 * 4, 5);
    texture->blt(0, 0, pixels.data(), 16, 0, 4, 2, SurfaceFormat::A8B8G8R8);
    ASSERT_EQ(texture->shadows().size(), 1u);
    const gr::gles2::ShadowingSurfaceData& shadow = *texture->shadows()[0];
    EXPECT_EQ(shadow.pixels, pixels);
    EXPECT_EQ(shadow.pitch, 16);
    EXPECT_EQ(shadow.width, 4);
    EXPECT_EQ(shadow.height, 2);
    EXPECT_EQ(shadow.format, SurfaceFormat::A8B8G8R8);

    // An upload made while restoring is not recorded: it repeats pixels that the list already
    // holds, and the list would grow with each restore.
    texture->setRestoring(true);
    texture->blt(0, 0, pixels.data(), 16, 0, 4, 2, SurfaceFormat::A8B8G8R8);
    EXPECT_EQ(texture->shadows().size(), 1u);

    lang::Ptr<gr::test::StubContext> plain = new gr::test::StubContext;
    lang::Ptr<GL_Texture> unshadowed = new GL_Texture(plain.get(), 4, 2, 0, SurfaceFormat::A8B8G8R8, 0);
    unshadowed->blt(0, 0, pixels.data(), 16, 0, 4, 2, SurfaceFormat::A8B8G8R8);
    EXPECT_TRUE(unshadowed->shadows().empty());
}

TEST(GLTextureFormats, EachSurfaceFormatHasItsGLTransferFormat) {
    // A type of 0 marks the compressed formats, whose upload call takes no type argument. R8G8B8
    // and B8G8R8 both give GL_RGB because the transfer format does not tell their byte order
    // apart; compatibleFormat is what settles that.
    const struct {
        SurfaceFormat format;
        unsigned glFormat;
        unsigned type;
    } cases[] = {
        {SurfaceFormat::R8G8B8, GL_RGB, GL_UNSIGNED_BYTE},
        {SurfaceFormat::B8G8R8, GL_RGB, GL_UNSIGNED_BYTE},
        {SurfaceFormat::A8R8G8B8, GL_RGBA, GL_UNSIGNED_BYTE},
        {SurfaceFormat::A8B8G8R8, GL_RGBA, GL_UNSIGNED_BYTE},
        {SurfaceFormat::R5G6B5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
        {SurfaceFormat::L8, GL_LUMINANCE, GL_UNSIGNED_BYTE},
        {SurfaceFormat::A8L8, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE},
        {SurfaceFormat::R4G4B4A4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
        {SurfaceFormat::R5G5B5A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
        {SurfaceFormat::A8, GL_ALPHA, GL_UNSIGNED_BYTE},
        {SurfaceFormat::RGB_PVRTC_GL_2BPP, GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 0},
        {SurfaceFormat::RGBA_PVRTC_GL_2BPP, GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 0},
        {SurfaceFormat::RGB_PVRTC_GL_4BPP, GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 0},
        {SurfaceFormat::RGBA_PVRTC_GL_4BPP, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 0},
        {SurfaceFormat::DXT1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0},
        {SurfaceFormat::DXT3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0},
        {SurfaceFormat::DXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0},
        {SurfaceFormat::ETC1_RGB_4BPP, GL_ETC1_RGB8_OES, 0},
    };
    for (const auto& c : cases) {
        // Both start at 1, so the 0 expected for compressed formats must have been written by
        // getGLFormat. It takes the type before the format.
        unsigned type = 1;
        unsigned format = 1;
        GL_Texture::getGLFormat(c.format, &type, &format);
        EXPECT_EQ(format, c.glFormat) << c.format.toString();
        EXPECT_EQ(type, c.type) << c.format.toString();
    }
    for (SurfaceFormat unsupported : {SurfaceFormat::X8R8G8B8, SurfaceFormat::P8, SurfaceFormat::R32F,
                                      SurfaceFormat::D16, SurfaceFormat::UNKNOWN}) {
        unsigned type = 0;
        unsigned format = 0;
        EXPECT_EQ(support::messageOf<gr::GraphicsException>(
                      [&] { GL_Texture::getGLFormat(unsupported, &type, &format); }),
                  std::string("Unsupported texture format: ") + unsupported.toString());
    }
}

// GL_RGB reads bytes as R, G, B, which is how B8G8R8 lies in memory; R8G8B8 has red and blue the
// other way round and is replaced. Palette formats are expanded to A8B8G8R8. DXT5 and ETC1 stay
// because this driver takes them, while PVRTC falls back as it does in the decoding test.
TEST_F(GLTextureTest, RequestedFormatsBecomeOnesGLReadsInTheRightByteOrder) {
    const struct {
        SurfaceFormat requested;
        SurfaceFormat compatible;
    } cases[] = {
        {SurfaceFormat::R8G8B8, SurfaceFormat::B8G8R8},
        {SurfaceFormat::X8R8G8B8, SurfaceFormat::B8G8R8},
        {SurfaceFormat::R5G5B5, SurfaceFormat::R5G6B5},
        {SurfaceFormat::A8R8G8B8, SurfaceFormat::A8B8G8R8},
        {SurfaceFormat::P4, SurfaceFormat::A8B8G8R8},
        {SurfaceFormat::P8, SurfaceFormat::A8B8G8R8},
        {SurfaceFormat::R5G6B5, SurfaceFormat::R5G6B5},
        {SurfaceFormat::L8, SurfaceFormat::L8},
        {SurfaceFormat::DXT5, SurfaceFormat::DXT5},
        {SurfaceFormat::ETC1_RGB_4BPP, SurfaceFormat::ETC1_RGB_4BPP},
        {SurfaceFormat::RGBA_PVRTC_GL_2BPP, SurfaceFormat::A8B8G8R8},
        {SurfaceFormat::RGB_PVRTC_GL_4BPP, SurfaceFormat::R5G6B5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GL_Texture::compatibleFormat(c.requested), c.compatible) << c.requested.toString();
}

TEST_F(GLTextureTest, AnUnsupportedFormatIsRefusedAtCreationAndUpload) {
    // The constructor does not fall back to the B8G8R8 that compatibleFormat names for X8R8G8B8;
    // it throws, so the caller has to convert the format first.
    EXPECT_EQ(support::messageOf<gr::GraphicsException>([] {
                  lang::Ptr<GL_Texture> texture =
                      new GL_Texture(nullptr, 4, 4, 0, SurfaceFormat::X8R8G8B8, 0);
              }),
              "Unsupported texture format: X8R8G8B8");
    lang::Ptr<GL_Texture> texture = new GL_Texture(nullptr, 4, 4, 0, SurfaceFormat::A8B8G8R8, 0);
    Bytes pixels(64);
    EXPECT_EQ(support::messageOf<gr::GraphicsException>(
                  [&] { texture->blt(0, 0, pixels.data(), 16, 0, 4, 4, SurfaceFormat::X8R8G8B8); }),
              "Unsupported texture format: X8R8G8B8");
}

TEST_F(GLTextureTest, UploadsAndDeletionsNeverWaitForTheDriver) {
    CallCounter calls;
    const Bytes pixels(8 * 8 * 4, 0x7F);
    for (int i = 0; i < 10; ++i) {
        // The smart pointer drops the last reference at the end of each round, which deletes the
        // texture: ten rounds, ten deleteTextures.
        lang::Ptr<GL_Texture> texture = new GL_Texture(nullptr, 8, 8, 0, SurfaceFormat::A8B8G8R8, 0);
        texture->blt(0, 0, pixels.data(), 8 * 4, 0, 8, 8, SurfaceFormat::A8B8G8R8);
        // A 4 by 4 part cut from rows of 8 pixels: the pitch of 32 is larger than the 16 bytes
        // used per row, and this path must not wait for the driver either.
        texture->blt(2, 2, pixels.data(), 8 * 4, 0, 4, 4, SurfaceFormat::A8B8G8R8);
    }
    EXPECT_EQ(calls(GLFunction::finish), 0u) << calls.describe();
    EXPECT_EQ(calls(GLFunction::flush), 0u) << calls.describe();
    EXPECT_EQ(calls(GLFunction::deleteTextures), 10u);
    EXPECT_EQ(glErrors(), 0);
}
