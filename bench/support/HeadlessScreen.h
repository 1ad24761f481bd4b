// The drawing benchmarks' screen: a headless OpenGL ES 2 context with the repository's shaders.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <gr/Image.h>
#include <gr/gles2/GLTable.h>
#include <gr/gles2/GL_Context.h>
#include <gr/gles2/HeadlessGLHost.h>
#include <io/DirectoryRoots.h>
#include <lang/Ptr.h>
#include <vector>

namespace bench {

/// A headless GL context of the given size that reads data/shaders/gles2 from this checkout, with a grey
/// 256 x 256 image to draw sprites from.
struct HeadlessScreen {
    explicit HeadlessScreen(int width = 320, int height = 480) : host(width, height) {
        io::detail::setBundlePath(ZELMAR_SOURCE_ROOT);
        context = gr::gles2::GL_createContext(width, height, gr::Context::ORIENTATION_0, &present);
        context->setShaderPath("data/shaders/gles2");
        image = context->createImage(256, 256, 0, img::SurfaceFormat::A8B8G8R8, gr::Context::USAGE_DEFAULT);
        const std::vector<std::uint8_t> pixels(256 * 256 * 4, 200);
        image->blt(0, 0, pixels.data(), 256 * 4, 0, 256, 256, img::SurfaceFormat::A8B8G8R8);
    }
    ~HeadlessScreen() {
        image = nullptr;
        context = nullptr;
    }

    /// Shows the frame and waits for the GL to finish it.
    void show() {
        context->present();
        gr::gles2::gl().finish();
    }

    const int gles2 = ::setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 0); // before the host starts
    gr::gles2::HeadlessGLHost host;
    lang::Ptr<gr::gles2::GL_Context> context;
    lang::Ptr<gr::Image> image;

private:
    static void present() {}
};

} // namespace bench
