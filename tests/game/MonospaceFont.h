/*
 * Gives layout tests a font whose widths can be worked out by hand, so expected positions need no
 * font file. getStringWidth does the measuring and counts its calls; drawing does nothing and the
 * filter returns text unchanged.
 */
#pragma once
// A font for layout tests: every code point is `advance` pixels wide, except the zero-width space (U+200B),
// which is 0 wide. It counts the widths it was asked for.

#include <game/IFont.h>
#include <lang/String.h>

namespace gametest {

class MonospaceFont : public game::IFont {
public:
    explicit MonospaceFont(int advance = 10) : m_advance(advance) {}

    int measurements = 0;

    void drawString(gr::Context*, const std::string&, float, float, game::Anchor, float, float) override {}
    void drawString(gr::Context*, const std::string&, int, int, float, float, game::Anchor, float,
                    float) override {}
    std::string filter(const std::string& text) override { return text; }
    bool isCharacterSupported(int) override { return true; }
    int getStringWidth(const std::string& text, int first, int count) override {
        ++measurements;
        const std::u32string codes = lang::string::toUTF32string(text);
        const auto length = static_cast<long long>(codes.size());
        // Both ends are clamped to the text in 64-bit arithmetic, so a huge count cannot overflow.
        // A negative first becomes 0 without shortening count, and a negative count gives width 0.
        // With advance 10, "ab" plus U+200B measured from 1 for 2 code points gives 10 + 0 = 10.
        const long long start = first < 0 ? 0 : (first > length ? length : first);
        const long long end = count > length - start ? length : start + count;
        int width = 0;
        for (long long i = start; i < end; ++i) {
            width += codes[static_cast<std::size_t>(i)] == 0x200B ? 0 : m_advance;
        }
        return width;
    }
    int getStringHeight(const std::string&, int, int) override { return m_advance; }
    int getHeight() override { return m_advance; }
    int getMaxAscending() override { return m_advance; }
    int getMaxDescending() override { return 0; }
    int getLeading() override { return 0; }
    int getTracking() override { return 0; }
    gr::Rect getBounds(const std::string&, game::Anchor, int, int) override { return {}; }

private:
    int m_advance;
};

} // namespace gametest
