#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace game::detail {

/// One font face at one pixel size, through FreeType, found by name through fontconfig: measures UTF-8 text
/// and draws it into 32-bit RGBA buffers (bytes R, G, B, A; premultiplied alpha; top row first).
///
/// Rendered glyphs are kept per face, so drawing many texts of the same face rasterises each character once.
///
/// Main thread only, but for faceNames(), which any thread may call.
class TextRasterizer {
public:
    /// The face whose family name, full name or PostScript name is `name`, at `pixelSize` pixels per em.
    /// @return null when fontconfig has no such face or FreeType cannot open it.
    static std::unique_ptr<TextRasterizer> open(const std::string& name, int pixelSize);
    /// Every face name fontconfig offers: each family name, then each full name, in fontconfig's order,
    /// without repeats.
    static std::vector<std::string> faceNames();

    ~TextRasterizer();
    TextRasterizer(const TextRasterizer&) = delete;
    TextRasterizer& operator=(const TextRasterizer&) = delete;

    /// Pixels above the baseline, truncated.
    int ascender() const { return m_ascender; }
    /// Pixels below the baseline, as a positive distance, truncated.
    int descender() const { return m_descender; }
    /// The distance from one baseline to the next, truncated.
    int lineHeight() const { return m_lineHeight; }
    /// The face's family name.
    const std::string& family() const { return m_family; }

    /// Width and height, in pixels, of one line of code points: the sum of the advances and the line height.
    void measure(const std::u32string& text, int* width, int* height);
    /// Draws one line of code points into `pixels` (width × height pixels, `pitch` bytes a row) with the
    /// baseline `ascender()` rows down, in the colour (red, green, blue, alpha, each 0..1), blending over
    /// what is there. Parts outside the buffer are cut off.
    void draw(const std::u32string& text, std::uint8_t* pixels, int width, int height, int pitch, float red,
              float green, float blue, float alpha);

private:
    struct Glyph;
    struct Face;

    TextRasterizer() = default;
    const Glyph* glyph(char32_t code);
    const Glyph* load(char32_t code);

    std::unique_ptr<Face> m_face;
    int m_ascender = 0;
    int m_descender = 0;
    int m_lineHeight = 0;
    std::string m_family;
};

} // namespace game::detail
