/*
 * Gives a program an OpenGL ES 2 context and a framebuffer to draw into without a window system,
 * over EGL's surfaceless platform. The constructor opens the display, makes a context current and
 * then builds the screen target, as the GL calls of makeTarget() need a current context.
 * endFrame() closes a frame and paces it against the one before; readPixels() fetches the picture.
 * The display is shared by successive hosts and lives until the program exits, while context,
 * surface and targets belong to one host and go in destroy(), which also clears up after a
 * constructor that fails.
 */
#include "gr/gl/GLError.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>
#include <link.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gr/GraphicsException.h>
#include <gr/gles2/GLExtensions.h>
#include <gr/gles2/GLTable.h>
#include <gr/gles2/GL_State.h>
#include <gr/gles2/HeadlessGLHost.h>
#include <lang/Format.h>
#include <string>

namespace gr::gles2 {

namespace {

// Must come straight after the failing call: eglGetError() reports the latest EGL call and resets
// the code, so another call in between, such as those in destroy(), would replace it.
[[noreturn]] void fail(const char* step) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
    throw GraphicsException(lang::Format("Headless GL host: {0} failed (EGL error {1})", step, code));
}

// Turns the function pointer EGL returns into a plain void*, the shape in which loadExtensions()
// takes its look-up; fenceCalls() casts it back to each entry point's own type.
void* lookUp(const char* name) {
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

/// The EGL_KHR_fence_sync entry points, looked up once; null where the display lacks the extension.
struct FenceCalls {
    PFNEGLCREATESYNCKHRPROC create = nullptr;
    PFNEGLCLIENTWAITSYNCKHRPROC wait = nullptr;
    PFNEGLGETSYNCATTRIBKHRPROC attribute = nullptr;
    PFNEGLDESTROYSYNCKHRPROC destroy = nullptr;
};

// The static is filled by the first call, from the display passed then; later calls ignore their
// argument, which relies on hosts sharing one display.
const FenceCalls& fenceCalls(EGLDisplay display) {
    static const FenceCalls calls = [display] {
        FenceCalls found;
        // eglGetProcAddress() may return a non-null pointer for a function the display does not
        // support, so the extension list is asked first.
        if (!isExtensionListed(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_fence_sync"))
            return found;
        found.create = reinterpret_cast<PFNEGLCREATESYNCKHRPROC>(lookUp("eglCreateSyncKHR"));
        found.wait = reinterpret_cast<PFNEGLCLIENTWAITSYNCKHRPROC>(lookUp("eglClientWaitSyncKHR"));
        found.attribute = reinterpret_cast<PFNEGLGETSYNCATTRIBKHRPROC>(lookUp("eglGetSyncAttribKHR"));
        found.destroy = reinterpret_cast<PFNEGLDESTROYSYNCKHRPROC>(lookUp("eglDestroySyncKHR"));
        // Four pointers or none: endFrame() tests `create` alone and then relies on the others.
        if (!found.create || !found.wait || !found.attribute || !found.destroy)
            found = FenceCalls();
        return found;
    }();
    return calls;
}

/// The surfaceless display once a host initialised it; it stays initialised for the next hosts.
EGLDisplay s_display = EGL_NO_DISPLAY;

/// Keeps the GL driver's modules loaded until the process ends: terminating the display would unload them,
/// and with them the globals through which the driver still reaches some of its memory.
int keepDriverLoaded(dl_phdr_info* info, std::size_t, void*) {
    const char* path = info->dlpi_name;
    if (path && (std::strstr(path, "_dri.so") || std::strstr(path, "libEGL_mesa") ||
                 std::strstr(path, "libgallium") || std::strstr(path, "libglapi"))) {
        // RTLD_NOLOAD finds the module without loading anything new, and RTLD_NODELETE pins it for
        // good; dlclose() then drops just the reference taken here.
        if (void* handle = dlopen(path, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE))
            dlclose(handle);
    }
    // Zero lets dl_iterate_phdr() go on to the next module, as several may match.
    return 0;
}

/// Terminates the display when the program exits. The driver keeps threads for as long as the display
/// lives (llvmpipe: a rasteriser per core and a compute pool); terminated here, they are joined before the
/// libraries' own teardown, rather than left running while the process comes apart (and while a leak
/// checker stops every thread to scan their stacks).
void terminateDisplayAtExit() {
    if (s_display != EGL_NO_DISPLAY) {
        // The modules are pinned first, since eglTerminate() may unload them. The context is
        // released next, because EGL keeps a current context alive past eglTerminate() until it is
        // released.
        dl_iterate_phdr(keepDriverLoaded, nullptr);
        eglMakeCurrent(s_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglTerminate(s_display);
        eglReleaseThread();
        s_display = EGL_NO_DISPLAY;
    }
}

} // namespace

HeadlessGLHost::HeadlessGLHost(int width, int height, bool depth)
    : m_width(width), m_height(height), m_depth(depth) {
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!isExtensionListed(clientExtensions, "EGL_MESA_platform_surfaceless"))
        throw GraphicsException(lang::Format("Headless GL host: EGL has no surfaceless platform"));
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay)
        throw GraphicsException(lang::Format("Headless GL host: EGL has no eglGetPlatformDisplayEXT"));

    // The same arguments give the same display handle, and initialising it again has no effect, so
    // later hosts reuse the display of the first.
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY)
        fail("eglGetPlatformDisplayEXT");
    if (!eglInitialize(display, nullptr, nullptr))
        fail("eglInitialize");
    m_display = display;
    if (s_display == EGL_NO_DISPLAY) {
        // The static registers the exit handler once, even if s_display is found empty again.
        static const bool terminating = std::atexit(terminateDisplayAtExit) == 0;
        (void)terminating;
        s_display = display;
    }

    // A constructor that throws gets no destructor call, so what was made so far is given back in
    // the handler. Each handle goes into its member as soon as it exists, for destroy() to find.
    try {
        if (!eglBindAPI(EGL_OPENGL_ES_API))
            fail("eglBindAPI");
        const char* extensions = eglQueryString(display, EGL_EXTENSIONS);

        const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE,
                                           EGL_PBUFFER_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint configs = 0;
        // eglChooseConfig() succeeds even when nothing matches, with a count of 0, hence the
        // second test. A context made without a config is the fallback.
        if (!eglChooseConfig(display, configAttributes, &config, 1, &configs) || configs < 1) {
            if (!isExtensionListed(extensions, "EGL_KHR_no_config_context"))
                fail("eglChooseConfig");
            config = EGL_NO_CONFIG_KHR;
        }

        const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
        if (context == EGL_NO_CONTEXT)
            fail("eglCreateContext");
        m_context = context;

        EGLSurface surface = EGL_NO_SURFACE;
        // With EGL_KHR_surfaceless_context the context becomes current with no surface. Otherwise
        // a 1x1 pbuffer serves, whatever m_width and m_height are, as frames go to the framebuffer
        // object. A pbuffer needs a real config, so the fallback without one ends here.
        if (!isExtensionListed(extensions, "EGL_KHR_surfaceless_context")) {
            if (config == EGL_NO_CONFIG_KHR)
                fail("a surface for the context");
            const EGLint surfaceAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
            surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
            if (surface == EGL_NO_SURFACE)
                fail("eglCreatePbufferSurface");
            m_surface = surface;
        }
        if (!eglMakeCurrent(display, surface, surface, context))
            fail("eglMakeCurrent");

        // Extensions are loaded once the context is current. A new context starts from GL's
        // default state, so what GL_State recorded for an earlier one is dropped before
        // createFramebuffer() sets anything through it.
        gl().loadExtensions(&lookUp);
        GL_State::sm_current = GL_State();
        createFramebuffer();
    } catch (...) {
        destroy();
        throw;
    }
}

HeadlessGLHost::~HeadlessGLHost() {
    destroy();
}

// makeTarget() leaves its framebuffer bound, so drawing goes to m_screen from here on. The
// viewport has to be set by hand: GL takes its first one from the surface, which is 1x1 or absent.
void HeadlessGLHost::createFramebuffer() {
    m_screen = makeTarget(m_width, m_height);
    GL_State::viewport(0, 0, m_width, m_height, false);
}

// Returns with the new framebuffer bound and no 2D texture on unit 0. A caller that needs the
// earlier framebuffer binding restores it itself, as unseenFramebuffer() does.
HeadlessGLHost::Target HeadlessGLHost::makeTarget(int width, int height) const {
    GLTable& api = gl();
    Target target;
    api.genTextures(1, &target.colorTexture);
    ZELMAR_GL_CHECK();
    GL_State::activeTexture(GL_TEXTURE0, false);
    GL_State::bindTexture(GL_TEXTURE_2D, target.colorTexture, false);
    api.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    ZELMAR_GL_CHECK();
    // GL's default minifying filter wants mipmaps, which this texture lacks, and ES 2 wants
    // clamped edges for sizes that are not powers of two; without these settings the texture could
    // sample as black.
    api.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    api.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    api.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    ZELMAR_GL_CHECK();
    GL_State::bindTexture(GL_TEXTURE_2D, 0, false);

    api.genFramebuffers(1, &target.framebuffer);
    api.bindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    api.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.colorTexture, 0);
    if (m_depth) {
        // A packed buffer serves as depth and stencil at once, 24 and 8 bits; without the
        // extension the target has 16 bits of depth and no stencil.
        const bool packed = isExtensionSupported("GL_OES_packed_depth_stencil");
        api.genRenderbuffers(1, &target.depthBuffer);
        api.bindRenderbuffer(GL_RENDERBUFFER, target.depthBuffer);
        api.renderbufferStorage(GL_RENDERBUFFER, packed ? GL_DEPTH24_STENCIL8_OES : GL_DEPTH_COMPONENT16,
                                width, height);
        ZELMAR_GL_CHECK();
        api.bindRenderbuffer(GL_RENDERBUFFER, 0);
        api.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target.depthBuffer);
        if (packed)
            api.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                        target.depthBuffer);
    }
    ZELMAR_GL_CHECK();
    GLenum status = api.checkFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        // Freed before the throw, as no member holds these names yet for destroy() to find.
        deleteTarget(target);
        char code[16];
        std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(status));
        throw GraphicsException(lang::Format(
            "Headless GL host: the {0}x{1} framebuffer is incomplete (status {2})", width, height, code));
    }
    return target;
}

void HeadlessGLHost::deleteTarget(Target& target) {
    GLTable& api = gl();
    if (target.framebuffer)
        api.deleteFramebuffers(1, &target.framebuffer);
    if (target.depthBuffer)
        api.deleteRenderbuffers(1, &target.depthBuffer);
    if (target.colorTexture)
        api.deleteTextures(1, &target.colorTexture);
    ZELMAR_GL_CHECK();
    // Zeroed names make a second call delete nothing, and let unseenFramebuffer() see that its
    // target is gone.
    target = Target();
}

// Builds the 1x1 target on first use and keeps it until destroy(). The current binding is read
// from GL and put back, so the caller goes on drawing where it was.
GLuint HeadlessGLHost::unseenFramebuffer() {
    if (!m_unseen.framebuffer) {
        GLint bound = 0;
        gl().getIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        m_unseen = makeTarget(1, 1);
        gl().bindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
        ZELMAR_GL_CHECK();
    }
    return m_unseen.framebuffer;
}

void HeadlessGLHost::makeCurrent() {
    auto display = static_cast<EGLDisplay>(m_display);
    auto surface = static_cast<EGLSurface>(m_surface);
    if (!eglMakeCurrent(display, surface, surface, static_cast<EGLContext>(m_context)))
        fail("eglMakeCurrent");
}

// Lets the GPU lag by one frame at most: the call that ends frame 3 submits it, waits for the
// fence of frame 2, and keeps the fence of frame 3 for the next call. Without fences it waits for
// the frame just drawn.
void HeadlessGLHost::endFrame() {
    auto display = static_cast<EGLDisplay>(m_display);
    const FenceCalls& fences = fenceCalls(display);
    if (!fences.create) {
        gl().finish();
        return;
    }
    // This also submits the previous frame's fence, which was created after the flush of its own
    // frame, so the wait below can pass 0 for its flags.
    gl().flush();
    EGLSyncKHR fence = fences.create(display, EGL_SYNC_FENCE_KHR, nullptr);
    if (m_frameFence)
        fences.wait(display, static_cast<EGLSyncKHR>(m_frameFence), 0, EGL_FOREVER_KHR);
    dropFrameFence();
    // Without a fence the next call would have nothing to wait for, so this frame is completed
    // now.
    if (fence == EGL_NO_SYNC_KHR)
        gl().finish();
    else
        m_frameFence = fence;
}

// Gives 0 or 1, since m_frameFence holds the newest fence alone. `status` starts as signalled, so
// a query that fails counts as nothing queued.
int HeadlessGLHost::framesQueued() const {
    if (!m_frameFence)
        return 0;
    auto display = static_cast<EGLDisplay>(m_display);
    EGLint status = EGL_SIGNALED_KHR;
    fenceCalls(display).attribute(display, static_cast<EGLSyncKHR>(m_frameFence), EGL_SYNC_STATUS_KHR,
                                  &status);
    return status == EGL_SIGNALED_KHR ? 0 : 1;
}

void HeadlessGLHost::dropFrameFence() {
    if (m_frameFence) {
        auto display = static_cast<EGLDisplay>(m_display);
        fenceCalls(display).destroy(display, static_cast<EGLSyncKHR>(m_frameFence));
        m_frameFence = nullptr;
    }
}

std::vector<std::uint8_t> HeadlessGLHost::readPixels() const {
    GLTable& api = gl();
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(m_width) * m_height * 4);
    if (rows.empty())
        return rows;
    GLint bound = 0;
    api.getIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    api.bindFramebuffer(GL_FRAMEBUFFER, m_screen.framebuffer);
    api.pixelStorei(GL_PACK_ALIGNMENT, 1);
    api.readPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    ZELMAR_GL_CHECK();
    api.bindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));

    // GL's rows run bottom-up.
    std::size_t pitch = static_cast<std::size_t>(m_width) * 4;
    std::vector<std::uint8_t> pixels(rows.size());
    // At 4 by 3 pixels the pitch is 16 bytes, so y = 0 copies from offset 32, the last row GL
    // wrote.
    for (int y = 0; y < m_height; ++y)
        std::memcpy(&pixels[y * pitch], &rows[(m_height - 1 - y) * pitch], pitch);
    return pixels;
}

// Serves both the destructor and a failed constructor; m_display is null afterwards, which makes a
// further call return at once.
void HeadlessGLHost::destroy() {
    auto display = static_cast<EGLDisplay>(m_display);
    if (!display)
        return;
    dropFrameFence();
    // GL names have meaning in their own context alone; with another one current, the same numbers
    // could delete that context's objects. In that case they go with the context below, which was
    // created sharing with no other.
    if (m_context && eglGetCurrentContext() == static_cast<EGLContext>(m_context)) {
        deleteTarget(m_screen);
        deleteTarget(m_unseen);
    }
    m_screen = m_unseen = Target();
    // EGL puts off destroying a context or surface that is current, so both are released first.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (m_surface)
        eglDestroySurface(display, static_cast<EGLSurface>(m_surface));
    if (m_context)
        eglDestroyContext(display, static_cast<EGLContext>(m_context));
    eglReleaseThread();
    m_surface = m_context = m_display = nullptr;
    GL_State::sm_current = GL_State();
}

} // namespace gr::gles2
