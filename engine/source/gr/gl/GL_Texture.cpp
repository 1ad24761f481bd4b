/*
 * Creates, fills and frees 2D textures for OpenGL ES 2, with an optional framebuffer and depth
 * buffer for drawing into them. The constructor picks a storage format the driver can take and
 * allocate() sets up the driver objects; levels of textures loaded from files are only marked
 * pending, and blt() gives them storage when pixels arrive. Compressed data the driver cannot read
 * is decoded first. Bindings go through GL_State so that its mirror stays true, and most of the
 * work happens on texture unit 0. When the context shadows textures, blt() also keeps a copy of
 * each upload.
 */
#include "gr/gl/GLError.h"
#include "gr/gl/SoftwareRasteriser.h"

#include <algorithm>
#include <cstring>
#include <gr/Context.h>
#include <gr/GraphicsException.h>
#include <gr/gles2/GLExtensions.h>
#include <gr/gles2/GLTable.h>
#include <gr/gles2/GL_Context.h>
#include <gr/gles2/GL_State.h>
#include <gr/gles2/GL_Texture.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/HeapReserve.h>

namespace gr::gles2 {

namespace {

using img::SurfaceFormat;

// max(1, size >> level), also for levels beyond the width of an int.
int levelSize(int size, int level) {
    // Shifting a 32-bit int by 32 or more is undefined, and any positive int shifted by 31 is
    // already 0, so 1 is the right answer from here on.
    if (level >= 31)
        return 1;
    return std::max(1, size >> level);
}

bool isPowerOfTwo(int size) {
    // A power of two shares no bit with the number below it: 64 & 63 is 0, while 96 & 95 is 64.
    // The first test keeps 0 from passing.
    return size > 0 && (size & (size - 1)) == 0;
}

// floor(log2(size)), 0 for sizes of 1 or less.
int levelsOfSize(int size) {
    int levels = 0;
    // A size of 300 halves through 150, 75, 37, 18, 9, 4 and 2 to 1, which makes 8 levels below
    // the base.
    while (size > 1) {
        size >>= 1;
        ++levels;
    }
    return levels;
}

std::size_t byteCount(const SurfaceFormat& format, int width, int height) {
    if (width <= 0 || height <= 0)
        return 0;
    int bytes = format.getMemoryUsage(width, height);
    // A result of 0 or less becomes 0, since a negative int cast to size_t would turn into an
    // enormous size.
    return bytes > 0 ? static_cast<std::size_t>(bytes) : 0;
}

/// A level of this many bytes or more has its storage reserved before the driver makes it: a driver that
/// keeps textures in this process's memory (a software rasteriser) clears each new level, and on fresh
/// memory that is a page fault every 4 KiB (lang::reserveHeap()).
constexpr std::size_t RESERVED_LEVEL_BYTES = std::size_t{1} << 16;

/// Whether the driver keeps textures in this process's memory, so that their levels are worth reserving:
/// the OpenGL ES 2 context's answer, read once as it was made; for any other context (a test's), the
/// driver's own. A GPU driver keeps textures in memory of its own, where a reserve is memory touched for
/// nothing.
bool texturesInProcessMemory(Context* context) {
    // The cast also yields null for a null context, which then falls through to the driver query.
    if (const auto* glContext = dynamic_cast<const GL_Context*>(context))
        return glContext->rendersInSoftware();
    return detail::isSoftwareRasteriser(reinterpret_cast<const char*>(gl().getString(GL_RENDERER)));
}

/// Reserves the storage of a new level of `width` x `height` pixels in `format` where that pays: a large
/// level, on a driver that keeps it in this process's memory.
void reserveLevelStorage(Context* context, const SurfaceFormat& format, int width, int height) {
    const std::size_t bytes = byteCount(format, width, height);
    // The size test comes first, so small levels skip the context cast and the driver query. At
    // four bytes a pixel, 128x128 is exactly 65536 bytes and qualifies.
    if (bytes >= RESERVED_LEVEL_BYTES && texturesInProcessMemory(context)) {
        // Asks for an eighth more than the pixels need: 1048576 bytes of pixels reserve 1179648.
        lang::reserveHeap(bytes + bytes / 8);
    }
}

} // namespace

// m_creation keeps the arguments as requested, while m_format may change below to the format the
// driver stores.
GL_Texture::GL_Texture(Context* context, int width, int height, int mipLevels, const SurfaceFormat& format,
                       int usage)
    : m_width(width), m_height(height),
      m_format(format), m_creation{width, height, mipLevels, format, usage} {
    bindContext(context);
    // This must happen before allocate(), which chooses the storage from m_format. An ETC1 texture
    // on a driver without ETC1 becomes R5G6B5, for example.
    if (m_format.isCompressed() && !isFormatSupported(m_format))
        m_format = decodedFormat(m_format);
    try {
        allocate(context, width, height, mipLevels, format, usage);
    } catch (...) {
        // The destructor does not run when a constructor throws, so driver objects made before the
        // failure are freed here.
        deallocate();
        throw;
    }
}

GL_Texture::~GL_Texture() {
    // A context that shadows textures lists them to restore them later; it must not keep a freed one.
    if (auto* context = dynamic_cast<GL_Context*>(this->context()))
        context->removeTexture(this);
    deallocate();
}

// Starts by freeing what the texture holds, so it can also run on one that is already allocated.
// Width and height must match m_width and m_height, because createLevel() later sizes the pending
// levels from those.
void GL_Texture::allocate(Context*, int width, int height, int mipLevels, const SurfaceFormat&, int usage) {
    deallocate();
    m_nearest = false;
    GLTable& api = gl();

    // mipLevels counts the levels beyond the base, so a 256x64 texture has its full chain at 8.
    int fullChain = levelsOfSize(std::max(m_width, m_height));
    GLint maxSize = 0;
    api.getIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    ZELMAR_GL_CHECK();
    // Checked before any driver object exists. If the query leaves maxSize at 0, every positive
    // size is refused.
    if (width > maxSize || height > maxSize) {
        throw GraphicsException(lang::Format("Texture is too large: {0}x{1}, maximum supported size: {2}x{3}",
                                             width, height, maxSize, maxSize));
    }

    api.genTextures(1, &m_texture);
    ZELMAR_GL_CHECK();
    GL_State::activeTexture(GL_TEXTURE0, false);
    GL_State::bindTexture(GL_TEXTURE_2D, m_texture, false);

    unsigned type = 0;
    unsigned glFormat = 0;
    getGLFormat(m_format, &type, &glFormat);

    // A mipmap filter needs every level down to 1x1, or OpenGL treats the texture as incomplete.
    // With a shorter chain only the base level is sampled.
    api.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                      mipLevels == fullChain ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    ZELMAR_GL_CHECK();
    api.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    ZELMAR_GL_CHECK();

    // Without the extension, ES 2 samples a texture of other sizes only if it has no mipmap filter
    // and is clamped at both edges.
    if ((!isPowerOfTwo(width) || !isPowerOfTwo(height)) && !isExtensionSupported("GL_OES_texture_npot")) {
        // The texture name already exists at this point; the constructor's catch block frees it.
        if (mipLevels > 0)
            throw GraphicsException(
                lang::Format("Mipmapping is not supported with non power-of-two textures"));
        api.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        ZELMAR_GL_CHECK();
        api.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        ZELMAR_GL_CHECK();
    }

    // Compressed levels get no storage here, since compressedTexImage2D() in blt() defines a level
    // and fills it in one call.
    if (!m_format.isCompressed()) {
        for (int level = 0; level <= mipLevels; ++level) {
            // Postponing storage lets blt() define a level straight from its pixels instead of
            // creating it empty and then writing over it. The mask has 32 bits, so a level past 31
            // is created at once.
            if ((usage & Context::USAGE_FROM_FILE) && level < 32) {
                m_pendingLevels |= std::uint32_t{1} << level;
                continue;
            }
            reserveLevelStorage(context(), m_format, levelSize(width, level), levelSize(height, level));
            api.texImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(glFormat), levelSize(width, level),
                           levelSize(height, level), 0, glFormat, type, nullptr);
            ZELMAR_GL_CHECK();
        }
    }

    if (usage & RENDER_TARGET_USAGE) {
        // Both bindings are saved because this can run in the middle of a frame that is drawing
        // elsewhere.
        GLint previousFramebuffer = 0;
        GLint previousRenderbuffer = 0;
        api.getIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
        api.getIntegerv(GL_RENDERBUFFER_BINDING, &previousRenderbuffer);
        ZELMAR_GL_CHECK();

        api.genFramebuffers(1, &m_framebuffer);
        ZELMAR_GL_CHECK();
        api.bindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        ZELMAR_GL_CHECK();
        api.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);
        ZELMAR_GL_CHECK();
        api.genRenderbuffers(1, &m_depthBuffer);
        ZELMAR_GL_CHECK();
        api.bindRenderbuffer(GL_RENDERBUFFER, m_depthBuffer);
        ZELMAR_GL_CHECK();
        // ES 2 requires the attachments of a framebuffer to have the same size, so the depth
        // buffer follows the texture's base level.
        api.renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
        ZELMAR_GL_CHECK();
        api.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depthBuffer);
        ZELMAR_GL_CHECK();
        api.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        ZELMAR_GL_CHECK();
        api.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        ZELMAR_GL_CHECK();

        // A new target starts cleared whole: the scissor box of whatever is being drawn does not apply.
        const bool scissored = GL_State::sm_current.isEnabled(GL_SCISSOR_TEST);
        GL_State::disable(GL_SCISSOR_TEST);
        // A clear skips the depth buffer while its mask is off, so the mask must be on before the
        // clear.
        GL_State::depthMask(true, false);
        // The mirror holds this colour afterwards, so code that clears next must set its own
        // through GL_State.
        GL_State::clearColor(1, 0, 1, 0, false);
        api.clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ZELMAR_GL_CHECK();
        GL_State::depthMask(false, false);
        if (scissored)
            GL_State::enable(GL_SCISSOR_TEST);

        // The frame being drawn may be a framebuffer object too (a window's on some systems, the
        // headless host's): give back the binding rather than binding 0.
        api.bindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previousRenderbuffer));
        ZELMAR_GL_CHECK();
        api.bindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));
        ZELMAR_GL_CHECK();
    }

    // Leaves unit 0 active with nothing bound, so a caller has to bind the texture again before
    // drawing with it.
    GL_State::bindTexture(GL_TEXTURE_2D, 0, false);
}

bool GL_Texture::levelPending(int level) const {
    // The range tests run before the shift, which is undefined for a negative count or one of 32
    // and more. & binds tighter than &&, so the last term is the level's own bit.
    return level >= 0 && level < 32 && (m_pendingLevels >> level) & 1;
}

// Gives a pending level empty storage, because texSubImage2D() fails on a level that was never
// defined. The caller must have this texture bound on the active unit. A level that is not pending
// is left alone, so existing pixels survive.
void GL_Texture::createLevel(int level) {
    if (!levelPending(level))
        return;
    m_pendingLevels &= ~(std::uint32_t{1} << level);
    unsigned type = 0;
    unsigned glFormat = 0;
    getGLFormat(m_format, &type, &glFormat);
    reserveLevelStorage(context(), m_format, levelSize(m_width, level), levelSize(m_height, level));
    gl().texImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(glFormat), levelSize(m_width, level),
                    levelSize(m_height, level), 0, glFormat, type, nullptr);
    ZELMAR_GL_CHECK();
}

// Each handle is zeroed once deleted, so a second call finds nothing to free. allocate(), the
// constructor's catch block and the destructor rely on that.
void GL_Texture::deallocate() {
    m_pendingLevels = 0;
    GLTable& api = gl();
    if (m_texture) {
        GLint units = 0;
        api.getIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
        ZELMAR_GL_CHECK();
        // OpenGL drops the bindings of a deleted texture by itself, but the mirror would keep the
        // old name. If the driver reused that name, bindTexture() would skip a bind that is
        // needed. Every mirrored unit is emptied, whatever it held, and counting down leaves unit
        // 0 active.
        for (int unit = std::min<int>(units, GL_State::TEXTURE_UNITS) - 1; unit >= 0; --unit) {
            GL_State::activeTexture(GL_TEXTURE0 + unit, false);
            GL_State::bindTexture(GL_TEXTURE_2D, 0, false);
        }
        api.deleteTextures(1, &m_texture);
        ZELMAR_GL_CHECK();
        m_texture = 0;
    }
    if (m_depthBuffer) {
        api.deleteRenderbuffers(1, &m_depthBuffer);
        ZELMAR_GL_CHECK();
        m_depthBuffer = 0;
    }
    if (m_framebuffer) {
        api.deleteFramebuffers(1, &m_framebuffer);
        ZELMAR_GL_CHECK();
        m_framebuffer = 0;
    }
}

// Rows must be tightly packed: pitch is only recorded in the shadow and plays no part in the
// upload. For full-level uploads the width and height are those of the level, not of the base.
void GL_Texture::blt(int x, int y, const void* data, int pitch, int level, int width, int height,
                     const SurfaceFormat& format) {
    // m_restoring keeps an upload made during a restore from being recorded a second time.
    if (isShadowing() && !m_restoring) {
        lang::Ptr<ShadowingSurfaceData> shadow = new ShadowingSurfaceData;
        shadow->x = x;
        shadow->y = y;
        if (data) {
            const auto* bytes = static_cast<const std::uint8_t*>(data);
            // The pixels are copied because the caller's buffer may be gone by the time of a
            // restore. They stay in the caller's format, so a replay goes through the same
            // conversion again.
            shadow->pixels.assign(bytes, bytes + byteCount(format, width, height));
        }
        shadow->pitch = pitch;
        shadow->level = level;
        shadow->width = width;
        shadow->height = height;
        shadow->format = format;
        m_shadows.push_back(shadow);
    }

    GLTable& api = gl();
    GL_State::activeTexture(GL_TEXTURE0, false);
    GL_State::bindTexture(GL_TEXTURE_2D, m_texture, false);

    if (format.isCompressed() && !isFormatSupported(format)) {
        // If the texture itself is stored uncompressed, decoding goes straight to its own format,
        // so the result can fill its levels.
        SurfaceFormat target = m_format.isCompressed() ? decodedFormat(format) : m_format;
        std::vector<std::uint8_t> decoded(byteCount(target, width, height));
        // With no data, an empty size or a failed conversion nothing is uploaded, and a pending
        // level stays pending.
        if (data && !decoded.empty() &&
            target.copyPixels(decoded.data(), target.getMemoryUsage(width, 1), SurfaceFormat(), nullptr,
                              format, data, format.getMemoryUsage(width, 1), SurfaceFormat(), nullptr, width,
                              height)) {
            unsigned type = 0;
            unsigned glFormat = 0;
            getGLFormat(target, &type, &glFormat);
            api.pixelStorei(GL_UNPACK_ALIGNMENT, 1);
            ZELMAR_GL_CHECK();
            // Pixels that cover the whole pending level in the storage format can define it in one
            // call. Level 2 of a 256x128 texture, for instance, must be 64x32.
            if (levelPending(level) && target == m_format && width == levelSize(m_width, level) &&
                height == levelSize(m_height, level)) {
                // The bit is cleared because the call below creates the level; left set, a later
                // partial upload would make createLevel() replace it with empty storage.
                m_pendingLevels &= ~(std::uint32_t{1} << level);
                reserveLevelStorage(context(), target, width, height);
                api.texImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(glFormat), width, height, 0, glFormat,
                               type, decoded.data());
            } else {
                createLevel(level);
                api.texSubImage2D(GL_TEXTURE_2D, level, 0, 0, width, height, glFormat, type, decoded.data());
            }
            ZELMAR_GL_CHECK();
        }
    } else {
        unsigned type = 0;
        unsigned glFormat = 0;
        getGLFormat(format, &type, &glFormat);
        if (format.isCompressed()) {
            // This call takes no pixel type, so the 0 that getGLFormat() gives for compressed
            // formats is not used.
            api.compressedTexImage2D(GL_TEXTURE_2D, level, glFormat, width, height, 0,
                                     format.getMemoryUsage(width, height), data);
            ZELMAR_GL_CHECK();
        } else {
            // Rows are packed without padding, but OpenGL assumes 4-byte alignment by default. A
            // 3-pixel RGB row is 9 bytes and would be read as 12.
            api.pixelStorei(GL_UNPACK_ALIGNMENT, 1);
            ZELMAR_GL_CHECK();
            // The shortcut needs real pixels that start at the corner and cover the level. A 64x64
            // piece of a pending 256x256 level takes the other branch, which creates the level and
            // then writes the piece.
            if (levelPending(level) && data && format == m_format && x == 0 && y == 0 &&
                width == levelSize(m_width, level) && height == levelSize(m_height, level)) {
                m_pendingLevels &= ~(std::uint32_t{1} << level);
                reserveLevelStorage(context(), format, width, height);
                api.texImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(glFormat), width, height, 0, glFormat,
                               type, data);
            } else {
                createLevel(level);
                api.texSubImage2D(GL_TEXTURE_2D, level, x, y, width, height, glFormat, type, data);
            }
            ZELMAR_GL_CHECK();
        }
    }

    GL_State::bindTexture(GL_TEXTURE_2D, 0, false);
}

void GL_Texture::clear() {}

// ES 2 has no call that reads a texture's pixels back, so this throws whatever the arguments.
void GL_Texture::getData(void**, int*) const {
    throw lang::Exception(lang::Format("Texture readback is not supported by OpenGL ES"));
}

// Only sets a flag; no pixels are mapped or copied. The flag does not count, so one unlock() ends
// any number of locks.
void GL_Texture::lock(LockType type) {
    if (type != LOCK_READ)
        throw lang::Exception(lang::Format("Only LOCK_READ is supported when locking texture"));
    m_locked = true;
}

void GL_Texture::unlock() {
    m_locked = false;
}

// A texture without a context does not shadow.
bool GL_Texture::isShadowing() const {
    return context() && context()->isTextureShadowingEnabled();
}

// The outputs are written only after the switch, so they are untouched when an unsupported format
// throws.
void GL_Texture::getGLFormat(const SurfaceFormat& surfaceFormat, unsigned* type, unsigned* format) {
    unsigned glType = 0;
    unsigned glFormat = 0;
    switch (surfaceFormat.type()) {
    // Both channel orders map to one OpenGL format and nothing here swaps bytes.
    // compatibleFormat() is what turns R8G8B8 into B8G8R8 and A8R8G8B8 into A8B8G8R8.
    case SurfaceFormat::R8G8B8:
    case SurfaceFormat::B8G8R8:
        glFormat = GL_RGB;
        glType = GL_UNSIGNED_BYTE;
        break;
    case SurfaceFormat::A8R8G8B8:
    case SurfaceFormat::A8B8G8R8:
        glFormat = GL_RGBA;
        glType = GL_UNSIGNED_BYTE;
        break;
    case SurfaceFormat::R5G6B5:
        glFormat = GL_RGB;
        glType = GL_UNSIGNED_SHORT_5_6_5;
        break;
    case SurfaceFormat::L8:
        glFormat = GL_LUMINANCE;
        glType = GL_UNSIGNED_BYTE;
        break;
    case SurfaceFormat::A8L8:
        glFormat = GL_LUMINANCE_ALPHA;
        glType = GL_UNSIGNED_BYTE;
        break;
    case SurfaceFormat::R4G4B4A4:
        glFormat = GL_RGBA;
        glType = GL_UNSIGNED_SHORT_4_4_4_4;
        break;
    case SurfaceFormat::R5G5B5A1:
        glFormat = GL_RGBA;
        glType = GL_UNSIGNED_SHORT_5_5_5_1;
        break;
    case SurfaceFormat::A8:
        glFormat = GL_ALPHA;
        glType = GL_UNSIGNED_BYTE;
        break;
    case SurfaceFormat::RGB_PVRTC_GL_2BPP:
        glFormat = GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG;
        break;
    case SurfaceFormat::RGBA_PVRTC_GL_2BPP:
        glFormat = GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG;
        break;
    case SurfaceFormat::RGB_PVRTC_GL_4BPP:
        glFormat = GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG;
        break;
    case SurfaceFormat::RGBA_PVRTC_GL_4BPP:
        glFormat = GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG;
        break;
    case SurfaceFormat::DXT1:
        glFormat = GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
        break;
    case SurfaceFormat::DXT3:
        // The ANGLE and S3TC extensions give DXT3 and DXT5 the same enum values, so these
        // constants suit either extension that isFormatSupported() accepts.
        glFormat = GL_COMPRESSED_RGBA_S3TC_DXT3_ANGLE;
        break;
    case SurfaceFormat::DXT5:
        glFormat = GL_COMPRESSED_RGBA_S3TC_DXT5_ANGLE;
        break;
    case SurfaceFormat::ETC1_RGB_4BPP:
        glFormat = GL_ETC1_RGB8_OES;
        break;
    default:
        throw GraphicsException(lang::Format("Unsupported texture format: {0}", surfaceFormat.toString()));
    }
    *type = glType;
    *format = glFormat;
}

// Must agree with getGLFormat(): a format accepted here needs a case there, or using it throws.
// Compressed formats depend on the driver's extensions, while the plain ones listed are accepted
// without asking.
bool GL_Texture::isFormatSupported(const SurfaceFormat& format) {
    switch (format.type()) {
    case SurfaceFormat::RGB_PVRTC_GL_2BPP:
    case SurfaceFormat::RGBA_PVRTC_GL_2BPP:
    case SurfaceFormat::RGB_PVRTC_GL_4BPP:
    case SurfaceFormat::RGBA_PVRTC_GL_4BPP:
        return isExtensionSupported("GL_IMG_texture_compression_pvrtc");
    case SurfaceFormat::DXT1:
        return isExtensionSupported("GL_EXT_texture_compression_dxt1") ||
               isExtensionSupported("GL_EXT_texture_compression_s3tc");
    case SurfaceFormat::DXT3:
        return isExtensionSupported("GL_ANGLE_texture_compression_dxt3") ||
               isExtensionSupported("GL_EXT_texture_compression_s3tc");
    case SurfaceFormat::DXT5:
        return isExtensionSupported("GL_ANGLE_texture_compression_dxt5") ||
               isExtensionSupported("GL_EXT_texture_compression_s3tc");
    case SurfaceFormat::ETC1_RGB_4BPP:
        return isExtensionSupported("GL_OES_compressed_ETC1_RGB8_texture");
    case SurfaceFormat::R8G8B8:
    case SurfaceFormat::B8G8R8:
    case SurfaceFormat::A8R8G8B8:
    case SurfaceFormat::A8B8G8R8:
    case SurfaceFormat::R5G6B5:
    case SurfaceFormat::L8:
    case SurfaceFormat::A8L8:
    case SurfaceFormat::R4G4B4A4:
    case SurfaceFormat::R5G5B5A1:
    case SurfaceFormat::A8:
        return true;
    default:
        return false;
    }
}

// Formats without alpha decode to 16 bits a pixel and those that can carry alpha to 32. DXT1 is in
// the second group because it can mark pixels as transparent.
SurfaceFormat GL_Texture::decodedFormat(const SurfaceFormat& format) {
    switch (format.type()) {
    case SurfaceFormat::ETC1_RGB_4BPP:
    case SurfaceFormat::RGB_PVRTC_GL_2BPP:
    case SurfaceFormat::RGB_PVRTC_GL_4BPP:
        return SurfaceFormat::R5G6B5;
    case SurfaceFormat::RGBA_PVRTC_GL_2BPP:
    case SurfaceFormat::RGBA_PVRTC_GL_4BPP:
    case SurfaceFormat::DXT1:
    case SurfaceFormat::DXT3:
    case SurfaceFormat::DXT5:
        return SurfaceFormat::A8B8G8R8;
    default:
        return format;
    }
}

// Gives the format that image data should be converted to before upload. Formats with no OpenGL
// counterpart here, such as the palette ones, are replaced by one that getGLFormat() knows.
SurfaceFormat GL_Texture::compatibleFormat(const SurfaceFormat& format) {
    switch (format.type()) {
    case SurfaceFormat::R8G8B8:
    case SurfaceFormat::X8R8G8B8:
        return SurfaceFormat::B8G8R8;
    case SurfaceFormat::R5G5B5:
        return SurfaceFormat::R5G6B5;
    case SurfaceFormat::A8R8G8B8:
    case SurfaceFormat::P4:
    case SurfaceFormat::P8:
        return SurfaceFormat::A8B8G8R8;
    default:
        if (format.isCompressed() && !isFormatSupported(format))
            return decodedFormat(format);
        // An uncompressed format not listed above comes back unchanged, without a check that it is
        // supported.
        return format;
    }
}

void GL_Texture::setNearestFiltering(bool nearest) {
    // Textures with mipmaps keep the filters from allocate(), because the plain filters set below
    // would stop the smaller levels from being used. Without a driver texture the request is
    // dropped, not remembered.
    if (nearest == m_nearest || m_creation.mipLevels != 0 || !m_texture)
        return;
    GLTable& api = gl();
    GL_State::activeTexture(GL_TEXTURE0, false);
    GL_State::bindTexture(GL_TEXTURE_2D, m_texture, false);
    const GLint filter = nearest ? GL_NEAREST : GL_LINEAR;
    api.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    ZELMAR_GL_CHECK();
    api.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    ZELMAR_GL_CHECK();
    // Remembered so that a repeated request costs no driver calls; allocate() resets it to match
    // the linear filters it sets.
    m_nearest = nearest;
}

} // namespace gr::gles2
