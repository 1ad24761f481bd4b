/*
 * Gives GL error codes a readable text and logs the pending one with the place that asked for it.
 */
#include "gr/gl/GLError.h"

#include <gr/gles2/GLTable.h>
#include <lang/Log.h>

namespace gr::gles2 {

const char* glErrorDescription(GLenum code) {
    switch (code) {
    case GL_INVALID_ENUM:
        return "An unacceptable value is specified for an enumerated argument. The offending command is "
               "ignored and has no other side effect than to set the error flag.";
    case GL_INVALID_VALUE:
        return "A numeric argument is out of range. The offending command is ignored and has no other side "
               "effect than to set the error flag.";
    case GL_INVALID_OPERATION:
        return "The specified operation is not allowed in the current state. The offending command is "
               "ignored and has no other side effect than to set the error flag.";
    case GL_OUT_OF_MEMORY:
        return "There is not enough memory left to execute the command. The state of the GL is undefined, "
               "except for the state of the error flags, after this error is recorded.";
    default:
        return "Unknown openGL error.";
    }
}

GLenum checkGLError(const char* file, const char* function, int line) {
    // Reading the error also clears it, so a caller that needs the code must use the returned
    // value rather than ask GL again. The error may come from any GL call since the last read, not
    // just the latest one, which is why checks placed close to the calls narrow it down best.
    GLenum code = gl().getError();
    if (code != GL_NO_ERROR) {
        lang::log::log("opengl", file, function, line, lang::log::PRIORITY_ERROR, "glGetError() == %s",
                       glErrorDescription(code));
    }
    return code;
}

} // namespace gr::gles2
