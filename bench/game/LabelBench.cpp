// A frame of labels through the public path, game::SystemFont drawing into the OpenGL ES 2 context with its
// label cache warm, against the peer a game built on SDL2_ttf would write: each glyph rendered once with
// TTF_RenderGlyph32_Blended into an atlas texture, each frame laying out every label and drawing its glyph
// quads (support/TtfGlyphLabels.h). Both draw to the same screen and wait for the GL to finish each frame
// inside the timing. Beside them, SDL2_ttf making the same texts with TTF_RenderUTF8_Blended each frame (a
// caller that keeps no rendered texts; it draws nothing). Same face, size and texts; 100, 500 and 2000
// labels per frame. The "Varied" pair draws texts of many widths (bench::variedLabelTexts), whose labels
// fill the atlas pages unevenly: the labels of a frame must still draw as a batch per page.
#include <array>
#include <benchmark/benchmark.h>
#include <game/SystemFont.h>
#include <gr/Color.h>
#include <gr/gles2/GLTable.h>
#include <gr/gles2/GL_Context.h>
#include <lang/Ptr.h>
#include <string>
#include <support/HeadlessScreen.h>
#include <support/TtfFont.h>
#include <support/TtfGlyphLabels.h>
#include <vector>

namespace {

constexpr int LABEL_PIXEL_SIZE = 16;

void drawLabelsSystemFont(benchmark::State& state, std::vector<std::string> (*makeTexts)(int)) {
    const int count = static_cast<int>(state.range(0));
    bench::HeadlessScreen screen(1024, 768);
    gr::gles2::GL_Context* context = screen.context.get();
    lang::Ptr<game::SystemFont> font =
        new game::SystemFont(context, "DejaVu Sans", LABEL_PIXEL_SIZE, gr::Color(0xFFFFFFFF), 0);
    const std::vector<std::string> texts = makeTexts(count);
    const auto frame = [&] {
        for (int i = 0; i < count; ++i) {
            const std::array<float, 2> place = bench::labelPlace(i);
            font->drawString(context, texts[static_cast<std::size_t>(i)], place[0], place[1], game::Anchor(),
                             1.0f, 1.0f);
        }
        context->present();
    };
    frame(); // the cache warms
    frame();
    gr::gles2::gl().finish();
    for (auto _ : state) {
        frame();
        gr::gles2::gl().finish();
    }
    state.SetItemsProcessed(state.iterations() * count);
    font = nullptr;
}

void LabelsSystemFont(benchmark::State& state) {
    drawLabelsSystemFont(state, bench::labelTexts);
}
BENCHMARK(LabelsSystemFont)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

void LabelsSystemFontVaried(benchmark::State& state) {
    drawLabelsSystemFont(state, bench::variedLabelTexts);
}
BENCHMARK(LabelsSystemFontVaried)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

void LabelsSDLttf(benchmark::State& state) {
    bench::renderLabelsSDLttf(state, LABEL_PIXEL_SIZE);
}
BENCHMARK(LabelsSDLttf)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

void LabelsSDLttfVaried(benchmark::State& state) {
    bench::renderLabelsSDLttf(state, LABEL_PIXEL_SIZE, bench::variedLabelTexts);
}
BENCHMARK(LabelsSDLttfVaried)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

void LabelsSDLttfGlyphCache(benchmark::State& state) {
    bench::drawLabelsSDLttfGlyphCache(state, LABEL_PIXEL_SIZE);
}
BENCHMARK(LabelsSDLttfGlyphCache)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

} // namespace
