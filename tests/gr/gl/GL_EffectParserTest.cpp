/*
 * Feeds small effect texts to the parser and checks either the error message or the shader that
 * comes out. A test first stores its files with put, then calls load for a shader or loadError for
 * the message, where "nothing thrown" stands for success. colorPass supplies the text of a working
 * pass, with optional extra statements. Where a result shows only in GL, a CallCounter counts the
 * driver calls made by the load or by a draw.
 */
#include "gr/gl/EffectGLTest.h"

#include <gr/gles2/GL_EffectParser.h>
#include <gr/gles2/GL_State.h>
#include <io/IOException.h>
#include <string>

using gltest::CallCounter;
using gltest::colorPass;
using gr::gles2::GL_EffectParser;
using gr::gles2::GLFunction;

namespace {

class GL_EffectParserTest : public gltest::EffectGLTest {};

TEST_F(GL_EffectParserTest, WrapsEveryParseErrorWithTheEffectPath) {
    struct Case {
        const char* name;
        std::string effect;
        std::string message; // the whole message, or its start when it ends in "..."
    };
    const Case cases[] = {
        {"missing final brace", "technique Default {\n" + colorPass("P0"),
         "Error in effect: e.fx\n\nUnexpected EOF while parsing file"},
        {"pass with only a pixel shader",
         "technique Default {\n  pass P0 {\n    PixelShader = color.frag;\n  }\n}\n",
         "Error in effect: e.fx\n\nLine 4: Pass missing vertex shader!"},
        {"property without ';' at the end", "priority = 1",
         "Error in effect: e.fx\n\nLine 1: Unexpected EOF while parsing property"},
        {"unknown sort mode", "sort = Sideways;", "Error in effect: e.fx\n\nUnknown sort mode Sideways"},
        {"unknown shader property", "Colour = red;",
         "Error in effect: e.fx\n\nUnknown property for shader: Colour"},
        {"pass state value", "technique T {" + colorPass("P", "DepthFunc = lequal; ") + "}",
         "Error in effect: e.fx\n\nUnsupported value \"lequal\""},
        {"pass state key", "technique T {" + colorPass("P", "Wireframe = TRUE; ") + "}",
         "Error in effect: e.fx\n\nUnsupported key \"Wireframe\""},
        {"directive", "#undef X",
         "Error in effect: e.fx\n\nLine 1: Unsupported pre-prosessor directive undef"},
        {"vertex shader that does not compile",
         "technique T { pass P { VertexShader = bad.vert; PixelShader = color.frag; } }",
         "Error in effect: e.fx\n\nFailed to compile vertex shader: bad.vert\n\n..."},
        {"pixel shader that does not compile",
         "technique T { pass P { VertexShader = color.vert; PixelShader = bad.vert; } }",
         "Error in effect: e.fx\n\nFailed to compile fragment shader: bad.vert\n\n..."},
        {"programs that do not link",
         "technique T { pass P { VertexShader = color.vert; PixelShader = unfed.frag; } }",
         "Error in effect: e.fx\n\nFailed to link shader!\n\n..."},
        {"include error of a GLSL file",
         "technique T { pass P { VertexShader = badinclude.vert; PixelShader = color.frag; } }",
         "Error in effect: e.fx\n\nFile badinclude.vert: Malformed #include!"},
    };
    put("bad.vert", "this is not GLSL");
    // This compiles on its own and fails only at the link, because the vertex shader it is paired
    // with supplies no varying called unfed.
    put("unfed.frag",
        "precision mediump float;\nvarying vec4 unfed;\nvoid main() { gl_FragColor = unfed; }\n");
    put("badinclude.vert", "#include common.glsl\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put("e.fx", c.effect);
        const std::string message = loadError("e.fx");
        // The wording of a compile or link log depends on the driver, so those rows compare only
        // the start. The size check comes first because size() - 3 is unsigned and would wrap for
        // a shorter message.
        if (c.message.size() > 3 && c.message.compare(c.message.size() - 3, 3, "...") == 0)
            EXPECT_EQ(message.substr(0, c.message.size() - 3), c.message.substr(0, c.message.size() - 3));
        else
            EXPECT_EQ(message, c.message);
    }
}

TEST_F(GL_EffectParserTest, MissingGlslFilesAreWrappedButTheEffectsOwnErrorsAreNot) {
    // Shader file names are written without quotes. Here the quotes become part of the name, so no
    // such file is found, and the error is wrapped with the effect's path.
    put("e.fx", "technique T { pass P { VertexShader = \"color.vert\"; PixelShader = color.frag; } }");
    const std::string quoted = loadError("e.fx");
    EXPECT_EQ(quoted.rfind("Error in effect: e.fx\n\n", 0), 0u) << quoted;
    EXPECT_NE(quoted.find("\"color.vert\""), std::string::npos) << quoted;

    EXPECT_NE(support::messageOf<io::IOException>([&] { load("missing.fx"); }), "nothing thrown");
    // The same mistake inside badinclude.vert in the test above is reported with the "Error in
    // effect" prefix; in the effect file itself it is not.
    put("include.fx", "#include nothing-quoted\n");
    EXPECT_EQ(loadError("include.fx"), "File include.fx: Malformed #include!");
    put("cycle.fx", "#include \"cycle.fx\"\n");
    EXPECT_EQ(loadError("cycle.fx"),
              "File cycle.fx contains cyclic dependencies (cycle.fx) which are not supported!");
}

TEST_F(GL_EffectParserTest, LineNumbersCountIncludedLines) {
    put("three.inc", "priority = 1;\nsort = none;\npriority = 2;\n");
    put("e.fx", "#include \"three.inc\"\ntechnique T {\n  priority = 3;\n}\n");
    EXPECT_EQ(loadError("e.fx"),
              "Error in effect: e.fx\n\nLine 6: Unexpected token 'priority', expecting 'pass'");
}

TEST_F(GL_EffectParserTest, BuildsTechniquesAndPassesInFileOrder) {
    put("fx/color.vert", gltest::COLOR_VERT);
    put("fx/color.frag", gltest::COLOR_FRAG);
    // A file-level property may also stand between two techniques, as sort does here, and still
    // applies to the shader as a whole.
    put("fx/e.fx", "priority = -3;\n"
                   "technique First {\n" +
                       colorPass("A") + colorPass("B", "EnableBlending = TRUE; BlendFuncSrc = SRC_ALPHA; ") +
                       "}\n"
                       "sort = OutsideIn;\n"
                       "technique Second {\n" +
                       colorPass("C") + "}\n");
    lang::Ptr<gr::gles2::GL_Shader> shader = load("fx/e.fx");
    EXPECT_EQ(shader->name(), "e");
    EXPECT_EQ(shader->filePath(), "fx/e.fx");
    EXPECT_TRUE(shader->enabled());
    EXPECT_EQ(shader->techniqueIndex(), 0);
    EXPECT_EQ(shader->priority(), -3);
    EXPECT_EQ(shader->sort(), gr::Shader::SORT_OUTSIDE_IN);
    ASSERT_EQ(shader->techniqueCount(), 2);
    const gr::gles2::GL_Technique* first = shader->getTechnique(0);
    EXPECT_EQ(first->name(), "First");
    EXPECT_EQ(shader->getTechnique(1)->name(), "Second");
    ASSERT_EQ(first->passCount(), 2);
    EXPECT_EQ(first->getPass(0)->name(), "A");
    EXPECT_EQ(first->getPass(1)->name(), "B");

    const gr::gles2::GL_State& b = first->getPass(1)->getState();
    EXPECT_FALSE(b.cullingEnabled);
    EXPECT_FALSE(b.depthTestEnabled);
    EXPECT_TRUE(b.blendingEnabled);
    EXPECT_EQ(b.blendSource, static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_NE(b.program, 0u);
    EXPECT_EQ(b.program, first->getPass(1)->program()->getProgramObject());
    // Both passes come from the same helper, yet each has a program object of its own.
    EXPECT_NE(first->getPass(0)->getState().program, b.program);
    // begin answers the number of passes of the current technique, here 2 for First, not the 3 of
    // the whole effect.
    EXPECT_EQ(shader->begin(), 2);
    EXPECT_EQ(glErrors(), 0);
}

TEST_F(GL_EffectParserTest, AnEmptyEffectHasNoTechniques) {
    put("empty.fx", "");
    lang::Ptr<gr::gles2::GL_Shader> shader = load("empty.fx");
    EXPECT_EQ(shader->techniqueCount(), 0);
    EXPECT_EQ(shader->begin(), 0);
    // With no pass to run, begin must not flush the context.
    EXPECT_EQ(context.flushes, 0);
}

TEST_F(GL_EffectParserTest, RecordedLinesReachTheGlslOfTheirBlock) {
    // fog.vert compiles only where FOG is defined.
    put("fog.vert", std::string("#ifndef FOG\n#error FOG is not defined\n#endif\n") + gltest::COLOR_VERT);
    struct Case {
        const char* name;
        const char* effect;
        bool compiles;
    };
    // A definition reaches the shader files named after it in its own block or in a block inside
    // it, and ends when its block closes. Naming a file uses the lines recorded up to then, which
    // is why the fourth row fails. What follows "#define FOG" on the same line is still read as
    // statements, otherwise the pass scope row would lose its closing braces.
    const Case cases[] = {
        {"file scope",
         "#define FOG technique T { pass P { VertexShader = fog.vert; PixelShader = color.frag; } }", true},
        {"technique scope",
         "technique T { #define FOG pass P { VertexShader = fog.vert; PixelShader = color.frag; } }", true},
        {"pass scope",
         "technique T { pass P { #define FOG VertexShader = fog.vert; PixelShader = color.frag; } }", true},
        {"defined after the shader was named",
         "technique T { pass P { VertexShader = fog.vert; #define FOG PixelShader = color.frag; } }", false},
        {"definition of a closed pass",
         "technique T { pass P { #define FOG VertexShader = color.vert; PixelShader = color.frag; }"
         " pass Q { VertexShader = fog.vert; PixelShader = color.frag; } }",
         false},
        {"definition in a skipped section",
         "#ifdef NONE #define FOG #endif technique T { pass P { VertexShader = fog.vert; PixelShader = "
         "color.frag; } }",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put("e.fx", c.effect);
        const std::string message = loadError("e.fx");
        if (c.compiles)
            EXPECT_EQ(message, "nothing thrown");
        else
            EXPECT_EQ(message.rfind("Error in effect: e.fx\n\nFailed to compile vertex shader: fog.vert", 0),
                      0u)
                << message;
    }
}

TEST_F(GL_EffectParserTest, MoveUvDefinitionGivesTheTextureOffsetParameter) {
    put("offset.frag", "precision mediump float;\n"
                       "uniform vec4 TEX0_OFFSET;\n"
                       "void main() { gl_FragColor = TEX0_OFFSET; }\n");
    const std::string technique = "technique T { pass P { VertexShader = color.vert; PixelShader = "
                                  "offset.frag; EnableDepthTest = FALSE; } }";
    put("plain.fx", technique);
    // Both effects share one technique and one GLSL file that declares the uniform, so the
    // definition is the only difference between them.
    put("moving.fx", "#define ENABLE_MOVEUV\n" + technique);
    lang::Ptr<gr::gles2::GL_Primitive> quad = frameQuad(0);
    for (const char* name : {"plain.fx", "moving.fx"}) {
        SCOPED_TRACE(name);
        lang::Ptr<gr::gles2::GL_Shader> shader = load(name);
        CallCounter calls;
        draw(shader.get(), quad.get());
        EXPECT_EQ(calls(GLFunction::uniform4f), std::string(name) == "moving.fx" ? 1u : 0u);
    }
}

TEST_F(GL_EffectParserTest, ANamedShaderFileReplacesTheEarlierOne) {
    put("e.fx", "technique T { pass P { VertexShader = bad-but-unused.vert; VertexShader = color.vert; "
                "PixelShader = color.frag; } }");
    put("bad-but-unused.vert", "void main() { gl_Position = vec4(0.0); }\n");
    CallCounter calls;
    lang::Ptr<gr::gles2::GL_Shader> shader = load("e.fx");
    // The first file named is valid GLSL, so a real shader object exists to be replaced: two
    // vertex shaders and one fragment shader make 3 creations, with 1 deletion already during the
    // load.
    EXPECT_EQ(calls(GLFunction::createShader), 3u);
    EXPECT_EQ(calls(GLFunction::deleteShader), 1u) << "the replaced vertex shader object is deleted";
    // Dropping the last reference deletes the two shader objects still in use, so the count goes
    // from 1 to 3.
    shader = nullptr;
    EXPECT_EQ(calls(GLFunction::deleteShader), 3u);
}

TEST_F(GL_EffectParserTest, AFailedReadResetsTheShaderAndKeepsItsParameters) {
    put("good.fx", "technique Default {" + colorPass("P") + "}");
    // The first technique is complete and only the second is broken, yet the shader ends up with
    // neither: a failed read keeps no partial result.
    put("bad.fx", "technique Default {" + colorPass("P") + "} technique Broken { pass Q { } }");
    lang::Ptr<gr::gles2::GL_Shader> shader = load("good.fx");
    shader->setFloat("ALPHA", 0.25f);

    // readEffect is called directly because this test needs a shader that already holds an effect
    // and a parameter value.
    EXPECT_EQ(support::messageOf<gr::GraphicsException>(
                  [&] { GL_EffectParser::readEffect(&context, "bad", "bad.fx", shader.get()); }),
              "Error in effect: bad.fx\n\nLine 2: Pass missing vertex shader!");
    EXPECT_FALSE(shader->enabled());
    EXPECT_EQ(shader->techniqueCount(), 0);
    EXPECT_EQ(shader->begin(), 0);
    EXPECT_EQ(shader->getFloat("ALPHA"), 0.25f);
    // The name "bad" passed to the failed read is not taken over.
    EXPECT_EQ(shader->name(), "good");
}

} // namespace
