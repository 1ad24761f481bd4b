/*
 * Runs small effects through GL_Shader and checks them at three levels: the parameters the shader
 * stores, the uniforms GL holds in the linked program, and the pixels a quad leaves in the frame.
 * A test puts effect text under a file name, loads it, sets parameters and then either calls
 * draw() or goes through begin(), beginPass(), endPass() and end() itself. Parameters live in the
 * shader and reach the program when a pass begins, which is why two shaders can share one program
 * and still draw differently. GL calls are counted where the point is that nothing, or nothing
 * twice, is sent.
 */
#include "gr/gl/EffectGLTest.h"

#include <gr/gles2/GL_Texture.h>
#include <img/SurfaceFormat.h>
#include <string>
#include <vector>

using gltest::Bytes;
using gltest::CallCounter;
using gltest::colorPass;
using gr::Shader;
using gr::gles2::GL_Shader;
using gr::gles2::GLFunction;

namespace {

class GL_ShaderTest : public gltest::EffectGLTest {
protected:
    // Puts a one-pass effect under color.fx for tests to load. Its technique is called Default
    // because setTechnique(nullptr) looks for that name.
    void SetUp() override {
        EffectGLTest::SetUp();
        put("color.fx", "technique Default {" + colorPass("P") + "}");
    }

    /// The value of the float uniforms `name` of the program of `shader`'s first pass, `count` of them.
    static std::vector<float> uniform(GL_Shader& shader, const char* name, int count) {
        // Asks GL and not the shader, so the result shows what was really sent. GL writes as many
        // floats as the uniform's type has, whatever the size of the vector, so count must be at
        // least that: 16 for a mat4.
        const GLuint program = shader.getTechnique(0)->getPass(0)->program()->getProgramObject();
        std::vector<float> values(static_cast<std::size_t>(count));
        gr::gles2::gl().getUniformfv(program, gr::gles2::gl().getUniformLocation(program, name),
                                     values.data());
        return values;
    }
};

TEST_F(GL_ShaderTest, ACloneSharesTheProgramsAndSendsItsOwnParameters) {
    lang::Ptr<GL_Shader> shader = load("color.fx");
    // Set before clone() is called, so the checks below show that the clone takes over properties
    // and parameters.
    shader->addProperty("priority", "7");
    shader->addProperty("sort", "insideout");
    shader->setFloat("KEPT", 2.0f);
    lang::Ptr<GL_Shader> clone = static_cast<GL_Shader*>(shader->clone());

    EXPECT_NE(clone.get(), shader.get());
    EXPECT_EQ(clone->name(), "color");
    EXPECT_EQ(clone->filePath(), "color.fx");
    EXPECT_EQ(clone->priority(), 7);
    EXPECT_EQ(clone->sort(), Shader::SORT_INSIDE_OUT);
    EXPECT_TRUE(clone->enabled());
    EXPECT_EQ(clone->getFloat("KEPT"), 2.0f);
    ASSERT_EQ(clone->techniqueCount(), 1);
    // Techniques and passes are new objects in the clone, but the program behind them is the same
    // one. Uniforms set for one shader are therefore still in the program when the other draws.
    EXPECT_NE(clone->getTechnique(0), shader->getTechnique(0));
    EXPECT_NE(clone->getTechnique(0)->getPass(0), shader->getTechnique(0)->getPass(0));
    EXPECT_EQ(clone->getTechnique(0)->getPass(0)->program(), shader->getTechnique(0)->getPass(0)->program());

    shader->setVector("COLOR", math::float4(1, 0, 0, 1));
    clone->setVector("COLOR", math::float4(0, 1, 0, 1));
    lang::Ptr<gr::gles2::GL_Primitive> quad = frameQuad(0);
    // The third draw matters most: the clone has left green in the shared program, so the original
    // must send its red again. If it relied on having sent red before, the pixel would stay green.
    const struct {
        GL_Shader* shader;
        Bytes color;
    } draws[] = {
        {shader.get(), {255, 0, 0, 255}}, {clone.get(), {0, 255, 0, 255}}, {shader.get(), {255, 0, 0, 255}}};
    for (const auto& d : draws) {
        draw(d.shader, quad.get());
        EXPECT_EQ(pixel(32, 32), d.color);
    }
    // Changing the clone leaves the original alone.
    clone->setFloat("KEPT", 3.0f);
    EXPECT_EQ(shader->getFloat("KEPT"), 2.0f);
    EXPECT_EQ(glErrors(), 0);
}

TEST_F(GL_ShaderTest, FileLevelProperties) {
    put("props.fx", "priority = 200;\nsort = FrontToBack;\n");
    lang::Ptr<GL_Shader> fromFile = load("props.fx");
    // The priority is kept as a signed 8-bit value, so 200 becomes 200 - 256 = -56.
    EXPECT_EQ(fromFile->priority(), -56);
    EXPECT_EQ(fromFile->sort(), Shader::SORT_FRONT_TO_BACK);

    struct Case {
        const char* key;
        const char* value;
        int priority;
        Shader::SortType sort;
    };
    // Out-of-range priorities wrap: 256 - 256 = 0 and -129 + 256 = 127. Text is read up to the
    // first character that is not part of a number, so "12x" gives 12 and "abc" gives 0. Keys and
    // sort names match in any letter case. The property a row does not set must keep its default,
    // 0 or SORT_NONE.
    const Case cases[] = {
        {"priority", "200", -56, Shader::SORT_NONE},
        {"PRIORITY", "-1", -1, Shader::SORT_NONE},
        {"Priority", "127", 127, Shader::SORT_NONE},
        {"priority", "256", 0, Shader::SORT_NONE},
        {"priority", "-129", 127, Shader::SORT_NONE},
        {"priority", "12x", 12, Shader::SORT_NONE},
        {"priority", "abc", 0, Shader::SORT_NONE},
        {"sort", "FrontToBack", 0, Shader::SORT_FRONT_TO_BACK},
        {"SORT", "backtofront", 0, Shader::SORT_BACK_TO_FRONT},
        {"sort", "InsideOut", 0, Shader::SORT_INSIDE_OUT},
        {"sort", "OUTSIDEIN", 0, Shader::SORT_OUTSIDE_IN},
        {"Sort", "None", 0, Shader::SORT_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value);
        // A new shader for each row, so a value from the row before cannot make this one pass.
        lang::Ptr<GL_Shader> shader = load("color.fx");
        shader->addProperty(c.key, c.value);
        EXPECT_EQ(shader->priority(), c.priority);
        EXPECT_EQ(shader->sort(), c.sort);
    }

    lang::Ptr<GL_Shader> shader = load("color.fx");
    // Unlike a malformed priority, an unknown sort mode or an unknown key throws, and the message
    // repeats the text as it was given.
    EXPECT_EQ(support::messageOf<gr::GraphicsException>([&] { shader->addProperty("sort", "Sideways"); }),
              "Unknown sort mode Sideways");
    EXPECT_EQ(support::messageOf<gr::GraphicsException>([&] { shader->addProperty("Colour", "red"); }),
              "Unknown property for shader: Colour");
}

TEST_F(GL_ShaderTest, TechniqueSelection) {
    // Glow has two passes and Default has one, so the pass count from begin() tells which
    // technique is really in use.
    put("two.fx", "technique Glow {" + colorPass("A") + colorPass("B") + "} technique Default {" +
                      colorPass("C") + "}");
    lang::Ptr<GL_Shader> shader = load("two.fx");
    // A freshly loaded shader uses its first technique, even when a later one is named Default.
    EXPECT_EQ(shader->techniqueIndex(), 0);

    struct Step {
        const char* name;
        bool enabled;
        int index;
        int passes;
    };
    // The steps run on one shader, so each starts from the state the last one left. Null and the
    // empty name select Default. A name that is missing, or differs only in case, disables the
    // shader with index -1, and the next valid name enables it again.
    const Step steps[] = {
        {nullptr, true, 1, 1},  {"Glow", true, 0, 2}, {"", true, 1, 1},        {"Missing", false, -1, 0},
        {"glow", false, -1, 0}, {"Glow", true, 0, 2}, {"Default", true, 1, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name ? step.name : "(null)");
        shader->setTechnique(step.name);
        EXPECT_EQ(shader->enabled(), step.enabled);
        EXPECT_EQ(shader->techniqueIndex(), step.index);
        // The counter keeps growing over the steps, so only the difference across begin() counts.
        const int flushes = context.flushes;
        EXPECT_EQ(shader->begin(), step.passes);
        EXPECT_EQ(context.flushes - flushes, step.enabled ? 1 : 0)
            << "begin() flushes the 2D batch when it draws";
        shader->end();
    }

    // hasTechnique() looks for the exact name only. Null and the empty name, which setTechnique()
    // takes to mean Default, are not found here.
    EXPECT_TRUE(shader->hasTechnique("Glow"));
    EXPECT_FALSE(shader->hasTechnique("glow"));
    EXPECT_FALSE(shader->hasTechnique(""));
    EXPECT_FALSE(shader->hasTechnique(nullptr));

    lang::Ptr<GL_Shader> noDefault = load("color.fx");
    put("glow.fx", "technique Glow {" + colorPass("A") + "}");
    noDefault = load("glow.fx");
    // With no technique named Default, null does not fall back to the first one: the shader ends
    // up disabled although Glow is there.
    noDefault->setTechnique(nullptr);
    EXPECT_FALSE(noDefault->enabled());
    EXPECT_EQ(noDefault->begin(), 0);
}

TEST_F(GL_ShaderTest, BeginPassOfAPassThatDoesNotExistDrawsNothing) {
    lang::Ptr<GL_Shader> shader = load("color.fx");
    shader->setTechnique("Missing");
    // Counting starts after load(), which keeps the GL calls for compiling and linking out of the
    // total.
    CallCounter calls;
    // Drawables begin pass 0 whatever begin() answered.
    EXPECT_EQ(shader->begin(), 0);
    shader->beginPass(0);
    EXPECT_EQ(gr::gles2::GL_Shader_Platform::sm_currentPlatformShader, nullptr);
    shader->endPass();
    // Default has the single pass 0, so 1 is just past the end and -1 just before the start. Both
    // must be refused although the shader is enabled again.
    shader->setTechnique(nullptr);
    shader->beginPass(1);
    shader->beginPass(-1);
    EXPECT_EQ(gr::gles2::GL_Shader_Platform::sm_currentPlatformShader, nullptr);
    shader->endPass();
    shader->end();
    EXPECT_EQ(calls.total(), 0u) << calls.describe();
}

TEST_F(GL_ShaderTest, ParametersByNameAndByType) {
    lang::Ptr<GL_Shader> shader = load("color.fx");
    // A parameter that was never set reads as zero, or as null for a texture. A null name is
    // allowed and reads the same way.
    EXPECT_EQ(shader->getFloat("TIME"), 0.0f);
    EXPECT_EQ(shader->getVector("CAMERAP"), math::float4());
    EXPECT_EQ(shader->getMatrix("WORLDTM"), math::float4x4(0.0f));
    EXPECT_EQ(shader->getTexture("BASEMAP"), nullptr);
    EXPECT_EQ(shader->getFloat(nullptr), 0.0f);

    // Setting by type stores the value under the type's name, so the getters by name find it.
    shader->setFloat(Shader::TIME, 1.5f);
    shader->setVector(Shader::CAMERAP, math::float4(1, 2, 3, 4));
    math::float4x4 world;
    world(0, 3) = 5.0f;
    shader->setMatrix(Shader::WORLDTM, world);
    EXPECT_EQ(shader->getFloat("TIME"), 1.5f);
    EXPECT_EQ(shader->getVector("CAMERAP"), math::float4(1, 2, 3, 4));
    EXPECT_EQ(shader->getMatrix("WORLDTM"), world);

    // The name and the type lead to the same stored value, so this replaces the 1.5 set through
    // Shader::TIME.
    shader->setFloat("TIME", 2.5f);
    EXPECT_EQ(shader->getFloat("TIME"), 2.5f);
    // One name may be a float and a vector at once.
    shader->setVector("TIME", math::float4(9, 9, 9, 9));
    EXPECT_EQ(shader->getFloat("TIME"), 2.5f);
    EXPECT_EQ(shader->getVector("TIME"), math::float4(9, 9, 9, 9));
}

TEST_F(GL_ShaderTest, SortingShadersRecordTheSortInputs) {
    struct Case {
        const char* sort;
        bool camera;
        bool world;
        bool bones;
    };
    // Sort mode none records nothing. The other modes record the camera and the world matrix, and
    // all of them but insideout record the bones too.
    const Case cases[] = {
        {"none", false, false, false},     {"backtofront", true, true, true},
        {"fronttoback", true, true, true}, {"insideout", true, true, false},
        {"outsidein", true, true, true},
    };
    math::float4x4 bone0(2.0f);
    math::float4x4 bone1(3.0f);
    math::float4x4* bones[] = {&bone0, &bone1};
    math::float4x4 world(4.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sort);
        // A new context for each mode, since recorded sort inputs would otherwise carry over to
        // the next row. It is declared before the shader so that it is destroyed after it.
        gr::test::TestGLContext fresh;
        lang::Ptr<GL_Shader> shader = new GL_Shader(&fresh, "color", "color.fx", 0);
        shader->addProperty("sort", c.sort);
        // The names alone never reach the sort inputs.
        shader->setVector("CAMERAP", math::float4(7, 7, 7, 7));
        shader->setMatrix("WORLDTM", world);
        shader->setMatrixArray("BONEWORLDTM", bones, 2);
        EXPECT_EQ(fresh.sortCameraPosition(), math::float4());
        EXPECT_EQ(fresh.sortWorldTransform(), math::float4x4());
        EXPECT_TRUE(fresh.sortBones().empty());

        shader->setVector(Shader::CAMERAP, math::float4(1, 2, 3, 1));
        shader->setMatrix(Shader::WORLDTM, world);
        shader->setMatrixArray(Shader::BONEWORLDTM, bones, 2);
        // Each comparison gives a bool that is matched with the row's flag, so the same line
        // checks both that a value was recorded and that it was not.
        EXPECT_EQ(fresh.sortCameraPosition() == math::float4(1, 2, 3, 1), c.camera);
        EXPECT_EQ(fresh.sortWorldTransform() == world, c.world);
        EXPECT_EQ(fresh.sortBones() == std::vector<math::float4x4>({bone0, bone1}), c.bones);
        EXPECT_EQ(shader->getVector("CAMERAP"), math::float4(1, 2, 3, 1)) << "stored in every mode";
    }
}

TEST_F(GL_ShaderTest, EveryPassSendsTheValuesStoredAtItsStart) {
    // The output is a product, so one pixel depends on a vector, a float and the second matrix of
    // an array together.
    put("mix.frag", "precision mediump float;\n"
                    "uniform vec4 COLOR;\n"
                    "uniform float SCALE;\n"
                    "uniform mat4 BONES[2];\n"
                    "void main() { gl_FragColor = COLOR * SCALE * BONES[1][0][0]; }\n");
    put("mix.fx", "technique Default { pass P { VertexShader = color.vert; PixelShader = mix.frag; "
                  "EnableCulling = FALSE; EnableDepthTest = FALSE; } }");
    lang::Ptr<GL_Shader> shader = load("mix.fx");
    lang::Ptr<gr::gles2::GL_Primitive> quad = frameQuad(0);
    math::float4x4 bone0(1.0f);
    math::float4x4 bone1(0.5f);
    math::float4x4* bones[] = {&bone0, &bone1};
    shader->setMatrixArray("BONES", bones, 2);
    bone1 = math::float4x4(0.0f); // the shader keeps its own copies
    shader->setFloat("SCALE", 1.0f);

    // The steps are written out here instead of calling draw(), because COLOR has to change
    // between begin() and beginPass(). Values are read when the pass begins, so the new colour
    // must still count.
    quad->setShader(shader.get());
    ASSERT_EQ(shader->begin(), 1);
    shader->setVector("COLOR", math::float4(0, 0, 1, 1)); // after begin(), before beginPass()
    shader->beginPass(0);
    quad->render();
    shader->endPass();
    shader->end();
    // Had the shader kept the pointers it was given, this would read the 0 written to bone1
    // afterwards.
    EXPECT_EQ(uniform(*shader, "BONES[1]", 16)[0], 0.5f);
    const Bytes blue = pixel(0, 0);
    // Blue is 1 * 1 * 0.5, or 127.5 out of 255, which may be rounded either way; hence the
    // tolerance of 1.
    EXPECT_NEAR(blue[2], 128, 1) << gltest::hex(blue);
    EXPECT_EQ(blue[0], 0);

    CallCounter calls;
    draw(shader.get(), quad.get());
    EXPECT_EQ(calls(GLFunction::uniform4f), 0u) << "unchanged values cost no GL call";
    EXPECT_EQ(calls(GLFunction::uniform1f), 0u);
    EXPECT_EQ(calls(GLFunction::uniformMatrix4fv), 1u) << "matrix arrays are sent at every pass";
}

TEST_F(GL_ShaderTest, TexturesTakeUnitsInTheOrderTheyWereFirstSet) {
    // The sum of red and green is yellow even if the two units were swapped, so the pixel alone
    // proves little. The test also reads the sampler uniforms and the bindings.
    put("two.frag",
        "precision mediump float;\n"
        "uniform sampler2D FIRST;\n"
        "uniform sampler2D SECOND;\n"
        "void main() { gl_FragColor = texture2D(FIRST, vec2(0.5)) + texture2D(SECOND, vec2(0.5)); }\n");
    put("two.fx", "technique Default { pass P { VertexShader = color.vert; PixelShader = two.frag; "
                  "EnableCulling = FALSE; EnableDepthTest = FALSE; } }");
    lang::Ptr<GL_Shader> shader = load("two.fx");
    using gr::gles2::GL_Texture;
    const unsigned char red[] = {255, 0, 0, 255};
    const unsigned char green[] = {0, 255, 0, 255};
    lang::Ptr<GL_Texture> reds = new GL_Texture(&context, 1, 1, 0, img::SurfaceFormat::A8B8G8R8, 0);
    lang::Ptr<GL_Texture> greens = new GL_Texture(&context, 1, 1, 0, img::SurfaceFormat::A8B8G8R8, 0);
    reds->blt(0, 0, red, 4, 0, 1, 1, img::SurfaceFormat::A8B8G8R8);
    greens->blt(0, 0, green, 4, 0, 1, 1, img::SurfaceFormat::A8B8G8R8);

    // SECOND is set first and so takes unit 0, although the fragment shader declares FIRST before
    // it.
    shader->setTexture("SECOND", greens.get());
    shader->setTexture("FIRST", reds.get());
    lang::Ptr<gr::gles2::GL_Primitive> quad = frameQuad(0);
    draw(shader.get(), quad.get());
    const GLuint program = shader->getTechnique(0)->getPass(0)->program()->getProgramObject();
    // Starts at -1, which is no valid unit, so a query that writes nothing cannot pass for unit 0.
    GLint first = -1;
    GLint second = -1;
    gr::gles2::gl().getUniformiv(program, gr::gles2::gl().getUniformLocation(program, "FIRST"), &first);
    gr::gles2::gl().getUniformiv(program, gr::gles2::gl().getUniformLocation(program, "SECOND"), &second);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(gr::gles2::GL_State::sm_current.boundTextures[0], greens->textureName());
    EXPECT_EQ(gr::gles2::GL_State::sm_current.boundTextures[1], reds->textureName());
    EXPECT_EQ(pixel(10, 10), (Bytes{255, 255, 0, 255}));

    // A texture parameter that holds no texture binds none.
    shader->setTexture("FIRST", nullptr);
    draw(shader.get(), quad.get());
    // FIRST keeps unit 1 after losing its texture, and that unit is emptied instead of still
    // showing the red one.
    EXPECT_EQ(gr::gles2::GL_State::sm_current.boundTextures[1], 0u);
    EXPECT_EQ(glErrors(), 0);
}

} // namespace
