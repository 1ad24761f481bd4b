/*
 * Implements the drawing context on OpenGL ES 2: it creates shaders, textures, images and
 * primitives, and applies viewport, clip, render target and projection. Draws collect in a
 * batcher, so the methods that change GL state under them flush it first. The current render
 * target decides which height turns top-down rectangles into GL's bottom-up ones, and whether the
 * stored projection is mirrored. The GL context must be current on the calling thread, from the
 * constructor on.
 */
#include "gr/gl/DecodedAhead.h"
#include "gr/gl/GLError.h"
#include "gr/gl/MappedPixels.h"
#include "gr/gl/SoftwareRasteriser.h"

#include <gr/Color.h>
#include <gr/GraphicsException.h>
#include <gr/gles2/GLExtensions.h>
#include <gr/gles2/GLTable.h>
#include <gr/gles2/GL_Context.h>
#include <gr/gles2/GL_Device.h>
#include <gr/gles2/GL_Image.h>
#include <gr/gles2/GL_Primitive.h>
#include <gr/gles2/GL_Shader.h>
#include <gr/gles2/GL_Texture.h>
#include <img/ImageReader.h>
#include <io/BundleInputStream.h>
#include <io/FileFormat.h>
#include <io/PathName.h>
#include <lang/Format.h>
#include <lang/Log.h>
#include <algorithm>
#include <vector>

namespace gr::gles2 {

namespace {

// Rounds up to a multiple of 32: 1 and 32 give 32, 33 gives 64, and 0 stays 0.
int roundUp32(int count) {
    return (count + 31) / 32 * 32;
}

// Negates Y after the given matrix has been applied. Doing it twice restores the matrix, which
// setRenderTarget() relies on when it goes to a texture and back.
math::float4x4 mirrorY(const math::float4x4& matrix) {
    math::float4x4 mirror;
    mirror(1, 1) = -1.0f;
    return mirror * matrix;
}

/// Logs the load of the file `name`, of `width` × `height` pixels in `format`, into `image`.
void logImageLoad(const std::string& name, int width, int height, const img::SurfaceFormat& format,
                  Image* image, int mipLevels) {
    // The function name is written out because __func__ would name this helper instead of
    // createImage.
    lang::log::log("GL", __FILE__, "createImage", __LINE__, lang::log::PRIORITY_INFO,
                   "Loading image %s: %dx%d %s (as %dx%d %s) mips: %d", name.c_str(), width, height,
                   format.toString(), image->getTexture()->width(), image->getTexture()->height(),
                   image->format().toString(), mipLevels);
}

/// Reads every level of `reader` into `object` (a texture or an image), converted to the object's format;
/// levels after the first add their bytes to `memoryCounter`. The levels are decoded into a buffer that
/// is not cleared first: the reader writes every byte of a level or throws.
template <class Object>
void readLevels(img::ImageReader& reader, Object* object, Context::Statistics& statistics,
                Context::Statistics::Counter memoryCounter) {
    const img::SurfaceFormat format = object->format();
    const int levels = reader.mipLevels();
    detail::MappedPixels buffer;
    for (int level = 0; level < levels; ++level) {
        // Asked for again on each pass, because every level has its own size.
        const int width = reader.surfaceWidth();
        const int height = reader.surfaceHeight();
        const int bytes = format.getMemoryUsage(width, height);
        unsigned char* pixels = buffer.reserve(static_cast<std::size_t>(std::max(bytes, 1)));
        reader.readSurface(pixels, format.getMemoryUsage(width, 1), width, height, format, nullptr,
                           img::SurfaceFormat());
        object->blt(0, 0, pixels, format.getMemoryUsage(width, 1), level, width, height, format);
        // The first level was already counted when the object was created. For a 64 × 64 file with
        // two levels, creation counts the 64 × 64 pixels and this adds the 32 × 32 ones.
        if (level > 0)
            statistics.add(memoryCounter, bytes);
    }
}

} // namespace

GL_Context::GL_Context() = default;

GL_Context::GL_Context(int width, int height, OrientationType orientation, PresentCallback presentCallback)
    : m_width(width), m_height(height), m_orientation(orientation), m_present(presentCallback) {
    // Whatever framebuffer is bound at this point is taken for the screen, and setRenderTarget()
    // returns to it when given null. It need not be 0, as some platforms draw the screen through a
    // framebuffer object of their own.
    GLint framebuffer = 0;
    gl().getIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    m_screenFramebuffer = static_cast<GLuint>(framebuffer);
    m_rendersInSoftware =
        detail::isSoftwareRasteriser(reinterpret_cast<const char*>(gl().getString(GL_RENDERER)));

    GL_State::frontFace(GL_CW);
    GL_State::enable(GL_DEPTH_TEST);
    GL_State().begin(true);
    setDevice(new GL_Device(this));
    setViewport(Rect(0, 0, m_width, m_height));
}

GL_Context::~GL_Context() {
    // The cast gives null when there is no device or one of another kind, and the step is then
    // passed over. The references below are dropped in this body, while all members are still
    // alive, instead of in the reverse order of their declaration.
    if (auto* glDevice = dynamic_cast<GL_Device*>(device()))
        glDevice->forgetContext();
    m_textures.clear();
    batcher()->reset();
    m_captureImage = nullptr;
    m_plainShader = nullptr;
    m_plainAlphaShader = nullptr;
    m_spriteShader = nullptr;
    m_spriteAlphaShader = nullptr;
    m_dynamicPrimitives.clear();
    m_shaders.clear();
}

GL_Context* GL_createContext(int width, int height, Context::OrientationType orientation,
                             GL_Context::PresentCallback present) {
    // Sideways orientations swap the sizes: 320 × 480 becomes a context 480 wide and 320 high.
    // reset() swaps in the same way, so both take their sizes in the same sense.
    if (Context::isSideways(orientation))
        return new GL_Context(height, width, orientation, present);
    return new GL_Context(width, height, orientation, present);
}

// Factories.

Shader* GL_Context::createShader(const std::string& name, int flags) {
    const io::PathName path(name);
    // The cache is keyed by this last part of the path alone, so shader names have to be unique
    // across directories.
    const std::string key = path.basename();
    const std::string effectFile = io::PathName(path.parent().path(), key + ".fx").path();
    // With this flag the cache is neither searched nor filled: each call makes a new shader.
    if (flags & 4)
        return new GL_Shader(this, key, effectFile, flags);
    // The first request gets the cached shader itself and later ones get clones of it, so what the
    // first caller changes is changed on the object that the clones are made from.
    const auto cached = m_shaders.find(key);
    if (cached != m_shaders.end())
        return cached->second->clone();
    lang::Ptr<GL_Shader> shader = new GL_Shader(this, key, effectFile, flags);
    m_shaders[key] = shader;
    return shader.get();
}

Texture* GL_Context::createTexture(const std::string& name) {
    io::BundleInputStream stream(name);
    img::ImageReader reader(stream, io::guessFileFormat(name));
    const int width = reader.surfaceWidth();
    const int height = reader.surfaceHeight();
    const int levels = reader.mipLevels();
    // The reader counts all levels and the factory only those after the first, so a file with 4
    // levels asks for 3.
    Texture* texture = createTexture(width, height, levels - 1, reader.format(), USAGE_FROM_FILE);
    try {
        texture->setName(name);
        lang::log::log("GL", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO,
                       "Loading texture %s: %dx%d %s (as %s) mips: %d", name.c_str(), width, height,
                       reader.format().toString(), texture->format().toString(), levels - 1);
        readLevels(reader, texture, statistics(), Statistics::TEXTURE_BYTES);
    } catch (...) {
        // The caller never receives the texture if a level fails to load, so a Ptr takes hold of
        // it here and releases it on leaving the handler.
        lang::Ptr<Texture> discard(texture);
        throw;
    }
    return texture;
}

Texture* GL_Context::createTexture(int width, int height, int mipLevels, const img::SurfaceFormat& format,
                                   int usage) {
    GL_Texture* texture =
        new GL_Texture(this, width, height, mipLevels, GL_Texture::compatibleFormat(format), usage);
    statistics().add(Statistics::TEXTURES, 1);
    // Counted in the texture's own format, which compatibleFormat() may have made different from
    // the one asked for, and for the first level only; readLevels() adds the others.
    statistics().add(Statistics::TEXTURE_BYTES, texture->format().getMemoryUsage(width, height));
    if (isTextureShadowingEnabled())
        m_textures.push_back(texture);
    return texture;
}

Texture* GL_Context::createCubeTexture(const std::string&) {
    throw GraphicsException(lang::Format("Cube textures not supported"));
}

void GL_Context::decodeImageAhead(const std::string& fileName) {
    detail::decodeAhead(fileName);
}

void GL_Context::dropDecodesAhead() {
    detail::dropDecodesAhead();
}

Image* GL_Context::createImage(io::InputStream& stream, const std::string& name) {
    // Can block while the decoding thread is at this very file, or decode it on the spot if the
    // thread has not reached it. On success `stream` is not read at all; on null the code below
    // loads from it.
    if (const std::unique_ptr<detail::DecodedImage> decoded = detail::takeDecodedAhead(name)) {
        // Passing the file's format lets the sized createImage() choose the same compatible format
        // that the decode used for `held`, so the pixels already fit the image.
        Image* image = createImage(decoded->width, decoded->height, 0, decoded->read, USAGE_FROM_FILE);
        try {
            image->getTexture()->setName(name);
            logImageLoad(name, decoded->width, decoded->height, decoded->read, image, 0);
            // The row pitch has to be the one the decode wrote with, which is one row in the
            // `held` format.
            image->blt(0, 0, decoded->pixels.data(), decoded->held.getMemoryUsage(decoded->width, 1), 0,
                       decoded->width, decoded->height, decoded->held);
        } catch (...) {
            lang::Ptr<Image> discard(image);
            throw;
        }
        return image;
    }
    img::ImageReader reader(stream, io::guessFileFormat(name));
    const int width = reader.surfaceWidth();
    const int height = reader.surfaceHeight();
    const int levels = reader.mipLevels();
    Image* image = createImage(width, height, levels - 1, reader.format(), USAGE_FROM_FILE);
    try {
        image->getTexture()->setName(name);
        logImageLoad(name, width, height, reader.format(), image, levels - 1);
        readLevels(reader, image, statistics(), Statistics::IMAGE_BYTES);
    } catch (...) {
        lang::Ptr<Image> discard(image);
        throw;
    }
    return image;
}

Image* GL_Context::createImage(int width, int height, int mipLevels, const img::SurfaceFormat& format,
                               UsageFlags usage) {
    GL_Image* image =
        new GL_Image(this, width, height, mipLevels, GL_Texture::compatibleFormat(format), usage);
    statistics().add(Statistics::IMAGES, 1);
    statistics().add(Statistics::IMAGE_BYTES, image->format().getMemoryUsage(width, height));
    return image;
}

Primitive* GL_Context::createPrimitive(Primitive::PrimType type, const VertexFormat& format, int vertices,
                                       int indices, UsageFlags usage) {
    return new GL_Primitive(this, type, format, vertices, indices, usage);
}

Primitive* GL_Context::getDynamicPrimitive(Primitive::PrimType type, const VertexFormat& format, int vertices,
                                           int indices) {
    // Takes the first primitive that is large enough, not the closest fit. The same object can be
    // handed out again on the next request, so a caller must be done with its contents by then.
    for (const lang::Ptr<GL_Primitive>& primitive : m_dynamicPrimitives)
        if (primitive->vertexFormat() == format && primitive->type() == type &&
            primitive->vertices() >= vertices && primitive->indices() >= indices)
            return primitive.get();
    // Rounding up lets slightly larger requests reuse it: one made for 100 vertices and 150
    // indices holds 128 and 160, and so also serves 120 and 160.
    lang::Ptr<GL_Primitive> primitive =
        new GL_Primitive(this, type, format, roundUp32(vertices), roundUp32(indices), USAGE_DYNAMIC);
    m_dynamicPrimitives.push_back(primitive);
    return primitive.get();
}

// State.

img::SurfaceFormat GL_Context::SurfaceFormat() const {
    return img::SurfaceFormat::B8G8R8;
}

int GL_Context::targetWidth() const {
    return m_renderTarget ? m_renderTarget->width() : m_width;
}

int GL_Context::targetHeight() const {
    return m_renderTarget ? m_renderTarget->height() : m_height;
}

void GL_Context::applyViewport(const Rect& rect, bool scissor) {
    const int x = rect.left;
    // GL measures from the bottom edge, Rect from the top. On a target 480 high, a rectangle from
    // 10 to 110 starts at y = 480 - 110 = 370.
    const int y = targetHeight() - rect.bottom;
    if (scissor)
        GL_State::scissor(x, y, rect.width(), rect.height(), false);
    else
        GL_State::viewport(x, y, rect.width(), rect.height(), false);
    ZELMAR_GL_CHECK();
}

void GL_Context::setViewport(const Rect& rect) {
    // Draws still in the batch were made for the old viewport and must reach GL before it changes.
    flush();
    m_viewport = rect;
    applyViewport(rect, false);
}

void GL_Context::setClipRect(const Rect& rect) {
    flush();
    GL_State::enable(GL_SCISSOR_TEST);
    applyViewport(rect, true);
}

void GL_Context::setRenderTarget(Texture* target) {
    flush();
    // Only a change between screen and texture mirrors the projection; from one texture to another
    // it is mirrored already. Mirroring reverses the winding of every triangle, so the front face
    // has to flip along with it.
    if ((m_renderTarget == nullptr) != (target == nullptr)) {
        m_projection = mirrorY(m_projection);
        flipWindingOrder();
    }
    m_renderTarget = target;
    GLuint framebuffer = m_screenFramebuffer;
    if (target) {
        auto* texture = dynamic_cast<GL_Texture*>(target);
        if (!texture)
            throw GraphicsException(lang::Format("Render target is not an OpenGL ES texture"));
        framebuffer = texture->framebufferName();
    }
    gl().bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    ZELMAR_GL_CHECK();
    // Comes after m_renderTarget is set, because the sizes and the Y conversion are those of the
    // new target. Any viewport set before is replaced by the whole target.
    setViewport(Rect(0, 0, targetWidth(), targetHeight()));
}

void GL_Context::setScreenFramebuffer(GLuint framebuffer) {
    if (framebuffer == m_screenFramebuffer)
        return;
    flush();
    m_screenFramebuffer = framebuffer;
    // While a texture is the target the new name is only remembered, and setRenderTarget(nullptr)
    // binds it later.
    if (!m_renderTarget) {
        gl().bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        ZELMAR_GL_CHECK();
    }
}

void GL_Context::setPerspectiveProjection(float fov, float zNear, float zFar, float aspect) {
    math::float4x4 projection;
    projection.setPerspectiveProjection(fov, zNear, zFar, aspect);
    setProjection(projection);
}

void GL_Context::setOrthographicProjection() {
    setProjection(math::float4x4());
}

void GL_Context::setProjection(const math::float4x4& projection) {
    // The matrix is stored ready for the current target, so callers pass the same projection
    // whether they draw to the screen or to a texture.
    m_projection = m_renderTarget ? mirrorY(projection) : projection;
}

void GL_Context::reset(int width, int height) {
    if (isSideways(m_orientation))
        std::swap(width, height);
    // Compared after the swap, as the members hold swapped sizes too. An unchanged size leaves a
    // viewport set by the caller in place.
    if (width == m_width && height == m_height)
        return;
    m_width = width;
    m_height = height;
    setViewport(Rect(0, 0, m_width, m_height));
}

void GL_Context::flipWindingOrder() {
    // Triangles already batched must be drawn with the old front face.
    flush();
    m_winding = m_winding == GL_CW ? GL_CCW : GL_CW;
    GL_State::frontFace(m_winding);
}

// Frames.

void GL_Context::present() {
    // The frame's last batched draws have to reach GL before the callback presents it.
    batcher()->flush();
    countPresentedFrame();
    m_present();
}

void GL_Context::flush() {
    batcher()->flush();
}

void GL_Context::clear(std::uint32_t color, bool clearColor, bool clearDepth, bool clearStencil) {
    // glClear() obeys the scissor box, so only the 2D clip rectangle is cleared. This call also
    // flushes the draws made before the clear.
    setClipRect(m_renderState2D.clipRect);
    GLbitfield mask = 0;
    if (clearColor) {
        const Color value(color);
        GL_State::clearColor(value.red(), value.green(), value.blue(), value.alpha(), false);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (clearDepth) {
        // glClear() leaves the depth buffer alone while depth writes are masked off, so they are
        // turned on for the call.
        GL_State::depthMask(true, false);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (clearStencil)
        mask |= GL_STENCIL_BUFFER_BIT;
    if (mask) {
        gl().clear(mask);
        ZELMAR_GL_CHECK();
    }
    // Depth writes are off after a depth clear, whatever they were before; a draw that needs them
    // must turn them on.
    if (clearDepth)
        GL_State::depthMask(false, false);
}

// Built-in shaders.

Shader* GL_Context::builtInShader(lang::Ptr<Shader>& slot, const char* name) {
    // Loaded on first use and then kept in the slot, so a shader that is never asked for costs
    // nothing.
    if (!slot)
        slot = createShader(io::PathName(m_shaderPath, name).path(), 0);
    return slot.get();
}

Shader* GL_Context::getPlainShader() {
    return builtInShader(m_plainShader, "2d-vertexcolor");
}

Shader* GL_Context::getPlainAlphaShader() {
    return builtInShader(m_plainAlphaShader, "2d-vertexcolor-alpha");
}

Shader* GL_Context::getSpriteShader() {
    return builtInShader(m_spriteShader, "2d-sprite");
}

Shader* GL_Context::getSpriteAlphaShader() {
    return builtInShader(m_spriteAlphaShader, "2d-sprite-alpha");
}

void GL_Context::removeTexture(Texture* texture) {
    // Walks from the back and removes every match. erase() answers the position after the removed
    // entry, and the decrement then moves on to the one before it, so none is missed.
    for (auto it = m_textures.end(); it != m_textures.begin();) {
        --it;
        if (*it == texture)
            it = m_textures.erase(it);
    }
}

bool GL_Context::isExtensionSupported(const char* name) {
    // The qualified name picks the free function; without it the method would call itself.
    return gles2::isExtensionSupported(name);
}

} // namespace gr::gles2
