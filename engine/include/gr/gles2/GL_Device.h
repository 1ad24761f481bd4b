#pragma once

#include <gr/dev/Device.h>

namespace gr {

class Context;

/// The OpenGL ES 2 drawing device: draws triangle lists from client memory with the program of the first
/// pass of the shader's first technique.
///
/// The particle effects draw through it: they set their shader, begin its pass, and call draw() once per
/// emitter. Each draw counts in the statistics of the context the device belongs to. Main thread only, with
/// the GL context current.
class GL_Device : public dev::Device {
public:
    /// A device whose draws count in `context`'s statistics; none are counted without a context.
    explicit GL_Device(Context* context = nullptr) : m_context(context) {}

    /// Called by the context when it goes: later draws count nowhere.
    void forgetContext() { m_context = nullptr; }

    /// Stores the pointer; the caller keeps the shader alive while it draws.
    void setShader(Shader* shader) override { m_shader = shader; }
    Shader* shader() const { return m_shader; }

    /// Feeds each attribute of `format` to the program's attribute of its semantic ("DT_POSITION",
    /// "DT_TEX0", "DT_DIFFUSE"; attributes the program lacks are left out) and draws 3 x `triangleCount`
    /// vertices as triangles, whatever `primitive` says, and counts the vertices, triangles and the draw
    /// call. `indexData` is not read.
    /// @throws gr::GraphicsException "Device has no shader" when no OpenGL ES shader with a program is set.
    void draw(Primitive primitive, unsigned int triangleCount, const dev::VertexFormat& format,
              unsigned int* vertexData, unsigned int* indexData) override;

private:
    Context* m_context;
    Shader* m_shader = nullptr;
};

} // namespace gr
