#pragma once

#include <GLES2/gl2.h>
#include <gr/Rect.h>
#include <map>
#include <string>

namespace gr::gles2 {

/// The effect-file names of the cull faces ("FRONT", "BACK", "FRONT_AND_BACK") and, at the same
/// positions, their GL values.
extern const char* const CullFaceNames[3];
extern const GLenum CullFaceValues[3];
/// The depth functions: "NEVER", "ALWAYS", "LESS", "LEQUAL", "EQUAL", "GREATER", "GEQUAL", "NOTEQUAL".
extern const char* const DepthFuncNames[8];
extern const GLenum DepthFuncValues[8];
/// The blend equations: "FUNC_ADD", "FUNC_SUBTRACT", "FUNC_REVERSE_SUBTRACT".
extern const char* const BlendEquationNames[3];
extern const GLenum BlendEquationValues[3];
/// The source blend factors: "ZERO", "ONE", "DST_COLOR", "ONE_MINUS_DST_COLOR", "SRC_ALPHA_SATURATE",
/// "SRC_ALPHA", "ONE_MINUS_SRC_ALPHA", "DST_ALPHA", "ONE_MINUS_DST_ALPHA".
extern const char* const BlendFuncSrcNames[9];
extern const GLenum BlendFuncSrcValues[9];
/// The destination blend factors: "ZERO", "ONE", "SRC_COLOR", "ONE_MINUS_SRC_COLOR", "SRC_ALPHA",
/// "ONE_MINUS_SRC_ALPHA", "DST_ALPHA", "ONE_MINUS_DST_ALPHA".
extern const char* const BlendFuncDstNames[8];
extern const GLenum BlendFuncDstValues[8];

/// A record of the GL state the engine touches.
///
/// One process-wide instance, sm_current, mirrors what the driver holds. Every state change of the
/// OpenGL ES 2 back end goes through a static setter here: the setter compares the request with
/// sm_current and skips the GL call when nothing changes (unless forced); otherwise it records the new
/// value, makes the call and reads glGetError(). A value that GL refuses (the call sets an error) is
/// logged and not kept, so that the mirror still agrees with the driver.
///
/// The first ten fields are also the render state of one effect pass: a pass owns a GL_State, fills it
/// from its effect-file lines with parse() and applies it with begin().
///
/// ```
/// gr::gles2::GL_State pass;
/// pass.parse("EnableBlending", "TRUE");
/// pass.parse("BlendFuncSrc", "SRC_ALPHA");
/// pass.parse("BlendFuncDst", "ONE_MINUS_SRC_ALPHA");
/// pass.begin(false); // only what differs from the driver's state reaches GL
/// ```
///
/// The mirror is only as true as the code that goes through it: direct GL calls (framebuffer binding,
/// texture uploads) do not update it. The setters assume GL's error flag is clear when they are called,
/// which holds while every GL call is followed by its error check. Main thread only; nothing locks.
class GL_State {
public:
    /// The texture units the cache mirrors: 0 to TEXTURE_UNITS - 1.
    static constexpr int TEXTURE_UNITS = 8;

    // The render state of a pass.

    /// GL_CULL_FACE on.
    bool cullingEnabled = true;
    /// glCullFace.
    GLenum cullFaceMode = GL_BACK;
    /// GL_DEPTH_TEST on.
    bool depthTestEnabled = true;
    /// glDepthMask.
    bool depthWriteEnabled = true;
    /// glDepthFunc.
    GLenum depthFunction = GL_LESS;
    /// GL_BLEND on.
    bool blendingEnabled = false;
    /// glBlendEquation.
    GLenum blendEquationMode = GL_FUNC_ADD;
    /// glBlendFunc source factor.
    GLenum blendSource = GL_ONE;
    /// glBlendFunc destination factor.
    GLenum blendDestination = GL_ZERO;
    /// glUseProgram. No effect-file key sets it; the effect parser does.
    GLuint program = 0;

    // The rest of the mirror.

    /// What glEnable / glDisable last set, per key (see enableKey()); an absent key counts as disabled.
    std::map<unsigned, bool> enableFlags;
    /// The last glViewport as (x, y, x + width, y + height); a rectangle no call produces at first, so
    /// that the first call always reaches GL.
    Rect viewportRect{-10000, -10000, 10000, 10000};
    /// The last glScissor, in the same form.
    Rect scissorRect{-10000, -10000, 10000, 10000};
    /// glActiveTexture.
    GLenum activeTextureUnit = GL_TEXTURE0;
    /// The texture bound to GL_TEXTURE_2D on each unit.
    GLuint boundTextures[TEXTURE_UNITS] = {};
    /// glFrontFace.
    GLenum frontFaceMode = GL_CCW;
    /// The GL_ARRAY_BUFFER binding.
    GLuint arrayBuffer = 0;
    /// The GL_ELEMENT_ARRAY_BUFFER binding.
    GLuint elementArrayBuffer = 0;
    /// glClearColor.
    float clearColorValue[4] = {0, 0, 0, 0};

    /// The mirror of the driver's state.
    static GL_State sm_current;

    /// The defaults above.
    GL_State() = default;

    /// Sets one of the first nine fields from effect-file text. Keys and values are compared exactly.
    /// Keys: "EnableCulling", "EnableDepthTest", "EnableDepthMask", "EnableBlending" take "TRUE" or
    /// "FALSE"; "CullFace", "DepthFunc", "BlendEquation", "BlendFuncSrc" and "BlendFuncDst" take a name
    /// of the table of the same name.
    /// @throws gr::GraphicsException "Unsupported key \"<key>\"" or "Unsupported value \"<value>\"".
    void parse(const std::string& key, const std::string& value);

    /// Applies the first ten fields through the cached setters, in this order: culling on or off, cull
    /// face, depth test on or off, depth mask, depth function, blending on or off, blend function,
    /// program, blend equation. `force` makes the setters that take it call GL even when unchanged.
    void begin(bool force) const;

    /// Whether `capability` is recorded as enabled; GL_TEXTURE_2D is answered for the active unit.
    bool isEnabled(GLenum capability) const;

    /// The key of `capability` in enableFlags: the capability itself, except GL_TEXTURE_2D, which has one
    /// key per texture unit (GL_TEXTURE_2D plus the active unit's index).
    unsigned enableKey(GLenum capability) const;

    // Cached setters, acting on sm_current. Each skips the GL call when the request matches the mirror
    // and `force` is false; a GL error after the call is logged and the previous value kept.

    /// glEnable, unless already enabled.
    static void enable(GLenum capability);
    /// glDisable, unless already disabled (or never enabled).
    static void disable(GLenum capability);
    static void frontFace(GLenum mode);
    static void cullFace(GLenum mode, bool force);
    static void depthFunc(GLenum function, bool force);
    static void depthMask(bool flag, bool force);
    static void blendFunc(GLenum source, GLenum destination, bool force);
    static void blendEquation(GLenum mode, bool force);
    static void useProgram(GLuint program, bool force);
    static void viewport(int x, int y, int width, int height, bool force);
    /// A negative width or height is raised to 0, and the raised values are stored and sent.
    static void scissor(int x, int y, int width, int height, bool force);
    static void clearColor(float red, float green, float blue, float alpha, bool force);
    static void activeTexture(GLenum unit, bool force);
    /// Binds `texture` to GL_TEXTURE_2D on the active unit. Any other target does nothing at all. On a
    /// unit beyond the mirrored ones the call always reaches GL.
    static void bindTexture(GLenum target, GLuint texture, bool force);
    /// Binds a GL_ARRAY_BUFFER or GL_ELEMENT_ARRAY_BUFFER buffer; other targets are ignored.
    static void bindBuffer(GLenum target, GLuint buffer);
};

} // namespace gr::gles2
