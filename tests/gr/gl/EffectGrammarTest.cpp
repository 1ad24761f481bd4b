/*
 * Checks the effect grammar without a GL context, by turning the parser's callbacks into lines of
 * text. An effect string is tokenized, the tokens and their line numbers go to parseEffectTokens,
 * and a recording builder collects one event per callback. Tests compare the whole event list, so
 * order, missing events and extra events all count, or they compare the message of the exception
 * thrown. Between them they cover statement order, the scope of directives, conditional sections
 * and malformed input.
 */
#include "gr/gl/EffectGrammar.h"

#include "support/ExceptionMessage.h"

#include <gr/GraphicsException.h>
#include <gr/gles2/GL_EffectParser.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using gr::gles2::GL_EffectParser;

namespace {

/// Records every statement as one line of text.
class Recorder : public gr::gles2::detail::EffectBuilder {
public:
    // In callback order. The texts are a format private to these tests, so a change to one of the
    // methods below means changing the expected lists as well.
    std::vector<std::string> events;

    void property(const std::string& key, const std::string& value) override {
        events.push_back("property " + key + "=" + value);
    }
    // The "#" is put back here because the word arrives without it: "#define A" comes as "define"
    // and "A".
    void directive(const std::string& word, const std::string& argument) override {
        events.push_back("#" + word + " " + argument);
    }
    void beginTechnique(const std::string& name) override { events.push_back("technique " + name); }
    void beginPass(const std::string& name) override { events.push_back("pass " + name); }
    // `lines` holds the directives in force when the shader statement is reached; they are
    // appended to the event so that tests can see their scope.
    void vertexShader(const std::string& value, const std::vector<std::string>& lines) override {
        events.push_back("vertex " + value + withLines(lines));
    }
    void pixelShader(const std::string& value, const std::vector<std::string>& lines) override {
        events.push_back("pixel " + value + withLines(lines));
    }
    // Settings inside a pass are written as "state" and those outside a technique as "property",
    // which shows which callback the parser chose.
    void passProperty(const std::string& key, const std::string& value) override {
        events.push_back("state " + key + "=" + value);
    }
    void endPass() override { events.push_back("end pass"); }
    void endTechnique() override { events.push_back("end technique"); }

private:
    static std::string withLines(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines)
            text += " [" + line + "]";
        return text;
    }
};

// `lines` is filled alongside `tokens` and lets the parser name a line in its errors. An exception
// passes straight through, and the events recorded up to then are lost with the recorder.
std::vector<std::string> eventsOf(const std::string& effect) {
    std::vector<std::string> tokens;
    std::vector<int> lines;
    GL_EffectParser::tokenize(effect.c_str(), tokens, lines);
    Recorder recorder;
    gr::gles2::detail::parseEffectTokens(tokens, lines, recorder);
    return recorder.events;
}

// Runs the same path as eventsOf() and keeps only the message, so a test of an error does not see
// which statements came before it.
std::string errorOf(const std::string& effect) {
    return support::messageOf<gr::GraphicsException>([&] { eventsOf(effect); });
}

using Events = std::vector<std::string>;

// Statements are reported as they are met, not gathered by kind: the second VertexShader of P0
// gives a second event, P1 may name its pixel shader first, and a property may follow a technique.
// Quotes stay part of the value, and a technique without passes is accepted.
TEST(EffectGrammarTest, ReportsStatementsInFileOrder) {
    const char* effect = "priority = 200;\n"
                         "technique Default {\n"
                         "  pass P0 {\n"
                         "    VertexShader = a.vert;\n"
                         "    PixelShader = \"a.frag\";\n"
                         "    EnableBlending = TRUE;\n"
                         "    VertexShader = b.vert;\n"
                         "  }\n"
                         "  pass P1 { PixelShader=c.frag; VertexShader=c.vert; }\n"
                         "}\n"
                         "sort = FrontToBack;\n"
                         "technique Second { }\n";
    EXPECT_EQ(eventsOf(effect),
              (Events{"property priority=200", "technique Default", "pass P0", "vertex a.vert",
                      "pixel \"a.frag\"", "state EnableBlending=TRUE", "vertex b.vert", "end pass", "pass P1",
                      "pixel c.frag", "vertex c.vert", "end pass", "end technique",
                      "property sort=FrontToBack", "technique Second", "end technique"}));
    // Empty input and input of nothing but whitespace give no events and no error.
    EXPECT_EQ(eventsOf(""), Events{});
    EXPECT_EQ(eventsOf(" \n\t"), Events{});
}

// A directive holds from where it stands to the end of its enclosing block, and shader statements
// receive those of the file, the technique and the pass, outermost first.
TEST(EffectGrammarTest, RecordsDirectiveLinesPerBlock) {
    const char* effect = "#define A\n"
                         "technique T {\n"
                         "  #pragma B\n"
                         "  pass P {\n"
                         "    VertexShader = v;\n"
                         "    #define C\n"
                         "    PixelShader = p;\n"
                         "  }\n"
                         "  pass Q { #version 100 VertexShader = v; PixelShader = p; }\n"
                         "}\n"
                         "technique U { pass R { VertexShader = v; PixelShader = p; } }\n";
    EXPECT_EQ(eventsOf(effect), (Events{"#define A",
                                        "technique T",
                                        "#pragma B",
                                        "pass P",
                                        "vertex v [#define A] [#pragma B]",
                                        "#define C",
                                        "pixel p [#define A] [#pragma B] [#define C]",
                                        "end pass",
                                        "pass Q",
                                        "#version 100",
                                        "vertex v [#define A] [#pragma B] [#version 100]",
                                        "pixel p [#define A] [#pragma B] [#version 100]",
                                        "end pass",
                                        "end technique",
                                        "technique U",
                                        "pass R",
                                        "vertex v [#define A]",
                                        "pixel p [#define A]",
                                        "end pass",
                                        "end technique"}));
}

TEST(EffectGrammarTest, DirectivesTakeExactlyOneArgument) {
    // "#define N 1" records "#define N"; the value 1 then starts the next statement.
    EXPECT_EQ(errorOf("#define N 1\n"), "Line 1: Unexpected EOF while parsing property");
    // The end of a line does not end a directive and is not needed after one: N is the argument,
    // and x already begins the property.
    EXPECT_EQ(eventsOf("#define N x = y;"), (Events{"#define N", "property x=y"}));
}

// Sections are resolved during parsing: #ifdef, #else and #endif leave no events of their own, and
// skipped statements leave none either.
TEST(EffectGrammarTest, ConditionalSections) {
    struct Case {
        const char* name;
        const char* effect;
        Events events;
    };
    // In the skipped nested row, F is undefined, so the skip passes over the inner #ifdef G with
    // its #else and #endif and resumes at the outer #else, leaving a=4. In the defined nested row,
    // G's #else part gives a=2, then a=3 follows, and the outer #else skips a=4. Reaching an #else
    // while parsing means the part before it was taken, which fits the last row, where a lone
    // #else skips to #endif.
    const Case cases[] = {
        {"defined",
         "#define F #ifdef F a=1; #else a=2; #endif b=3;",
         {"#define F", "property a=1", "property b=3"}},
        {"not defined", "#ifdef F a=1; #else a=2; #endif b=3;", {"property a=2", "property b=3"}},
        {"not defined without else", "#ifdef F a=1; #endif b=3;", {"property b=3"}},
        {"pragma defines", "#pragma F #ifdef F a=1; #endif", {"#pragma F", "property a=1"}},
        {"version does not define",
         "#version F #ifdef F a=1; #else a=2; #endif",
         {"#version F", "property a=2"}},
        {"nested sections of a skipped one are skipped whole",
         "#ifdef F #ifdef G a=1; #else a=2; #endif a=3; #else a=4; #endif",
         {"property a=4"}},
        {"nested sections inside the defined part",
         "#define F #ifdef F #ifdef G a=1; #else a=2; #endif a=3; #else a=4; #endif a=5;",
         {"#define F", "property a=2", "property a=3", "property a=5"}},
        {"definitions in a skipped section are not recorded",
         "#ifdef F #define G #endif #ifdef G a=1; #endif",
         {}},
        {"definition of a closed pass is gone",
         "technique T { pass P { #define F VertexShader=v; PixelShader=p; } pass Q { #ifdef F x=1; #endif "
         "VertexShader=v; PixelShader=p; } }",
         {"technique T", "pass P", "#define F", "vertex v [#define F]", "pixel p [#define F]", "end pass",
          "pass Q", "vertex v", "pixel p", "end pass", "end technique"}},
        {"unterminated skip runs to the end", "#ifdef F a=1;", {}},
        {"lone endif is consumed", "#endif a=1;", {"property a=1"}},
        {"lone else skips to the next endif", "#else a=1; #endif a=2;", {"property a=2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No row expects an exception, so even the unterminated and unpaired sections have to
        // parse to the end.
        EXPECT_EQ(eventsOf(c.effect), c.events);
    }
    // A skip compares the words alone: it stops at the name "else" of "else=1;" and resumes at "=".
    EXPECT_EQ(errorOf("#ifdef F else=1; a=2;"), "Line 1: Malformed name '=' for property!");
}

// Messages are compared whole, including their spelling and the line prefix, so rewording one in
// the parser breaks its row here.
TEST(EffectGrammarTest, ReportsErrorsWithTheStatementsLine) {
    struct Case {
        const char* effect;
        const char* message;
    };
    const Case cases[] = {
        {"a = b", "Line 1: Unexpected EOF while parsing property"},
        {"\npriority = 1", "Line 2: Unexpected EOF while parsing property"},
        {"= a b ;", "Line 1: Malformed name '=' for property!"},
        {"a b c ;", "Line 1: Malformed property! Expecting '=' instead of b"},
        {"a = ; ;", "Line 1: Malformed value ';' for property!"},
        {"a = b c", "Line 1: Malformed property! Expecting ';' instead of c"},
        {"\n\n}", "Line 3: Unexpected '}' encountered"},
        {"technique T", "Line 1: Unexpected EOF while parsing 'technique'"},
        {"technique { }", "Line 1: Malformed or missing name '{' for 'technique'"},
        {"technique T x", "Line 1: Expected '{' instead of: x"},
        {"technique T {", "Unexpected EOF while parsing file"},
        {"technique T {\n a = b;", "Line 2: Unexpected token 'a', expecting 'pass'"},
        {"technique T {\n pass P", "Line 2: Unexpected EOF while parsing 'pass'"},
        {"technique T { pass ; {", "Line 1: Malformed or missing name ';' for 'pass'"},
        {"technique T { pass P (", "Line 1: Expected '{' instead of: ("},
        {"technique T { pass P {\n\n VertexShader = v", "Line 3: Unexpected EOF while parsing pass property"},
        {"technique T { pass P { VertexShader v ; }",
         "Line 1: Malformed property! Expecting '=' instead of v"},
        {"technique T { pass P {\n PixelShader = p;\n }", "Line 3: Pass missing vertex shader!"},
        {"technique T { pass P { }", "Line 1: Pass missing vertex shader!"},
        {"technique T { pass P { VertexShader = v; } }", "Line 1: Pass missing pixel shader!"},
        {"technique T { pass P { VertexShader = v; PixelShader = p; }", "Unexpected EOF while parsing file"},
        {"\n#", "Line 2: Unexpected EOF while parsing pre-prosessor directive"},
        {"# define", "Line 1: Unexpected EOF while parsing pre-prosessor directive"},
        {"#ifdef", "Line 1: Unexpected EOF while parsing pre-prosessor directive"},
        {"\n\n# include x", "Line 3: Unsupported pre-prosessor directive include"},
        {"#undef X", "Line 1: Unsupported pre-prosessor directive undef"},
    };
    for (const Case& c : cases) {
        // The effect text itself labels a failure, as several rows expect the same message.
        SCOPED_TRACE(c.effect);
        EXPECT_EQ(errorOf(c.effect), c.message);
    }
}

} // namespace
