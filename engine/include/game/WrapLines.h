#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace game {

class IFont;

/// One line of wrapped text: code-point indices, start inclusive, end exclusive.
using LineRange = std::pair<std::int32_t, std::int32_t>;

/// Breaks `text` (UTF-8) into lines no wider than `maxWidth` pixels as `font` measures them.
///
/// Lines break at line feeds, and where a line would grow too wide, at a space, a zero-width space
/// (U+200B) or after a hyphen; the spaces at such a break belong to neither line. A word wider than the
/// limit on its own is cut at its last character that still fits (one character per line at least). A
/// trailing line feed gives no empty last line; two in a row give an empty line.
///
/// ```
/// int widest = 0;
/// for (const game::LineRange& line : game::wrapLines(200, *font, text, widest)) { ... }
/// ```
///
/// @param maxLineWidth receives the width of the widest line, 0 for no lines.
/// @return the lines in order, as indices into the code points of `text`.
std::vector<LineRange> wrapLines(int maxWidth, IFont& font, const std::string& text, int& maxLineWidth);

/// wrapLines of a text already split into code points.
std::vector<LineRange> wrapLinesUTF32(int maxWidth, IFont& font, const std::u32string& text,
                                      int& maxLineWidth);

} // namespace game
