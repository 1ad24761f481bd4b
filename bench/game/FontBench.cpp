// Line wrapping of paragraphs of three sizes through a system font (the cost should grow linearly with the
// paragraph, since lines are bounded by the width), and rasterising 500 distinct labels into 32-bit
// buffers against SDL2_ttf's TTF_RenderUTF8_Blended on the same DejaVu Sans face and size.
#include <benchmark/benchmark.h>
#include <game/SystemFont.h>
#include <game/WrapLines.h>
#include <game/linux/TextRasterizer.h>
#include <gr/Color.h>
#include <lang/Ptr.h>
#include <string>
#include <support/TtfFont.h>
#include <vector>

namespace {

constexpr int PIXEL_SIZE = 16;
constexpr int LABELS = 500;

/// A paragraph of `codePoints` code points: words of 1 to 9 letters, some hyphenated, a line feed now and
/// then.
std::string paragraph(int codePoints) {
    std::string text;
    for (int i = 0; static_cast<int>(text.size()) < codePoints; ++i) {
        text.append(static_cast<std::size_t>(1 + i * 7 % 9), static_cast<char>('a' + i % 26));
        text += i % 17 == 16 ? "\n" : (i % 11 == 10 ? "-" : " ");
    }
    text.resize(static_cast<std::size_t>(codePoints));
    return text;
}

void WrapLines(benchmark::State& state) {
    lang::Ptr<game::SystemFont> font =
        new game::SystemFont(nullptr, "DejaVu Sans", PIXEL_SIZE, gr::Color(0xFFFFFFFF), 0);
    const std::string text = paragraph(static_cast<int>(state.range(0)));
    int widest = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(game::wrapLines(240, *font, text, widest));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(WrapLines)->Arg(500)->Arg(2000)->Arg(8000)->Complexity(benchmark::oN);

void RasteriseLabels(benchmark::State& state) {
    const auto font = game::detail::TextRasterizer::open("DejaVu Sans", PIXEL_SIZE);
    if (!font) {
        state.SkipWithError("DejaVu Sans is not installed");
        return;
    }
    std::vector<std::u32string> texts;
    for (const std::string& text : bench::labelTexts(LABELS)) {
        texts.emplace_back(text.begin(), text.end());
    }
    for (auto _ : state) {
        for (const std::u32string& text : texts) {
            int w = 0;
            int h = 0;
            font->measure(text, &w, &h);
            std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4,
                                             0);
            font->draw(text, pixels.data(), w, h, w * 4, 1.0f, 1.0f, 1.0f, 1.0f);
            benchmark::DoNotOptimize(pixels.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * LABELS);
}
BENCHMARK(RasteriseLabels);

void RasteriseLabelsSDLttf(benchmark::State& state) {
    const bench::TtfFont ttf(state, PIXEL_SIZE);
    if (!ttf.font)
        return;
    const std::vector<std::string> texts = bench::labelTexts(LABELS);
    for (auto _ : state)
        ttf.renderEach(texts);
    state.SetItemsProcessed(state.iterations() * LABELS);
}
BENCHMARK(RasteriseLabelsSDLttf);

} // namespace
