/*
 * Checks that the static GL_State calls send GL just what differs from the shared mirror record
 * GL_State::sm_current, and that mirror and driver agree afterwards. The tests on the GLStateTest
 * fixture count calls with a CallCounter and then ask GL itself for the value, since a count alone
 * does not show that the right value arrived. The mirror is static, so an expected count depends
 * on the calls made before it and on the state the fixture starts with. The remaining tests need
 * no fixture: they check error texts, the parsing of pass settings and the copying of records.
 */
#include "gr/gl/GLError.h"
#include "gr/gl/GLTestSupport.h"
#include "support/ExceptionMessage.h"

#include <functional>
#include <gr/GraphicsException.h>
#include <gr/gles2/GLTable.h>
#include <gr/gles2/GL_State.h>
#include <sstream>
#include <string>

using gltest::CallCounter;
using gr::gles2::gl;
using gr::gles2::GL_State;
using gr::gles2::GLFunction;

namespace {

// Every field of a state record, for comparing two records.
std::string describe(const GL_State& s) {
    std::ostringstream text;
    text << s.cullingEnabled << ' ' << s.cullFaceMode << ' ' << s.depthTestEnabled << ' '
         << s.depthWriteEnabled << ' ' << s.depthFunction << ' ' << s.blendingEnabled << ' '
         << s.blendEquationMode << ' ' << s.blendSource << ' ' << s.blendDestination << ' ' << s.program
         << " flags";
    for (const auto& flag : s.enableFlags)
        text << ' ' << flag.first << '=' << flag.second;
    text << " viewport " << s.viewportRect.left << ',' << s.viewportRect.top << ',' << s.viewportRect.right
         << ',' << s.viewportRect.bottom << " scissor " << s.scissorRect.left << ',' << s.scissorRect.top
         << ',' << s.scissorRect.right << ',' << s.scissorRect.bottom << " unit " << s.activeTextureUnit
         << " textures";
    for (GLuint texture : s.boundTextures)
        text << ' ' << texture;
    text << " front " << s.frontFaceMode << " buffers " << s.arrayBuffer << ' ' << s.elementArrayBuffer
         << " clear " << s.clearColorValue[0] << ',' << s.clearColorValue[1] << ',' << s.clearColorValue[2]
         << ',' << s.clearColorValue[3];
    return text.str();
}

// Asks GL and not the mirror, which lets a test tell a value the driver holds from one that was
// merely recorded. It suits names that yield one integer: GL_VIEWPORT and GL_SCISSOR_BOX write
// four and would run past `value`, so the tests pass their own array for those.
GLint glInteger(GLenum name) {
    GLint value = 0;
    gl().getIntegerv(name, &value);
    return value;
}

} // namespace

using GLStateTest = gltest::GLTest;

// The last argument of these calls forces them: with false, a value equal to the mirrored one is
// dropped; with true, it goes to GL regardless.
TEST_F(GLStateTest, RepeatedCachedCallsReachGLOnceAndForcedOnesAlways) {
    CallCounter calls;
    GL_State::cullFace(GL_FRONT, false);
    GL_State::cullFace(GL_FRONT, false);
    EXPECT_EQ(calls(GLFunction::cullFace), 1u);
    EXPECT_EQ(glInteger(GL_CULL_FACE_MODE), GL_FRONT);

    calls.restart();
    GL_State::cullFace(GL_FRONT, true);
    GL_State::cullFace(GL_FRONT, true);
    EXPECT_EQ(calls(GLFunction::cullFace), 2u);

    calls.restart();
    GL_State::viewport(0, 0, 320, 480, false);
    GL_State::viewport(0, 0, 320, 480, false);
    EXPECT_EQ(calls(GLFunction::viewport), 1u);
    GLint box[4] = {};
    gl().getIntegerv(GL_VIEWPORT, box);
    EXPECT_EQ(box[2], 320);
    EXPECT_EQ(box[3], 480);
}

// A default record matches what the fixture's start-up left in the mirror, so begin(false) finds
// no field to send. The total includes glGetError, so 0 also means that no error check was made.
TEST_F(GLStateTest, ADefaultPassStateAfterStartUpMakesNoGLCall) {
    CallCounter calls;
    GL_State().begin(false);
    EXPECT_EQ(calls.total(), 0u) << calls.describe();
}

TEST_F(GLStateTest, StartUpSendsThePassStateAndOnlyTheCullingFlag) {
    // The old host is gone before the new one is built. Assigning the new host without the reset
    // would construct it while the old one still existed, because the right-hand side is evaluated
    // first.
    host.reset();
    host = std::make_unique<gr::gles2::HeadlessGLHost>(16, 16);
    GL_State::frontFace(GL_CW);
    GL_State::enable(GL_DEPTH_TEST);
    CallCounter calls;
    GL_State().begin(true);

    // A forced begin sends each of these once without asking whether the mirror already agrees;
    // source and destination factor share the one blendFunc call.
    const GLFunction sentOnce[] = {GLFunction::enable,       GLFunction::cullFace,  GLFunction::depthMask,
                                   GLFunction::depthFunc,    GLFunction::blendFunc, GLFunction::useProgram,
                                   GLFunction::blendEquation};
    for (GLFunction function : sentOnce)
        EXPECT_EQ(calls(function), 1u) << gr::gles2::GLTable::name(function);
    EXPECT_EQ(calls(GLFunction::disable), 0u);
    EXPECT_TRUE(gl().isEnabled(GL_CULL_FACE));
    EXPECT_TRUE(gl().isEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(gl().isEnabled(GL_BLEND));
    EXPECT_EQ(glInteger(GL_FRONT_FACE), GL_CW);
}

// Five settings are parsed, but both blend factors travel in one blendFunc call, so four calls are
// expected: enable, blendFunc, depthMask and cullFace.
TEST_F(GLStateTest, APassStateSendsOnlyWhatDiffersAndGLHoldsIt) {
    GL_State pass;
    pass.parse("EnableBlending", "TRUE");
    pass.parse("BlendFuncSrc", "SRC_ALPHA");
    pass.parse("BlendFuncDst", "ONE_MINUS_SRC_ALPHA");
    pass.parse("EnableDepthMask", "FALSE");
    pass.parse("CullFace", "FRONT_AND_BACK");

    CallCounter calls;
    pass.begin(false);
    EXPECT_EQ(calls(GLFunction::enable), 1u);
    EXPECT_EQ(calls(GLFunction::blendFunc), 1u);
    EXPECT_EQ(calls(GLFunction::depthMask), 1u);
    EXPECT_EQ(calls(GLFunction::cullFace), 1u);
    EXPECT_EQ(calls(GLFunction::depthFunc) + calls(GLFunction::useProgram) +
                  calls(GLFunction::blendEquation) + calls(GLFunction::disable),
              0u);

    EXPECT_TRUE(gl().isEnabled(GL_BLEND));
    EXPECT_EQ(glInteger(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(glInteger(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(glInteger(GL_CULL_FACE_MODE), GL_FRONT_AND_BACK);
    GLboolean depthWrites = GL_TRUE;
    gl().getBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_EQ(depthWrites, GL_FALSE);

    // The second begin of the same pass adds nothing. The default record then takes back four
    // settings with disable, blendFunc, depthMask and cullFace, each followed by one glGetError: 4
    // + 4 = 8 calls in total.
    calls.restart();
    pass.begin(false);
    GL_State().begin(false);
    EXPECT_EQ(calls(GLFunction::disable), 1u) << "blending off again";
    EXPECT_EQ(calls(GLFunction::getError), 4u) << "every call checked";
    EXPECT_EQ(calls.total(), 8u) << calls.describe();
}

// Texturing is a flag per unit in GL, yet the map is keyed by capability, so enableKey adds the
// unit's index: GL_TEXTURE_2D + 1 on unit 1. GL_BLEND, which has no such flag per unit, keeps its
// own value as key.
TEST_F(GLStateTest, EachTextureUnitHasItsOwnTexturingFlag) {
    GL_State state;
    EXPECT_EQ(state.enableKey(GL_TEXTURE_2D), static_cast<unsigned>(GL_TEXTURE_2D));
    state.activeTextureUnit = GL_TEXTURE1;
    EXPECT_EQ(state.enableKey(GL_TEXTURE_2D), static_cast<unsigned>(GL_TEXTURE_2D + 1));
    EXPECT_EQ(state.enableKey(GL_BLEND), static_cast<unsigned>(GL_BLEND));
    state.enableFlags[GL_TEXTURE_2D + 1] = true;
    EXPECT_TRUE(state.isEnabled(GL_TEXTURE_2D));
    state.activeTextureUnit = GL_TEXTURE0;
    EXPECT_FALSE(state.isEnabled(GL_TEXTURE_2D));
}

TEST_F(GLStateTest, DisablingWhatWasNeverEnabledMakesNoCall) {
    CallCounter calls;
    // A flag without an entry counts as off, so this request matches the mirror and costs neither
    // a disable nor an error check.
    GL_State::disable(GL_SCISSOR_TEST);
    EXPECT_EQ(calls.total(), 0u);
    GL_State::enable(GL_SCISSOR_TEST);
    GL_State::enable(GL_SCISSOR_TEST);
    GL_State::disable(GL_SCISSOR_TEST);
    EXPECT_EQ(calls(GLFunction::enable), 1u);
    EXPECT_EQ(calls(GLFunction::disable), 1u);
    EXPECT_FALSE(gl().isEnabled(GL_SCISSOR_TEST));
}

// The mirror has one 2D binding per unit and no place for a cube map. Even a forced call with such
// a target is dropped before it reaches GL, so the 5 need not name a real texture.
TEST_F(GLStateTest, BindingAnotherTargetThanTexture2DDoesNothing) {
    std::string before = describe(GL_State::sm_current);
    CallCounter calls;
    GL_State::bindTexture(GL_TEXTURE_CUBE_MAP, 5, true);
    EXPECT_EQ(calls.total(), 0u);
    EXPECT_EQ(describe(GL_State::sm_current), before);
}

TEST_F(GLStateTest, TextureBindingsAreKeptPerUnit) {
    GLuint textures[2] = {};
    gl().genTextures(2, textures);
    CallCounter calls;
    // Two binds are sent, one for each unit. The third repeats what unit 0 still holds and is
    // skipped; with a single binding shared by both units it would differ from textures[1] and the
    // count would be 3.
    GL_State::bindTexture(GL_TEXTURE_2D, textures[0], false);
    GL_State::activeTexture(GL_TEXTURE1, false);
    GL_State::bindTexture(GL_TEXTURE_2D, textures[1], false);
    GL_State::activeTexture(GL_TEXTURE0, false);
    GL_State::bindTexture(GL_TEXTURE_2D, textures[0], false);
    EXPECT_EQ(calls(GLFunction::bindTexture), 2u);
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), static_cast<GLint>(textures[0]));
    EXPECT_EQ(GL_State::sm_current.boundTextures[1], textures[1]);

    // Units beyond the mirrored eight reach GL every time and leave the mirror alone.
    std::string before = describe(GL_State::sm_current);
    GL_State::activeTexture(GL_TEXTURE9, false);
    calls.restart();
    GL_State::bindTexture(GL_TEXTURE_2D, textures[1], false);
    GL_State::bindTexture(GL_TEXTURE_2D, textures[1], false);
    EXPECT_EQ(calls(GLFunction::bindTexture), 2u);
    GL_State::activeTexture(GL_TEXTURE0, false);
    EXPECT_EQ(describe(GL_State::sm_current), before);
    gl().deleteTextures(2, textures);
}

TEST_F(GLStateTest, ANegativeScissorSizeIsRaisedToZero) {
    // GL refuses a negative width with GL_INVALID_VALUE, so the size is raised before the call: -5
    // becomes 0 and 10 stays. With the corner at 0,0 the rectangle's right and bottom edges equal
    // width and height.
    GL_State::scissor(0, 0, -5, 10, false);
    EXPECT_EQ(GL_State::sm_current.scissorRect, gr::Rect(0, 0, 0, 10));
    GLint box[4] = {-1, -1, -1, -1};
    gl().getIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[0], 0);
    EXPECT_EQ(box[1], 0);
    EXPECT_EQ(box[2], 0);
    EXPECT_EQ(box[3], 10);
    EXPECT_EQ(glErrors(), 0);
}

TEST_F(GLStateTest, BufferBindingsAreCachedForTheTwoBufferTargets) {
    GLuint buffers[2] = {};
    gl().genBuffers(2, buffers);
    CallCounter calls;
    // Of these four calls two reach GL: the second repeats the first, and the last names a target
    // that is neither of the two buffer targets and is dropped.
    GL_State::bindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    GL_State::bindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    GL_State::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    GL_State::bindBuffer(GL_TEXTURE_2D, buffers[1]);
    EXPECT_EQ(calls(GLFunction::bindBuffer), 2u);
    EXPECT_EQ(glInteger(GL_ARRAY_BUFFER_BINDING), static_cast<GLint>(buffers[0]));
    EXPECT_EQ(glInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING), static_cast<GLint>(buffers[1]));
    // Unbinds through GL_State before deleting. glDeleteBuffers resets the bindings in GL without
    // telling the mirror, which would then take a reused name for already bound.
    GL_State::bindBuffer(GL_ARRAY_BUFFER, 0);
    GL_State::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl().deleteBuffers(2, buffers);
}

// A value GL refuses must not stay in the mirror: afterwards the mirror would claim a state the driver
// does not hold, and a later request for the driver's real state would be skipped.
TEST_F(GLStateTest, AValueThatGLRefusesIsLoggedAndNotKept) {
    GLuint program = gl().createProgram(); // never linked: glUseProgram refuses it
    GLuint cube = 0;
    gl().genTextures(1, &cube);
    // The first bind fixes the kind of a texture for its lifetime, so binding this one to
    // GL_TEXTURE_2D later is an invalid operation. It goes through gl() because
    // GL_State::bindTexture ignores cube maps.
    gl().bindTexture(GL_TEXTURE_CUBE_MAP, cube);
    gl().bindTexture(GL_TEXTURE_CUBE_MAP, 0);

    const GLenum invalid = 0x1234;
    // Each row holds the function name the log must report, a call that GL refuses, and the error
    // code GL raises for it. The lambdas take `program` and `cube` by value, so both names must be
    // made before the table.
    const struct {
        const char* function;
        std::function<void()> refused;
        GLenum error;
    } cases[] = {
        {"enable", [=] { GL_State::enable(invalid); }, GL_INVALID_ENUM},
        {"frontFace", [=] { GL_State::frontFace(invalid); }, GL_INVALID_ENUM},
        {"cullFace", [=] { GL_State::cullFace(GL_TEXTURE_2D, false); }, GL_INVALID_ENUM},
        {"depthFunc", [=] { GL_State::depthFunc(invalid, false); }, GL_INVALID_ENUM},
        {"blendFunc", [=] { GL_State::blendFunc(GL_SRC_ALPHA, invalid, false); }, GL_INVALID_ENUM},
        {"blendEquation", [=] { GL_State::blendEquation(invalid, false); }, GL_INVALID_ENUM},
        {"useProgram", [=] { GL_State::useProgram(program, false); }, GL_INVALID_OPERATION},
        {"viewport", [=] { GL_State::viewport(0, 0, -1, 5, false); }, GL_INVALID_VALUE},
        {"activeTexture", [=] { GL_State::activeTexture(GL_TEXTURE0 + 4096, false); }, GL_INVALID_ENUM},
        {"bindTexture", [=] { GL_State::bindTexture(GL_TEXTURE_2D, cube, false); }, GL_INVALID_OPERATION},
    };
    for (const auto& c : cases) {
        std::string before = describe(GL_State::sm_current);
        log->records.clear();
        log->functions.clear();
        c.refused();
        EXPECT_EQ(describe(GL_State::sm_current), before) << c.function;
        ASSERT_EQ(log->records.size(), 1u) << c.function;
        EXPECT_EQ(log->records[0].tag, "opengl");
        EXPECT_EQ(log->records[0].priority, lang::log::PRIORITY_ERROR);
        EXPECT_EQ(log->functions[0], c.function);
        EXPECT_EQ(log->records[0].message,
                  std::string("glGetError() == ") + gr::gles2::glErrorDescription(c.error));
    }

    // The mirror still agrees with the driver, so asking for the real state costs nothing.
    CallCounter calls;
    // These calls ask for what the driver really holds: the default pass, GL_CW, unit 0 and a 64
    // by 64 viewport. Had a refused value stayed in the mirror, the matching request would look
    // different and reach GL, and the total would not be 0.
    GL_State().begin(false);
    GL_State::frontFace(GL_CW);
    GL_State::activeTexture(GL_TEXTURE0, false);
    GL_State::viewport(0, 0, 64, 64, false);
    EXPECT_EQ(calls.total(), 0u) << calls.describe();
    gl().deleteProgram(program);
    gl().deleteTextures(1, &cube);
}

// Forcing skips the comparison with the mirror but not the error check after the call, so the
// refused 0x1234 is not recorded and GL_LEQUAL stays on both sides.
TEST_F(GLStateTest, ForcedRefusalsAlsoLeaveTheMirrorAsItWas) {
    GL_State::depthFunc(GL_LEQUAL, false);
    GL_State::depthFunc(0x1234, true);
    EXPECT_EQ(GL_State::sm_current.depthFunction, static_cast<GLenum>(GL_LEQUAL));
    EXPECT_EQ(glInteger(GL_DEPTH_FUNC), GL_LEQUAL);
}

// Four codes have a text of their own: 0x0500, 0x0501, 0x0502 and 0x0505. The others share one
// fallback, among them 0x0506, which OpenGL ES 2 does use, for an incomplete framebuffer.
TEST(GLErrorText, DescribesTheFourListedCodesAndNothingElse) {
    const struct {
        GLenum code;
        const char* text;
    } cases[] = {
        {0x0500, "An unacceptable value is specified for an enumerated argument. The offending command is "
                 "ignored and has no other side effect than to set the error flag."},
        {0x0501, "A numeric argument is out of range. The offending command is ignored and has no other side "
                 "effect than to set the error flag."},
        {0x0502,
         "The specified operation is not allowed in the current state. The offending command is ignored "
         "and has no other side effect than to set the error flag."},
        {0x0503, "Unknown openGL error."},
        {0x0504, "Unknown openGL error."},
        {0x0505, "There is not enough memory left to execute the command. The state of the GL is undefined, "
                 "except for the state of the error flags, after this error is recorded."},
        {0x0506, "Unknown openGL error."},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(gr::gles2::glErrorDescription(c.code), c.text) << std::hex << c.code;
}

TEST(GLStateParse, SetsTheNamedFieldFromEffectText) {
    const struct {
        const char* key;
        const char* value;
        std::function<unsigned(const GL_State&)> field;
        unsigned expected;
    } cases[] = {
        {"DepthFunc", "LEQUAL", [](const GL_State& s) { return s.depthFunction; }, GL_LEQUAL},
        {"DepthFunc", "NOTEQUAL", [](const GL_State& s) { return s.depthFunction; }, GL_NOTEQUAL},
        {"CullFace", "FRONT_AND_BACK", [](const GL_State& s) { return s.cullFaceMode; }, GL_FRONT_AND_BACK},
        {"BlendEquation", "FUNC_SUBTRACT", [](const GL_State& s) { return s.blendEquationMode; },
         GL_FUNC_SUBTRACT},
        {"BlendEquation", "FUNC_REVERSE_SUBTRACT", [](const GL_State& s) { return s.blendEquationMode; },
         GL_FUNC_REVERSE_SUBTRACT},
        {"BlendFuncSrc", "SRC_ALPHA_SATURATE", [](const GL_State& s) { return s.blendSource; },
         GL_SRC_ALPHA_SATURATE},
        {"BlendFuncSrc", "ONE_MINUS_DST_COLOR", [](const GL_State& s) { return s.blendSource; },
         GL_ONE_MINUS_DST_COLOR},
        {"BlendFuncDst", "ONE_MINUS_SRC_COLOR", [](const GL_State& s) { return s.blendDestination; },
         GL_ONE_MINUS_SRC_COLOR},
        {"BlendFuncDst", "ZERO", [](const GL_State& s) { return s.blendDestination; }, GL_ZERO},
        {"EnableCulling", "FALSE", [](const GL_State& s) { return unsigned(s.cullingEnabled); }, 0},
        {"EnableDepthTest", "FALSE", [](const GL_State& s) { return unsigned(s.depthTestEnabled); }, 0},
        {"EnableDepthMask", "FALSE", [](const GL_State& s) { return unsigned(s.depthWriteEnabled); }, 0},
        {"EnableBlending", "TRUE", [](const GL_State& s) { return unsigned(s.blendingEnabled); }, 1},
    };
    for (const auto& c : cases) {
        GL_State state;
        state.parse(c.key, c.value);
        EXPECT_EQ(c.field(state), c.expected) << c.key << " = " << c.value;
    }
}

// Matching is exact and depends on case: `True`, `1` and `lequal` are refused. Source and
// destination accept different factors: SRC_ALPHA_SATURATE is a valid source but not a valid
// destination. `Blend{0}` checks that braces in a key come back unchanged in the message.
TEST(GLStateParse, RefusesUnknownKeysAndValuesNamingThem) {
    const struct {
        const char* key;
        const char* value;
        const char* message;
    } cases[] = {
        {"DepthFunc", "lequal", "Unsupported value \"lequal\""},
        {"EnableBlending", "True", "Unsupported value \"True\""},
        {"EnableCulling", "1", "Unsupported value \"1\""},
        {"BlendFuncDst", "SRC_ALPHA_SATURATE", "Unsupported value \"SRC_ALPHA_SATURATE\""},
        {"BlendFuncDst", "DST_COLOR", "Unsupported value \"DST_COLOR\""},
        {"BlendFuncSrc", "SRC_COLOR", "Unsupported value \"SRC_COLOR\""},
        {"CullFace", "", "Unsupported value \"\""},
        {"depthfunc", "LEQUAL", "Unsupported key \"depthfunc\""},
        {"Program", "3", "Unsupported key \"Program\""},
        {"Blend{0}", "TRUE", "Unsupported key \"Blend{0}\""},
    };
    for (const auto& c : cases) {
        GL_State state;
        std::string before = describe(state);
        EXPECT_EQ(support::messageOf<gr::GraphicsException>([&] { state.parse(c.key, c.value); }), c.message);
        EXPECT_EQ(describe(state), before) << "a refused line changes nothing";
    }
}

// Sets one entry in the flag map and one in the texture array, so both containers have to be
// carried over, by copy construction as well as by assignment to an existing record.
TEST(GLStateRecord, CopiesCarryTheEnableFlags) {
    GL_State state;
    state.enableFlags[GL_BLEND] = true;
    state.boundTextures[3] = 7;
    GL_State copy = state;
    GL_State assigned;
    assigned = state;
    EXPECT_EQ(describe(copy), describe(state));
    EXPECT_EQ(describe(assigned), describe(state));
    EXPECT_TRUE(copy.isEnabled(GL_BLEND));
}
