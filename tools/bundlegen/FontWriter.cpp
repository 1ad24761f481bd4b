/*
 * Turns a font face into a sheet of white glyphs and a binary table of their rectangles. write()
 * first renders the glyphs into cells, then places the cells in rows, paints them and lists them
 * in the table. The cell vector carries the result from step to step, so image and table agree on
 * every position.
 */
#include "FontWriter.h"

#include "ChunkBytes.h"
#include "FileWriting.h"
#include "GlyphRasterizer.h"

#include <algorithm>
#include <cstdint>

namespace bundlegen {
namespace {

constexpr int GLYPH_GAP = 1;
constexpr int SHEET_WIDTH = 512;

struct Cell {
    char32_t code;
    Glyph glyph;
    int width;
    int x = 0;
    int y = 0;
};

} // namespace

FontWriter::FontWriter(std::string fontFile, int pixelSize, std::vector<char32_t> codes)
    : m_fontFile(std::move(fontFile)), m_pixelSize(pixelSize), m_codes(std::move(codes)) {}

std::vector<char32_t> FontWriter::asciiCodes() {
    std::vector<char32_t> codes;
    for (char32_t code = 32; code < 127; ++code) {
        codes.push_back(code);
    }
    return codes;
}

std::vector<char32_t> FontWriter::textCodes() {
    std::vector<char32_t> codes = asciiCodes();
    for (char32_t code = 160; code < 256; ++code) {
        codes.push_back(code);
    }
    for (const char32_t code : {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2026, 0x20AC}) {
        codes.push_back(code);
    }
    return codes;
}

void FontWriter::write(const std::string& folder, const std::string& name) const {
    const GlyphRasterizer face(m_fontFile, m_pixelSize);
    const int ascent = face.ascender();
    const int lineHeight = ascent + face.descender();

    std::vector<Cell> cells;
    for (const char32_t code : m_codes) {
        // A space is kept even when the face lacks it, since text needs its advance; other missing
        // codes are dropped from the font.
        if (!face.has(code) && code != U' ') {
            continue;
        }
        Glyph glyph = face.render(code);
        // Taken before the glyph is moved into the cell. An advance of 7 with ink from 1 to 9
        // gives width 9, and the minimum of 1 avoids empty rectangles.
        const int width = std::max({glyph.advance, glyph.left + glyph.width, 1});
        cells.push_back({code, std::move(glyph), width});
    }
    int x = 0;
    int y = 0;
    for (Cell& cell : cells) {
        // A cell may end exactly at the sheet's edge: width 10 fits at x = 502 but wraps at 503.
        if (x + cell.width > SHEET_WIDTH) {
            x = 0;
            y += lineHeight + GLYPH_GAP;
        }
        cell.x = x;
        cell.y = y;
        x += cell.width + GLYPH_GAP;
    }

    Canvas image(SHEET_WIDTH, y + lineHeight);
    const Rgba white{255, 255, 255, 255};
    for (const Cell& cell : cells) {
        const Glyph& glyph = cell.glyph;
        for (int row = 0; row < glyph.height; ++row) {
            for (int column = 0; column < glyph.width; ++column) {
                // Ink that starts left of the pen is shifted to the cell's first column, because a
                // negative offset would paint into the neighbouring cell.
                const int px = std::max(glyph.left, 0) + column;
                // With ascent 10 and top 8 the first glyph row lands on cell row 2, which puts all
                // glyphs on one baseline.
                const int py = ascent - glyph.top + row;
                if (px >= cell.width || py < 0 || py >= lineHeight) {
                    continue;
                }
                // The bytes are stored as char, which may be signed; without this cast a coverage
                // of 200 could arrive as -56.
                const auto coverage = static_cast<unsigned char>(
                    glyph.coverage[static_cast<std::size_t>(row) * glyph.width + column]);
                image.blend(cell.x + px, cell.y + py, white, coverage);
            }
        }
    }

    ChunkBytes payload;
    payload.putShort(2);
    payload.putText(name + ".png");
    payload.putShort(0); // leading
    payload.putShort(0); // tracking
    // The count covers the cells actually kept, which can be fewer than the codes asked for.
    payload.putShort(static_cast<int>(cells.size()));
    for (const Cell& cell : cells) {
        payload.putInt(static_cast<std::int32_t>(cell.code));
        payload.putShort(cell.x);
        payload.putShort(cell.y);
        payload.putShort(cell.width);
        payload.putShort(lineHeight);
        payload.putShort(ascent);
    }
    writePng(folder + "/" + name + ".png", image);
    writeText(folder + "/" + name + ".dat", ChunkBytes::container("FONT", payload));
}

} // namespace bundlegen
