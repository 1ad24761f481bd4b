/*
 * Holds an effect's techniques and its parameters, and hands both to GL when a pass begins. The
 * setters only store values by name; beginPass() sends the stored values to the program of the
 * chosen pass, so a value set after it waits for the next beginPass(). A draw runs begin(), which
 * returns the number of passes, then beginPass() and endPass() around the geometry of a pass, then
 * end(). While a sort mode is set, the camera, world and bone setters also write to the context,
 * where GL_Primitive reads them to order its triangles.
 */
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <gr/GraphicsException.h>
#include <gr/gles2/GL_Context.h>
#include <gr/gles2/GL_EffectParser.h>
#include <gr/gles2/GL_Shader.h>
#include <gr/gles2/GL_Texture.h>
#include <iterator>
#include <lang/Format.h>

namespace gr::gles2 {

namespace {

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

/// The effect-file words of the sort modes, indexed by Shader::SortType.
const char* const SORT_NAMES[] = {"none", "backtofront", "fronttoback", "insideout", "outsidein"};

} // namespace

GL_Context* GL_Shader::context() const {
    return static_cast<GL_Context*>(ContextObject::context());
}

GL_Shader::GL_Shader(GL_Context* context, const std::string& name, const std::string& filePath, int flags)
    : m_name(name), m_filePath(filePath), m_flags(flags) {
    bindContext(context);
    // The parser receives this half-built shader to fill in; afterwards the technique at index 0
    // is selected.
    GL_EffectParser::readEffect(context, name, filePath, this);
    m_enabled = true;
    m_techniqueIndex = 0;
}

GL_Shader::GL_Shader(const GL_Shader& other)
    : Shader(), m_prototype(other.m_prototype ? other.m_prototype
                                              : lang::Ptr<Shader>(const_cast<GL_Shader*>(&other))),
      m_name(other.m_name), m_filePath(other.m_filePath), m_flags(other.m_flags),
      m_sort(other.m_sort), m_priority(other.m_priority), m_techniqueIndex(other.m_techniqueIndex),
      m_enabled(other.m_enabled), m_floats(other.m_floats), m_vectors(other.m_vectors),
      m_matrices(other.m_matrices), m_matrixArrays(other.m_matrixArrays), m_textures(other.m_textures) {
    bindContext(other.context());
    m_techniques.reserve(other.m_techniques.size());
    // Techniques are copied one by one, so the clone has its own objects, in the same order, and
    // m_techniqueIndex stays valid.
    for (const lang::Ptr<GL_Technique>& technique : other.m_techniques)
        m_techniques.emplace_back(new GL_Technique(*technique));
}

GL_Shader::~GL_Shader() = default;

Shader* GL_Shader::clone() const {
    return new GL_Shader(*this);
}

void GL_Shader::setTechnique(const char* name) {
    // A null or empty name asks for "Default". If no technique has the wanted name, the shader is
    // disabled and begin() returns 0 passes until a later call finds one.
    const char* wanted = name && *name ? name : "Default";
    for (std::size_t i = 0; i < m_techniques.size(); ++i) {
        if (m_techniques[i]->name() == wanted) {
            m_techniqueIndex = static_cast<int>(i);
            m_enabled = true;
            return;
        }
    }
    m_techniqueIndex = -1;
    m_enabled = false;
}

bool GL_Shader::hasTechnique(const char* name) const {
    // Unlike setTechnique(), an empty name does not fall back to "Default".
    if (!name || !*name)
        return false;
    return std::any_of(
        m_techniques.begin(), m_techniques.end(),
        [name](const lang::Ptr<GL_Technique>& technique) { return technique->name() == name; });
}

template <class T>
void GL_Shader::store(List<T>& list, const char* name, const T& value) {
    // A null name is stored under the empty key. An existing entry is overwritten in place, so the
    // list keeps its order, which beginPass() uses to number the texture units.
    const char* key = name ? name : "";
    for (std::pair<std::string, T>& entry : list) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    list.emplace_back(key, value);
}

template <class T>
const T* GL_Shader::find(const List<T>& list, const char* name) {
    const char* key = name ? name : "";
    for (const std::pair<std::string, T>& entry : list)
        if (entry.first == key)
            return &entry.second;
    return nullptr;
}

void GL_Shader::setTexture(ParamType type, BaseTexture* texture) {
    setTexture(toString(type), texture);
}

void GL_Shader::setTexture(const char* name, BaseTexture* texture) {
    // The list holds a plain pointer and no reference, so the texture must stay alive for as long
    // as its entry is used.
    store(m_textures, name, texture);
}

void GL_Shader::setMatrix(ParamType type, const math::float4x4& matrix) {
    // The sort copy is made only if the sort mode is already set when the matrix arrives.
    if (type == WORLDTM && m_sort != SORT_NONE && context())
        context()->sortWorldTransform() = matrix;
    setMatrix(toString(type), matrix);
}

void GL_Shader::setMatrix(const char* name, const math::float4x4& matrix) {
    store(m_matrices, name, matrix);
}

void GL_Shader::setMatrixArray(ParamType type, math::float4x4** matrices, int count) {
    if (type == BONEWORLDTM && m_sort != SORT_NONE && m_sort != SORT_INSIDE_OUT && context()) {
        std::vector<math::float4x4>& bones = context()->sortBones();
        // Resizing to the exact count drops bones left by a longer array; a negative count gives
        // an empty one.
        bones.resize(static_cast<std::size_t>(std::max(count, 0)), math::float4x4(0.0f));
        for (int i = 0; i < count; ++i)
            bones[static_cast<std::size_t>(i)] = *matrices[i];
    }
    setMatrixArray(toString(type), matrices, count);
}

void GL_Shader::setMatrixArray(const char* name, math::float4x4** matrices, int count) {
    // The caller passes pointers to scattered matrices. Copying them side by side lets beginPass()
    // send one block, and the caller may change its own afterwards.
    std::vector<math::float4x4> copies;
    copies.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        copies.push_back(*matrices[i]);
    store(m_matrixArrays, name, copies);
}

void GL_Shader::setVector(ParamType type, const math::float4& vector) {
    if (type == CAMERAP && m_sort != SORT_NONE && context())
        context()->sortCameraPosition() = vector;
    setVector(toString(type), vector);
}

void GL_Shader::setVector(const char* name, const math::float4& vector) {
    store(m_vectors, name, vector);
}

void GL_Shader::setFloat(ParamType type, float value) {
    setFloat(toString(type), value);
}

void GL_Shader::setFloat(const char* name, float value) {
    store(m_floats, name, value);
}

BaseTexture* GL_Shader::getTexture(const char* name) const {
    BaseTexture* const* texture = find(m_textures, name);
    return texture ? *texture : nullptr;
}

math::float4x4 GL_Shader::getMatrix(const char* name) const {
    const math::float4x4* matrix = find(m_matrices, name);
    // A name that was never set gives a zero matrix, not an identity.
    return matrix ? *matrix : math::float4x4(0.0f);
}

math::float4 GL_Shader::getVector(const char* name) const {
    const math::float4* vector = find(m_vectors, name);
    return vector ? *vector : math::float4();
}

float GL_Shader::getFloat(const char* name) const {
    const float* value = find(m_floats, name);
    return value ? *value : 0.0f;
}

int GL_Shader::begin() {
    GL_Technique* technique = m_enabled ? getTechnique(m_techniqueIndex) : nullptr;
    // A disabled shader reports no passes, so a loop over the result draws nothing, and the
    // context is not flushed.
    if (!technique)
        return 0;
    if (context())
        context()->flush();
    return technique->passCount();
}

void GL_Shader::beginPass(int pass) {
    GL_Technique* technique = m_enabled ? getTechnique(m_techniqueIndex) : nullptr;
    if (!technique || pass < 0 || pass >= technique->passCount())
        return;
    m_currentPass = technique->getPass(pass);
    // The pass makes its program current before the parameters go to it. Names the program does
    // not have are ignored there, so one parameter list can serve different passes.
    m_currentPass->begin();

    GL_Shader_Platform* program = m_currentPass->program();
    for (const auto& [name, value] : m_floats)
        program->setFloat(name.c_str(), value);
    for (const auto& [name, value] : m_vectors)
        program->setVector(name.c_str(), value);
    for (const auto& [name, value] : m_matrices)
        program->setMatrix(name.c_str(), value);
    int unit = 0;
    // The unit advances even for a texture the program does not use, so it equals the position in
    // the list: the third entry gets unit 2. An object that is not a GL_Texture becomes null and
    // unbinds the unit.
    for (const auto& [name, texture] : m_textures)
        program->setTexture(name.c_str(), dynamic_cast<GL_Texture*>(texture), unit++);
    for (const auto& [name, matrices] : m_matrixArrays)
        program->setMatrixArray(name.c_str(), matrices.data(), static_cast<int>(matrices.size()));
}

void GL_Shader::endPass() {
    // Without an open pass this does nothing, so reset() can call it at any time.
    if (m_currentPass) {
        m_currentPass->end();
        m_currentPass = nullptr;
    }
}

void GL_Shader::end() {}

void GL_Shader::addTechnique(GL_Technique* technique) {
    m_techniques.emplace_back(technique);
}

GL_Technique* GL_Shader::getTechnique(int index) const {
    // The lower bound also catches the -1 that setTechnique() leaves for an unknown name.
    if (index < 0 || index >= static_cast<int>(m_techniques.size()))
        return nullptr;
    return m_techniques[static_cast<std::size_t>(index)].get();
}

void GL_Shader::addProperty(const std::string& key, const std::string& value) {
    const std::string property = lowerCase(key);
    if (property == "priority") {
        // Text without a leading number gives 0. Only the low 8 bits are kept and read as signed,
        // so "127" stays 127 but "200" becomes -56.
        const long number = std::strtol(value.c_str(), nullptr, 10);
        m_priority =
            static_cast<std::int8_t>(static_cast<std::uint8_t>(static_cast<unsigned long>(number) & 0xFFu));
        return;
    }
    if (property == "sort") {
        const std::string mode = lowerCase(value);
        // The position of the word is the enum value, so the table and Shader::SortType must keep
        // the same order. "BackToFront" is lowered first and matches entry 1.
        for (int i = 0; i < static_cast<int>(std::size(SORT_NAMES)); ++i) {
            if (mode == SORT_NAMES[i]) {
                m_sort = static_cast<SortType>(i);
                return;
            }
        }
        throw GraphicsException(lang::Format("Unknown sort mode {0}", value));
    }
    throw GraphicsException(lang::Format("Unknown property for shader: {0}", key));
}

void GL_Shader::reset() {
    // The open pass belongs to a technique, so it has to end before the techniques are released.
    // Parameters, sort mode and priority are kept, and the shader stays disabled until
    // setTechnique() finds a name.
    endPass();
    m_enabled = false;
    m_techniques.clear();
    m_techniqueIndex = 0;
}

} // namespace gr::gles2
