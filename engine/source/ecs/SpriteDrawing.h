#pragma once

// What the drawables share: the vertex layout of ecs::Sprite::Vertex, the drawing of such vertices through
// a shader and the render device, and the frame of a visible box.

#include <cstddef>
#include <ecs/Sprite.h>
#include <gr/Context.h>
#include <gr/Image.h>
#include <gr/Shader.h>
#include <gr/Texture.h>
#include <gr/dev/Device.h>
#include <gr/dev/VertexFormat.h>
#include <math/Transform.h>
#include <math/float2.h>
#include <math/float2x3.h>
#include <math/float4x4.h>

namespace ecs::detail {

/// The depth at which sprite quads are drawn in clip space.
inline constexpr float SPRITE_CLIP_Z = 0.5f;

/// The layout of ecs::Sprite::Vertex: colour at offset 0, texture coordinate at 16, position at 24.
inline const gr::dev::VertexFormat& spriteVertexFormat() {
    static const gr::dev::VertexFormat format = [] {
        using Format = gr::dev::VertexFormat;
        Format made;
        made.add(offsetof(Sprite::Vertex, color), 4, Format::TYPE_FLOAT, Format::SEMANTIC_DIFFUSE, false);
        made.add(offsetof(Sprite::Vertex, uv), 2, Format::TYPE_FLOAT, Format::SEMANTIC_TEXCOORD0, false);
        made.add(offsetof(Sprite::Vertex, position), 3, Format::TYPE_FLOAT, Format::SEMANTIC_POSITION, false);
        made.stride = sizeof(Sprite::Vertex);
        return made;
    }();
    return format;
}

/// Ends the shader, and the pass once begun, however the drawing between leaves.
class ShaderBracket {
public:
    explicit ShaderBracket(gr::Shader& shader) : m_shader(shader) { m_shader.begin(); }
    ~ShaderBracket() {
        if (m_passBegun) {
            m_shader.endPass();
        }
        m_shader.end();
    }
    ShaderBracket(const ShaderBracket&) = delete;
    ShaderBracket& operator=(const ShaderBracket&) = delete;

    void beginPass() {
        m_shader.beginPass(0);
        m_passBegun = true;
    }

private:
    gr::Shader& m_shader;
    bool m_passBegun = false;
};

/// Flushes the context's 2D batch, so that sprite triangles land above what it holds, and returns the
/// context's device; null when there is nothing to draw into (no device, an empty viewport).
inline gr::dev::Device* spriteDevice(gr::Context& context) {
    context.flush();
    const gr::Rect& viewport = context.viewport();
    gr::dev::Device* device = context.device();
    return device && viewport.width() > 0 && viewport.height() > 0 ? device : nullptr;
}

/// Draws `triangles` triangles of `vertices` (three vertices each) textured with `image` through the
/// context's device `device`: "BASEMAP" is the image's texture, the world transform the identity, the view
/// and projection the context's. The shader is ended, and its pass, however the drawing leaves.
inline void drawSpriteTriangles(gr::Context& context, gr::dev::Device& device, gr::Shader& shader,
                                const gr::Image* image, Sprite::Vertex* vertices, unsigned triangles) {
    shader.setTexture("BASEMAP", image ? image->getTexture() : nullptr);
    ShaderBracket bracket(shader);
    const math::float4x4 identity;
    shader.setMatrix(gr::Shader::WORLDTM, identity);
    shader.setMatrix(gr::Shader::VIEWTM, context.viewTransform());
    shader.setMatrix(gr::Shader::PROJTM, context.projectionTransform());
    shader.setMatrix(gr::Shader::TOTALTM, context.projectionTransform() * context.viewTransform() * identity);
    bracket.beginPass();
    device.setShader(&shader);
    device.draw(gr::dev::Device::PRIMITIVE_TRIANGLES, triangles, spriteVertexFormat(),
                reinterpret_cast<unsigned*>(vertices), nullptr);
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
