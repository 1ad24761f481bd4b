// A frame of labels through the public path, game::SystemFont drawing into the OpenGL ES 2 context with its
// label cache warm, against SDL2_ttf making the same texts with TTF_RenderUTF8_Blended (SDL2_ttf keeps no
// rendered texts, so a caller renders each label each frame). Same face, size and texts; 100, 500 and 2000
// labels per frame. The engine's frame ends with present(); the GPU's work is waited for outside the timing,
// since the peer draws nothing. Compare the CPU times.
#include <benchmark/benchmark.h>
#include <game/SystemFont.h>
#include <gr/Color.h>
#include <gr/gles2/GLTable.h>
#include <gr/gles2/GL_Context.h>
#include <lang/Ptr.h>
#include <string>
#include <support/HeadlessScreen.h>
#include <support/TtfFont.h>
#include <vector>

namespace {

constexpr int LABEL_PIXEL_SIZE = 16;

void LabelsSystemFont(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    bench::HeadlessScreen screen(1024, 768);
    gr::gles2::GL_Context* context = screen.context.get();
    lang::Ptr<game::SystemFont> font =
        new game::SystemFont(context, "DejaVu Sans", LABEL_PIXEL_SIZE, gr::Color(0xFFFFFFFF), 0);
    const std::vector<std::string> texts = bench::labelTexts(count);
    const auto frame = [&] {
        for (int i = 0; i < count; ++i)
            font->drawString(context, texts[static_cast<std::size_t>(i)],
                             static_cast<float>((i / 36) % 4 * 256), static_cast<float>(i % 36 * 21),
                             game::Anchor(), 1.0f, 1.0f);
        context->present();
    };
    frame(); // the cache warms
    frame();
    gr::gles2::gl().finish();
    for (auto _ : state) {
        frame();
        state.PauseTiming();
        gr::gles2::gl().finish();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
    font = nullptr;
}
BENCHMARK(LabelsSystemFont)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

void LabelsSDLttf(benchmark::State& state) {
    bench::renderLabelsSDLttf(state, LABEL_PIXEL_SIZE);
}
BENCHMARK(LabelsSDLttf)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

} // namespace
