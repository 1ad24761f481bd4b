#pragma once

#include <GLES2/gl2.h>
#include <cstdint>
#include <vector>

namespace gr::gles2 {

/// An OpenGL ES 2.0 context without a window, drawing into a framebuffer object of its own: the GL
/// host of the headless shell, of tests and of CI.
///
/// It opens EGL on Mesa's surfaceless platform, creates an ES 2.0 context, makes it current on the
/// calling thread with no surface, fills the extension entries of the GL table and binds a framebuffer
/// of the given size (RGBA colour and, when asked for, depth and, where the driver has packed
/// depth-stencil, stencil), which stands where a window's back buffer would. A fresh context holds GL's
/// default state, so the host also resets the state cache (GL_State::sm_current) to its defaults.
///
/// ```
/// gr::gles2::HeadlessGLHost host(320, 480);
/// // ... draw ...
/// std::vector<std::uint8_t> frame = host.readPixels();
/// ```
///
/// One host at a time per process: the GL table and the state cache are process-wide. The EGL display
/// stays initialised for the life of the process, so that later hosts reuse it. Use a host on the thread
/// that made it.
class HeadlessGLHost {
public:
    /// A frame of `width` × `height` pixels, with a depth buffer when `depth` is true. The driver clears
    /// every buffer when it makes it, and a frame clears them again: a program that never tests depth, as
    /// a 2D one, does without.
    /// @throws gr::GraphicsException when EGL offers no surfaceless ES 2.0 context or the framebuffer
    ///         cannot be completed; the message names the step that failed.
    HeadlessGLHost(int width, int height, bool depth = true);
    /// Deletes the framebuffer and destroys the context.
    ~HeadlessGLHost();

    HeadlessGLHost(const HeadlessGLHost&) = delete;
    HeadlessGLHost& operator=(const HeadlessGLHost&) = delete;

    int width() const { return m_width; }
    int height() const { return m_height; }

    /// The frame's framebuffer object: what the screen is to the render context.
    GLuint framebuffer() const { return m_screen.framebuffer; }
    /// The texture holding the frame's colours.
    GLuint colorTexture() const { return m_screen.colorTexture; }

    /// A framebuffer of one pixel, with the screen's formats, for frames nobody will look at: drawn there,
    /// a frame runs every call while the rasteriser has next to nothing to fill. Made at the first call;
    /// the binding is left as it was.
    GLuint unseenFramebuffer();

    /// Makes the host's context current on the calling thread again.
    void makeCurrent();

    /// Ends a frame as a window's buffer swap does: hands the frame's drawing to the driver (glFlush) and
    /// waits until the frame before it is drawn, so that at most one frame waits behind the one being
    /// drawn. Without the wait, a program that makes frames faster than the driver draws them queues
    /// frame after frame, and the driver keeps the memory of every queued frame for reuse.
    void endFrame();

    /// The frames ended by endFrame() whose drawing the driver has not finished: at most 1 after
    /// endFrame().
    int framesQueued() const;

    /// The frame's pixels, 4 bytes (R, G, B, A) each, top row first. The framebuffer bound before the
    /// call stays bound.
    std::vector<std::uint8_t> readPixels() const;

private:
    /// A framebuffer object with its colour texture and its depth (and stencil) buffer, if any.
    struct Target {
        GLuint framebuffer = 0;
        GLuint colorTexture = 0;
        GLuint depthBuffer = 0;
    };

    void createFramebuffer();
    /// Forgets the fence of the last frame ended.
    void dropFrameFence();
    /// Makes a complete target of `width` × `height` pixels and leaves its framebuffer bound.
    Target makeTarget(int width, int height) const;
    static void deleteTarget(Target& target);
    void destroy();

    int m_width;
    int m_height;
    bool m_depth;
    void* m_display = nullptr;
    void* m_context = nullptr;
    void* m_surface = nullptr;
    Target m_screen;
    Target m_unseen;
    /// The EGL fence put after the last frame ended (EGL_KHR_fence_sync), or null.
    void* m_frameFence = nullptr;
};

} // namespace gr::gles2
