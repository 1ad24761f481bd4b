/*
 * Draws a list of triangles straight from client memory with the shader set on the device. The
 * draw call finds the program of the shader's first pass, matches the vertex format's attributes
 * to program inputs by name, and issues one glDrawArrays. It does not make the program current, so
 * that must have happened before. Afterwards it updates the context's statistics and disables the
 * arrays it enabled.
 */
#include <algorithm>
#include <gr/Context.h>
#include <gr/GraphicsException.h>
#include <gr/gles2/GLTable.h>
#include <gr/gles2/GL_Device.h>
#include <gr/gles2/GL_Pass.h>
#include <gr/gles2/GL_Shader.h>
#include <gr/gles2/GL_Shader_Platform.h>
#include <gr/gles2/GL_State.h>
#include <gr/gles2/GL_Technique.h>
#include <lang/Format.h>

namespace gr {

namespace {

// Bits 4 to 7 of `format` hold the component type. An unknown type yields GL_INVALID_ENUM, which
// glVertexAttribPointer rejects with a GL error.
GLenum componentType(int format) {
    switch ((format >> 4) & 15) {
    case dev::VertexFormat::TYPE_BYTE:
        return GL_BYTE;
    case dev::VertexFormat::TYPE_UNSIGNED_BYTE:
        return GL_UNSIGNED_BYTE;
    case dev::VertexFormat::TYPE_SHORT:
        return GL_SHORT;
    case dev::VertexFormat::TYPE_UNSIGNED_SHORT:
        return GL_UNSIGNED_SHORT;
    case dev::VertexFormat::TYPE_FLOAT:
        return GL_FLOAT;
    default:
        return GL_INVALID_ENUM;
    }
}

// Maps a semantic to the input name that shaders must declare; nullptr makes draw skip the
// attribute.
const char* attributeName(int semantic) {
    switch (semantic) {
    case dev::VertexFormat::SEMANTIC_POSITION:
        return "DT_POSITION";
    case dev::VertexFormat::SEMANTIC_TEXCOORD0:
        return "DT_TEX0";
    case dev::VertexFormat::SEMANTIC_DIFFUSE:
        return "DT_DIFFUSE";
    default:
        return nullptr;
    }
}

// Returns 0, which GL never uses for a program, when the shader is null or of another class, or
// has no technique, pass or program.
GLuint programOf(Shader* shader) {
    auto* glShader = dynamic_cast<gles2::GL_Shader*>(shader);
    gles2::GL_Technique* technique = glShader ? glShader->getTechnique(0) : nullptr;
    if (!technique || technique->passCount() == 0 || !technique->getPass(0)->program())
        return 0;
    return technique->getPass(0)->program()->getProgramObject();
}

} // namespace

// The primitive type and the last pointer are ignored: vertices are read in sequence, three per
// triangle, so `vertexData` must hold 3 * triangleCount of them.
void GL_Device::draw(Primitive, unsigned int triangleCount, const dev::VertexFormat& format,
                     unsigned int* vertexData, unsigned int*) {
    const GLuint program = programOf(m_shader);
    if (program == 0)
        throw GraphicsException(lang::Format("Device has no shader"));
    gles2::GLTable& table = gles2::gl();
    // The pointers below are client memory, not offsets into a buffer object.
    gles2::GL_State::bindBuffer(GL_ARRAY_BUFFER, 0);
    const auto* bytes = reinterpret_cast<const unsigned char*>(vertexData);
    GLuint enabled[dev::VertexFormat::MAX_ATTRIBUTES];
    int enabledCount = 0;
    // Capped so that neither `enabled` nor the format's attribute list is overrun.
    const int count =
        static_cast<int>(std::min<std::uint32_t>(format.attributeCount, dev::VertexFormat::MAX_ATTRIBUTES));
    for (int i = 0; i < count; ++i) {
        const dev::VertexFormat::Attribute& attribute = format.attributes[i];
        const char* name = attributeName(attribute.semantic);
        const GLint location = name ? table.getAttribLocation(program, name) : -1;
        // GL reports -1 for an input that the program does not use, so a vertex format may carry
        // more than the shader needs.
        if (location < 0)
            continue;
        table.enableVertexAttribArray(static_cast<GLuint>(location));
        // The low two bits hold the component count less one: a value of 2 means 3 components.
        table.vertexAttribPointer(static_cast<GLuint>(location), (attribute.format & 3) + 1,
                                  componentType(attribute.format), attribute.normalized ? GL_TRUE : GL_FALSE,
                                  static_cast<GLsizei>(format.stride), bytes + attribute.offset);
        enabled[enabledCount++] = static_cast<GLuint>(location);
    }
    // GL reads the client arrays during this call; 2 triangles give 6 vertices.
    table.drawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(3 * triangleCount));
    if (m_context) {
        Context::Statistics& statistics = m_context->statistics();
        statistics.add(Context::Statistics::VERTICES, static_cast<int>(3 * triangleCount));
        statistics.add(Context::Statistics::TRIANGLES, static_cast<int>(triangleCount));
        statistics.add(Context::Statistics::DRAW_CALLS, 1);
    }
    // An array left enabled would make a later draw read through a pointer whose memory may be
    // gone.
    for (int i = 0; i < enabledCount; ++i)
        table.disableVertexAttribArray(enabled[i]);
}

} // namespace gr
