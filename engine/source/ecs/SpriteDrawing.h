#pragma once

// What the drawables share: the depth and colours of the quads they hand the render context's 2D batcher,
// the hand-over itself, and the frame of a visible box.

#include <cstdint>
#include <gr/Context.h>
#include <gr/Image.h>
#include <gr/Rect.h>
#include <gr/RenderBatcher.h>
#include <gr/Shader.h>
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

/// Hands one quad of `image` to the context's 2D batcher, drawn with the prototype of `shader`: the quads of
/// drawables that show the same image with the same effect in a row become one draw. What the batcher holds
/// is drawn before anything that draws past it (a flush of the context).
inline void batchQuad(gr::Context& context, gr::Shader& shader, gr::Image* image,
                      const gr::RenderBatcher::Quad& quad) {
    context.batcher()->render(gr::RenderBatcher::TYPE_IMAGE, shader.prototype(), quad, image);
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
