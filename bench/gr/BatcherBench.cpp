// Sprite quads from one sheet per frame through the render context's 2D batcher, against the same quads
// drawn one per draw call (a flush after every quad). Reported per frame: "draws" (GL draw calls, a count)
// and the CPU time, on the headless GL host. Three sizes show that the cost grows linearly.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <gr/gles2/GLTable.h>
#include <gr/gles2/GL_Context.h>
#include <gr/gles2/HeadlessGLHost.h>
#include <io/DirectoryRoots.h>
#include <lang/Ptr.h>
#include <memory>
#include <string>
#include <vector>

namespace {

void present() {}

/// The repository root, where data/shaders/gles2/ lies: two folders above this file's.
std::string sourceRoot() {
    std::string file = __FILE__;
    for (int i = 0; i < 3; ++i)
        file = file.substr(0, file.find_last_of('/'));
    return file + "/";
}

struct Scene {
    std::unique_ptr<gr::gles2::HeadlessGLHost> host;
    lang::Ptr<gr::gles2::GL_Context> context;
    lang::Ptr<gr::Image> sheet;

    Scene() {
        ::setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 0);
        host = std::make_unique<gr::gles2::HeadlessGLHost>(320, 480);
        io::detail::setBundlePath(sourceRoot());
        context = gr::gles2::GL_createContext(320, 480, gr::Context::ORIENTATION_0, &present);
        context->setShaderPath("data/shaders/gles2");
        sheet = context->createImage(256, 256, 0, img::SurfaceFormat::A8B8G8R8, gr::Context::USAGE_DEFAULT);
        std::vector<std::uint8_t> pixels(256 * 256 * 4, 200);
        sheet->blt(0, 0, pixels.data(), 256 * 4, 0, 256, 256, img::SurfaceFormat::A8B8G8R8);
    }
    ~Scene() {
        sheet = nullptr;
        context = nullptr;
    }

    /// One frame of `quads` 16 x 16 sprites from the sheet's 16 x 16 cells; with `flushEach` every quad is
    /// its own draw call.
    void frame(int quads, bool flushEach) {
        for (int i = 0; i < quads; ++i) {
            const int cell = i % 256;
            sheet->draw(context.get(), static_cast<float>((i * 7) % 304), static_cast<float>((i * 13) % 464),
                        (cell % 16) * 16, (cell / 16) * 16, 16, 16, 16.0f, 16.0f);
            if (flushEach)
                context->flush();
        }
        context->present();
        gr::gles2::gl().finish();
    }
};

void run(benchmark::State& state, bool flushEach) {
    Scene scene;
    const int quads = static_cast<int>(state.range(0));
    scene.frame(quads, flushEach); // warm-up: shaders, pooled primitives
    const std::uint64_t before = gr::gles2::gl().calls(gr::gles2::GLFunction::drawArrays);
    for (auto _ : state)
        scene.frame(quads, flushEach);
    const std::uint64_t draws = gr::gles2::gl().calls(gr::gles2::GLFunction::drawArrays) - before;
    state.counters["draws"] = static_cast<double>(draws) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * quads);
}

void BM_SpritesBatched(benchmark::State& state) {
    run(state, false);
}

void BM_SpritesOneDrawPerQuad(benchmark::State& state) {
    run(state, true);
}

BENCHMARK(BM_SpritesBatched)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpritesOneDrawPerQuad)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
