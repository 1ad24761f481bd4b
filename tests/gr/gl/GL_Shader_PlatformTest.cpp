/*
 * Tests GL_Shader_Platform on its own, without effects or passes: compiling, linking, finding
 * uniforms and attributes, skipping values that have not changed, and tracking the current
 * program. linkProgram() builds the program that the tests share as a recipe, not as an object, so
 * each test starts with empty caches. GL sends uniforms to the program in use, so a test calls
 * GL_State::useProgram() before it sends anything that should arrive. Call counts show whether a
 * value was sent, and values read back from GL show whether it was the right one.
 */
#include "gr/gl/GLTestSupport.h"
#include "support/ExceptionMessage.h"

#include <gr/GraphicsException.h>
#include <gr/gles2/GLTable.h>
#include <gr/gles2/GL_Shader_Platform.h>
#include <gr/gles2/GL_State.h>
#include <gr/gles2/GL_Texture.h>
#include <lang/Ptr.h>
#include <string>
#include <vector>

using gltest::CallCounter;
using gr::VertexFormat;
using gr::gles2::gl;
using gr::gles2::GL_Shader_Platform;
using gr::gles2::GL_State;
using gr::gles2::GL_Texture;
using gr::gles2::GLFunction;

namespace {

// Keeps the terminating zero as part of the data, so a text of 10 characters gives a vector of 11.
std::vector<char> source(const std::string& text) {
    return std::vector<char>(text.c_str(), text.c_str() + text.size() + 1);
}

// Fifty characters long, and it begins with the name of another uniform, ALPHA_FACTOR. A lookup
// that cut names short or matched only the beginning could confuse the two.
const char* const LONG_NAME = "ALPHA_FACTOR_OF_THE_SECOND_LAYER_OF_THE_BACKGROUND";

// Everything declared here also feeds the output. A GLSL compiler may drop unused uniforms and
// attributes, and their location would then be -1.
const std::string VERTEX = "attribute vec4 DT_POSITION;\n"
                           "attribute vec2 DT_TEX0;\n"
                           "uniform mat4 TOTALTM;\n"
                           "uniform mat4 BONES[2];\n"
                           "varying vec2 uv;\n"
                           "void main() {\n"
                           "    uv = DT_TEX0;\n"
                           "    gl_Position = TOTALTM * BONES[1] * DT_POSITION;\n"
                           "}\n";

// Adds four uniforms to the two of the vertex shader, which makes the six that the listing test
// expects.
const std::string FRAGMENT = std::string("precision mediump float;\n"
                                         "uniform sampler2D BASEMAP;\n"
                                         "uniform float ALPHA_FACTOR;\n"
                                         "uniform float ") +
                             LONG_NAME +
                             ";\n"
                             "uniform vec4 TINT;\n"
                             "varying vec2 uv;\n"
                             "void main() {\n"
                             "    gl_FragColor = texture2D(BASEMAP, uv) * TINT * ALPHA_FACTOR * " +
                             LONG_NAME + ";\n}\n";

// Each shader is handed to the object as soon as it is compiled, so the object owns it if a later
// step throws. Unwinding then releases the object, which deletes its shaders.
lang::Ptr<GL_Shader_Platform> linkProgram(const std::string& vertex = VERTEX,
                                          const std::string& fragment = FRAGMENT) {
    lang::Ptr<GL_Shader_Platform> program = new GL_Shader_Platform;
    program->setVertexShader(GL_Shader_Platform::compileVertexShader(source(vertex), "test.vert"));
    program->setPixelShader(GL_Shader_Platform::compilePixelShader(source(fragment), "test.frag"));
    program->createShaderProgram(program->vertexShader(), program->pixelShader());
    return program;
}

std::vector<float> uniformValue(const GL_Shader_Platform& program, const char* name, int count) {
    // Filled with -1 so that a query that writes nothing is not mistaken for a uniform that holds
    // 0. The count must cover the whole uniform, 16 for a mat4.
    std::vector<float> values(static_cast<std::size_t>(count), -1.0f);
    gl().getUniformfv(program.getProgramObject(), gl().getUniformLocation(program.getProgramObject(), name),
                      values.data());
    return values;
}

} // namespace

using GLShaderPlatformTest = gltest::GLTest;

TEST_F(GLShaderPlatformTest, ACompileErrorNamesTheFileAndCarriesTheLog) {
    const struct {
        bool vertex;
        const char* start;
    } cases[] = {
        {true, "Failed to compile vertex shader: broken.glsl\n\n"},
        {false, "Failed to compile fragment shader: broken.glsl\n\n"},
    };
    for (const auto& c : cases) {
        // Created inside the loop, so the count of deleted shaders starts from zero for each kind.
        CallCounter calls;
        std::string message = support::messageOf<gr::GraphicsException>([&] {
            std::vector<char> text = source("void main() { undeclared = 1.0; }\n");
            if (c.vertex)
                GL_Shader_Platform::compileVertexShader(text, "broken.glsl");
            else
                GL_Shader_Platform::compilePixelShader(text, "broken.glsl");
        });
        // Searching backwards from position 0 can only match at the very start, so this is a test
        // for a prefix.
        ASSERT_EQ(message.rfind(c.start, 0), 0u) << message;
        EXPECT_NE(message.find("undeclared"), std::string::npos) << "the compiler's log follows: " << message;
        EXPECT_EQ(calls(GLFunction::deleteShader), 1u) << "the failed shader object is not kept";
    }
}

TEST_F(GLShaderPlatformTest, ALinkErrorCarriesTheProgramLogAfterABlankLine) {
    // The fragment shader reads a varying that the vertex shader never declares.
    std::string fragment =
        "precision mediump float;\nvarying vec4 missing;\nvoid main() { gl_FragColor = missing; }\n";
    // Both shaders compile by themselves, so the error can only come from linking. By then the
    // object owns two shaders and a program, and all three must be deleted on the way out.
    CallCounter calls;
    std::string message = support::messageOf<gr::GraphicsException>([&] { linkProgram(VERTEX, fragment); });
    EXPECT_EQ(message.rfind("Failed to link shader!\n\n", 0), 0u) << message;
    // Only the presence of a log is checked, as its wording depends on the GL driver.
    EXPECT_GT(message.size(), std::string("Failed to link shader!\n\n").size()) << "the log is missing";
    EXPECT_EQ(calls(GLFunction::deleteProgram), 1u) << "the failed program object is not kept";
    EXPECT_EQ(calls(GLFunction::deleteShader), 2u) << "the object that owned the shaders deleted them";
}

TEST_F(GLShaderPlatformTest, ListsUniformsWhateverTheirNameLengthAndArraysByTheirBareName) {
    lang::Ptr<GL_Shader_Platform> program = linkProgram();
    for (const char* name : {"TOTALTM", "BONES", "BASEMAP", "ALPHA_FACTOR", "TINT", LONG_NAME})
        EXPECT_NE(program->uniformLocation(name), -1) << name;
    // GL may report an array under the name of its first element, BONES[0]. The list holds the
    // bare name only, and the array counts as one entry among the six.
    EXPECT_EQ(program->uniformLocation("BONES[0]"), -1);
    EXPECT_EQ(program->uniformLocation("UNDECLARED"), -1);
    EXPECT_EQ(program->uniforms().size(), 6u);

    GL_State::useProgram(program->getProgramObject(), false);
    program->setFloat(LONG_NAME, 0.25f);
    EXPECT_EQ(uniformValue(*program, LONG_NAME, 1)[0], 0.25f);

    math::float4x4 bones[2];
    // Element 3 of the second matrix is set to show two things at once: that the upload reaches
    // index 1, and that the order is kept. A transposed matrix would have the 5 at index 12.
    bones[1].m[3] = 5.0f;
    program->setMatrixArray("BONES", bones, 2);
    std::vector<float> second = uniformValue(*program, "BONES[1]", 16);
    EXPECT_EQ(second[3], 5.0f) << "array matrices are sent as stored, not transposed";
    EXPECT_EQ(glErrors(), 0);
}

TEST_F(GLShaderPlatformTest, AttributeLocationsFollowTheVertexDataTypeNames) {
    lang::Ptr<GL_Shader_Platform> program = linkProgram();
    GLuint object = program->getProgramObject();
    EXPECT_EQ(program->attributeLocation(VertexFormat::DT_POSITION),
              gl().getAttribLocation(object, "DT_POSITION"));
    // Needed besides the comparison above, which would also hold if both sides were -1.
    EXPECT_NE(program->attributeLocation(VertexFormat::DT_POSITION), -1);
    EXPECT_NE(program->attributeLocation(VertexFormat::DT_TEX0), -1);
    // Types that the vertex shader does not declare give -1, the same answer GL gives for an
    // unknown attribute.
    for (auto absent : {VertexFormat::DT_NORMAL, VertexFormat::DT_DIFFUSE, VertexFormat::DT_TANGENT})
        EXPECT_EQ(program->attributeLocation(absent), -1) << VertexFormat::toString(absent);
    EXPECT_EQ(program->attributeLocation(static_cast<VertexFormat::DataType>(12)), -1);
}

TEST_F(GLShaderPlatformTest, AnUnchangedValueIsNotSentAgain) {
    lang::Ptr<GL_Shader_Platform> program = linkProgram();
    GL_State::useProgram(program->getProgramObject(), false);
    math::float4x4 total;
    // A value off the diagonal makes the matrix differ from its transpose, so the order GL
    // receives can be checked later.
    total.m[3] = 2.0f;

    // The rows share one program, and their order counts: 0 must be tried before 1, while GL still
    // holds its start value. The field first is the number of calls after the first send, and the
    // second send must not raise it. A float starts out known to be 0, so sending 0 costs nothing,
    // but a vector has no known value until it is sent once.
    const struct {
        const char* what;
        std::function<void()> send;
        GLFunction call;
        std::uint64_t first;
    } cases[] = {
        {"float 0 (GL's start value)", [&] { program->setFloat("ALPHA_FACTOR", 0.0f); },
         GLFunction::uniform1f, 0},
        {"float 1", [&] { program->setFloat("ALPHA_FACTOR", 1.0f); }, GLFunction::uniform1f, 1},
        {"vector 0 (sent once all the same)", [&] { program->setVector("TINT", math::float4()); },
         GLFunction::uniform4f, 1},
        {"matrix", [&] { program->setMatrix("TOTALTM", total); }, GLFunction::uniformMatrix4fv, 1},
    };
    for (const auto& c : cases) {
        CallCounter calls;
        c.send();
        EXPECT_EQ(calls(c.call), c.first) << c.what;
        c.send();
        EXPECT_EQ(calls(c.call), c.first) << c.what << " sent again";
    }

    EXPECT_EQ(uniformValue(*program, "ALPHA_FACTOR", 1)[0], 1.0f);
    std::vector<float> columns = uniformValue(*program, "TOTALTM", 16);
    // A single matrix is transposed on its way to GL, so the 2 at index 3 arrives at index 12.
    // Matrix arrays are sent as they are, so the two setters need differently ordered input.
    math::float4x4 transposed = total.transpose();
    EXPECT_EQ(columns, std::vector<float>(transposed.m, transposed.m + 16)) << "GL holds the matrix itself";

    CallCounter calls;
    program->setMatrixArray("BONES", &total, 1);
    program->setMatrixArray("BONES", &total, 1);
    EXPECT_EQ(calls(GLFunction::uniformMatrix4fv), 2u) << "matrix arrays are not cached";
    EXPECT_EQ(glErrors(), 0);
}

TEST_F(GLShaderPlatformTest, ProgramsSharingTheObjectShareItsCaches) {
    lang::Ptr<GL_Shader_Platform> program = linkProgram();
    // All three pointers hold the same object, as the passes of a shader and its clone do. The
    // cache belongs to that object, so a value sent through one pointer is known to the others and
    // the second call sends nothing.
    lang::Ptr<GL_Shader_Platform> firstPass = program;
    lang::Ptr<GL_Shader_Platform> clonedPass = program;
    GL_State::useProgram(program->getProgramObject(), false);
    CallCounter calls;
    firstPass->setVector("TINT", math::float4(1, 1, 1, 1));
    clonedPass->setVector("TINT", math::float4(1, 1, 1, 1));
    EXPECT_EQ(calls(GLFunction::uniform4f), 1u);
}

TEST_F(GLShaderPlatformTest, TexturesAreBoundEveryTimeButTheUnitIsSentOnlyWhenItChanges) {
    lang::Ptr<GL_Shader_Platform> program = linkProgram();
    lang::Ptr<GL_Texture> first = new GL_Texture(nullptr, 4, 4, 0, img::SurfaceFormat::A8B8G8R8, 0);
    lang::Ptr<GL_Texture> second = new GL_Texture(nullptr, 4, 4, 0, img::SurfaceFormat::A8B8G8R8, 0);
    GL_State::useProgram(program->getProgramObject(), false);

    CallCounter calls;
    program->setTexture("BASEMAP", first.get(), 0);
    EXPECT_EQ(calls(GLFunction::bindTexture), 1u);
    EXPECT_EQ(calls(GLFunction::uniform1i), 0u) << "unit 0 is GL's start value";
    EXPECT_EQ(GL_State::sm_current.boundTextures[0], first->textureName());

    // Another texture on the same unit needs a new binding, but the sampler already points at unit
    // 0.
    calls.restart();
    program->setTexture("BASEMAP", second.get(), 0);
    EXPECT_EQ(calls(GLFunction::bindTexture), 1u);
    EXPECT_EQ(calls(GLFunction::uniform1i), 0u);

    // The first call switches to unit 2, binds the texture and sends the unit. The second finds
    // all of that in place, so the counts stay at one each.
    calls.restart();
    program->setTexture("BASEMAP", first.get(), 2);
    program->setTexture("BASEMAP", first.get(), 2);
    EXPECT_EQ(calls(GLFunction::activeTexture), 1u);
    EXPECT_EQ(calls(GLFunction::bindTexture), 1u);
    EXPECT_EQ(calls(GLFunction::uniform1i), 1u);
    EXPECT_EQ(GL_State::sm_current.boundTextures[2], first->textureName());

    program->setTexture("BASEMAP", nullptr, 2);
    EXPECT_EQ(GL_State::sm_current.boundTextures[2], 0u) << "a missing texture unbinds the unit";
    // The active unit is GL state that outlives this program, so it goes back to unit 0 after the
    // work on unit 2.
    GL_State::activeTexture(GL_TEXTURE0, false);
    EXPECT_EQ(glErrors(), 0);
}

TEST_F(GLShaderPlatformTest, AValueGLRefusesIsNotCachedAndGoesAgainOnceItCan) {
    lang::Ptr<GL_Shader_Platform> program = linkProgram();
    // No program in use: GL refuses every uniform.
    program->setFloat("ALPHA_FACTOR", 0.5f);
    program->setVector("TINT", math::float4(1, 0, 0, 1));
    EXPECT_EQ(glErrors(), 2);

    GL_State::useProgram(program->getProgramObject(), false);
    CallCounter calls;
    // These are the same values that GL has just refused. If they had been cached then, both calls
    // would be skipped and GL would keep its old values.
    program->setFloat("ALPHA_FACTOR", 0.5f);
    program->setVector("TINT", math::float4(1, 0, 0, 1));
    EXPECT_EQ(calls(GLFunction::uniform1f), 1u);
    EXPECT_EQ(calls(GLFunction::uniform4f), 1u);
    EXPECT_EQ(uniformValue(*program, "ALPHA_FACTOR", 1)[0], 0.5f);
    // Still the two errors from before: the total does not start again, so the second round added
    // none.
    EXPECT_EQ(glErrors(), 2);
}

TEST_F(GLShaderPlatformTest, UnknownNamesAndLocationsAreIgnoredSilently) {
    lang::Ptr<GL_Shader_Platform> program = linkProgram();
    GL_State::useProgram(program->getProgramObject(), false);
    CallCounter calls;
    // Each call fails its lookup in a different way: a name the program lacks, location -1, and a
    // null name. The texture call must also leave unit 3 alone, although a null texture unbinds
    // the unit when the name is known.
    program->setFloat("UNDECLARED", 1.0f);
    program->setVector(-1, math::float4(1, 1, 1, 1));
    program->setMatrix(static_cast<const char*>(nullptr), math::float4x4());
    program->setTexture("UNDECLARED", nullptr, 3);
    EXPECT_EQ(calls.total(), 0u) << calls.describe();
}

TEST_F(GLShaderPlatformTest, TheCurrentProgramIsSetByBeginAndClearedByEndOrDestruction) {
    lang::Ptr<GL_Shader_Platform> program = linkProgram();
    // Linking a program does not make it the current one; only begin() does.
    EXPECT_EQ(GL_Shader_Platform::sm_currentPlatformShader, nullptr);
    program->begin();
    EXPECT_EQ(GL_Shader_Platform::sm_currentPlatformShader, program.get());
    program->end();
    EXPECT_EQ(GL_Shader_Platform::sm_currentPlatformShader, nullptr);

    // There is no matching end() this time, so the object is destroyed while it is current. The GL
    // names are saved first because the object cannot be asked afterwards.
    program->begin();
    GLuint object = program->getProgramObject();
    GLuint vertex = program->vertexShader();
    // Drops the only reference. The destructor has to clear the static pointer, which would
    // otherwise point at freed memory.
    program = nullptr;
    EXPECT_EQ(GL_Shader_Platform::sm_currentPlatformShader, nullptr);
    // GL keeps a deleted program alive while it is in use, so this would still be true if the
    // program had not been taken out of use.
    EXPECT_FALSE(gl().isProgram(object));
    EXPECT_FALSE(gl().isShader(vertex));
    EXPECT_EQ(glErrors(), 0);
}
