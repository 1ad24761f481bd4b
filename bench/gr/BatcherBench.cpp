// Sprite quads from one sheet per frame through the render context's 2D batcher, against the same quads
// drawn one per draw call (a flush after every quad). Reported per frame: "draws" (GL draw calls, a count)
// and the CPU time, on the headless GL host. Three sizes show that the cost grows linearly.
#include <benchmark/benchmark.h>
#include <gr/gles2/GLTable.h>
#include <gr/gles2/GL_Context.h>
#include <support/HeadlessScreen.h>

namespace {

/// The headless screen and its grey sheet image.
struct Scene {
    bench::HeadlessScreen screen;
    gr::gles2::GL_Context* context = screen.context.get();
    gr::Image* sheet = screen.image.get();

    /// One frame of `quads` 16 x 16 sprites from the sheet's 16 x 16 cells; with `flushEach` every quad is
    /// its own draw call.
    void frame(int quads, bool flushEach) {
        for (int i = 0; i < quads; ++i) {
            const int cell = i % 256;
            sheet->draw(context, static_cast<float>((i * 7) % 304), static_cast<float>((i * 13) % 464),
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
