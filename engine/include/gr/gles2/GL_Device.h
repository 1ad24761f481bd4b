#pragma once

#include <gr/dev/Device.h>

namespace gr {

/// The OpenGL ES 2 drawing device: draws triangle lists from client memory with the program of the first
/// pass of the shader's first technique.
///
/// The particle effects draw through it: they set their shader, begin its pass, and call draw() once per
/// emitter. Main thread only, with the GL context current.
class GL_Device : public dev::Device {
public:
    /// Stores the pointer; the caller keeps the shader alive while it draws.
    void setShader(Shader* shader) override { m_shader = shader; }
    Shader* shader() const { return m_shader; }

    /// Feeds each attribute of `format` to the program's attribute of its semantic ("DT_POSITION",
    /// "DT_TEX0", "DT_DIFFUSE"; attributes the program lacks are left out) and draws 3 x `triangleCount`
    /// vertices as triangles, whatever `primitive` says. `indexData` is not read.
    /// @throws gr::GraphicsException "Device has no shader" when no OpenGL ES shader with a program is set.
    void draw(Primitive primitive, unsigned int triangleCount, const dev::VertexFormat& format,
              unsigned int* vertexData, unsigned int* indexData) override;

private:
    Shader* m_shader = nullptr;
};

} // namespace gr
