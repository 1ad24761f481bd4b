#pragma once

#include <string>
#include <vector>

namespace bundlegen {

/// Rasterises a TrueType face with FreeType into the engine's bitmap font: an image of white glyphs whose
/// alpha is the coverage, and a chunked file ("QZ3D" with one "FONT" chunk of version 2) listing each
/// glyph's rectangle and ascent.
///
/// Every glyph cell spans the whole line, from the face's ascender to its descender, and is as wide as the
/// pen advance (wider when the ink reaches further), because the engine moves the pen by the glyph width.
class FontWriter {
public:
    /// A font of `pixelSize` pixels per em from `fontFile`, for the given code points.
    FontWriter(std::string fontFile, int pixelSize, std::vector<char32_t> codes);

    /// Writes "<folder>/<name>.dat" and "<folder>/<name>.png".
    /// @throws std::runtime_error when FreeType cannot read the face; io::IOException when a file cannot
    ///         be written.
    void write(const std::string& folder, const std::string& name) const;

    /// Printable ASCII (32 to 126).
    static std::vector<char32_t> asciiCodes();
    /// Printable ASCII, Latin-1 (160 to 255) and the typographic dashes, quotes, ellipsis and euro sign.
    static std::vector<char32_t> textCodes();

private:
    std::string m_fontFile;
    int m_pixelSize;
    std::vector<char32_t> m_codes;
};

} // namespace bundlegen
