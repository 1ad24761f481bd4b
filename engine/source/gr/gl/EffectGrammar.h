#pragma once

#include <string>
#include <vector>

namespace gr::gles2::detail {

/// What the effect grammar finds, in file order. The GL shader builder turns it into techniques, passes and
/// programs; tests record it.
class EffectBuilder {
public:
    virtual ~EffectBuilder() = default;

    /// A file-level "key = value;".
    virtual void property(const std::string& key, const std::string& value) = 0;
    /// A "#define", "#pragma" or "#version" directive with its one argument, just recorded.
    virtual void directive(const std::string& word, const std::string& argument) = 0;
    /// "technique name {".
    virtual void beginTechnique(const std::string& name) = 0;
    /// "pass name {" inside the current technique.
    virtual void beginPass(const std::string& name) = 0;
    /// "VertexShader = value;" in the current pass; `lines` are the recorded directive lines of all open
    /// blocks, outermost first.
    virtual void vertexShader(const std::string& value, const std::vector<std::string>& lines) = 0;
    /// "PixelShader = value;", as vertexShader().
    virtual void pixelShader(const std::string& value, const std::vector<std::string>& lines) = 0;
    /// Any other "key = value;" in the current pass.
    virtual void passProperty(const std::string& key, const std::string& value) = 0;
    /// The "}" of a pass that named both shaders.
    virtual void endPass() = 0;
    /// The "}" of a technique.
    virtual void endTechnique() = 0;
};

/// Walks the tokens of an effect file (GL_EffectParser::tokenize()) and reports its statements to
/// `builder`, handling the preprocessor directives and the blocks' recorded lines itself.
/// @throws gr::GraphicsException for a grammar or directive error ("Line <n>: ..."), and whatever the
///         builder throws.
void parseEffectTokens(const std::vector<std::string>& tokens, const std::vector<int>& lines,
                       EffectBuilder& builder);

} // namespace gr::gles2::detail
