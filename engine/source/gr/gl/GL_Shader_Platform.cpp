/*
 * Compiles and links GLSL programs and sets their uniforms, skipping values that the program
 * already has. createShaderProgram() records the attribute and uniform locations after linking;
 * the setters taking a name look it up there and pass the location on, and location -1 is ignored.
 * Floats, vectors, matrices and texture units are cached by location, and a cached value is put
 * back if GL reports an error, so the cache matches what the program holds. begin() and end() set
 * and clear the shared current program, which GL_Primitive consults for attribute locations.
 */
#include "gr/gl/GLError.h"

#include <gr/GraphicsException.h>
#include <gr/gles2/GLTable.h>
#include <gr/gles2/GL_Shader_Platform.h>
#include <gr/gles2/GL_State.h>
#include <gr/gles2/GL_Texture.h>
#include <lang/Format.h>

namespace gr::gles2 {

// setMatrixArray() passes only the address of the first matrix, and GL reads 16 floats for each
// one from there; padding would shift all matrices after the first.
static_assert(sizeof(math::float4x4) == 16 * sizeof(float), "matrix arrays are sent as packed floats");

// Does not own the program; the destructor clears it if it still points to the object going away.
GL_Shader_Platform* GL_Shader_Platform::sm_currentPlatformShader = nullptr;

namespace {

GLuint compileShader(GLenum kind, const std::vector<char>& text, const std::string& path,
                     const char* kindName) {
    GLTable& api = gl();
    GLuint shader = api.createShader(kind);
    ZELMAR_GL_CHECK();

    // The length is passed explicitly, so the text needs no terminator. One that is present is
    // left out: "ab" with its zero has size 3 and is sent as 2.
    GLint length = static_cast<GLint>(text.size());
    if (length > 0 && text.back() == '\0')
        --length;
    const GLchar* source = text.data();
    api.shaderSource(shader, 1, &source, &length);
    ZELMAR_GL_CHECK();
    api.compileShader(shader);
    ZELMAR_GL_CHECK();
    GLint status = 0;
    api.getShaderiv(shader, GL_COMPILE_STATUS, &status);
    ZELMAR_GL_CHECK();
    if (status)
        return shader;

    GLint logLength = 0;
    api.getShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
    // At least one character is reserved, so the log can be written even if the driver reports no
    // length.
    std::string log(logLength > 0 ? static_cast<std::size_t>(logLength) : 1, '\0');
    api.getShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, &log[0]);
    ZELMAR_GL_CHECK();
    // The reported length includes the terminator, so the text is cut at the first zero to keep it
    // out of the message.
    log.resize(log.find('\0') == std::string::npos ? log.size() : log.find('\0'));
    // The exception leaves the caller without a name to delete, so the shader is released here,
    // once its log has been read.
    api.deleteShader(shader);
    ZELMAR_GL_CHECK();
    throw GraphicsException(lang::Format("Failed to compile {0} shader: {1}\n\n{2}", kindName, path, log));
}

} // namespace

GL_Shader_Platform::GL_Shader_Platform() {
    // Location 0 is valid, so -1 marks an attribute as absent; until a program is linked,
    // GL_Primitive skips all streams.
    for (int& location : m_attributes)
        location = -1;
}

GL_Shader_Platform::~GL_Shader_Platform() {
    if (sm_currentPlatformShader == this)
        sm_currentPlatformShader = nullptr;
    GLTable& api = gl();
    if (m_vertexShader) {
        if (m_program) {
            // GL only marks an attached shader for deletion, so it is detached first and goes away
            // at once.
            api.detachShader(m_program, m_vertexShader);
            ZELMAR_GL_CHECK();
        }
        api.deleteShader(m_vertexShader);
        ZELMAR_GL_CHECK();
    }
    if (m_pixelShader) {
        if (m_program) {
            api.detachShader(m_program, m_pixelShader);
            ZELMAR_GL_CHECK();
        }
        api.deleteShader(m_pixelShader);
        ZELMAR_GL_CHECK();
    }
    if (m_program) {
        api.deleteProgram(m_program);
        ZELMAR_GL_CHECK();
    }
}

GLuint GL_Shader_Platform::compileVertexShader(const std::vector<char>& text, const std::string& path) {
    return compileShader(GL_VERTEX_SHADER, text, path, "vertex");
}

GLuint GL_Shader_Platform::compilePixelShader(const std::vector<char>& text, const std::string& path) {
    return compileShader(GL_FRAGMENT_SHADER, text, path, "fragment");
}

void GL_Shader_Platform::createShaderProgram(GLuint vertexShader, GLuint pixelShader) {
    GLTable& api = gl();
    GLuint program = api.createProgram();
    ZELMAR_GL_CHECK();
    api.attachShader(program, pixelShader);
    ZELMAR_GL_CHECK();
    api.attachShader(program, vertexShader);
    ZELMAR_GL_CHECK();
    api.linkProgram(program);
    ZELMAR_GL_CHECK();
    GLint status = 0;
    api.getProgramiv(program, GL_LINK_STATUS, &status);
    ZELMAR_GL_CHECK();
    // A failed link deletes only the new program. m_program, its locations and its caches have not
    // been touched yet, so the previous program remains usable after the exception.
    if (!status) {
        GLint logLength = 0;
        api.getProgramiv(program, GL_INFO_LOG_LENGTH, &logLength);
        std::string log(logLength > 0 ? static_cast<std::size_t>(logLength) : 1, '\0');
        api.getProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, &log[0]);
        ZELMAR_GL_CHECK();
        log.resize(log.find('\0') == std::string::npos ? log.size() : log.find('\0'));
        api.deleteProgram(program);
        ZELMAR_GL_CHECK();
        throw GraphicsException(lang::Format("Failed to link shader!\n\n{0}", log));
    }

    GLint valid = 0;
    api.validateProgram(program);
    api.getProgramiv(program, GL_VALIDATE_STATUS, &valid);
    ZELMAR_GL_CHECK();

    for (int type = 0; type < VertexFormat::DT_SIZE; ++type) {
        // The shader must name its attributes as VertexFormat::toString() does; one it does not
        // declare or use gets -1.
        m_attributes[type] =
            api.getAttribLocation(program, VertexFormat::toString(static_cast<VertexFormat::DataType>(type)));
        ZELMAR_GL_CHECK();
    }

    // Names are read whole, whatever their length.
    GLint count = 0;
    GLint longest = 0;
    api.getProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    api.getProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
    ZELMAR_GL_CHECK();
    std::vector<GLchar> buffer(static_cast<std::size_t>(longest > 0 ? longest : 1) + 1);
    m_uniforms.clear();
    for (GLint index = 0; index < count; ++index) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        buffer[0] = '\0';
        api.getActiveUniform(program, static_cast<GLuint>(index), static_cast<GLsizei>(buffer.size()),
                             &length, &size, &type, buffer.data());
        ZELMAR_GL_CHECK();
        std::string name(buffer.data(), length > 0 ? static_cast<std::size_t>(length) : 0);
        // GL reports an array as "bones[0]". Cutting at the bracket leaves "bones", the name
        // callers use, and its location is that of the first element.
        std::size_t bracket = name.find('[');
        if (bracket != std::string::npos)
            name.resize(bracket);
        int location = api.getUniformLocation(program, name.c_str());
        m_uniforms.emplace_back(location, name);
    }

    // The caches describe the old program's uniforms, while a newly linked one starts with zeros.
    // If they were kept, a value equal to the old one would never be sent.
    if (m_program) {
        api.deleteProgram(m_program);
        ZELMAR_GL_CHECK();
        m_floats.clear();
        m_vectors.clear();
        m_matrices.clear();
        m_textureUnits.clear();
    }
    m_program = program;
}

void GL_Shader_Platform::begin() {
    sm_currentPlatformShader = this;
}

void GL_Shader_Platform::end() {
    sm_currentPlatformShader = nullptr;
}

int GL_Shader_Platform::attributeLocation(VertexFormat::DataType type) const {
    // The range check keeps a bad type from reading outside the table.
    if (type < 0 || type >= VertexFormat::DT_SIZE)
        return -1;
    return m_attributes[type];
}

int GL_Shader_Platform::uniformLocation(const char* name) const {
    if (!name)
        return -1;
    for (const auto& uniform : m_uniforms) {
        // The comparison is exact and case-sensitive; an unknown name falls through to -1, which
        // the setters ignore.
        if (uniform.second == name)
            return uniform.first;
    }
    return -1;
}

void GL_Shader_Platform::setFloat(int location, float value) {
    if (location == -1)
        return;
    auto cached = m_floats.find(location);
    // Uniforms are zero after linking, so a location without an entry counts as 0.0: setting 0.0
    // first sends nothing, and setting 0.5 does.
    float previous = cached == m_floats.end() ? 0.0f : cached->second;
    if (value == previous)
        return;
    m_floats[location] = value;
    gl().uniform1f(location, value);
    // GL rejected the value, so the old one returns to the cache and the next attempt is sent
    // again instead of being taken for a repeat.
    if (ZELMAR_GL_CHECK() != GL_NO_ERROR)
        m_floats[location] = previous;
}

void GL_Shader_Platform::setVector(int location, const math::float4& vector) {
    if (location == -1)
        return;
    auto cached = m_vectors.find(location);
    bool known = cached != m_vectors.end();
    // Unlike setFloat(), a first value is sent even if it is zero, because a missing entry is not
    // treated as a known value.
    if (known && cached->second == vector)
        return;
    math::float4 previous = known ? cached->second : math::float4();
    m_vectors[location] = vector;
    gl().uniform4f(location, vector.x, vector.y, vector.z, vector.w);
    if (ZELMAR_GL_CHECK() != GL_NO_ERROR) {
        if (known)
            m_vectors[location] = previous;
        else
            m_vectors.erase(location);
    }
}

void GL_Shader_Platform::setMatrix(int location, const math::float4x4& matrix) {
    if (location == -1)
        return;
    auto cached = m_matrices.find(location);
    bool known = cached != m_matrices.end();
    if (known && cached->second == matrix)
        return;
    math::float4x4 previous = known ? cached->second : math::float4x4();
    m_matrices[location] = matrix;
    // GL reads the 16 floats column by column, and ES 2 demands GL_FALSE for its own transpose
    // argument, so the matrix is turned here. The cache keeps it unturned, to compare with what
    // callers pass.
    math::float4x4 columns = matrix.transpose();
    gl().uniformMatrix4fv(location, 1, GL_FALSE, columns.m);
    if (ZELMAR_GL_CHECK() != GL_NO_ERROR) {
        if (known)
            m_matrices[location] = previous;
        else
            m_matrices.erase(location);
    }
}

void GL_Shader_Platform::setMatrixArray(int location, const math::float4x4* matrices, int count) {
    if (location == -1)
        return;
    // Arrays are not cached, so each call sends the whole block.
    gl().uniformMatrix4fv(location, count, GL_FALSE, matrices ? matrices[0].m : nullptr);
    ZELMAR_GL_CHECK();
}

void GL_Shader_Platform::setTexture(int location, GL_Texture* texture, int unit) {
    if (location == -1)
        return;
    // The texture is bound even if the sampler already points to this unit, because another
    // texture may have been bound there since. A null texture binds 0.
    GL_State::activeTexture(GL_TEXTURE0 + unit, false);
    GL_State::bindTexture(GL_TEXTURE_2D, texture ? texture->textureName() : 0, false);
    auto cached = m_textureUnits.find(location);
    // A sampler starts at unit 0, so a first texture on unit 0 needs no uniform call, while one on
    // unit 1 does.
    int previous = cached == m_textureUnits.end() ? 0 : cached->second;
    if (unit == previous)
        return;
    m_textureUnits[location] = unit;
    gl().uniform1i(location, unit);
    if (ZELMAR_GL_CHECK() != GL_NO_ERROR)
        m_textureUnits[location] = previous;
}

void GL_Shader_Platform::setFloat(const char* name, float value) {
    setFloat(uniformLocation(name), value);
}

void GL_Shader_Platform::setVector(const char* name, const math::float4& vector) {
    setVector(uniformLocation(name), vector);
}

void GL_Shader_Platform::setMatrix(const char* name, const math::float4x4& matrix) {
    setMatrix(uniformLocation(name), matrix);
}

void GL_Shader_Platform::setMatrixArray(const char* name, const math::float4x4* matrices, int count) {
    setMatrixArray(uniformLocation(name), matrices, count);
}

void GL_Shader_Platform::setTexture(const char* name, GL_Texture* texture, int unit) {
    setTexture(uniformLocation(name), texture, unit);
}

} // namespace gr::gles2
