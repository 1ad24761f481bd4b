#pragma once
// The OpenGL ES 2 render context on a fresh headless GL host per test, reading the bundle's real effects
// (data/shaders/gles2/) from the source tree.

#include "support/LogCapture.h"

#include <cstdint>
#include <cstdlib>
#include <gr/Context.h>
#include <gr/gles2/GLTable.h>
#include <gr/gles2/GL_Context.h>
#include <gr/gles2/GL_Shader_Platform.h>
#include <gr/gles2/HeadlessGLHost.h>
#include <gtest/gtest.h>
#include <io/DirectoryRoots.h>
#include <lang/Ptr.h>
#include <memory>
#include <vector>

namespace gltest {

/// The number of times the present callback ran.
inline int presentCalls = 0;
inline void countPresent() {
    ++presentCalls;
}

class ContextGLTest : public ::testing::Test {
protected:
    using Counter = gr::Context::Statistics::Counter;

    void SetUp() override { open(320, 480); }

    void TearDown() override {
        context = nullptr;
        log.reset();
        host.reset();
    }

    /// A host of `hostWidth` x `hostHeight` pixels and a context made by GL_createContext with the given
    /// size and orientation.
    void open(int width, int height, gr::Context::OrientationType orientation = gr::Context::ORIENTATION_0) {
        TearDown();
        ::setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 0);
        const bool sideways = gr::Context::isSideways(orientation);
        host =
            std::make_unique<gr::gles2::HeadlessGLHost>(sideways ? height : width, sideways ? width : height);
        gr::gles2::GL_Shader_Platform::sm_currentPlatformShader = nullptr;
        io::detail::setBundlePath(ZELMAR_TEST_DATA_DIR "/../../");
        presentCalls = 0;
        context = gr::gles2::GL_createContext(width, height, orientation, &countPresent);
        context->setShaderPath("data/shaders/gles2");
        log = std::make_unique<support::LogCapture>();
    }

    int counter(Counter which) const { return context->statistics()[which]; }

    /// The calls made through one GL entry point so far.
    static std::uint64_t calls(gr::gles2::GLFunction function) { return gr::gles2::gl().calls(function); }

    /// The RGBA bytes of the frame's pixel (x, y), counted from the top-left corner.
    std::vector<std::uint8_t> pixel(int x, int y) const {
        const std::vector<std::uint8_t> frame = host->readPixels();
        const std::size_t at = (static_cast<std::size_t>(y) * host->width() + x) * 4;
        return {frame.begin() + at, frame.begin() + at + 4};
    }

    /// A clear of the whole frame to `argb`, as the application's frame starts.
    void clearFrame(std::uint32_t argb = 0xFFFFFFFF) {
        gr::Context::RenderScene scene(context.get());
        context->clear(argb, true, true, true);
    }

    std::unique_ptr<gr::gles2::HeadlessGLHost> host;
    lang::Ptr<gr::gles2::GL_Context> context;
    std::unique_ptr<support::LogCapture> log;
};

using Bytes = std::vector<std::uint8_t>;
inline const Bytes WHITE{255, 255, 255, 255};
inline const Bytes BLACK{0, 0, 0, 255};
inline const Bytes RED{255, 0, 0, 255};

} // namespace gltest
