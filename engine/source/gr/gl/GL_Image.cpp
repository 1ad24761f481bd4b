/*
 * Draws an image as textured quads through the context's 2D batcher and tracks which blocks of its
 * texture are fully opaque. The draw overloads work out four clip-space corners and texture
 * coordinates, skip quads that are out of view, and pass the others to submit. Uploads go to the
 * texture first and then update the block map, which opaque() consults. The corner order
 * throughout is top left, top right, bottom left, bottom right.
 */
#include <algorithm>
#include <cstdint>
#include <exception>
#include <gr/RenderBatcher.h>
#include <gr/gles2/GL_Context.h>
#include <gr/gles2/GL_Image.h>
#include <lang/Log.h>

namespace gr::gles2 {

namespace {

/// Whether a quad lies wholly outside the clip square [-1, 1) on one side.
bool outside(const math::float3* corners) {
    // The four corners must be beyond the same side. A quad with x from -2 to 2 has corners out on
    // both sides but covers the view, so it is kept.
    bool left = true, right = true, below = true, above = true;
    for (int i = 0; i < 4; ++i) {
        left = left && corners[i].x < -1.0f;
        right = right && corners[i].x >= 1.0f;
        below = below && corners[i].y < -1.0f;
        above = above && corners[i].y >= 1.0f;
    }
    return left || right || below || above;
}

/// Whether every texel of `width` x `height` `pixels` in `format` has full alpha; false where this cannot
/// tell (translucent formats other than 8-bit RGBA, compressed formats).
bool opaqueTexels(const unsigned char* pixels, int pitch, int width, int height,
                  const img::SurfaceFormat& format) {
    // A format without alpha has no translucent texels, but compressed data is never reported as
    // opaque.
    if (!format.hasAlpha())
        return !format.isCompressed();
    if (format.type() != img::SurfaceFormat::A8B8G8R8 && format.type() != img::SurfaceFormat::A8R8G8B8)
        return false;
    for (int row = 0; row < height; ++row) {
        // Alpha is the fourth byte of a texel in both accepted formats, hence the 3.
        const unsigned char* texel = pixels + static_cast<std::ptrdiff_t>(row) * pitch + 3;
        for (int column = 0; column < width; ++column, texel += 4)
            if (*texel != 0xFF)
                return false;
    }
    return true;
}

} // namespace

GL_Image::GL_Image(GL_Context* context, int width, int height, int mipLevels,
                   const img::SurfaceFormat& format, int usage)
    : m_texture(context->createTexture(width, height, mipLevels, format, usage)), m_width(width),
      m_height(height) {
    bindContext(context);
    // Rounded up so that a partial block at the right or bottom edge gets an entry: a texture one
    // texel wider than a block has 2 columns. The count uses the texture's size, not the requested
    // one.
    m_blockColumns = (m_texture->width() + OPACITY_BLOCK - 1) / OPACITY_BLOCK;
    m_blockRows = (m_texture->height() + OPACITY_BLOCK - 1) / OPACITY_BLOCK;
    // Blocks start as not opaque, since nothing has been written yet.
    m_opaqueBlocks.assign(static_cast<std::size_t>(m_blockColumns) * static_cast<std::size_t>(m_blockRows),
                          false);
}

GL_Image::~GL_Image() {
    if (!context())
        return;
    RenderBatcher* batcher = glContext()->batcher();
    // The batcher refers to the image of its current batch, so that batch has to be drawn while
    // the image still exists.
    if (batcher && batcher->getImage() == this) {
        try {
            batcher->flush();
        } catch (const std::exception& e) {
            lang::log::log("GL", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                           "Dropped the 2D batch of an image being destroyed: %s", e.what());
        }
    }
}

// The cast relies on the constructor, which binds a GL_Context. The draw methods check context()
// for null before they use this.
GL_Context* GL_Image::glContext() const {
    return static_cast<GL_Context*>(context());
}

void GL_Image::corners(float x, float y, float width, float height, math::float3* out) const {
    const RenderState2D& state = glContext()->getRenderState2D();
    const Rect& viewport = glContext()->viewport();
    const float us[4] = {0.0f, width, 0.0f, width};
    const float vs[4] = {0.0f, 0.0f, height, height};
    for (int i = 0; i < 4; ++i) {
        // Without rotation the corner is worked out directly as (position + translation + offset)
        // * scale: x 10, translation 5 and width 20 at scale 2 put the edges at 30 and 70.
        if (state.rotation != 0.0f) {
            out[i] = state.mapToClip(x, y, us[i], vs[i], viewport);
            continue;
        }
        const float qx = x + state.translation.x + us[i];
        const float qy = y + state.translation.y + vs[i];
        out[i] = RenderState2D::pixelToClip(qx * state.scale.x, qy * state.scale.y, 0.001f, viewport);
    }
}

// An opaque format still needs the alpha shader when the render state fades the whole image.
Shader* GL_Image::chooseShader() const {
    if (m_texture->format().hasAlpha() || glContext()->getRenderState2D().alphaFactor < 1.0f)
        return glContext()->getSpriteAlphaShader();
    return glContext()->getSpriteShader();
}

// Passing `this` is what ties the batch to the image and makes the flush in the destructor
// necessary.
void GL_Image::submit(Shader* shader, const math::float3* positions, const math::float2* uvs,
                      const math::float4* colors) {
    glContext()->batcher()->render(RenderBatcher::TYPE_IMAGE, shader, positions, uvs, colors, this);
}

void GL_Image::draw(Context*, float x, float y, int srcX, int srcY, int srcWidth, int srcHeight, float width,
                    float height) {
    if (!context())
        return;
    math::float3 positions[4];
    corners(x, y, width, height, positions);
    if (outside(positions))
        return;
    const float tw = static_cast<float>(m_texture->width());
    const float th = static_cast<float>(m_texture->height());
    // Source coordinates are texels of the texture, so they are divided by its size, not by
    // m_width: srcX 32 and srcWidth 64 in a texture 128 wide give 0.25 to 0.75.
    const float left = static_cast<float>(srcX) / tw;
    const float right = static_cast<float>(srcX + srcWidth) / tw;
    const float top = static_cast<float>(srcY) / th;
    const float bottom = static_cast<float>(srcY + srcHeight) / th;
    const math::float2 uvs[4] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
    submit(chooseShader(), positions, uvs, nullptr);
}

void GL_Image::draw(Context*, float x, float y, float width, float height, const math::float2* uv) {
    if (!context())
        return;
    math::float3 positions[4];
    // Pretransformed coordinates go to the batcher as they are, without mapping and without the
    // visibility test.
    if (glContext()->getRenderState2D().pretransformed) {
        positions[0] = math::float3(x, y, 0.0f);
        positions[1] = math::float3(x + width, y, 0.0f);
        positions[2] = math::float3(x, y + height, 0.0f);
        positions[3] = math::float3(x + width, y + height, 0.0f);
    } else {
        corners(x, y, width, height, positions);
        if (outside(positions))
            return;
    }
    submit(chooseShader(), positions, uv, nullptr);
}

void GL_Image::draw(Context* context, const math::float3* positions, const math::float2* uvs,
                    Shader* shader) {
    draw(context, positions, uvs, nullptr, shader);
}

// The positions are pixels and go straight to clip space; the render state's translation, scale
// and rotation are not applied. `colors` may be null, as the overload above passes it.
void GL_Image::draw(Context*, const math::float3* positions, const math::float2* uvs,
                    const math::float4* colors, Shader* shader) {
    if (!context())
        return;
    const Rect& viewport = glContext()->viewport();
    math::float3 mapped[4];
    for (int i = 0; i < 4; ++i)
        mapped[i] = RenderState2D::pixelToClip(positions[i].x, positions[i].y, positions[i].z, viewport);
    if (outside(mapped))
        return;
    // The default follows the texture's format alone; unlike chooseShader, it does not look at
    // alphaFactor.
    if (!shader)
        shader = m_texture->format().hasAlpha() ? glContext()->getSpriteAlphaShader()
                                                : glContext()->getSpriteShader();
    submit(shader, mapped, uvs, colors);
}

void GL_Image::blt(int x, int y, const void* data, int pitch, int level, int width, int height,
                   const img::SurfaceFormat& format) {
    m_texture->blt(x, y, data, pitch, level, width, height, format);
    // The block map describes the full-size level, so uploads to smaller levels leave it
    // unchanged.
    if (level == 0)
        noteOpacity(x, y, data, pitch, width, height, format);
}

// Updates the map entry of each block the written area touches. If OPACITY_BLOCK were 16, a write
// from x 8 to 40 would touch columns 0 to 2: column 1 is covered whole and gets examined, column 0
// is covered in part and counts as translucent, and so does column 2 unless the texture ends at
// 40.
void GL_Image::noteOpacity(int x, int y, const void* data, int pitch, int width, int height,
                           const img::SurfaceFormat& format) {
    const int textureWidth = m_texture->width();
    const int textureHeight = m_texture->height();
    const int right = std::min(x + width, textureWidth);
    const int bottom = std::min(y + height, textureHeight);
    if (x < 0 || y < 0 || right <= x || bottom <= y)
        return;
    const auto* pixels = static_cast<const unsigned char*>(data);
    // Compressed data has no size per texel; the 0 does no harm because opaqueTexels rejects such
    // formats before it reads a byte.
    const int bytesPerTexel = format.isCompressed() ? 0 : format.getMemoryUsage(1, 1);
    for (int blockY = y / OPACITY_BLOCK; blockY * OPACITY_BLOCK < bottom; ++blockY) {
        const int top = blockY * OPACITY_BLOCK;
        // A block at the edge is cut to the texture, so a write reaching the edge can cover it
        // completely.
        const int blockBottom = std::min(top + OPACITY_BLOCK, textureHeight);
        for (int blockX = x / OPACITY_BLOCK; blockX * OPACITY_BLOCK < right; ++blockX) {
            const int left = blockX * OPACITY_BLOCK;
            const int blockRight = std::min(left + OPACITY_BLOCK, textureWidth);
            // A block written in part keeps texels of an earlier write: it counts as translucent.
            bool opaque = pixels && left >= x && top >= y && blockRight <= right && blockBottom <= bottom;
            if (opaque) {
                const unsigned char* first = pixels + static_cast<std::ptrdiff_t>(top - y) * pitch +
                                             static_cast<std::ptrdiff_t>(left - x) * bytesPerTexel;
                opaque = opaqueTexels(first, pitch, blockRight - left, blockBottom - top, format);
            }
            m_opaqueBlocks[static_cast<std::size_t>(blockY) * static_cast<std::size_t>(m_blockColumns) +
                           static_cast<std::size_t>(blockX)] = opaque;
        }
    }
}

// True when each block touched by `texels` is opaque. The answer errs towards false: a translucent
// texel elsewhere in a touched block is enough. An empty area or one reaching outside the texture
// gives false, which also keeps the indices below within the map.
bool GL_Image::opaque(const Rect& texels) const {
    if (texels.left < 0 || texels.top < 0 || texels.right > m_texture->width() ||
        texels.bottom > m_texture->height() || texels.right <= texels.left || texels.bottom <= texels.top)
        return false;
    for (int blockY = texels.top / OPACITY_BLOCK; blockY * OPACITY_BLOCK < texels.bottom; ++blockY)
        for (int blockX = texels.left / OPACITY_BLOCK; blockX * OPACITY_BLOCK < texels.right; ++blockX)
            if (!m_opaqueBlocks[static_cast<std::size_t>(blockY) * static_cast<std::size_t>(m_blockColumns) +
                                static_cast<std::size_t>(blockX)])
                return false;
    return true;
}

// This is the format of the texture, not the one passed to the constructor.
img::SurfaceFormat GL_Image::format() const {
    return m_texture->format();
}

void GL_Image::getData(void** data, int* size) const {
    m_texture->getData(data, size);
}

void GL_Image::lock(LockType type) {
    m_texture->lock(type);
}

void GL_Image::unlock() {
    m_texture->unlock();
}

} // namespace gr::gles2
