/*
 * Ties render states to a shader program; begin() makes the program current before it begins the
 * states.
 */
#include <gr/gles2/GL_Pass.h>

namespace gr::gles2 {

GL_Pass::GL_Pass(const std::string& name) : m_name(name), m_program(new GL_Shader_Platform) {}

// The copy has states of its own but points to the same program.
GL_Pass::GL_Pass(const GL_Pass& other)
    : lang::Object(), m_state(other.m_state), m_name(other.m_name), m_program(other.m_program) {}

GL_Pass* GL_Pass::clone() const {
    return new GL_Pass(*this);
}

void GL_Pass::addProperty(const std::string& key, const std::string& value) {
    m_state.parse(key, value);
}

void GL_Pass::begin() {
    m_program->begin();
    m_state.begin(false);
}

void GL_Pass::end() {
    m_program->end();
}

} // namespace gr::gles2
