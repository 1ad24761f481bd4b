/*
 * Holds render settings in two roles: ordinary objects carry culling, depth, blending and program
 * choices, while the shared sm_current mirrors what the driver was last told. parse() fills an
 * object from text, and begin() pushes its settings through the static setters, which other code
 * can also call directly. A setter skips a value the mirror already holds unless forced; otherwise
 * it writes the mirror, calls the driver, and puts the old value back if the error check reports a
 * failure. The mirror stays right only while this state is changed through the setters, so a
 * direct driver call can make a later setter skip a needed change.
 */
#include "gr/gl/GLError.h"

#include <cstdint>
#include <gr/GraphicsException.h>
#include <gr/gles2/GLTable.h>
#include <gr/gles2/GL_State.h>
#include <lang/Format.h>

namespace gr::gles2 {

// Names and values pair up by index here and in the tables below, so an entry must be added, moved
// or removed in both arrays at once.
const char* const CullFaceNames[3] = {"FRONT", "BACK", "FRONT_AND_BACK"};
const GLenum CullFaceValues[3] = {GL_FRONT, GL_BACK, GL_FRONT_AND_BACK};

const char* const DepthFuncNames[8] = {"NEVER", "ALWAYS",  "LESS",   "LEQUAL",
                                       "EQUAL", "GREATER", "GEQUAL", "NOTEQUAL"};
const GLenum DepthFuncValues[8] = {GL_NEVER, GL_ALWAYS,  GL_LESS,   GL_LEQUAL,
                                   GL_EQUAL, GL_GREATER, GL_GEQUAL, GL_NOTEQUAL};

const char* const BlendEquationNames[3] = {"FUNC_ADD", "FUNC_SUBTRACT", "FUNC_REVERSE_SUBTRACT"};
const GLenum BlendEquationValues[3] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT};

// The source and destination lists differ: DST_COLOR and SRC_ALPHA_SATURATE are accepted only as a
// source, SRC_COLOR only as a destination.
const char* const BlendFuncSrcNames[9] = {"ZERO",
                                          "ONE",
                                          "DST_COLOR",
                                          "ONE_MINUS_DST_COLOR",
                                          "SRC_ALPHA_SATURATE",
                                          "SRC_ALPHA",
                                          "ONE_MINUS_SRC_ALPHA",
                                          "DST_ALPHA",
                                          "ONE_MINUS_DST_ALPHA"};
const GLenum BlendFuncSrcValues[9] = {GL_ZERO,
                                      GL_ONE,
                                      GL_DST_COLOR,
                                      GL_ONE_MINUS_DST_COLOR,
                                      GL_SRC_ALPHA_SATURATE,
                                      GL_SRC_ALPHA,
                                      GL_ONE_MINUS_SRC_ALPHA,
                                      GL_DST_ALPHA,
                                      GL_ONE_MINUS_DST_ALPHA};

const char* const BlendFuncDstNames[8] = {"ZERO",      "ONE",
                                          "SRC_COLOR", "ONE_MINUS_SRC_COLOR",
                                          "SRC_ALPHA", "ONE_MINUS_SRC_ALPHA",
                                          "DST_ALPHA", "ONE_MINUS_DST_ALPHA"};
const GLenum BlendFuncDstValues[8] = {GL_ZERO,      GL_ONE,
                                      GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR,
                                      GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
                                      GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA};

// The one mirror of driver state that the static setters share. Nothing here locks it.
GL_State GL_State::sm_current;

namespace {

// The match is exact, so "true" or "1" throws just as an empty string does.
bool parseBoolean(const std::string& value) {
    if (value == "TRUE")
        return true;
    if (value == "FALSE")
        return false;
    throw GraphicsException(lang::Format("Unsupported value \"{0}\"", value));
}

// N is deduced from both arrays, so a name table and a value table of different lengths do not
// compile. For example "LESS" matches DepthFuncNames[2] and returns DepthFuncValues[2], GL_LESS.
template <std::size_t N>
GLenum parseValue(const char* const (&names)[N], const GLenum (&values)[N], const std::string& value) {
    for (std::size_t i = 0; i < N; ++i) {
        if (value == names[i])
            return values[i];
    }
    throw GraphicsException(lang::Format("Unsupported value \"{0}\"", value));
}

// x + extent without signed overflow: the cache stores what it was given, wrapping like gr::Rect does.
std::int32_t farEdge(int origin, int extent) {
    // Unsigned addition wraps by definition: an origin of 2147483647 with an extent of 1 gives
    // -2147483648, where the signed sum would be undefined.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(origin) + static_cast<std::uint32_t>(extent));
}

// The cache keeps edges while callers pass sizes. A viewport of 100x50 at (10, 20) is stored with
// far edges 110 and 70 and has to compare equal to the same call made again.
bool sameRect(const Rect& cached, int x, int y, int width, int height) {
    return cached.left == x && cached.top == y && cached.width() == width && cached.height() == height;
}

// The index of a texture unit in the mirror, or -1 for a unit beyond it.
int unitIndex(GLenum unit) {
    // The upper bound is exclusive, and checking both ends first keeps the subtraction within the
    // bounds of boundTextures.
    if (unit < GL_TEXTURE0 || unit >= GL_TEXTURE0 + GL_State::TEXTURE_UNITS)
        return -1;
    return static_cast<int>(unit - GL_TEXTURE0);
}

} // namespace

// Changes only this object; nothing reaches the driver until begin(). Keys are case-sensitive, and
// an unknown key or value throws before its field is assigned, though fields set by earlier calls
// keep their new values.
void GL_State::parse(const std::string& key, const std::string& value) {
    if (key == "EnableCulling")
        cullingEnabled = parseBoolean(value);
    else if (key == "CullFace")
        cullFaceMode = parseValue(CullFaceNames, CullFaceValues, value);
    else if (key == "EnableDepthTest")
        depthTestEnabled = parseBoolean(value);
    else if (key == "EnableDepthMask")
        depthWriteEnabled = parseBoolean(value);
    else if (key == "DepthFunc")
        depthFunction = parseValue(DepthFuncNames, DepthFuncValues, value);
    else if (key == "EnableBlending")
        blendingEnabled = parseBoolean(value);
    else if (key == "BlendEquation")
        blendEquationMode = parseValue(BlendEquationNames, BlendEquationValues, value);
    else if (key == "BlendFuncSrc")
        blendSource = parseValue(BlendFuncSrcNames, BlendFuncSrcValues, value);
    else if (key == "BlendFuncDst")
        blendDestination = parseValue(BlendFuncDstNames, BlendFuncDstValues, value);
    else
        throw GraphicsException(lang::Format("Unsupported key \"{0}\"", key));
}

// The fields read here belong to this object, while the setters compare with and write to
// sm_current. That is how a stored set of settings becomes the current one.
void GL_State::begin(bool force) const {
    if (cullingEnabled)
        enable(GL_CULL_FACE);
    else
        disable(GL_CULL_FACE);
    cullFace(cullFaceMode, force);
    if (depthTestEnabled)
        enable(GL_DEPTH_TEST);
    else
        disable(GL_DEPTH_TEST);
    depthMask(depthWriteEnabled, force);
    depthFunc(depthFunction, force);
    if (blendingEnabled)
        enable(GL_BLEND);
    else
        disable(GL_BLEND);
    // Source and destination travel together because the driver takes both in one call.
    blendFunc(blendSource, blendDestination, force);
    useProgram(program, force);
    blendEquation(blendEquationMode, force);
}

// Texturing is tracked per unit, so the active unit is folded into the key: with GL_TEXTURE0 + 2
// active, GL_TEXTURE_2D becomes GL_TEXTURE_2D + 2. Other capabilities are their own key.
unsigned GL_State::enableKey(GLenum capability) const {
    if (capability == GL_TEXTURE_2D)
        return GL_TEXTURE_2D + (activeTextureUnit - GL_TEXTURE0);
    return capability;
}

// A capability with no entry counts as disabled. The answer for GL_TEXTURE_2D is that of the
// active unit.
bool GL_State::isEnabled(GLenum capability) const {
    auto flag = enableFlags.find(enableKey(capability));
    return flag != enableFlags.end() && flag->second;
}

void GL_State::enable(GLenum capability) {
    GL_State& s = sm_current;
    if (s.isEnabled(capability))
        return;
    unsigned key = s.enableKey(capability);
    // Whether an entry existed must be noted before the assignment below, because operator[]
    // creates a missing one.
    auto previous = s.enableFlags.find(key);
    bool existed = previous != s.enableFlags.end();
    s.enableFlags[key] = true;
    gl().enable(capability);
    if (ZELMAR_GL_CHECK() != GL_NO_ERROR) {
        // An entry that existed can only have been false, since an enabled capability returned
        // early. A new one is erased, so a failed call leaves the map as it was.
        if (existed)
            s.enableFlags[key] = false;
        else
            s.enableFlags.erase(key);
    }
}

void GL_State::disable(GLenum capability) {
    GL_State& s = sm_current;
    if (!s.isEnabled(capability))
        return;
    unsigned key = s.enableKey(capability);
    s.enableFlags[key] = false;
    gl().disable(capability);
    // Only an enabled capability gets this far, so the value to put back is known to be true.
    if (ZELMAR_GL_CHECK() != GL_NO_ERROR)
        s.enableFlags[key] = true;
}

// Takes no force flag, so a mode the mirror already holds is not sent again.
void GL_State::frontFace(GLenum mode) {
    GL_State& s = sm_current;
    if (s.frontFaceMode == mode)
        return;
    GLenum previous = s.frontFaceMode;
    s.frontFaceMode = mode;
    gl().frontFace(mode);
    if (ZELMAR_GL_CHECK() != GL_NO_ERROR)
        s.frontFaceMode = previous;
}

// The mode is tracked apart from GL_CULL_FACE itself, so it can be set while culling is off and
// takes effect once it is enabled.
void GL_State::cullFace(GLenum mode, bool force) {
    GL_State& s = sm_current;
    if (s.cullFaceMode == mode && !force)
        return;
    GLenum previous = s.cullFaceMode;
    s.cullFaceMode = mode;
    gl().cullFace(mode);
    if (ZELMAR_GL_CHECK() != GL_NO_ERROR)
        s.cullFaceMode = previous;
}

void GL_State::depthFunc(GLenum function, bool force) {
    GL_State& s = sm_current;
    if (s.depthFunction == function && !force)
        return;
    GLenum previous = s.depthFunction;
    s.depthFunction = function;
    gl().depthFunc(function);
    if (ZELMAR_GL_CHECK() != GL_NO_ERROR)
        s.depthFunction = previous;
}

// The mask also governs whether a clear writes the depth buffer, so code that clears depth must
// turn it on first.
void GL_State::depthMask(bool flag, bool force) {
    GL_State& s = sm_current;
    if (s.depthWriteEnabled == flag && !force)
        return;
    bool previous = s.depthWriteEnabled;
    s.depthWriteEnabled = flag;
    gl().depthMask(flag ? GL_TRUE : GL_FALSE);
    if (ZELMAR_GL_CHECK() != GL_NO_ERROR)
        s.depthWriteEnabled = previous;
}

void GL_State::blendFunc(GLenum source, GLenum destination, bool force) {
    GL_State& s = sm_current;
    // Both factors must match to skip the call; a change in either one sends the pair.
    if (s.blendSource == source && s.blendDestination == destination && !force)
        return;
    GLenum previousSource = s.blendSource;
    GLenum previousDestination = s.blendDestination;
    s.blendSource = source;
    s.blendDestination = destination;
    gl().blendFunc(source, destination);
    if (ZELMAR_GL_CHECK() != GL_NO_ERROR) {
        s.blendSource = previousSource;
        s.blendDestination = previousDestination;
    }
}

void GL_State::blendEquation(GLenum mode, bool force) {
    GL_State& s = sm_current;
    if (s.blendEquationMode == mode && !force)
        return;
    GLenum previous = s.blendEquationMode;
    s.blendEquationMode = mode;
    gl().blendEquation(mode);
    if (ZELMAR_GL_CHECK() != GL_NO_ERROR)
        s.blendEquationMode = previous;
}

// The parameter hides the member of the same name, so the cached program is reached only through
// s.
void GL_State::useProgram(GLuint program, bool force) {
    GL_State& s = sm_current;
    if (s.program == program && !force)
        return;
    GLuint previous = s.program;
    s.program = program;
    gl().useProgram(program);
    if (ZELMAR_GL_CHECK() != GL_NO_ERROR)
        s.program = previous;
}

// Sizes go to the driver as given. A negative one is refused by OpenGL with an error, and the
// rollback then restores the previous rectangle.
void GL_State::viewport(int x, int y, int width, int height, bool force) {
    GL_State& s = sm_current;
    if (sameRect(s.viewportRect, x, y, width, height) && !force)
        return;
    Rect previous = s.viewportRect;
    s.viewportRect = Rect(x, y, farEdge(x, width), farEdge(y, height));
    gl().viewport(x, y, width, height);
    if (ZELMAR_GL_CHECK() != GL_NO_ERROR)
        s.viewportRect = previous;
}

void GL_State::scissor(int x, int y, int width, int height, bool force) {
    GL_State& s = sm_current;
    // OpenGL rejects negative scissor sizes, so they become 0, an empty box that lets no pixel
    // through. Clamping comes before the comparison so that the cache holds what the driver gets:
    // a width of -3 and then a width of 0 count as the same box.
    if (width < 0)
        width = 0;
    if (height < 0)
        height = 0;
    if (sameRect(s.scissorRect, x, y, width, height) && !force)
        return;
    Rect previous = s.scissorRect;
    s.scissorRect = Rect(x, y, farEdge(x, width), farEdge(y, height));
    gl().scissor(x, y, width, height);
    if (ZELMAR_GL_CHECK() != GL_NO_ERROR)
        s.scissorRect = previous;
}

void GL_State::clearColor(float red, float green, float blue, float alpha, bool force) {
    GL_State& s = sm_current;
    float* cached = s.clearColorValue;
    // The comparison is exact, with no tolerance. A NaN component equals nothing, so such a colour
    // is sent on each call.
    if (cached[0] == red && cached[1] == green && cached[2] == blue && cached[3] == alpha && !force)
        return;
    // cached points into the mirror, so the old components need a real copy before they are
    // overwritten.
    float previous[4] = {cached[0], cached[1], cached[2], cached[3]};
    cached[0] = red;
    cached[1] = green;
    cached[2] = blue;
    cached[3] = alpha;
    gl().clearColor(red, green, blue, alpha);
    if (ZELMAR_GL_CHECK() != GL_NO_ERROR) {
        for (int i = 0; i < 4; ++i)
            cached[i] = previous[i];
    }
}

// The unit chosen here decides which slot bindTexture() uses and which key enable() and disable()
// use for GL_TEXTURE_2D.
void GL_State::activeTexture(GLenum unit, bool force) {
    GL_State& s = sm_current;
    if (s.activeTextureUnit == unit && !force)
        return;
    GLenum previous = s.activeTextureUnit;
    s.activeTextureUnit = unit;
    gl().activeTexture(unit);
    if (ZELMAR_GL_CHECK() != GL_NO_ERROR)
        s.activeTextureUnit = previous;
}

void GL_State::bindTexture(GLenum target, GLuint texture, bool force) {
    // Only 2D textures are mirrored; a call for another target returns without reaching the
    // driver.
    if (target != GL_TEXTURE_2D)
        return;
    GL_State& s = sm_current;
    int unit = unitIndex(s.activeTextureUnit);
    // A unit beyond the mirror has no slot to compare with or roll back, so the binding is sent
    // every time.
    if (unit < 0) {
        gl().bindTexture(GL_TEXTURE_2D, texture);
        ZELMAR_GL_CHECK();
        return;
    }
    // The comparison is with the active unit's slot, so one texture can be bound to several units
    // in turn.
    if (s.boundTextures[unit] == texture && !force)
        return;
    GLuint previous = s.boundTextures[unit];
    s.boundTextures[unit] = texture;
    gl().bindTexture(GL_TEXTURE_2D, texture);
    if (ZELMAR_GL_CHECK() != GL_NO_ERROR)
        s.boundTextures[unit] = previous;
}

void GL_State::bindBuffer(GLenum target, GLuint buffer) {
    GL_State& s = sm_current;
    // Each buffer target has its own slot, and the pointer lets the code below serve both. For
    // other targets it stays null and the call is ignored.
    GLuint* cached = target == GL_ARRAY_BUFFER           ? &s.arrayBuffer
                     : target == GL_ELEMENT_ARRAY_BUFFER ? &s.elementArrayBuffer
                                                         : nullptr;
    if (!cached || *cached == buffer)
        return;
    GLuint previous = *cached;
    *cached = buffer;
    gl().bindBuffer(target, buffer);
    if (ZELMAR_GL_CHECK() != GL_NO_ERROR)
        *cached = previous;
}

} // namespace gr::gles2
