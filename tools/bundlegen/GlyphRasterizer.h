#pragma once

#include "Canvas.h"

#include <string>

namespace bundlegen {

/// One glyph as FreeType renders it: an 8-bit coverage bitmap and where it sits against the pen.
struct Glyph {
    int width = 0;
    int height = 0;
    int left = 0;         ///< from the pen to the bitmap's left edge
    int top = 0;          ///< from the baseline up to the bitmap's top row
    int advance = 0;      ///< whole pixels the pen moves on
    std::string coverage; ///< width × height bytes, rows from the top
};

/// Renders text with one FreeType face at one pixel size, hinted and anti-aliased. FreeType's output
/// depends only on the font file and these settings, so the same text always gives the same pixels.
class GlyphRasterizer {
public:
    /// Opens `fontFile` at `pixelSize` pixels per em.
    /// @throws std::runtime_error when FreeType cannot open the file or set the size.
    GlyphRasterizer(const std::string& fontFile, int pixelSize);
    ~GlyphRasterizer();
    GlyphRasterizer(const GlyphRasterizer&) = delete;
    GlyphRasterizer& operator=(const GlyphRasterizer&) = delete;

    /// Whether the face has a glyph for the code point.
    bool has(char32_t code) const;
    /// The rendered glyph of a code point (the face's missing-glyph box when it has none).
    Glyph render(char32_t code) const;
    /// The face's ascender and descender in whole pixels (the descender as a positive distance).
    int ascender() const;
    int descender() const;
    /// The width of an ASCII or UTF-8 text, in pixels.
    int measure(const std::string& text) const;
    /// Draws a UTF-8 text with its pen starting at x on the baseline y.
    void draw(Canvas& canvas, const std::string& text, int x, int baseline, Rgba colour) const;

private:
    struct Face;
    Face* m_face;
};

} // namespace bundlegen
