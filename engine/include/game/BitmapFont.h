#pragma once

#include <functional>
#include <game/IFont.h>
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <lang/Ptr.h>
#include <map>
#include <string>
#include <vector>

namespace io {
class InputStream;
}

namespace game {

/// A font of glyph sprites cut from one image, read from the "FONT" chunk of a chunked binary file:
///
/// | field    | type   | meaning                                                              |
/// |----------|--------|----------------------------------------------------------------------|
/// | version  | int16  | 1 or 2                                                               |
/// | image    | string | the image file, relative to the font file's folder                   |
/// | leading  | int16  |                                                                      |
/// | tracking | int16  | extra space between characters                                       |
/// | count    | int16  | glyph records: code (v1 unsigned 16 bits, v2 int32), x, y, width,    |
/// |          |        | height, ascent (int16 each)                                          |
///
/// Each glyph becomes a sprite named by the decimal code, pivot (0, ascent): the left end of the baseline.
/// The font holds every sheet and glyph it lists, also the sheets of earlier "FONT" chunks of the file.
///
/// ```
/// lang::Ptr<game::BitmapFont> font = new game::BitmapFont(context, "data/fonts/big.dat");
/// font->drawString(context, "Score", 10, 10, game::Anchor(game::Anchor::TOP, game::Anchor::LEFT), 1, 1);
/// ```
///
/// Main thread only.
class BitmapFont : public IFont {
public:
    /// Draws one glyph in place of the default drawing, with the baseline's left end at (x, y).
    using GlyphDrawer = std::function<void(gr::Context* context, Sprite* glyph, float x, float y)>;

    /// An empty font: no sheet, no glyphs.
    BitmapFont();
    /// Reads the bundle file `fileName` and its image.
    /// @throws io::IOException for a missing, short or malformed file; the image loader's exceptions.
    BitmapFont(gr::Context* context, const std::string& fileName);
    ~BitmapFont() override;

    /// Reads a font file from `stream`. A file that is not a "QZ3D" container leaves the font as it is.
    /// With `loadImage` each "FONT" chunk's image is loaded from `fileName`'s folder into a new sheet;
    /// without it the glyphs go to the current sheet (setSheet), which must be set.
    /// @throws io::IOException "Malformed QZ3D file: <name>" for sizes or counts beyond the data, and the
    ///         stream's errors for data cut short; lang::Exception when no sheet is set and `loadImage` is
    ///         false; gr::GraphicsException "No render context to load the image <path>" when `loadImage`
    ///         is true and `context` is null.
    void load(gr::Context* context, io::InputStream& stream, bool loadImage, const std::string& fileName);

    /// The sheet glyphs go to when load() is not to load images.
    void setSheet(SpriteSheet* sheet);
    /// The current sheet (that of the last "FONT" chunk read with its image).
    SpriteSheet* getSheet() const { return m_sheet.get(); }
    /// Replaces the default glyph drawing (Sprite::drawScaled at the baseline); an empty function restores
    /// it.
    void setGlyphDrawer(GlyphDrawer drawer) { m_glyphDrawer = std::move(drawer); }
    /// The glyph sprite of `code`, or null.
    Sprite* getGlyph(int code) const;

    void drawString(gr::Context* context, const std::string& text, float x, float y, Anchor anchor,
                    float scaleX, float scaleY) override;
    void drawString(gr::Context* context, const std::string& text, int first, int count, float x, float y,
                    Anchor anchor, float scaleX, float scaleY) override;
    /// The code points that have glyphs, in order.
    std::string filter(const std::string& text) override;
    bool isCharacterSupported(int code) override;
    /// The glyph widths of the range, plus tracking between every two characters (those without a glyph
    /// included).
    int getStringWidth(const std::string& text, int first, int count) override;
    /// The tallest glyph of the range.
    int getStringHeight(const std::string& text, int first, int count) override;
    int getHeight() override { return m_maxAscending + m_maxDescending; }
    int getMaxAscending() override { return m_maxAscending; }
    int getMaxDescending() override { return m_maxDescending; }
    int getLeading() override { return m_leading; }
    int getTracking() override { return m_tracking; }
    gr::Rect getBounds(const std::string& text, Anchor anchor, int first, int count) override;

private:
    int lineWidth(const std::u32string& range, int count) const;

    std::map<int, lang::Ptr<Sprite>> m_glyphs;
    lang::Ptr<SpriteSheet> m_sheet;
    std::vector<lang::Ptr<SpriteSheet>> m_earlierSheets; ///< sheets of earlier chunks whose glyphs are listed
    int m_tracking = 0;
    int m_maxAscending = 0;
    int m_maxDescending = 0;
    int m_leading = 0;
    GlyphDrawer m_glyphDrawer;
};

} // namespace game
