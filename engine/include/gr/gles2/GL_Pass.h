#pragma once

#include <gr/gles2/GL_Shader_Platform.h>
#include <gr/gles2/GL_State.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <string>

namespace gr::gles2 {

/// One render pass of an effect technique: a block of render states and the linked GLSL program the pass
/// draws with.
///
/// The effect parser fills the states (addProperty()) and links the program; the shader begins and ends
/// the pass around each draw. A clone copies the states and shares the program, so the clones of a shader
/// compile nothing.
class GL_Pass : public lang::Object {
public:
    /// The default render states (GL_State), the name and a new, empty program.
    explicit GL_Pass(const std::string& name);
    /// Copies the states and the name and shares the program.
    GL_Pass(const GL_Pass& other);
    GL_Pass& operator=(const GL_Pass&) = delete;

    /// A new pass made by the copy constructor.
    GL_Pass* clone() const;

    /// The render states, program included, that begin() applies.
    GL_State& getState() { return m_state; }
    const GL_State& getState() const { return m_state; }
    const std::string& name() const { return m_name; }
    /// The pass's GLSL program.
    GL_Shader_Platform* program() const { return m_program.get(); }

    /// Sets one render state from its effect-file key and value (GL_State::parse()).
    /// @throws gr::GraphicsException for an unknown key or value.
    void addProperty(const std::string& key, const std::string& value);

    /// Makes the program the current program of drawing, then applies the states through the GL state
    /// cache without forcing; this also makes the GL program current.
    void begin();
    /// Clears the current program of drawing.
    void end();

private:
    GL_State m_state;
    std::string m_name;
    lang::Ptr<GL_Shader_Platform> m_program;
};

} // namespace gr::gles2
