#pragma once

#include <gr/dev/VertexFormat.h>
#include <lang/Object.h>

namespace gr {
class Shader;
}

namespace gr::dev {

/// A low-level drawing device: draws client-memory vertices with a shader, for drawables that build their
/// vertices themselves (particle effects). The render context holds one (Context::device()). Callers
/// flush the 2D batcher before drawing through it.
class Device : public lang::Object {
public:
    /// Kinds of primitive; the devices of this engine draw triangle lists whatever they are given.
    enum Primitive { PRIMITIVE_TRIANGLES = 0 };

    /// The shader to draw with; not owned, kept alive by the caller while it draws.
    virtual void setShader(Shader* shader) = 0;
    /// Draws `triangleCount` triangles of the vertices at `vertexData` laid out as `format`.
    /// `indexData` is not read.
    virtual void draw(Primitive primitive, unsigned int triangleCount, const VertexFormat& format,
                      unsigned int* vertexData, unsigned int* indexData) = 0;
};

} // namespace gr::dev
