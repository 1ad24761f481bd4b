// Which GL drivers keep textures in this process's memory, where a new texture level is worth reserving in
// the heap first.

#include "gr/gl/SoftwareRasteriser.h"

#include "gr/gl/ContextGLTest.h"
#include "gr/gl/GLTestSupport.h"

#include <cstddef>
#include <gr/gles2/GL_Context.h>
#include <lang/HeapReserve.h>
#include <lang/Ptr.h>
#include <ostream>
#include <string>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using gr::gles2::detail::isSoftwareRasteriser;

/// The madvise() calls made on this thread so far (see below).
thread_local int madviseCalls = 0;

} // namespace

/// The test program's madvise(), which the engine's calls reach before the C library's: it counts the call
/// and makes it. The heap reserve (lang::reserveHeap()) makes its memory present through madvise(), so a
/// count that stays still shows that no reserve was made.
extern "C" int madvise(void* address, std::size_t length, int advice) noexcept {
    ++madviseCalls;
    return static_cast<int>(::syscall(SYS_madvise, address, length, advice));
}

namespace {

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

/// Textures of a size the reserve is for: a MiB a level.
void createLargeTextures(gr::gles2::GL_Context& context) {
    for (int i = 0; i < 3; ++i) {
        const lang::Ptr<gr::Texture> texture = context.createTexture(
            512, 512, 0, img::SurfaceFormat::A8B8G8R8, gr::Context::USAGE_RENDER_TARGET);
    }
}

TEST_F(SoftwareRasteriserContext, TheContextReadsTheDriversNameOnceAsItIsMade) {
    // Whatever this machine's driver is: a software rasteriser or a GPU's.
    const char* renderer = reinterpret_cast<const char*>(gr::gles2::gl().getString(GL_RENDERER));
    EXPECT_EQ(context->rendersInSoftware(), isSoftwareRasteriser(renderer)) << renderer;

    // Textures of a reserved size ask the driver nothing more.
    gltest::CallCounter calls;
    createLargeTextures(*context);
    EXPECT_EQ(calls(gr::gles2::GLFunction::getString), 0u) << calls.describe();
}

struct DriverCase {
    const char* renderer;
    bool reserves; ///< in a build with the heap reserve (lang::HEAP_RESERVE_BUILT)
};

void PrintTo(const DriverCase& c, std::ostream* out) {
    *out << c.renderer;
}

class SoftwareRasteriserReserveTest : public SoftwareRasteriserContext,
                                      public ::testing::WithParamInterface<DriverCase> {};

// The driver underneath may be either: the context goes by the name the driver gives.
TEST_P(SoftwareRasteriserReserveTest, OnlyAContextOnASoftwareRasteriserReservesTheStorageOfLargeTextures) {
    const DriverCase& c = GetParam();
    const FakeRenderer named(c.renderer);
    const lang::Ptr<gr::gles2::GL_Context> onIt =
        gr::gles2::GL_createContext(64, 64, gr::Context::ORIENTATION_0, &gltest::countPresent);
    EXPECT_EQ(onIt->rendersInSoftware(), c.reserves);
    const int before = madviseCalls;
    createLargeTextures(*onIt);
    const int reserves = madviseCalls - before;
    if (c.reserves && lang::HEAP_RESERVE_BUILT) {
        EXPECT_GT(reserves, 0) << "a reserve makes its memory present through madvise()";
    } else {
        EXPECT_EQ(reserves, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, SoftwareRasteriserReserveTest,
                         ::testing::Values(DriverCase{"llvmpipe (LLVM 15.0.6, 256 bits)", true},
                                           DriverCase{"Mali-G78", false}),
                         [](const ::testing::TestParamInfo<DriverCase>& param) {
                             return std::string(param.param.reserves ? "Software" : "Gpu");
                         });

} // namespace
