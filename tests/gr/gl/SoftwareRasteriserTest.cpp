// Which GL drivers keep textures in this process's memory, where a new texture level is worth reserving in
// the heap first.

#include "gr/gl/SoftwareRasteriser.h"

#include "gr/gl/ContextGLTest.h"
#include "gr/gl/GLTestSupport.h"

#include <gr/gles2/GL_Context.h>
#include <lang/Ptr.h>

namespace {

using gr::gles2::detail::isSoftwareRasteriser;

TEST(SoftwareRasteriser, TheRendererStringNamesTheSoftwareRasterisersAlone) {
    const struct {
        const char* renderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa X11 swrast", true},
        {"Google SwiftShader", true},
        {"ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero)), SwiftShader driver)", true},
        {"zink (llvmpipe (LLVM 15.0.6, 256 bits))", true},
        {"LLVMPIPE", true},
        {"Mali-G78", false},
        {"Adreno (TM) 650", false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"virgl (Mesa Intel(R) UHD Graphics)", false},
        {"", false},
        {nullptr, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isSoftwareRasteriser(c.renderer), c.software) << (c.renderer ? c.renderer : "(null)");
    }
}

/// What glGetString(GL_RENDERER) answers while a FakeRenderer lives.
const char* fakeRendererName = nullptr;
const gr::gles2::GLTable::Entries* rendererRealEntries = nullptr;

const GLubyte* GL_APIENTRY rendererGetString(GLenum name) {
    if (name == GL_RENDERER)
        return reinterpret_cast<const GLubyte*>(fakeRendererName);
    return rendererRealEntries->getString(name);
}

/// Makes the driver name itself `renderer` while it lives.
class FakeRenderer {
public:
    explicit FakeRenderer(const char* renderer) {
        fakeRendererName = renderer;
        rendererRealEntries = &m_guard.saved();
        gr::gles2::gl().entries().getString = &rendererGetString;
    }

private:
    gltest::EntriesGuard m_guard;
};

using SoftwareRasteriserContext = gltest::ContextGLTest;

TEST_F(SoftwareRasteriserContext, TheDriverHereIsOneAndTheContextReadsItOnceAsItIsMade) {
    EXPECT_TRUE(isSoftwareRasteriser(reinterpret_cast<const char*>(gr::gles2::gl().getString(GL_RENDERER))))
        << gr::gles2::gl().getString(GL_RENDERER);
    EXPECT_TRUE(context->rendersInSoftware());

    // Textures of a reserved size (a MiB a level) ask the driver nothing more.
    gltest::CallCounter calls;
    for (int i = 0; i < 3; ++i) {
        const lang::Ptr<gr::Texture> texture = context->createTexture(
            512, 512, 0, img::SurfaceFormat::A8B8G8R8, gr::Context::USAGE_RENDER_TARGET);
    }
    EXPECT_EQ(calls(gr::gles2::GLFunction::getString), 0u) << calls.describe();
}

TEST_F(SoftwareRasteriserContext, AContextOnAGpuDriverReservesNothing) {
    const FakeRenderer gpu("Mali-G78");
    const lang::Ptr<gr::gles2::GL_Context> onGpu =
        gr::gles2::GL_createContext(64, 64, gr::Context::ORIENTATION_0, &gltest::countPresent);
    EXPECT_FALSE(onGpu->rendersInSoftware());
}

} // namespace
