/*
 * Wraps one FreeType library and face to render, measure and draw text. draw() goes through
 * render() for each code point, while measure() only loads glyphs and adds up their advances with
 * the same rounding, so both move the pen equally. Each load overwrites the face's single glyph
 * slot, so even the const methods change shared state and one object must not be used from several
 * threads at once.
 */
#include "GlyphRasterizer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <lang/String.h>
#include <stdexcept>

namespace bundlegen {

// Defined here so that the header needs no FreeType includes.
struct GlyphRasterizer::Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

// The destructor does not run when a constructor throws, so each failure path releases what was
// acquired so far.
GlyphRasterizer::GlyphRasterizer(const std::string& fontFile, int pixelSize) : m_face(new Face) {
    if (FT_Init_FreeType(&m_face->library) != 0) {
        delete m_face;
        throw std::runtime_error("FreeType could not start");
    }
    if (FT_New_Face(m_face->library, fontFile.c_str(), 0, &m_face->face) != 0 ||
        FT_Set_Pixel_Sizes(m_face->face, 0, static_cast<FT_UInt>(pixelSize)) != 0) {
        // Closing the library also frees a face that opened but refused the size.
        FT_Done_FreeType(m_face->library);
        delete m_face;
        throw std::runtime_error("FreeType could not open " + fontFile);
    }
}

GlyphRasterizer::~GlyphRasterizer() {
    FT_Done_Face(m_face->face);
    FT_Done_FreeType(m_face->library);
    delete m_face;
}

bool GlyphRasterizer::has(char32_t code) const {
    return FT_Get_Char_Index(m_face->face, code) != 0;
}

Glyph GlyphRasterizer::render(char32_t code) const {
    Glyph glyph;
    FT_Face face = m_face->face;
    if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) {
        // The empty glyph has no pixels and no advance, so callers draw nothing and the pen stays
        // put.
        return glyph;
    }
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.height = static_cast<int>(bitmap.rows);
    glyph.left = face->glyph->bitmap_left;
    glyph.top = face->glyph->bitmap_top;
    // FreeType's advance is in 1/64 pixel; adding 32 rounds to the nearest: 480 (7.5 pixels)
    // becomes 8.
    glyph.advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
    glyph.coverage.resize(static_cast<std::size_t>(glyph.width) * glyph.height);
    for (int row = 0; row < glyph.height; ++row) {
        for (int column = 0; column < glyph.width; ++column) {
            // Source rows are pitch bytes apart, which can differ from the width; the copy is
            // packed.
            glyph.coverage[static_cast<std::size_t>(row) * glyph.width + column] =
                static_cast<char>(bitmap.buffer[row * bitmap.pitch + column]);
        }
    }
    return glyph;
}

int GlyphRasterizer::ascender() const {
    // Rounds up so that no part of the line is cut: 656 (10.25 pixels) gives 11.
    return static_cast<int>((m_face->face->size->metrics.ascender + 63) >> 6);
}

int GlyphRasterizer::descender() const {
    // FreeType gives the descender as negative below the baseline, so it is negated before
    // rounding up: -160 gives 3.
    return static_cast<int>((-m_face->face->size->metrics.descender + 63) >> 6);
}

int GlyphRasterizer::measure(const std::string& text) const {
    int width = 0;
    for (const char32_t code : lang::string::toUTF32string(text)) {
        if (FT_Load_Char(m_face->face, code, FT_LOAD_DEFAULT) == 0) {
            width += static_cast<int>((m_face->face->glyph->advance.x + 32) >> 6);
        }
    }
    return width;
}

void GlyphRasterizer::draw(Canvas& canvas, const std::string& text, int x, int baseline, Rgba colour) const {
    for (const char32_t code : lang::string::toUTF32string(text)) {
        const Glyph glyph = render(code);
        for (int row = 0; row < glyph.height; ++row) {
            for (int column = 0; column < glyph.width; ++column) {
                const auto coverage = static_cast<unsigned char>(
                    glyph.coverage[static_cast<std::size_t>(row) * glyph.width + column]);
                canvas.blend(x + glyph.left + column, baseline - glyph.top + row, colour, coverage);
            }
        }
        x += glyph.advance;
    }
}

} // namespace bundlegen
