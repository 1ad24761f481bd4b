/*
 * Turns two X-macro lists of OpenGL ES entry points into an enum, a struct of function pointers
 * and a set of forwarding methods, so that one list line yields all three under the same name. A
 * call on the table goes into its method, which bumps the counter at the enum's index and then
 * jumps through the pointer. Core pointers are in place once the table is constructed. Extension
 * pointers stay null until loadExtensions has run with a current context, and until then their
 * methods return zero without calling the driver. Pointers and counters are plain, unsynchronised
 * state.
 */
#pragma once

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <cstdint>

/// Every OpenGL ES 2.0 entry point, as X(result, method, symbol, (parameters), (arguments)): the method
/// name of GLTable, the exported GL symbol, the parameter list and the argument list that forwards it.
#define ZELMAR_GLES2_CORE_FUNCTIONS(X)                                                                       \
    X(void, activeTexture, glActiveTexture, (GLenum texture), (texture))                                     \
    X(void, attachShader, glAttachShader, (GLuint program, GLuint shader), (program, shader))                \
    X(void, bindAttribLocation, glBindAttribLocation, (GLuint program, GLuint index, const GLchar* name),    \
      (program, index, name))                                                                                \
    X(void, bindBuffer, glBindBuffer, (GLenum target, GLuint buffer), (target, buffer))                      \
    X(void, bindFramebuffer, glBindFramebuffer, (GLenum target, GLuint framebuffer), (target, framebuffer))  \
    X(void, bindRenderbuffer, glBindRenderbuffer, (GLenum target, GLuint renderbuffer),                      \
      (target, renderbuffer))                                                                                \
    X(void, bindTexture, glBindTexture, (GLenum target, GLuint texture), (target, texture))                  \
    X(void, blendColor, glBlendColor, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha),             \
      (red, green, blue, alpha))                                                                             \
    X(void, blendEquation, glBlendEquation, (GLenum mode), (mode))                                           \
    X(void, blendEquationSeparate, glBlendEquationSeparate, (GLenum modeRGB, GLenum modeAlpha),              \
      (modeRGB, modeAlpha))                                                                                  \
    X(void, blendFunc, glBlendFunc, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor))                    \
    X(void, blendFuncSeparate, glBlendFuncSeparate,                                                          \
      (GLenum sfactorRGB, GLenum dfactorRGB, GLenum sfactorAlpha, GLenum dfactorAlpha),                      \
      (sfactorRGB, dfactorRGB, sfactorAlpha, dfactorAlpha))                                                  \
    X(void, bufferData, glBufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage),      \
      (target, size, data, usage))                                                                           \
    X(void, bufferSubData, glBufferSubData,                                                                  \
      (GLenum target, GLintptr offset, GLsizeiptr size, const void* data), (target, offset, size, data))     \
    X(GLenum, checkFramebufferStatus, glCheckFramebufferStatus, (GLenum target), (target))                   \
    X(void, clear, glClear, (GLbitfield mask), (mask))                                                       \
    X(void, clearColor, glClearColor, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha),             \
      (red, green, blue, alpha))                                                                             \
    X(void, clearDepthf, glClearDepthf, (GLfloat d), (d))                                                    \
    X(void, clearStencil, glClearStencil, (GLint s), (s))                                                    \
    X(void, colorMask, glColorMask, (GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha),       \
      (red, green, blue, alpha))                                                                             \
    X(void, compileShader, glCompileShader, (GLuint shader), (shader))                                       \
    X(void, compressedTexImage2D, glCompressedTexImage2D,                                                    \
      (GLenum target, GLint level, GLenum internalformat, GLsizei width, GLsizei height, GLint border,       \
       GLsizei imageSize, const void* data),                                                                 \
      (target, level, internalformat, width, height, border, imageSize, data))                               \
    X(void, compressedTexSubImage2D, glCompressedTexSubImage2D,                                              \
      (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height,              \
       GLenum format, GLsizei imageSize, const void* data),                                                  \
      (target, level, xoffset, yoffset, width, height, format, imageSize, data))                             \
    X(void, copyTexImage2D, glCopyTexImage2D,                                                                \
      (GLenum target, GLint level, GLenum internalformat, GLint x, GLint y, GLsizei width, GLsizei height,   \
       GLint border),                                                                                        \
      (target, level, internalformat, x, y, width, height, border))                                          \
    X(void, copyTexSubImage2D, glCopyTexSubImage2D,                                                          \
      (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width,            \
       GLsizei height),                                                                                      \
      (target, level, xoffset, yoffset, x, y, width, height))                                                \
    X(GLuint, createProgram, glCreateProgram, (), ())                                                        \
    X(GLuint, createShader, glCreateShader, (GLenum type), (type))                                           \
    X(void, cullFace, glCullFace, (GLenum mode), (mode))                                                     \
    X(void, deleteBuffers, glDeleteBuffers, (GLsizei n, const GLuint* buffers), (n, buffers))                \
    X(void, deleteFramebuffers, glDeleteFramebuffers, (GLsizei n, const GLuint* framebuffers),               \
      (n, framebuffers))                                                                                     \
    X(void, deleteProgram, glDeleteProgram, (GLuint program), (program))                                     \
    X(void, deleteRenderbuffers, glDeleteRenderbuffers, (GLsizei n, const GLuint* renderbuffers),            \
      (n, renderbuffers))                                                                                    \
    X(void, deleteShader, glDeleteShader, (GLuint shader), (shader))                                         \
    X(void, deleteTextures, glDeleteTextures, (GLsizei n, const GLuint* textures), (n, textures))            \
    X(void, depthFunc, glDepthFunc, (GLenum func), (func))                                                   \
    X(void, depthMask, glDepthMask, (GLboolean flag), (flag))                                                \
    X(void, depthRangef, glDepthRangef, (GLfloat n, GLfloat f), (n, f))                                      \
    X(void, detachShader, glDetachShader, (GLuint program, GLuint shader), (program, shader))                \
    X(void, disable, glDisable, (GLenum cap), (cap))                                                         \
    X(void, disableVertexAttribArray, glDisableVertexAttribArray, (GLuint index), (index))                   \
    X(void, drawArrays, glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))       \
    X(void, drawElements, glDrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices),    \
      (mode, count, type, indices))                                                                          \
    X(void, enable, glEnable, (GLenum cap), (cap))                                                           \
    X(void, enableVertexAttribArray, glEnableVertexAttribArray, (GLuint index), (index))                     \
    X(void, finish, glFinish, (), ())                                                                        \
    X(void, flush, glFlush, (), ())                                                                          \
    X(void, framebufferRenderbuffer, glFramebufferRenderbuffer,                                              \
      (GLenum target, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer),                    \
      (target, attachment, renderbuffertarget, renderbuffer))                                                \
    X(void, framebufferTexture2D, glFramebufferTexture2D,                                                    \
      (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level),                     \
      (target, attachment, textarget, texture, level))                                                       \
    X(void, frontFace, glFrontFace, (GLenum mode), (mode))                                                   \
    X(void, genBuffers, glGenBuffers, (GLsizei n, GLuint * buffers), (n, buffers))                           \
    X(void, generateMipmap, glGenerateMipmap, (GLenum target), (target))                                     \
    X(void, genFramebuffers, glGenFramebuffers, (GLsizei n, GLuint * framebuffers), (n, framebuffers))       \
    X(void, genRenderbuffers, glGenRenderbuffers, (GLsizei n, GLuint * renderbuffers), (n, renderbuffers))   \
    X(void, genTextures, glGenTextures, (GLsizei n, GLuint * textures), (n, textures))                       \
    X(void, getActiveAttrib, glGetActiveAttrib,                                                              \
      (GLuint program, GLuint index, GLsizei bufSize, GLsizei * length, GLint * size, GLenum * type,         \
       GLchar * name),                                                                                       \
      (program, index, bufSize, length, size, type, name))                                                   \
    X(void, getActiveUniform, glGetActiveUniform,                                                            \
      (GLuint program, GLuint index, GLsizei bufSize, GLsizei * length, GLint * size, GLenum * type,         \
       GLchar * name),                                                                                       \
      (program, index, bufSize, length, size, type, name))                                                   \
    X(void, getAttachedShaders, glGetAttachedShaders,                                                        \
      (GLuint program, GLsizei maxCount, GLsizei * count, GLuint * shaders),                                 \
      (program, maxCount, count, shaders))                                                                   \
    X(GLint, getAttribLocation, glGetAttribLocation, (GLuint program, const GLchar* name), (program, name))  \
    X(void, getBooleanv, glGetBooleanv, (GLenum pname, GLboolean * data), (pname, data))                     \
    X(void, getBufferParameteriv, glGetBufferParameteriv, (GLenum target, GLenum pname, GLint * params),     \
      (target, pname, params))                                                                               \
    X(GLenum, getError, glGetError, (), ())                                                                  \
    X(void, getFloatv, glGetFloatv, (GLenum pname, GLfloat * data), (pname, data))                           \
    X(void, getFramebufferAttachmentParameteriv, glGetFramebufferAttachmentParameteriv,                      \
      (GLenum target, GLenum attachment, GLenum pname, GLint * params), (target, attachment, pname, params)) \
    X(void, getIntegerv, glGetIntegerv, (GLenum pname, GLint * data), (pname, data))                         \
    X(void, getProgramiv, glGetProgramiv, (GLuint program, GLenum pname, GLint * params),                    \
      (program, pname, params))                                                                              \
    X(void, getProgramInfoLog, glGetProgramInfoLog,                                                          \
      (GLuint program, GLsizei bufSize, GLsizei * length, GLchar * infoLog),                                 \
      (program, bufSize, length, infoLog))                                                                   \
    X(void, getRenderbufferParameteriv, glGetRenderbufferParameteriv,                                        \
      (GLenum target, GLenum pname, GLint * params), (target, pname, params))                                \
    X(void, getShaderiv, glGetShaderiv, (GLuint shader, GLenum pname, GLint * params),                       \
      (shader, pname, params))                                                                               \
    X(void, getShaderInfoLog, glGetShaderInfoLog,                                                            \
      (GLuint shader, GLsizei bufSize, GLsizei * length, GLchar * infoLog),                                  \
      (shader, bufSize, length, infoLog))                                                                    \
    X(void, getShaderPrecisionFormat, glGetShaderPrecisionFormat,                                            \
      (GLenum shadertype, GLenum precisiontype, GLint * range, GLint * precision),                           \
      (shadertype, precisiontype, range, precision))                                                         \
    X(void, getShaderSource, glGetShaderSource,                                                              \
      (GLuint shader, GLsizei bufSize, GLsizei * length, GLchar * source),                                   \
      (shader, bufSize, length, source))                                                                     \
    X(const GLubyte*, getString, glGetString, (GLenum name), (name))                                         \
    X(void, getTexParameterfv, glGetTexParameterfv, (GLenum target, GLenum pname, GLfloat * params),         \
      (target, pname, params))                                                                               \
    X(void, getTexParameteriv, glGetTexParameteriv, (GLenum target, GLenum pname, GLint * params),           \
      (target, pname, params))                                                                               \
    X(void, getUniformfv, glGetUniformfv, (GLuint program, GLint location, GLfloat * params),                \
      (program, location, params))                                                                           \
    X(void, getUniformiv, glGetUniformiv, (GLuint program, GLint location, GLint * params),                  \
      (program, location, params))                                                                           \
    X(GLint, getUniformLocation, glGetUniformLocation, (GLuint program, const GLchar* name),                 \
      (program, name))                                                                                       \
    X(void, getVertexAttribfv, glGetVertexAttribfv, (GLuint index, GLenum pname, GLfloat * params),          \
      (index, pname, params))                                                                                \
    X(void, getVertexAttribiv, glGetVertexAttribiv, (GLuint index, GLenum pname, GLint * params),            \
      (index, pname, params))                                                                                \
    X(void, getVertexAttribPointerv, glGetVertexAttribPointerv,                                              \
      (GLuint index, GLenum pname, void** pointer), (index, pname, pointer))                                 \
    X(void, hint, glHint, (GLenum target, GLenum mode), (target, mode))                                      \
    X(GLboolean, isBuffer, glIsBuffer, (GLuint buffer), (buffer))                                            \
    X(GLboolean, isEnabled, glIsEnabled, (GLenum cap), (cap))                                                \
    X(GLboolean, isFramebuffer, glIsFramebuffer, (GLuint framebuffer), (framebuffer))                        \
    X(GLboolean, isProgram, glIsProgram, (GLuint program), (program))                                        \
    X(GLboolean, isRenderbuffer, glIsRenderbuffer, (GLuint renderbuffer), (renderbuffer))                    \
    X(GLboolean, isShader, glIsShader, (GLuint shader), (shader))                                            \
    X(GLboolean, isTexture, glIsTexture, (GLuint texture), (texture))                                        \
    X(void, lineWidth, glLineWidth, (GLfloat width), (width))                                                \
    X(void, linkProgram, glLinkProgram, (GLuint program), (program))                                         \
    X(void, pixelStorei, glPixelStorei, (GLenum pname, GLint param), (pname, param))                         \
    X(void, polygonOffset, glPolygonOffset, (GLfloat factor, GLfloat units), (factor, units))                \
    X(void, readPixels, glReadPixels,                                                                        \
      (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels),           \
      (x, y, width, height, format, type, pixels))                                                           \
    X(void, releaseShaderCompiler, glReleaseShaderCompiler, (), ())                                          \
    X(void, renderbufferStorage, glRenderbufferStorage,                                                      \
      (GLenum target, GLenum internalformat, GLsizei width, GLsizei height),                                 \
      (target, internalformat, width, height))                                                               \
    X(void, sampleCoverage, glSampleCoverage, (GLfloat value, GLboolean invert), (value, invert))            \
    X(void, scissor, glScissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))    \
    X(void, shaderBinary, glShaderBinary,                                                                    \
      (GLsizei count, const GLuint* shaders, GLenum binaryFormat, const void* binary, GLsizei length),       \
      (count, shaders, binaryFormat, binary, length))                                                        \
    X(void, shaderSource, glShaderSource,                                                                    \
      (GLuint shader, GLsizei count, const GLchar* const* string, const GLint* length),                      \
      (shader, count, string, length))                                                                       \
    X(void, stencilFunc, glStencilFunc, (GLenum func, GLint ref, GLuint mask), (func, ref, mask))            \
    X(void, stencilFuncSeparate, glStencilFuncSeparate, (GLenum face, GLenum func, GLint ref, GLuint mask),  \
      (face, func, ref, mask))                                                                               \
    X(void, stencilMask, glStencilMask, (GLuint mask), (mask))                                               \
    X(void, stencilMaskSeparate, glStencilMaskSeparate, (GLenum face, GLuint mask), (face, mask))            \
    X(void, stencilOp, glStencilOp, (GLenum fail, GLenum zfail, GLenum zpass), (fail, zfail, zpass))         \
    X(void, stencilOpSeparate, glStencilOpSeparate,                                                          \
      (GLenum face, GLenum sfail, GLenum dpfail, GLenum dppass), (face, sfail, dpfail, dppass))              \
    X(void, texImage2D, glTexImage2D,                                                                        \
      (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border,        \
       GLenum format, GLenum type, const void* pixels),                                                      \
      (target, level, internalformat, width, height, border, format, type, pixels))                          \
    X(void, texParameterf, glTexParameterf, (GLenum target, GLenum pname, GLfloat param),                    \
      (target, pname, param))                                                                                \
    X(void, texParameterfv, glTexParameterfv, (GLenum target, GLenum pname, const GLfloat* params),          \
      (target, pname, params))                                                                               \
    X(void, texParameteri, glTexParameteri, (GLenum target, GLenum pname, GLint param),                      \
      (target, pname, param))                                                                                \
    X(void, texParameteriv, glTexParameteriv, (GLenum target, GLenum pname, const GLint* params),            \
      (target, pname, params))                                                                               \
    X(void, texSubImage2D, glTexSubImage2D,                                                                  \
      (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height,              \
       GLenum format, GLenum type, const void* pixels),                                                      \
      (target, level, xoffset, yoffset, width, height, format, type, pixels))                                \
    X(void, uniform1f, glUniform1f, (GLint location, GLfloat v0), (location, v0))                            \
    X(void, uniform1fv, glUniform1fv, (GLint location, GLsizei count, const GLfloat* value),                 \
      (location, count, value))                                                                              \
    X(void, uniform1i, glUniform1i, (GLint location, GLint v0), (location, v0))                              \
    X(void, uniform1iv, glUniform1iv, (GLint location, GLsizei count, const GLint* value),                   \
      (location, count, value))                                                                              \
    X(void, uniform2f, glUniform2f, (GLint location, GLfloat v0, GLfloat v1), (location, v0, v1))            \
    X(void, uniform2fv, glUniform2fv, (GLint location, GLsizei count, const GLfloat* value),                 \
      (location, count, value))                                                                              \
    X(void, uniform2i, glUniform2i, (GLint location, GLint v0, GLint v1), (location, v0, v1))                \
    X(void, uniform2iv, glUniform2iv, (GLint location, GLsizei count, const GLint* value),                   \
      (location, count, value))                                                                              \
    X(void, uniform3f, glUniform3f, (GLint location, GLfloat v0, GLfloat v1, GLfloat v2),                    \
      (location, v0, v1, v2))                                                                                \
    X(void, uniform3fv, glUniform3fv, (GLint location, GLsizei count, const GLfloat* value),                 \
      (location, count, value))                                                                              \
    X(void, uniform3i, glUniform3i, (GLint location, GLint v0, GLint v1, GLint v2), (location, v0, v1, v2))  \
    X(void, uniform3iv, glUniform3iv, (GLint location, GLsizei count, const GLint* value),                   \
      (location, count, value))                                                                              \
    X(void, uniform4f, glUniform4f, (GLint location, GLfloat v0, GLfloat v1, GLfloat v2, GLfloat v3),        \
      (location, v0, v1, v2, v3))                                                                            \
    X(void, uniform4fv, glUniform4fv, (GLint location, GLsizei count, const GLfloat* value),                 \
      (location, count, value))                                                                              \
    X(void, uniform4i, glUniform4i, (GLint location, GLint v0, GLint v1, GLint v2, GLint v3),                \
      (location, v0, v1, v2, v3))                                                                            \
    X(void, uniform4iv, glUniform4iv, (GLint location, GLsizei count, const GLint* value),                   \
      (location, count, value))                                                                              \
    X(void, uniformMatrix2fv, glUniformMatrix2fv,                                                            \
      (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value),                            \
      (location, count, transpose, value))                                                                   \
    X(void, uniformMatrix3fv, glUniformMatrix3fv,                                                            \
      (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value),                            \
      (location, count, transpose, value))                                                                   \
    X(void, uniformMatrix4fv, glUniformMatrix4fv,                                                            \
      (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value),                            \
      (location, count, transpose, value))                                                                   \
    X(void, useProgram, glUseProgram, (GLuint program), (program))                                           \
    X(void, validateProgram, glValidateProgram, (GLuint program), (program))                                 \
    X(void, vertexAttrib1f, glVertexAttrib1f, (GLuint index, GLfloat x), (index, x))                         \
    X(void, vertexAttrib1fv, glVertexAttrib1fv, (GLuint index, const GLfloat* v), (index, v))                \
    X(void, vertexAttrib2f, glVertexAttrib2f, (GLuint index, GLfloat x, GLfloat y), (index, x, y))           \
    X(void, vertexAttrib2fv, glVertexAttrib2fv, (GLuint index, const GLfloat* v), (index, v))                \
    X(void, vertexAttrib3f, glVertexAttrib3f, (GLuint index, GLfloat x, GLfloat y, GLfloat z),               \
      (index, x, y, z))                                                                                      \
    X(void, vertexAttrib3fv, glVertexAttrib3fv, (GLuint index, const GLfloat* v), (index, v))                \
    X(void, vertexAttrib4f, glVertexAttrib4f, (GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w),    \
      (index, x, y, z, w))                                                                                   \
    X(void, vertexAttrib4fv, glVertexAttrib4fv, (GLuint index, const GLfloat* v), (index, v))                \
    X(void, vertexAttribPointer, glVertexAttribPointer,                                                      \
      (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void* pointer),    \
      (index, size, type, normalized, stride, pointer))                                                      \
    X(void, viewport, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))

/// The extension entry points the engine may call, in the same form. The GLES library does not export
/// them: they are looked up at start-up (GLTable::loadExtensions), and exist only where the driver lists
/// the extension.
#define ZELMAR_GLES2_EXTENSION_FUNCTIONS(X)                                                                  \
    X(void, bindVertexArrayOES, glBindVertexArrayOES, (GLuint array), (array))                               \
    X(void, deleteVertexArraysOES, glDeleteVertexArraysOES, (GLsizei n, const GLuint* arrays), (n, arrays))  \
    X(void, genVertexArraysOES, glGenVertexArraysOES, (GLsizei n, GLuint * arrays), (n, arrays))             \
    X(GLboolean, isVertexArrayOES, glIsVertexArrayOES, (GLuint array), (array))                              \
    X(void*, mapBufferOES, glMapBufferOES, (GLenum target, GLenum access), (target, access))                 \
    X(GLboolean, unmapBufferOES, glUnmapBufferOES, (GLenum target), (target))                                \
    X(void, getBufferPointervOES, glGetBufferPointervOES, (GLenum target, GLenum pname, void** params),      \
      (target, pname, params))                                                                               \
    X(void, discardFramebufferEXT, glDiscardFramebufferEXT,                                                  \
      (GLenum target, GLsizei numAttachments, const GLenum* attachments),                                    \
      (target, numAttachments, attachments))

namespace gr::gles2 {

/// Names the entry points of GLTable, for its call counts.
enum class GLFunction : int {
// Keeps only the method name of a list line and adds a comma, so bindBuffer's line becomes the
// enumerator bindBuffer. The parameter and argument lists are ignored here, but they stay in
// parentheses in the list because the preprocessor would otherwise split them at their commas and
// pass too many macro arguments. The trailing comma lets the two lists and COUNT follow one
// another without separators.
#define ZELMAR_GL_ENUMERATOR(result, method, symbol, parameters, arguments) method,
    // Values run from 0 in list order: activeTexture is 0, attachShader 1, bindAttribLocation 2.
    // The extension list must directly follow the core list and come before COUNT, so that COUNT
    // equals the length of both together. With eight extension lines, bindVertexArrayOES is COUNT
    // - 8 and discardFramebufferEXT is COUNT - 1. Inserting a line shifts the values after it, so
    // use the names and do not store the numbers. The enum is scoped, which keeps short names such
    // as clear, hint and finish out of the namespace.
    ZELMAR_GLES2_CORE_FUNCTIONS(ZELMAR_GL_ENUMERATOR) ZELMAR_GLES2_EXTENSION_FUNCTIONS(ZELMAR_GL_ENUMERATOR)
#undef ZELMAR_GL_ENUMERATOR
    /// The number of entry points.
    COUNT
};

/// The table through which the engine makes every OpenGL ES call, and which counts the calls.
///
/// One table per process, reached through gl(). Its core entries are the GLES library's own functions
/// from the start; the OES and EXT entries are looked up when the GL host has made its context current
/// (loadExtensions). Each method forwards to its entry and adds 1 to that entry point's count, so that
/// tests and benchmarks can state how many GL calls an operation makes:
///
/// ```
/// std::uint64_t before = gr::gles2::gl().calls(gr::gles2::GLFunction::cullFace);
/// gr::gles2::GL_State::cullFace(GL_FRONT, false);
/// // gl().calls(GLFunction::cullFace) - before is 0 or 1
/// ```
///
/// Tests may also replace an entry (entries()) to watch or fake a driver function, and put the saved
/// entries back afterwards. Like the GL context it drives, the table belongs to the thread that renders;
/// nothing here locks.
class GLTable {
public:
    /// The function pointers the methods call.
    struct Entries {
// Declares one pointer member per list line. For cullFace it gives void(GL_APIENTRY*
// cullFace)(GLenum mode) = nullptr, and for getString a pointer to a function returning const
// GLubyte*. GL_APIENTRY is the calling convention the GL headers declare their functions with, so
// the pointer type matches the real driver functions and a replacement has to be declared with it
// as well. The null default is what lets an extension method recognise an entry that was not
// loaded. The exported symbol is not used in this expansion, so declaring the struct binds nothing
// to the library.
#define ZELMAR_GL_ENTRY(result, method, symbol, parameters, arguments)                                       \
    result(GL_APIENTRY* method) parameters = nullptr;
        // Core and extension pointers share one struct without owning anything, so the whole set
        // can be saved and restored with a plain copy. The methods reach the members by name and
        // not by position, so unlike the counters they do not depend on the order of the lists.
        // The member names equal the enumerators and the method names, which is what allows one
        // macro argument to select the counter, the pointer and the method together.
        ZELMAR_GLES2_CORE_FUNCTIONS(ZELMAR_GL_ENTRY)
        ZELMAR_GLES2_EXTENSION_FUNCTIONS(ZELMAR_GL_ENTRY)
#undef ZELMAR_GL_ENTRY
    };

    /// Looks up a GL function by its name ("glGenVertexArraysOES"), as eglGetProcAddress does; null when
    /// unknown.
    using ProcLookup = void* (*)(const char* name);

    /// Core entries set, extension entries null, counts 0.
    GLTable();

    // A copy would carry its own pointers and counters: an entry replaced in the copy would not
    // affect calls made through gl(), and calls made on the copy would be missing from the counts
    // read there. Because of this, auto table = gl() does not compile, and a caller that wants a
    // short name must bind a reference, as in auto& table = gl(). Declaring the copy operations
    // also keeps the compiler from generating move operations, so the table cannot be moved
    // either.
    GLTable(const GLTable&) = delete;
    // Assigning a whole table would overwrite the counters along with the pointers, and so spoil a
    // measurement that is under way. To put back saved function pointers, assign to entries()
    // instead, which leaves the counts untouched.
    GLTable& operator=(const GLTable&) = delete;

    /// Fills the extension entries with `lookup`. Call it with the context current. An entry stays
    /// callable only where the driver lists its extension; check the extension string before use.
    void loadExtensions(ProcLookup lookup);

// For cullFace this produces a method that increments m_counts[GLFunction::cullFace] and then
// returns m_entries.cullFace(mode). Returning the call works for void entry points too, since C++
// allows a void function to return a void expression. The count goes up before the call, so it
// includes calls that GL rejects with an error, and a fake that reads calls() already sees its own
// call. The pointer is not tested: a core entry must be non-null whenever its method runs. The
// names in a line's argument list must match those in its parameter list, or the generated method
// does not compile.
#define ZELMAR_GL_METHOD(result, method, symbol, parameters, arguments)                                      \
    result method parameters {                                                                               \
        ++m_counts[static_cast<int>(GLFunction::method)];                                                    \
        return m_entries.method arguments;                                                                   \
    }
    // Core and extension methods are generated separately because only the latter test for a null
    // pointer; a core function moved to the extension list would gain that test and lose its
    // binding at construction. The generated methods share the class scope with calls, totalCalls,
    // resetCounts, name, entries and loadExtensions, so a list line must not reuse one of those
    // names with the same parameters. The table also counts its own diagnostics: each getError()
    // made through it adds 1 to totalCalls(), which matters when a test compares totals with and
    // without error checks.
    ZELMAR_GLES2_CORE_FUNCTIONS(ZELMAR_GL_METHOD)
#undef ZELMAR_GL_METHOD

    // An extension entry that was never loaded does nothing and answers zero.
#define ZELMAR_GL_EXTENSION_METHOD(result, method, symbol, parameters, arguments)                            \
    result method parameters {                                                                               \
        ++m_counts[static_cast<int>(GLFunction::method)];                                                    \
        if (!m_entries.method)                                                                               \
            return static_cast<result>(0);                                                                   \
        return m_entries.method arguments;                                                                   \
    }
    ZELMAR_GLES2_EXTENSION_FUNCTIONS(ZELMAR_GL_EXTENSION_METHOD)
#undef ZELMAR_GL_EXTENSION_METHOD

    /// Calls made through `function` since the last resetCounts().
    std::uint64_t calls(GLFunction function) const {
        // The argument must be a real entry point: the array has COUNT elements, so the last
        // usable index is COUNT - 1 and COUNT itself lies past the end. To measure an operation,
        // read the count before and after and subtract; 41 before and 43 after means two calls. Do
        // not call resetCounts() between the two readings, because the unsigned difference would
        // then wrap to a huge number. Calls to an extension method whose entry is null are counted
        // as well, so a count shows what the engine asked for and not what reached the driver.
        return m_counts[static_cast<int>(function)];
    }
    /// Calls made through every entry point since the last resetCounts().
    std::uint64_t totalCalls() const;
    /// Sets every count to 0.
    void resetCounts();

    /// The GL name of an entry point, such as "glCullFace"; "" for a value outside the table.
    static const char* name(GLFunction function);

    /// The function pointers, for tests that watch or fake the driver. Whoever changes them puts the
    /// previous ones back.
    Entries& entries() {
        // The result refers to the live pointers, so a change takes effect from the next call.
        // Save them by value, as in GLTable::Entries saved = gl().entries(), then set
        // gl().entries().cullFace to the fake and finish with gl().entries() = saved; a saved
        // reference would change along with the table and restore nothing. Counting goes on while
        // a fake is installed, since it happens in the method, but calling a pointer directly from
        // here bypasses it. Setting an extension entry to null makes its method return zero,
        // whereas a core entry must not be left null while its method can be called.
        return m_entries;
    }

private:
    // Starts with all pointers null through the member defaults; the constructor then sets the
    // core ones, and loadExtensions() the rest. A non-null extension pointer does not prove
    // support: eglGetProcAddress may return an address for a function the current driver does not
    // implement. The null test in the extension methods therefore covers only entries that were
    // not loaded or not found, and callers still have to consult the extension string before they
    // rely on a result.
    Entries m_entries;
    // Holds one counter per enumerator, indexed by its value, and grows by itself when a list line
    // is added because COUNT grows too. The empty braces zero the counters, so a new table needs
    // no resetCounts(). The width is 64 bits so that long runs do not wrap: at 100,000 calls a
    // frame and 60 frames a second, a 32-bit total would overflow after about 12 minutes. The
    // increments are ordinary and not atomic, so calls from a second thread would be a data race
    // and could lose counts.
    std::uint64_t m_counts[static_cast<int>(GLFunction::COUNT)] = {};
};

/// The process's GL table.
GLTable& gl();

} // namespace gr::gles2
