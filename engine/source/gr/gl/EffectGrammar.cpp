/*
 * Checks the tokens of an effect file against its grammar and reports each statement to the
 * builder as soon as it has been checked. Statements stand at one of three depths, file, technique
 * or pass; the walker's state picks the handler, which answers the position of the next statement.
 * Directives are taken between statements at any depth. Their text is kept per open block, both to
 * decide "#ifdef" and to go along with each shader. The first error throws, so the builder may
 * have received part of the file by then.
 */
#include "gr/gl/EffectGrammar.h"

#include <cstddef>
#include <gr/GraphicsException.h>
#include <lang/Format.h>

namespace gr::gles2::detail {

namespace {

enum State { FILE_LEVEL = 0, TECHNIQUE_LEVEL = 1, PASS_LEVEL = 2 };

// Punctuation counts only as a token of its own: ";" is structure, while "a;" would pass as a name
// or value.
bool isStructure(const std::string& token) {
    return token.size() == 1 &&
           (token[0] == '#' || token[0] == ';' || token[0] == '=' || token[0] == '{' || token[0] == '}');
}

// Keeps references to the tokens, the lines and the builder, so all three must outlive it. The
// scope list starts with one entry, the file's, which no closing brace removes; that keeps
// m_scopes.back() valid at every depth.
class Walker {
public:
    Walker(const std::vector<std::string>& tokens, const std::vector<int>& lines, EffectBuilder& builder)
        : m_tokens(tokens), m_lines(lines), m_builder(builder), m_scopes(1) {}

    void run() {
        std::size_t i = 0;
        while (i < m_tokens.size()) {
            const std::string& token = m_tokens[i];
            // Tested before the state, so that a directive may stand between statements at every
            // level. A "#" in the middle of a statement does not get here: it fails that
            // statement's own checks.
            if (token == "#") {
                i = directive(i);
                continue;
            }
            switch (m_state) {
            case FILE_LEVEL:
                i = fileStatement(i);
                break;
            case TECHNIQUE_LEVEL:
                i = techniqueStatement(i);
                break;
            default:
                i = passStatement(i);
                break;
            }
        }
        // Each closing brace leads one level back towards the file, so any other state at the end
        // means a block was left open.
        if (m_state != FILE_LEVEL)
            throw GraphicsException(lang::Format("Unexpected EOF while parsing file"));
    }

private:
    bool has(std::size_t i) const { return i < m_tokens.size(); }

    /// The line of token i as the plain number every message starts with.
    std::string line(std::size_t i) const { return std::to_string(i < m_lines.size() ? m_lines[i] : 0); }

    [[noreturn]] void fail(std::size_t i, const char* pattern) const {
        throw GraphicsException(lang::Format(pattern, line(i)));
    }

    [[noreturn]] void fail(std::size_t i, const char* pattern, const std::string& argument) const {
        throw GraphicsException(lang::Format(pattern, line(i), argument));
    }

    std::size_t fileStatement(std::size_t i) {
        const std::string& token = m_tokens[i];
        // The word opens a block wherever a file-level statement starts, so no property can bear
        // this name: "technique = x;" fails in openBlock() on the name "=".
        if (token == "technique") {
            openBlock(i, "technique");
            m_builder.beginTechnique(m_tokens[i + 1]);
            m_scopes.emplace_back();
            m_state = TECHNIQUE_LEVEL;
            return i + 3;
        }
        if (token == "}")
            fail(i, "Line {0}: Unexpected '{1}' encountered", token);
        // Makes sure that the four tokens exist and are in order, so the indexes up to i + 3 need
        // no further test.
        checkProperty(i, "Line {0}: Unexpected EOF while parsing property");
        m_builder.property(m_tokens[i], m_tokens[i + 2]);
        return i + 4;
    }

    std::size_t techniqueStatement(std::size_t i) {
        const std::string& token = m_tokens[i];
        if (token == "pass") {
            openBlock(i, "pass");
            m_builder.beginPass(m_tokens[i + 1]);
            m_scopes.emplace_back();
            m_vertexShader = false;
            m_pixelShader = false;
            m_state = PASS_LEVEL;
            return i + 3;
        }
        if (token == "}") {
            m_builder.endTechnique();
            // The block's recorded directives go with it: a "#define" inside one technique is
            // unknown in the next.
            m_scopes.pop_back();
            m_state = FILE_LEVEL;
            return i + 1;
        }
        fail(i, "Line {0}: Unexpected token '{1}', expecting 'pass'", token);
    }

    std::size_t passStatement(std::size_t i) {
        if (m_tokens[i] == "}") {
            // Both flags are cleared when a pass opens, so each pass has to name its own two
            // shaders.
            if (!m_vertexShader)
                fail(i, "Line {0}: Pass missing vertex shader!");
            if (!m_pixelShader)
                fail(i, "Line {0}: Pass missing pixel shader!");
            m_builder.endPass();
            m_scopes.pop_back();
            m_vertexShader = false;
            m_pixelShader = false;
            m_state = TECHNIQUE_LEVEL;
            return i + 1;
        }
        checkProperty(i, "Line {0}: Unexpected EOF while parsing pass property");
        const std::string& key = m_tokens[i];
        const std::string& value = m_tokens[i + 2];
        if (key == "VertexShader") {
            // The lines are gathered at this moment: a "#define" between the VertexShader and
            // PixelShader statements reaches the pixel shader only.
            m_builder.vertexShader(value, recordedLines());
            m_vertexShader = true;
        } else if (key == "PixelShader") {
            m_builder.pixelShader(value, recordedLines());
            m_pixelShader = true;
        } else {
            m_builder.passProperty(key, value);
        }
        return i + 4;
    }

    /// Checks "<keyword> name {" at i.
    void openBlock(std::size_t i, const std::string& keyword) const {
        // Comes first because the tests below read tokens i + 1 and i + 2.
        if (!has(i + 2))
            fail(i, "Line {0}: Unexpected EOF while parsing '{1}'", keyword);
        if (isStructure(m_tokens[i + 1]))
            throw GraphicsException(lang::Format("Line {0}: Malformed or missing name '{1}' for '{2}'",
                                                 line(i), m_tokens[i + 1], keyword));
        // The brace is passed as an argument, since braces in the pattern itself mark
        // placeholders.
        if (m_tokens[i + 2] != "{")
            throw GraphicsException(
                lang::Format("Line {0}: Expected '{1}' instead of: {2}", line(i), "{", m_tokens[i + 2]));
    }

    /// Checks "name = value ;" at i.
    void checkProperty(std::size_t i, const char* eofMessage) const {
        // Comes first to keep the reads below in range, so a statement cut short by the end of the
        // file is reported as such even if one of its tokens is malformed too.
        if (!has(i + 3))
            fail(i, eofMessage);
        if (isStructure(m_tokens[i]))
            fail(i, "Line {0}: Malformed name '{1}' for property!", m_tokens[i]);
        if (m_tokens[i + 1] != "=")
            fail(i, "Line {0}: Malformed property! Expecting '=' instead of {1}", m_tokens[i + 1]);
        if (isStructure(m_tokens[i + 2]))
            fail(i, "Line {0}: Malformed value '{1}' for property!", m_tokens[i + 2]);
        if (m_tokens[i + 3] != ";")
            fail(i, "Line {0}: Malformed property! Expecting ';' instead of {1}", m_tokens[i + 3]);
    }

    /// Handles the directive whose "#" is token i; answers the position of the next statement.
    std::size_t directive(std::size_t i) {
        static const char* const eof = "Line {0}: Unexpected EOF while parsing pre-prosessor directive";
        if (!has(i + 1))
            fail(i, eof);
        const std::string& word = m_tokens[i + 1];
        if (word == "define" || word == "pragma" || word == "version") {
            if (!has(i + 2))
                fail(i, eof);
            const std::string& argument = m_tokens[i + 2];
            // Stored as one line, such as "#define FOG", in the innermost open block. isDefined()
            // depends on this exact spacing.
            m_scopes.back().push_back("#" + word + " " + argument);
            m_builder.directive(word, argument);
            return i + 3;
        }
        if (word == "ifdef") {
            if (!has(i + 2))
                fail(i, eof);
            // When the name is defined, the walk simply goes on with the section's statements;
            // otherwise skip() looks for the "else" or "endif" that ends it.
            if (isDefined(m_tokens[i + 2]))
                return i + 3;
            return skip(i + 3, true);
        }
        // Reached only at the end of a branch that was walked, so the other branch is passed over
        // up to its "endif".
        if (word == "else")
            return skip(i + 2, false);
        if (word == "endif")
            return i + 2;
        fail(i, "Line {0}: Unsupported pre-prosessor directive {1}", word);
    }

    /// Skips a conditional section from token i on, nested sections included; answers the position after
    /// the "endif" (or, with `stopAtElse`, the "else") that ends it, or the end of the tokens.
    std::size_t skip(std::size_t i, bool stopAtElse) const {
        // Counts the nested sections still open. In "ifdef B … endif … endif" the inner "ifdef"
        // raises it to 1, the first "endif" brings it back to 0 and the second one ends the skip.
        // An "else" at depth 1 belongs to the nested section and is passed over.
        int depth = 0;
        for (; i < m_tokens.size(); ++i) {
            const std::string& token = m_tokens[i];
            if (depth <= 0 && (token == "endif" || (stopAtElse && token == "else")))
                return i + 1;
            if (token == "ifdef")
                ++depth;
            else if (token == "endif")
                --depth;
        }
        return i;
    }

    // Compares from offset 8, the length of "#define ", so the line "#define FOG" answers to the
    // name FOG. The size test keeps compare() from throwing on a start beyond the end of the line.
    bool isDefined(const std::string& name) const {
        for (const std::vector<std::string>& scope : m_scopes)
            for (const std::string& recorded : scope)
                if (recorded.size() >= 8 && recorded.compare(8, std::string::npos, name) == 0)
                    return true;
        return false;
    }

    std::vector<std::string> recordedLines() const {
        std::vector<std::string> all;
        for (const std::vector<std::string>& scope : m_scopes)
            all.insert(all.end(), scope.begin(), scope.end());
        return all;
    }

    const std::vector<std::string>& m_tokens;
    const std::vector<int>& m_lines;
    EffectBuilder& m_builder;
    std::vector<std::vector<std::string>> m_scopes;
    State m_state = FILE_LEVEL;
    bool m_vertexShader = false;
    bool m_pixelShader = false;
};

} // namespace

void parseEffectTokens(const std::vector<std::string>& tokens, const std::vector<int>& lines,
                       EffectBuilder& builder) {
    Walker(tokens, lines, builder).run();
}

} // namespace gr::gles2::detail
