// Line wrapping of paragraphs of three sizes through a system font (the cost should grow linearly with the
// paragraph, since lines are bounded by the width), and rasterising 500 distinct labels into 32-bit
// buffers against SDL2_ttf's TTF_RenderUTF8_Blended on the same DejaVu Sans face and size.
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>
#include <game/SystemFont.h>
#include <game/WrapLines.h>
#include <game/linux/TextRasterizer.h>
#include <gr/Color.h>
#include <lang/Ptr.h>
#include <string>
#include <vector>

namespace {

constexpr int PIXEL_SIZE = 16;
constexpr int LABELS = 500;
const char* const DEJAVU_SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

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

std::vector<std::string> labelTexts() {
    std::vector<std::string> texts;
    for (int i = 0; i < LABELS; ++i) {
        texts.push_back("Player " + std::to_string(i) + " scored " + std::to_string(i * 37 % 1000) +
                        " points");
    }
    return texts;
}

void RasteriseLabels(benchmark::State& state) {
    const auto font = game::detail::TextRasterizer::open("DejaVu Sans", PIXEL_SIZE);
    if (!font) {
        state.SkipWithError("DejaVu Sans is not installed");
        return;
    }
    std::vector<std::u32string> texts;
    for (const std::string& text : labelTexts()) {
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
    if (TTF_Init() != 0) {
        state.SkipWithError("TTF_Init failed");
        return;
    }
    TTF_Font* font = TTF_OpenFont(DEJAVU_SANS, PIXEL_SIZE);
    if (!font) {
        state.SkipWithError("DejaVu Sans is not installed");
        TTF_Quit();
        return;
    }
    const std::vector<std::string> texts = labelTexts();
    const SDL_Color white{255, 255, 255, 255};
    for (auto _ : state) {
        for (const std::string& text : texts) {
            SDL_Surface* surface = TTF_RenderUTF8_Blended(font, text.c_str(), white);
            benchmark::DoNotOptimize(surface);
            SDL_FreeSurface(surface);
        }
    }
    state.SetItemsProcessed(state.iterations() * LABELS);
    TTF_CloseFont(font);
    TTF_Quit();
}
BENCHMARK(RasteriseLabelsSDLttf);

} // namespace
