#pragma once

#include <GLES2/gl2.h>
#include <gr/VertexFormat.h>
#include <lang/Object.h>
#include <map>
#include <math/float4.h>
#include <math/float4x4.h>
#include <string>
#include <utility>
#include <vector>

namespace gr::gles2 {

class GL_Texture;

/// One linked GLSL program of an effect pass, with the uniform values last sent to it.
///
/// The effect parser compiles a pass's vertex and fragment shaders with the class operations, hands
/// them over (setVertexShader(), setPixelShader()) and links them (createShaderProgram()), which records
/// where each vertex data stream is bound and lists the active uniforms by name. While drawing, the
/// shader sends its parameters by name; the program turns names into locations and keeps the last value
/// sent to each location, so that an unchanged value costs no GL call:
///
/// ```
/// lang::Ptr<GL_Shader_Platform> program = new GL_Shader_Platform;
/// program->setVertexShader(GL_Shader_Platform::compileVertexShader(vertexText, "sprite.vert"));
/// program->setPixelShader(GL_Shader_Platform::compilePixelShader(fragmentText, "sprite.frag"));
/// program->createShaderProgram(program->vertexShader(), program->pixelShader());
/// GL_State::useProgram(program->getProgramObject(), false);
/// program->setFloat("ALPHA_FACTOR", 0.5f);  // one glUniform1f
/// program->setFloat("ALPHA_FACTOR", 0.5f);  // none
/// ```
///
/// The program must be current (GL_State::useProgram) when values are sent. The caches belong to the
/// program object, so every pass sharing it shares them. A value GL refuses is logged and not cached.
/// Main thread only; GL errors are logged under "opengl", never thrown.
class GL_Shader_Platform : public lang::Object {
public:
    /// The program of the pass being drawn, or null outside a pass.
    static GL_Shader_Platform* sm_currentPlatformShader;

    /// No GL objects; empty uniform list and caches; every attribute location -1.
    GL_Shader_Platform();
    /// Detaches and deletes the shader objects, then deletes the program object.
    ~GL_Shader_Platform() override;

    GL_Shader_Platform(const GL_Shader_Platform&) = delete;
    GL_Shader_Platform& operator=(const GL_Shader_Platform&) = delete;

    /// Compiles GLSL `text` (NUL-terminated) as a vertex shader and answers the shader object. `path`
    /// only names the source in messages. A shader that fails to compile is deleted.
    /// @throws gr::GraphicsException "Failed to compile vertex shader: <path>\n\n<log>".
    static GLuint compileVertexShader(const std::vector<char>& text, const std::string& path);
    /// The same for a fragment shader.
    /// @throws gr::GraphicsException "Failed to compile fragment shader: <path>\n\n<log>".
    static GLuint compilePixelShader(const std::vector<char>& text, const std::string& path);

    /// Hands over a shader object, which the program then owns.
    void setVertexShader(GLuint shader) { m_vertexShader = shader; }
    void setPixelShader(GLuint shader) { m_pixelShader = shader; }
    GLuint vertexShader() const { return m_vertexShader; }
    GLuint pixelShader() const { return m_pixelShader; }

    /// Creates and links a program of the two shaders, reads the attribute location of every vertex
    /// data type (the attributes are named after them, "DT_POSITION" to "DT_TANGENT") and lists the
    /// active uniforms, an array under its name without "[0]". A program that fails to link is deleted.
    /// @throws gr::GraphicsException "Failed to link shader!\n\n<log>".
    void createShaderProgram(GLuint vertexShader, GLuint pixelShader);
    /// The linked program, 0 before.
    GLuint getProgramObject() const { return m_program; }

    /// Makes this the current program of drawing (sm_currentPlatformShader).
    void begin();
    /// Clears sm_currentPlatformShader.
    void end();

    /// The location of a vertex data type's attribute; -1 where the program has none (or for a value
    /// outside the types).
    int attributeLocation(VertexFormat::DataType type) const;
    /// The location of a uniform listed under `name` (first match), or -1.
    int uniformLocation(const char* name) const;
    /// The active uniforms as (location, name), in the order GL reported them.
    const std::vector<std::pair<int, std::string>>& uniforms() const { return m_uniforms; }

    // Senders by location; location -1 does nothing.

    /// glUniform1f unless the value was the last sent (0 before any).
    void setFloat(int location, float value);
    /// glUniform4f unless the vector was the last sent.
    void setVector(int location, const math::float4& vector);
    /// glUniformMatrix4fv of the transpose (GL reads columns) unless the matrix was the last sent.
    void setMatrix(int location, const math::float4x4& matrix);
    /// glUniformMatrix4fv of the `count` matrices as they are stored, not transposed; never cached.
    void setMatrixArray(int location, const math::float4x4* matrices, int count);
    /// Binds `texture` (texture name 0 when null) to GL_TEXTURE_2D of `unit` through the state cache,
    /// every time, then glUniform1i(unit) unless that unit was the last sent (0 before any).
    void setTexture(int location, GL_Texture* texture, int unit);

    // The same by uniform name; a name the program does not list is ignored.

    void setFloat(const char* name, float value);
    void setVector(const char* name, const math::float4& vector);
    void setMatrix(const char* name, const math::float4x4& matrix);
    void setMatrixArray(const char* name, const math::float4x4* matrices, int count);
    void setTexture(const char* name, GL_Texture* texture, int unit);

private:
    int m_attributes[VertexFormat::DT_SIZE];
    GLuint m_vertexShader = 0;
    GLuint m_pixelShader = 0;
    GLuint m_program = 0;
    std::vector<std::pair<int, std::string>> m_uniforms;
    std::map<int, float> m_floats;
    std::map<int, math::float4> m_vectors;
    std::map<int, math::float4x4> m_matrices;
    std::map<int, int> m_textureUnits;
};

} // namespace gr::gles2
