/*
 * Checks the windowless GL host against a real driver: the context version it gives, the
 * framebuffer it draws into, how it reads frames back, and how it paces them. The fixture supplies
 * `host`, and tests that need another size or a fresh context replace it. Results are read both
 * from the driver through gl() and from the static cache GL_State::sm_current, which outlives any
 * one host. The last test adds its own EGL fences to see from outside how far the driver has got.
 */
#include "gr/gl/GLTestSupport.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <cstdlib>
#include <cstring>
#include <gr/GraphicsException.h>
#include <gr/gles2/GLExtensions.h>
#include <gr/gles2/GLTable.h>
#include <gr/gles2/GL_State.h>
#include <gr/gles2/HeadlessGLHost.h>
#include <string>

using gr::gles2::gl;
using gr::gles2::GL_State;

using HeadlessGLHostTest = gltest::GLTest;

TEST_F(HeadlessGLHostTest, GivesAnES2ContextWhereES3CallsFail) {
    std::string version = reinterpret_cast<const char*>(gl().getString(GL_VERSION));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // and text after the version number is allowed.
    EXPECT_EQ(version.rfind("OpenGL ES 2.0", 0), 0u) << version;

    // GL_MAJOR_VERSION exists only from ES 3.0 on.
    GLint major = -1;
    gl().getIntegerv(0x821B, &major);
    EXPECT_EQ(gl().getError(), static_cast<GLenum>(GL_INVALID_ENUM));
}

TEST_F(HeadlessGLHostTest, DrawsIntoItsOwnCompleteFramebuffer) {
    GLint bound = 0;
    gl().getIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), host->framebuffer());
    // Name 0 is the context's default framebuffer, so a non-zero name shows that drawing goes to a
    // framebuffer object.
    EXPECT_NE(host->framebuffer(), 0u);
    EXPECT_EQ(gl().checkFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    EXPECT_EQ(GL_State::sm_current.viewportRect, gr::Rect(0, 0, 64, 64));
}

TEST_F(HeadlessGLHostTest, ReadsTheFrameTopRowFirstAndKeepsTheBoundFramebuffer) {
    GL_State::clearColor(0, 0, 1, 1, false);
    gl().clear(GL_COLOR_BUFFER_BIT);
    // The top 16 rows red: GL counts rows from the bottom.
    gl().enable(GL_SCISSOR_TEST);
    // glClear obeys the scissor box: y 48 to 63 from the bottom turns red and the rows below stay
    // blue.
    gl().scissor(0, 48, 64, 16);
    gl().clearColor(1, 0, 0, 1);
    gl().clear(GL_COLOR_BUFFER_BIT);
    gl().disable(GL_SCISSOR_TEST);

    GLuint other = 0;
    gl().genFramebuffers(1, &other);
    // This one has no attachments, so the pixels can only come from the host's own framebuffer,
    // and readPixels() has to put this binding back.
    gl().bindFramebuffer(GL_FRAMEBUFFER, other);
    std::vector<std::uint8_t> frame = host->readPixels();
    GLint bound = 0;
    gl().getIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), other);
    gl().bindFramebuffer(GL_FRAMEBUFFER, host->framebuffer());
    gl().deleteFramebuffers(1, &other);

    ASSERT_EQ(frame.size(), 64u * 64u * 4u);
    const std::uint8_t red[4] = {255, 0, 0, 255};
    const std::uint8_t blue[4] = {0, 0, 255, 255};
    EXPECT_EQ(std::memcmp(&frame[0], red, 4), 0) << gltest::hex(frame, 4);
    // Pixel 15 * 64 + 63 = 1023 is the last red one; the next, 1024 = 16 * 64, starts the blue
    // rows.
    EXPECT_EQ(std::memcmp(&frame[(15 * 64 + 63) * 4], red, 4), 0);
    EXPECT_EQ(std::memcmp(&frame[(16 * 64) * 4], blue, 4), 0);
    EXPECT_EQ(std::memcmp(&frame[(63 * 64 + 63) * 4], blue, 4), 0);
}

TEST_F(HeadlessGLHostTest, StartsTheStateCacheAfreshWithEachContext) {
    GL_State::cullFace(GL_FRONT, false);
    GL_State::activeTexture(GL_TEXTURE3, false);
    host.reset();
    // Checked while no host exists: the cache is already back at GL's default once the old host is
    // gone.
    EXPECT_EQ(GL_State::sm_current.cullFaceMode, static_cast<GLenum>(GL_BACK));
    host = std::make_unique<gr::gles2::HeadlessGLHost>(8, 8);
    EXPECT_EQ(GL_State::sm_current.activeTextureUnit, static_cast<GLenum>(GL_TEXTURE0));
    GLint unit = 0;
    gl().getIntegerv(GL_ACTIVE_TEXTURE, &unit);
    EXPECT_EQ(unit, GL_TEXTURE0);
}

TEST(HeadlessGLHost, AnEmptyFrameIsRefusedWithAClearError) {
    ::setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 0);
    try {
        gr::gles2::HeadlessGLHost host(0, 0);
        FAIL() << "an empty framebuffer was accepted";
    } catch (const gr::GraphicsException& error) {
        EXPECT_STREQ(error.what(), "Headless GL host: the 0x0 framebuffer is incomplete (status 0x8CD6)");
    }
    // A later host still works.
    gr::gles2::HeadlessGLHost host(4, 4);
    EXPECT_EQ(gl().checkFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
}

// Frames of a whole-frame clear each, on a frame large enough for the driver to lag behind the program.
TEST_F(HeadlessGLHostTest, EndingAFrameWaitsUntilTheFrameBeforeIsDrawn) {
    // Assigning alone would build the new host while the old one still lived, and destroy the old
    // one last.
    host.reset();
    host = std::make_unique<gr::gles2::HeadlessGLHost>(1024, 1024);
    EGLDisplay display = eglGetCurrentDisplay();
    // eglGetProcAddress may return a non-null pointer for an unsupported function, so the
    // extension list has to be asked first.
    ASSERT_TRUE(gr::gles2::isExtensionListed(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_fence_sync"));
    auto createSync = reinterpret_cast<PFNEGLCREATESYNCKHRPROC>(eglGetProcAddress("eglCreateSyncKHR"));
    auto syncAttribute =
        reinterpret_cast<PFNEGLGETSYNCATTRIBKHRPROC>(eglGetProcAddress("eglGetSyncAttribKHR"));
    auto destroySync = reinterpret_cast<PFNEGLDESTROYSYNCKHRPROC>(eglGetProcAddress("eglDestroySyncKHR"));

    gltest::CallCounter calls;
    EGLSyncKHR previousFrame = EGL_NO_SYNC_KHR;
    constexpr int FRAMES = 12;
    for (int frame = 0; frame < FRAMES; ++frame) {
        for (int layer = 0; layer < 8; ++layer) {
            // Only the last frame has red, which lets the final check tell it from the earlier
            // ones.
            gl().clearColor(frame == FRAMES - 1 ? 1.0f : 0.0f, static_cast<float>(layer) / 8, 0, 1);
            gl().clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
        // Marks the end of this frame's drawing, as the host's own fence does.
        EGLSyncKHR thisFrame = createSync(display, EGL_SYNC_FENCE_KHR, nullptr);
        ASSERT_NE(thisFrame, EGL_NO_SYNC_KHR);
        host->endFrame();
        EXPECT_LE(host->framesQueued(), 1) << "frame " << frame;
        if (previousFrame != EGL_NO_SYNC_KHR) {
            EGLint status = EGL_UNSIGNALED_KHR;
            // The query doesn't wait, so a signalled fence means that the frame was finished by
            // the time endFrame() returned.
            syncAttribute(display, previousFrame, EGL_SYNC_STATUS_KHR, &status);
            EXPECT_EQ(status, EGL_SIGNALED_KHR) << "frame " << frame - 1 << " is not drawn yet";
            destroySync(display, previousFrame);
        }
        previousFrame = thisFrame;
    }
    destroySync(display, previousFrame);
    // Each frame is handed to the driver once; the program never waits for the frame it just ended.
    EXPECT_EQ(calls(gr::gles2::GLFunction::flush), static_cast<std::uint64_t>(FRAMES));
    // A finish() in each frame would satisfy the fence checks too, so it is ruled out here.
    EXPECT_EQ(calls(gr::gles2::GLFunction::finish), 0u);
    EXPECT_EQ(host->readPixels()[0], 255) << "the last frame's red";
}
