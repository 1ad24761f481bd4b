#include <exception>
#include <gr/RenderBatcher.h>
#include <gr/gles2/GL_Context.h>
#include <gr/gles2/GL_Image.h>
#include <lang/Log.h>

namespace gr::gles2 {

namespace {

/// Whether a quad lies wholly outside the clip square [-1, 1) on one side.
bool outside(const math::float3* corners) {
    bool left = true, right = true, below = true, above = true;
    for (int i = 0; i < 4; ++i) {
        left = left && corners[i].x < -1.0f;
        right = right && corners[i].x >= 1.0f;
        below = below && corners[i].y < -1.0f;
        above = above && corners[i].y >= 1.0f;
    }
    return left || right || below || above;
}

} // namespace

GL_Image::GL_Image(GL_Context* context, int width, int height, int mipLevels,
                   const img::SurfaceFormat& format, int usage)
    : m_texture(context->createTexture(width, height, mipLevels, format, usage)), m_width(width),
      m_height(height) {
    bindContext(context);
}

GL_Image::~GL_Image() {
    if (!context())
        return;
    RenderBatcher* batcher = glContext()->batcher();
    if (batcher && batcher->getImage() == this) {
        try {
            batcher->flush();
        } catch (const std::exception& e) {
            lang::log::log("GL", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                           "Dropped the 2D batch of an image being destroyed: %s", e.what());
        }
    }
}

GL_Context* GL_Image::glContext() const {
    return static_cast<GL_Context*>(context());
}

void GL_Image::corners(float x, float y, float width, float height, math::float3* out) const {
    const RenderState2D& state = glContext()->getRenderState2D();
    const Rect& viewport = glContext()->viewport();
    const float us[4] = {0.0f, width, 0.0f, width};
    const float vs[4] = {0.0f, 0.0f, height, height};
    for (int i = 0; i < 4; ++i) {
        if (state.rotation != 0.0f) {
            out[i] = state.mapToClip(x, y, us[i], vs[i], viewport);
            continue;
        }
        const float qx = x + state.translation.x + us[i];
        const float qy = y + state.translation.y + vs[i];
        out[i] = RenderState2D::pixelToClip(qx * state.scale.x, qy * state.scale.y, 0.001f, viewport);
    }
}

Shader* GL_Image::chooseShader() const {
    if (m_texture->format().hasAlpha() || glContext()->getRenderState2D().alphaFactor < 1.0f)
        return glContext()->getSpriteAlphaShader();
    return glContext()->getSpriteShader();
}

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
    if (!shader)
        shader = m_texture->format().hasAlpha() ? glContext()->getSpriteAlphaShader()
                                                : glContext()->getSpriteShader();
    submit(shader, mapped, uvs, colors);
}

void GL_Image::blt(int x, int y, const void* data, int pitch, int level, int width, int height,
                   const img::SurfaceFormat& format) {
    m_texture->blt(x, y, data, pitch, level, width, height, format);
}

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
