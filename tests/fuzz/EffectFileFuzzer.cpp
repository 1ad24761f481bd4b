// Reads arbitrary bytes as an effect file: each input is written as "e.fx" into a bundle folder made for
// this run, beside a few GLSL include files, then loaded with its includes expanded, split into tokens and
// walked by the effect grammar with a builder that only checks what it is told. A bad effect must fail
// with gr::GraphicsException or io::IOException; any other exception escapes and counts as a crash.
//
// Registered beside the other fuzz targets (tests/fuzz/CMakeLists.txt) as
//     zelmar_fuzzer(effect_file_fuzzer EffectFileFuzzer.cpp Zelmar::gr)
//     target_include_directories(effect_file_fuzzer PRIVATE ${PROJECT_SOURCE_DIR}/engine/source)
// with its seeds in corpus/effect_file/.

#include "gr/gl/EffectGrammar.h"

#include "ScratchFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gr/GraphicsException.h>
#include <gr/gles2/GL_EffectParser.h>
#include <io/DirectoryRoots.h>
#include <io/IOException.h>
#include <stdlib.h>
#include <string>
#include <vector>

namespace {

/// Checks the order of the statements: blocks open and close in pairs and hold only what they may.
class CheckingBuilder : public gr::gles2::detail::EffectBuilder {
public:
    void property(const std::string& key, const std::string& value) override {
        expect(m_depth == 0 && !key.empty() && !value.empty());
    }
    void directive(const std::string& word, const std::string& argument) override {
        expect((word == "define" || word == "pragma" || word == "version") && !argument.empty());
    }
    void beginTechnique(const std::string& name) override {
        expect(m_depth == 0 && !name.empty());
        m_depth = 1;
    }
    void beginPass(const std::string& name) override {
        expect(m_depth == 1 && !name.empty());
        m_depth = 2;
        m_vertex = m_pixel = false;
    }
    void vertexShader(const std::string& value, const std::vector<std::string>&) override {
        expect(m_depth == 2 && !value.empty());
        m_vertex = true;
    }
    void pixelShader(const std::string& value, const std::vector<std::string>&) override {
        expect(m_depth == 2 && !value.empty());
        m_pixel = true;
    }
    void passProperty(const std::string& key, const std::string& value) override {
        expect(m_depth == 2 && !key.empty() && !value.empty());
    }
    void endPass() override {
        expect(m_depth == 2 && m_vertex && m_pixel);
        m_depth = 1;
    }
    void endTechnique() override {
        expect(m_depth == 1);
        m_depth = 0;
    }
    /// Called after a successful walk.
    void finish() const { expect(m_depth == 0); }

private:
    static void expect(bool condition) {
        if (!condition)
            std::abort();
    }

    int m_depth = 0;
    bool m_vertex = false;
    bool m_pixel = false;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::filesystem::path& folder = fuzz::makeScratchFolder("zelmar-effect-fuzz");
    io::detail::setBundlePath(folder.string() + "/");
    fuzz::writeScratchFile("inc.glsl", "#define FROM_INCLUDE\n");
    fuzz::writeScratchFile("nested.glsl", "#include \"inc.glsl\"\nvoid nested() {}\n");
    fuzz::writeScratchFile("self.glsl", "#include \"self.glsl\"\n");
    fuzz::writeScratchFile("color.vert",
                           "attribute vec4 DT_POSITION;\nvoid main() { gl_Position = DT_POSITION; }\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::writeScratchFile("e.fx", std::string(reinterpret_cast<const char*>(data), size));

    std::vector<char> text;
    try {
        gr::gles2::GL_EffectParser::loadAndPreProcess("e.fx", {"#define FUZZ"}, text);
    } catch (const gr::GraphicsException&) {
        return 0;
    } catch (const io::IOException&) {
        return 0;
    }
    if (text.empty() || text.back() != '\0')
        std::abort();

    std::vector<std::string> tokens;
    std::vector<int> lines;
    gr::gles2::GL_EffectParser::tokenize(text.data(), tokens, lines);
    if (tokens.size() != lines.size())
        std::abort();
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].empty() || lines[i] < 1 || (i > 0 && lines[i] < lines[i - 1]))
            std::abort();
    }

    CheckingBuilder builder;
    try {
        gr::gles2::detail::parseEffectTokens(tokens, lines, builder);
    } catch (const gr::GraphicsException&) {
        return 0;
    }
    builder.finish();
    return 0;
}
