/*
 * Turns the GL status of a framebuffer into an exception whose message carries both a readable
 * name and the raw number.
 */
#include "Framebuffer.h"

#include <GLES2/gl2.h>
#include <gr/GraphicsException.h>
#include <gr/gles2/GLTable.h>

namespace framework::detail {

namespace {

const char* statusName(GLenum status) {
    switch (status) {
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
        return "incomplete attachment";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
        return "missing attachment";
    case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS:
        return "incomplete dimensions";
    case GL_FRAMEBUFFER_UNSUPPORTED:
        return "unsupported";
    default:
        return "unknown status";
    }
}

} // namespace

void checkFramebufferComplete() {
    // The query concerns whatever is bound to GL_FRAMEBUFFER at this moment, so the caller binds
    // the one to check first.
    const GLenum status = gr::gles2::gl().checkFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        throw gr::GraphicsException(lang::Format("Incomplete framebuffer: {0} (status {1})",
                                                 statusName(status), static_cast<int>(status)));
    }
}

} // namespace framework::detail
