// The peers of the label benchmarks render with SDL2_ttf: DejaVu Sans opened once per benchmark.
#pragma once

#include <SDL_ttf.h>
#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace bench {

/// The label texts of the label benchmarks: "Player <i> scored <n> points".
inline std::vector<std::string> labelTexts(int count) {
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i)
        texts.push_back("Player " + std::to_string(i) + " scored " + std::to_string(i * 37 % 1000) +
                        " points");
    return texts;
}

/// Texts of many widths, as the labels of a real screen are (a number, then none to nine words): new labels
/// that fit the room wide ones left on earlier atlas pages. The same `count` texts every call.
inline std::vector<std::string> variedLabelTexts(int count) {
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) {
        std::string text = std::to_string(i);
        for (int words = i * 7 % 10; words > 0; --words)
            text += words % 3 == 0 ? " drift" : " lap";
        texts.push_back(text);
    }
    return texts;
}

/// DejaVu Sans at a pixel size through SDL2_ttf, for the peers of the label benchmarks. `font` is null
/// (and the benchmark is skipped with the reason) when SDL2_ttf or the face is missing.
class TtfFont {
public:
    TtfFont(benchmark::State& state, int pixelSize) {
        if (TTF_Init() != 0) {
            state.SkipWithError("TTF_Init failed");
            return;
        }
        m_initialised = true;
        font = TTF_OpenFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", pixelSize);
        if (!font)
            state.SkipWithError("DejaVu Sans is not installed");
    }
    ~TtfFont() {
        if (font)
            TTF_CloseFont(font);
        if (m_initialised)
            TTF_Quit();
    }
    TtfFont(const TtfFont&) = delete;
    TtfFont& operator=(const TtfFont&) = delete;

    /// Renders each text in white with TTF_RenderUTF8_Blended and frees it, as a caller that keeps no
    /// rendered texts does every frame.
    void renderEach(const std::vector<std::string>& texts) const {
        const SDL_Color white{255, 255, 255, 255};
        for (const std::string& text : texts) {
            SDL_Surface* surface = TTF_RenderUTF8_Blended(font, text.c_str(), white);
            benchmark::DoNotOptimize(surface);
            SDL_FreeSurface(surface);
        }
    }

    TTF_Font* font = nullptr;

private:
    bool m_initialised = false;
};

/// The peer benchmark of a frame of `count` labels (state.range(0)): SDL2_ttf renders each of labelTexts()
/// (or of `makeTexts`) at `pixelSize` every iteration.
inline void renderLabelsSDLttf(benchmark::State& state, int pixelSize,
                               std::vector<std::string> (*makeTexts)(int) = labelTexts) {
    const int count = static_cast<int>(state.range(0));
    const TtfFont ttf(state, pixelSize);
    if (!ttf.font)
        return;
    const std::vector<std::string> texts = makeTexts(count);
    for (auto _ : state)
        ttf.renderEach(texts);
    state.SetItemsProcessed(state.iterations() * count);
}

} // namespace bench
