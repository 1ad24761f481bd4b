#pragma once

#include <cstdint>
#include <gr/Shader.h>
#include <gr/gles2/GL_Technique.h>
#include <lang/Ptr.h>
#include <math/float4.h>
#include <math/float4x4.h>
#include <string>
#include <utility>
#include <vector>

namespace gr::gles2 {

class GL_Context;
class GL_Pass;

/// The OpenGL ES 2 shader: an effect file's techniques and passes, and the parameters to send to the
/// pass programs.
///
/// The render context makes one per effect file and hands out clones of it (Context::createShader). A
/// clone has its own techniques, passes, states and parameters but shares the compiled programs; as every
/// beginPass() sends the shader's whole parameter set, clones draw with their own values.
///
/// Parameters live in five lists (floats, vectors, matrices, matrix arrays, textures), each in the order
/// its names were first set. A ParamType addresses the parameter named toString() of it. While the sort
/// mode is not SORT_NONE, the typed CAMERAP vector, WORLDTM matrix and (unless the mode is
/// SORT_INSIDE_OUT) BONEWORLDTM matrix array are also copied into the context's sort inputs, which a
/// primitive drawn with a sorting shader sorts its triangles by.
///
/// Main thread only.
class GL_Shader : public Shader {
public:
    /// Reads the effect file `filePath` (GL_EffectParser::readEffect()); then the shader is enabled with
    /// its first technique selected. `flags` are stored and copied, nothing reads them. A null context
    /// flushes no 2D batch and records no sort inputs.
    /// @throws io::IOException, gr::GraphicsException as readEffect() does; no shader is made then.
    GL_Shader(GL_Context* context, const std::string& name, const std::string& filePath, int flags);
    /// Copies everything but the techniques, which are copied one by one (GL_Technique's copy
    /// constructor): the copy's passes share the programs.
    GL_Shader(const GL_Shader& other);
    GL_Shader& operator=(const GL_Shader&) = delete;
    ~GL_Shader() override;

    Shader* clone() const override;
    /// The shader the context made from the effect file, which every clone of it and of its clones keeps.
    Shader* prototype() override { return m_prototype ? m_prototype.get() : this; }

    void setTechnique(const char* name) override;
    bool hasTechnique(const char* name) const override;

    void setTexture(ParamType type, BaseTexture* texture) override;
    void setTexture(const char* name, BaseTexture* texture) override;
    void setMatrix(ParamType type, const math::float4x4& matrix) override;
    void setMatrix(const char* name, const math::float4x4& matrix) override;
    void setMatrixArray(ParamType type, math::float4x4** matrices, int count) override;
    /// Stores copies of the `count` matrices that `matrices` points to under `name` (a count of 0 or less
    /// stores an empty array).
    void setMatrixArray(const char* name, math::float4x4** matrices, int count);
    void setVector(ParamType type, const math::float4& vector) override;
    void setVector(const char* name, const math::float4& vector) override;
    void setFloat(ParamType type, float value) override;
    void setFloat(const char* name, float value) override;

    BaseTexture* getTexture(const char* name) const override;
    math::float4x4 getMatrix(const char* name) const override;
    math::float4 getVector(const char* name) const override;
    float getFloat(const char* name) const override;

    /// 0 when the shader is disabled or the selected technique does not exist; otherwise flushes the
    /// context's pending 2D batch and answers the technique's number of passes.
    int begin() override;
    /// Begins pass `pass` of the selected technique (GL_Pass::begin()) and sends every stored parameter
    /// to its program by name: floats, vectors, matrices, textures (the n-th texture set on the shader on
    /// texture unit n), matrix arrays. A pass number that names no pass of the selected technique begins
    /// nothing.
    void beginPass(int pass) override;
    /// Ends the current pass, if any.
    void endPass() override;
    void end() override;

    void setName(const std::string& name) override { m_name = name; }
    void setSort(SortType sort) override { m_sort = sort; }
    int priority() const override { return m_priority; }
    SortType sort() const override { return m_sort; }
    bool enabled() const override { return m_enabled; }
    const std::string& name() const override { return m_name; }

    /// Appends a technique; the shader keeps a reference.
    void addTechnique(GL_Technique* technique);
    /// Technique `index`, or null when there is none.
    GL_Technique* getTechnique(int index) const;
    int techniqueCount() const { return static_cast<int>(m_techniques.size()); }
    /// The selected technique's position, -1 when none is selected.
    int techniqueIndex() const { return m_techniqueIndex; }

    /// Handles a file-level effect property. The key is compared in lower case: "priority" takes a
    /// decimal number kept as a signed 8-bit value (200 reads back as -56; no digits give 0); "sort" takes
    /// "none", "backtofront", "fronttoback", "insideout" or "outsidein" in any case.
    /// @throws gr::GraphicsException "Unknown sort mode <value>" or "Unknown property for shader: <key>".
    void addProperty(const std::string& key, const std::string& value);

    const std::string& filePath() const { return m_filePath; }
    void setFilePath(const std::string& filePath) { m_filePath = filePath; }
    int flags() const { return m_flags; }
    /// The context that made the shader; null once it went.
    GL_Context* context() const;

    /// Disables the shader and releases its techniques; names, properties and parameters stay.
    void reset();

private:
    template <class T>
    using List = std::vector<std::pair<std::string, T>>;

    template <class T>
    static void store(List<T>& list, const char* name, const T& value);
    template <class T>
    static const T* find(const List<T>& list, const char* name);

    std::vector<lang::Ptr<GL_Technique>> m_techniques;
    lang::Ptr<Shader> m_prototype; // null in the shader made from the file
    std::string m_name;
    std::string m_filePath;
    std::int32_t m_flags;
    SortType m_sort = SORT_NONE;
    std::int8_t m_priority = 0;
    int m_techniqueIndex = -1;
    GL_Pass* m_currentPass = nullptr;
    bool m_enabled = false;
    List<float> m_floats;
    List<math::float4> m_vectors;
    List<math::float4x4> m_matrices;
    List<std::vector<math::float4x4>> m_matrixArrays;
    List<BaseTexture*> m_textures;
};

} // namespace gr::gles2
