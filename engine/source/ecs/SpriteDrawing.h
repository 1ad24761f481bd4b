#pragma once

// What the drawables share: the depth and colours of the quads they hand the render context's 2D batcher,
// the hand-over itself, and the frame of a visible box.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ecs/Renderable.h>
#include <ecs/Sprite.h>
#include <game/Sprite.h>
#include <gr/Context.h>
#include <gr/Image.h>
#include <gr/Rect.h>
#include <gr/RenderBatcher.h>
#include <gr/RenderState2D.h>
#include <gr/Shader.h>
#include <gr/Texture.h>
#include <math/Transform.h>
#include <math/float2.h>
#include <math/float2x3.h>
#include <math/float4.h>

namespace ecs::detail {

/// The depth at which sprite quads are drawn in clip space.
inline constexpr float SPRITE_CLIP_Z = 0.5f;

/// The channels of the tint 0xAARRGGBB as the 2D batcher takes them: red, green, blue and alpha, 0 to 255.
inline math::float4 batchColor(std::uint32_t argb) {
    return math::float4(static_cast<float>((argb >> 16) & 0xFF), static_cast<float>((argb >> 8) & 0xFF),
                        static_cast<float>(argb & 0xFF), static_cast<float>(argb >> 24));
}

/// Whether the context's viewport has room to draw into.
inline bool viewportShows(const gr::Rect& viewport) {
    return viewport.width() > 0 && viewport.height() > 0;
}

/// The texels of `image` that linear filtering reads for `quad`: the rectangle its texture coordinates
/// span, with one texel more on each side.
inline gr::Rect sampledTexels(const gr::Image& image, const gr::RenderBatcher::Quad& quad) {
    const gr::Texture* texture = image.getTexture();
    if (!texture) {
        return gr::Rect();
    }
    float left = quad.texCoords[0].x, right = left, top = quad.texCoords[0].y, bottom = top;
    for (const math::float2& uv : quad.texCoords) {
        left = std::min(left, uv.x);
        right = std::max(right, uv.x);
        top = std::min(top, uv.y);
        bottom = std::max(bottom, uv.y);
    }
    const auto width = static_cast<float>(texture->width());
    const auto height = static_cast<float>(texture->height());
    return gr::Rect(static_cast<int>(std::floor(left * width)) - 1,
                    static_cast<int>(std::floor(top * height)) - 1,
                    static_cast<int>(std::ceil(right * width)) + 1,
                    static_cast<int>(std::ceil(bottom * height)) + 1);
}

/// The fewest pixels a quad covers to be drawn without blending: below that, the draw call that the other
/// shader may add to the frame costs more than the blending it saves.
inline constexpr float OPAQUE_DRAW_MIN_PIXELS = 256.0f * 256.0f;

/// The pixels the quad covers in `viewport` (as a parallelogram on its top and left edges).
inline float quadPixels(const gr::RenderBatcher::Quad& quad, const gr::Rect& viewport) {
    const math::float3& origin = quad.positions[0];
    const float ax = quad.positions[1].x - origin.x, ay = quad.positions[1].y - origin.y;
    const float bx = quad.positions[2].x - origin.x, by = quad.positions[2].y - origin.y;
    return std::fabs(ax * by - ay * bx) * 0.25f * static_cast<float>(viewport.width()) *
           static_cast<float>(viewport.height());
}

/// Whether the quad's tint leaves its texels' alpha as it is (alpha 255 at every corner).
inline bool opaqueTint(const gr::RenderBatcher::Quad& quad) {
    return std::all_of(std::begin(quad.colors), std::end(quad.colors),
                       [](const math::float4& colour) { return colour.w >= 255.0f; });
}

/// Whether the quad's tint makes its texels fully transparent (alpha 0 at every corner).
inline bool transparentTint(const gr::RenderBatcher::Quad& quad) {
    return std::all_of(std::begin(quad.colors), std::end(quad.colors),
                       [](const math::float4& colour) { return colour.w <= 0.0f; });
}

/// Hands one quad of `image` to the context's 2D batcher, drawn with the prototype of `shader`, the shader
/// of `drawable`: the quads of drawables that show the same image with the same effect in a row become one
/// draw. What the batcher holds is drawn before anything that draws past it (a flush of the context).
///
/// With the tint shader (`tintShaded`, Renderable::TINT_SHADER), a quad whose tint has alpha 0 at every
/// corner is left out, since blending it would leave every pixel as it is; and a quad of at least
/// OPAQUE_DRAW_MIN_PIXELS whose tint and every texel it reads are opaque is drawn with the drawable's
/// opaque tint shader, which writes the same pixels without reading those under them. A quad the batcher
/// shows one texel per pixel (RenderBatcher::texelExact) reads only its own texel rectangle; any other
/// reads one texel more around it (sampledTexels).
inline void batchQuad(gr::Context& context, Renderable& drawable, gr::Shader* shader, bool tintShaded,
                      gr::Image* image, const gr::RenderBatcher::Quad& quad) {
    gr::RenderBatcher* batcher = context.batcher();
    if (tintShaded && image) {
        if (transparentTint(quad)) {
            return;
        }
        if (opaqueTint(quad) && quadPixels(quad, context.viewport()) >= OPAQUE_DRAW_MIN_PIXELS) {
            gr::Rect texels = sampledTexels(*image, quad);
            if (batcher->texelExact(quad.positions, quad.texCoords, image)) {
                texels = gr::Rect(texels.left + 1, texels.top + 1, texels.right - 1, texels.bottom - 1);
            }
            if (image->opaque(texels)) {
                if (gr::Shader* opaque = drawable.opaqueTintShader()) {
                    shader = opaque;
                }
            }
        }
    }
    batcher->render(gr::RenderBatcher::TYPE_IMAGE, shader->prototype(), quad, image);
}

/// batchQuad with the drawable's own shader.
inline void batchQuad(gr::Context& context, Renderable& drawable, gr::Image* image,
                      const gr::RenderBatcher::Quad& quad) {
    batchQuad(context, drawable, drawable.shader(), drawable.tintShaded(), image, quad);
}

/// The quad of `kept` (whose art must exist) for the world transform `world` and the viewport `viewport`:
/// the corners in clip space, the art's texture coordinates cut down to the clip rectangle, and the tint,
/// channels 0 to 255.
inline void buildKeptQuad(const KeptQuad& kept, const math::Transform& world, const gr::Rect& viewport,
                          gr::RenderBatcher::Quad& out) {
    math::float2* uv = out.texCoords;
    for (int i = 0; i < 4; ++i) {
        uv[i] = kept.art->textureCoordinates()[i];
    }
    const gr::Rect& clip = kept.clip;
    const float w = static_cast<float>(kept.art->getWidth());
    const float h = static_cast<float>(kept.art->getHeight());
    if (clip != uninitializedRect && w > 0.0f && h > 0.0f) {
        const float du = uv[3].x - uv[0].x;
        const float dv = uv[3].y - uv[0].y;
        const float left = static_cast<float>(clip.left) * du / w;
        const float top = static_cast<float>(clip.top) * dv / h;
        const float right = -(du * (w - static_cast<float>(clip.right))) / w;
        const float bottom = -(dv * (h - static_cast<float>(clip.bottom))) / h;
        uv[0] += math::float2(left, top);
        uv[1] += math::float2(right, top);
        uv[2] += math::float2(left, bottom);
        uv[3] += math::float2(right, bottom);
    }

    const math::float4 tint = batchColor(kept.color);
    for (int i = 0; i < 4; ++i) {
        const math::float2& local = kept.corners[i];
        const float px = world.matrix(0, 0) * local.x + world.matrix(0, 1) * local.y + world.matrix(0, 3);
        const float py = world.matrix(1, 0) * local.x + world.matrix(1, 1) * local.y + world.matrix(1, 3);
        out.positions[i] = gr::RenderState2D::pixelToClip(px, py, SPRITE_CLIP_Z, viewport);
        out.colors[i] = tint;
    }
}

/// Draws `kept` of `drawable` into `context` with the world transform `world`, as the drawable's render
/// would: nothing while it is invisible, without art or shader, or for an empty viewport.
inline void drawKeptQuad(gr::Context& context, Renderable& drawable, const KeptQuad& kept,
                         const math::Transform& world) {
    const gr::Rect& viewport = context.viewport();
    if (!kept.visible || !kept.art || !kept.shader || !viewportShows(viewport)) {
        return;
    }
    gr::RenderBatcher::Quad quad;
    buildKeptQuad(kept, world, viewport, quad);
    batchQuad(context, drawable, kept.shader, kept.tintShaded, kept.art->getImage(), quad);
}

/// The 2D part of `world` followed by a translation to `centre`: the frame of a box centred there.
inline math::float2x3 frameAround(const math::Transform& world, const math::float2& centre) {
    math::float2x3 frame;
    for (int row = 0; row < 2; ++row) {
        frame(row, 0) = world.matrix(row, 0);
        frame(row, 1) = world.matrix(row, 1);
        frame(row, 2) =
            world.matrix(row, 3) + world.matrix(row, 0) * centre.x + world.matrix(row, 1) * centre.y;
    }
    return frame;
}

} // namespace ecs::detail
