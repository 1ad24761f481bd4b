/*
 * Turns an effect file into the techniques, passes and programs of a GL_Shader. readEffect loads
 * the text, expands its includes, splits it into tokens with line numbers, and lets the effect
 * grammar drive a ShaderBuilder. The builder loads each GLSL file named by a pass through the same
 * include step, compiles it, and links the program when the pass ends. A parse error resets the
 * shader, so a half-built effect is not kept.
 */
#include "gr/gl/EffectGrammar.h"
#include "gr/gl/GLError.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <gr/GraphicsException.h>
#include <gr/gles2/GLTable.h>
#include <gr/gles2/GL_EffectParser.h>
#include <gr/gles2/GL_Pass.h>
#include <gr/gles2/GL_Shader.h>
#include <gr/gles2/GL_Shader_Platform.h>
#include <gr/gles2/GL_Technique.h>
#include <io/BundleInputStream.h>
#include <io/InputFile.h>
#include <io/InputStream.h>
#include <io/PathName.h>
#include <io/ReadBounds.h>
#include <lang/Format.h>
#include <string>

namespace gr::gles2 {

namespace {

constexpr char INCLUDE[] = "#include";
// Without the terminating zero, so 8.
constexpr std::size_t INCLUDE_LENGTH = sizeof INCLUDE - 1;

/// The bytes of the file `path`, without a terminator: an absolute path names a file of the file system
/// (an installed engine's shaders), read through the opener within its bound, any other a file of the
/// bundle.
std::vector<unsigned char> readBundleFile(const std::string& path) {
    if (!path.empty() && path[0] == '/') {
        const std::string bytes = io::readInputFile(path, io::bounds::EFFECT_FILE);
        return std::vector<unsigned char>(bytes.begin(), bytes.end());
    }
    io::BundleInputStream stream(path, io::BundleInputStream::READMODE_DEFAULT);
    return io::toVector(stream);
}

// The terminating zero counts as a separator so that a token at the very end of the text is closed
// as well.
bool isSeparator(char c) {
    return c == '\0' || c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// These characters end the token before them and become tokens of their own, so "a=b" needs no
// spaces.
bool isStructure(char c) {
    return c == '#' || c == ';' || c == '=' || c == '{' || c == '}';
}

/// Builds a shader's techniques, passes and programs from the statements of its effect file.
class ShaderBuilder : public detail::EffectBuilder {
public:
    // Shader files are named relative to the folder of the effect file, hence the parent path.
    ShaderBuilder(GL_Shader& shader, const std::string& path)
        : m_shader(shader), m_directory(io::PathName(path).parent().path()) {}

    ShaderBuilder(const ShaderBuilder&) = delete;
    ShaderBuilder& operator=(const ShaderBuilder&) = delete;

    void property(const std::string& key, const std::string& value) override {
        m_shader.addProperty(key, value);
    }

    // The directive's own word is ignored. ENABLE_MOVEUV gives TEX0_OFFSET a zero starting value;
    // other arguments have no effect.
    void directive(const std::string&, const std::string& argument) override {
        if (argument == "ENABLE_MOVEUV")
            m_shader.setVector("TEX0_OFFSET", math::float4(0.0f, 0.0f, 0.0f, 0.0f));
    }

    // The technique joins the shader before its passes are read, so after an error it is
    // readEffect's reset that clears it away.
    void beginTechnique(const std::string& name) override {
        m_technique = new GL_Technique(name);
        m_shader.addTechnique(m_technique.get());
    }

    // The shader names start at 0 so that a pass cannot link with shaders of the pass before it.
    void beginPass(const std::string& name) override {
        m_pass = new GL_Pass(name);
        m_technique->addPass(m_pass.get());
        m_vertexShader = 0;
        m_pixelShader = 0;
    }

    // Needs an open pass. The new shader is compiled before the replaced one is deleted, so if
    // compiling throws, the program still names an existing object.
    void vertexShader(const std::string& value, const std::vector<std::string>& lines) override {
        GL_Shader_Platform* program = m_pass->program();
        const GLuint shader = compile(value, lines, &GL_Shader_Platform::compileVertexShader);
        deleteReplaced(program->vertexShader());
        program->setVertexShader(shader);
        m_vertexShader = shader;
    }

    void pixelShader(const std::string& value, const std::vector<std::string>& lines) override {
        GL_Shader_Platform* program = m_pass->program();
        const GLuint shader = compile(value, lines, &GL_Shader_Platform::compilePixelShader);
        deleteReplaced(program->pixelShader());
        program->setPixelShader(shader);
        m_pixelShader = shader;
    }

    void passProperty(const std::string& key, const std::string& value) override {
        m_pass->addProperty(key, value);
    }

    // Linking waits until here because the two shaders may come in either order. The program
    // object is read after linking and stored in the pass's state, and a shader the pass did not
    // name is handed over as 0.
    void endPass() override {
        GL_Shader_Platform* program = m_pass->program();
        program->createShaderProgram(m_vertexShader, m_pixelShader);
        m_pass->getState().program = program->getProgramObject();
        m_vertexShader = 0;
        m_pixelShader = 0;
        m_pass = nullptr;
    }

    void endTechnique() override { m_technique = nullptr; }

private:
    using Compiler = GLuint (*)(const std::vector<char>& text, const std::string& path);

    /// Loads the GLSL file `value` of the effect's folder with `lines` in front and compiles it.
    GLuint compile(const std::string& value, const std::vector<std::string>& lines, Compiler compiler) const {
        // `value` is resolved against the effect's folder, and the compiler gets the full path
        // along with the text.
        const std::string file = io::PathName(m_directory, value).path();
        std::vector<char> text;
        GL_EffectParser::loadAndPreProcess(file, lines, text);
        return compiler(text, file);
    }

    /// A pass that names a shader file a second time keeps the later one; the earlier object goes.
    static void deleteReplaced(GLuint shader) {
        // 0 means that the pass had no shader of this kind yet.
        if (!shader)
            return;
        gl().deleteShader(shader);
        ZELMAR_GL_CHECK();
    }

    GL_Shader& m_shader;
    const std::string m_directory;
    // Set between the begin and end calls and null outside them; passProperty and the shader
    // methods use m_pass without checking it.
    lang::Ptr<GL_Technique> m_technique;
    lang::Ptr<GL_Pass> m_pass;
    GLuint m_vertexShader = 0;
    GLuint m_pixelShader = 0;
};

} // namespace

void GL_EffectParser::readEffect(GL_Context* context, const std::string& name, const std::string& path,
                                 GL_Shader* shader) {
    std::vector<char> text;
    // Loading and tokenizing happen outside the try block: if they throw, the shader has not been
    // touched and needs no reset.
    loadAndPreProcess(path, {}, text);
    std::vector<std::string> tokens;
    std::vector<int> lines;
    tokenize(text.data(), tokens, lines);
    try {
        parse(context, path, tokens, lines, shader);
    } catch (const lang::Exception& error) {
        shader->reset();
        throw GraphicsException(lang::Format("Error in effect: {0}\n\n{1}", path, error.what()));
    }
    // Reached after a successful parse, so a failed effect does not give the shader its name and
    // path.
    shader->setName(name);
    shader->setFilePath(path);
}

// `tokens` and `lines` run in parallel: lines[i] is the line on which tokens[i] starts.
void GL_EffectParser::parse(GL_Context*, const std::string& path, std::vector<std::string>& tokens,
                            std::vector<int>& lines, GL_Shader* shader) {
    ShaderBuilder builder(*shader, path);
    detail::parseEffectTokens(tokens, lines, builder);
}

// Builds the text as the given lines, each with a newline, then the file, then a terminating zero,
// and expands includes last. A line "#define A 1" adds 11 characters and the newline, 12 bytes, in
// front of the file.
void GL_EffectParser::loadAndPreProcess(const std::string& path, const std::vector<std::string>& lines,
                                        std::vector<char>& text) {
    const std::vector<unsigned char> bytes = readBundleFile(path);
    std::size_t prefix = 0;
    for (const std::string& line : lines)
        prefix += line.size() + 1;

    text.clear();
    text.reserve(prefix + bytes.size() + 1);
    for (const std::string& line : lines) {
        text.insert(text.end(), line.begin(), line.end());
        text.push_back('\n');
    }
    text.insert(text.end(), bytes.begin(), bytes.end());
    text.push_back('\0');
    parseIncludes(text, path);
}

// Replaces one include at a time and searches again from the top, so includes inside included
// files are expanded as well. Their names are resolved against the folder of `path`, not of the
// file that contains them. Each file may come once; this ends the loop on a cycle, and it also
// rejects a second include of the same file that is no cycle.
void GL_EffectParser::parseIncludes(std::vector<char>& text, const std::string& path) {
    // The search uses C string functions and would run past the buffer without a terminator.
    if (text.empty() || text.back() != '\0')
        text.push_back('\0');

    const io::PathName file(path);
    const std::string directory = file.parent().path();
    // A file comes once, whatever the spelling of its name ("./m.glsl", ".//m.glsl").
    const auto normalised = [](const std::string& name) {
        return std::filesystem::path(name).lexically_normal().string();
    };
    // The file itself is on the list from the start, so including itself is an error.
    std::vector<std::string> seen{normalised(file.path())};

    std::string name;
    const char* start = nullptr;
    const char* end = nullptr;
    while (findIncludeFilename(text.data(), path, name, start, end)) {
        const std::string includedPath = io::PathName(directory, name).path();
        const std::string includedFile = normalised(includedPath);
        if (std::find(seen.begin(), seen.end(), includedFile) != seen.end())
            throw GraphicsException(lang::Format(
                "File {0} contains cyclic dependencies ({1}) which are not supported!", path, name));
        seen.push_back(includedFile);

        const std::vector<unsigned char> included = readBundleFile(includedPath);
        // Checked before the text grows, with the directive taken off: 1000 bytes less a directive
        // of 20 plus a file of 500 give 1480. The terminator is counted too.
        if (text.size() - static_cast<std::size_t>(end - start) + included.size() > io::bounds::EFFECT_FILE)
            throw GraphicsException(lang::Format("File {0}: Includes expand to more than {1} bytes!", path,
                                                 std::to_string(io::bounds::EFFECT_FILE)));
        // `start` and `end` point into the buffer and become invalid once it changes, so both are
        // turned into iterators first; the next search sets them anew.
        const auto first = text.begin() + (start - text.data());
        const auto last = text.begin() + (end - text.data());
        const auto at = text.erase(first, last);
        text.insert(at, included.begin(), included.end());
    }
}

// Finds the first include and reports its quoted name and the range to replace. The range runs to
// the end of the line without the line break: for `#include "a.glsl" x` the name is a.glsl and the
// trailing x is replaced too. The outputs are set just when the result is true.
bool GL_EffectParser::findIncludeFilename(const char* text, const std::string& file, std::string& name,
                                          const char*& start, const char*& end) {
    const char* directive = std::strstr(text, INCLUDE);
    if (!directive)
        return false;

    const char* afterWord = directive + INCLUDE_LENGTH;
    const char* lineEnd = afterWord + std::strcspn(afterWord, "\n\r");
    // strchr looks beyond the line, so a quote found on a later line has to be rejected by the
    // comparisons with lineEnd.
    const char* open = std::strchr(afterWord, '"');
    const char* close = open ? std::strchr(open + 1, '"') : nullptr;
    if (!open || open >= lineEnd || !close || close > lineEnd)
        throw GraphicsException(lang::Format("File {0}: Malformed #include!", file));

    name.assign(open + 1, close);
    start = directive;
    end = lineEnd;
    return true;
}

void GL_EffectParser::tokenize(const char* text, std::vector<std::string>& tokens, std::vector<int>& lines) {
    int line = 1;
    const char* run = nullptr;
    int runLine = 0;
    for (const char* c = text;; ++c) {
        const bool separator = isSeparator(*c);
        const bool structure = isStructure(*c);
        if (separator || structure) {
            if (run) {
                tokens.emplace_back(run, c);
                lines.push_back(runLine);
                run = nullptr;
            }
            if (structure) {
                tokens.emplace_back(1, *c);
                lines.push_back(line);
            }
        } else if (!run) {
            run = c;
            runLine = line;
        }
        // The end is tested after the token handling, so the last token is stored before the loop
        // stops.
        if (*c == '\0')
            break;
        // Counted after the token is stored, so a token ended by a line break keeps its own line.
        if (*c == '\n')
            ++line;
    }
}

} // namespace gr::gles2
