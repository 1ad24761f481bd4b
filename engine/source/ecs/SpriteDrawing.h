#pragma once

// What the drawables share: the vertex layout of ecs::Sprite::Vertex, the begin/end bracket of a shader
// and the frame of a visible box.

#include <cstddef>
#include <ecs/Sprite.h>
#include <gr/Shader.h>
#include <gr/dev/VertexFormat.h>
#include <math/Transform.h>
#include <math/float2.h>
#include <math/float2x3.h>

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
