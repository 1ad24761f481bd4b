#pragma once

#include <GLES2/gl2.h>

namespace gr::gles2 {

/// The text the log gives for a glGetError() code: the OpenGL ES reference's description of
/// GL_INVALID_ENUM, GL_INVALID_VALUE, GL_INVALID_OPERATION and GL_OUT_OF_MEMORY, "Unknown openGL error."
/// for any other code.
const char* glErrorDescription(GLenum code);

/// Reads glGetError() through the GL table. A non-zero code is logged at priority ERROR under the tag
/// "opengl" as "glGetError() == <description>", with the given call site. Nothing is thrown.
/// @return the code read, 0 when GL reported no error.
GLenum checkGLError(const char* file, const char* function, int line);

} // namespace gr::gles2

/// checkGLError() at the calling line, naming the calling function.
#define ZELMAR_GL_CHECK() ::gr::gles2::checkGLError(__FILE__, __func__, __LINE__)
