/*
 * Splits a text into ranges of code points whose measured width fits a limit. Each line grows word
 * by word, and every candidate is measured whole from the line start instead of adding up word
 * widths. Spaces at a wrap belong to neither line, and a line feed ends its line without being
 * part of it.
 */
#include <game/IFont.h>
#include <game/WrapLines.h>
#include <lang/String.h>

namespace game {

namespace {

constexpr char32_t LINE_FEED = 10;
constexpr char32_t SPACE = 32;
constexpr char32_t HYPHEN = 45;
constexpr char32_t ZERO_WIDTH_SPACE = 8203;
constexpr int WHOLE_TEXT = 2147483647;

bool isBreak(char32_t c) {
    return c == LINE_FEED || c == SPACE || c == HYPHEN || c == ZERO_WIDTH_SPACE;
}

/// Measures spans of one text through the font, the way every candidate line is measured.
class Measure {
public:
    Measure(IFont& font, const std::u32string& text) : m_font(font), m_text(text) {}

    int operator()(std::int32_t start, std::int32_t end) {
        m_span.assign(m_text, static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
        return m_font.getStringWidth(lang::string::toUTF8string(m_span), 0, WHOLE_TEXT);
    }

private:
    IFont& m_font;
    const std::u32string& m_text;
    std::u32string m_span;
};

} // namespace

std::vector<LineRange> wrapLines(int maxWidth, IFont& font, const std::string& text, int& maxLineWidth) {
    return wrapLinesUTF32(maxWidth, font, lang::string::toUTF32string(text), maxLineWidth);
}

std::vector<LineRange> wrapLinesUTF32(int maxWidth, IFont& font, const std::u32string& text,
                                      int& maxLineWidth) {
    maxLineWidth = 0;
    std::vector<LineRange> lines;
    const auto length = static_cast<std::int32_t>(text.size());
    Measure measure(font, text);

    std::int32_t lineStart = 0;
    while (lineStart < length) {
        int words = 0;
        std::int32_t lineEnd = length;
        std::int32_t pos = lineStart;
        std::int32_t next = length;

        // `pos` is the start of the word being tried, `lineEnd` the last end that fitted and
        // `next` the place where the following line starts.
        for (;;) {
            std::int32_t p = pos;
            while (p < length && !isBreak(text[p])) {
                ++p;
            }
            // A hyphen stays with the word before it, so its width counts toward the line.
            if (p < length && text[p] == HYPHEN) {
                ++p;
            }
            if (measure(lineStart, p) <= maxWidth) {
                lineEnd = p;
                if (p < length && text[p] == LINE_FEED) {
                    next = p;
                    break;
                }
                next = p;
                while (next < length && (text[next] == SPACE || text[next] == ZERO_WIDTH_SPACE)) {
                    ++next;
                }
                ++words;
                if (next >= length) {
                    break;
                }
                pos = next;
                continue;
            }
            if (words > 0) {
                // The word at `pos` did not fit, so it opens the next line, and lineEnd still
                // marks the previous word.
                next = pos;
                break;
            }
            // One word wider than the limit: cut it before the first character that overflows.
            std::int32_t k = 1;
            while (lineStart + k < length && measure(lineStart, lineStart + k) <= maxWidth) {
                ++k;
            }
            if (lineStart + k >= length && measure(lineStart, length) <= maxWidth) {
                k = length - lineStart + 1;
            }
            // With characters 10 wide and a limit of 25, k stops at 3 and two characters are kept.
            // At least one is taken even if it is too wide, or the outer loop would never advance.
            lineEnd = lineStart + (k > 1 ? k - 1 : 1);
            next = lineEnd;
            break;
        }

        const int width = measure(lineStart, lineEnd);
        if (width > maxLineWidth) {
            maxLineWidth = width;
        }
        lines.emplace_back(lineStart, lineEnd);
        lineStart = next;
        if (lineStart < length && text[lineStart] == LINE_FEED) {
            ++lineStart;
        }
    }
    return lines;
}

} // namespace game
