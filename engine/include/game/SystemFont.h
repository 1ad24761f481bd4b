#pragma once

#include <game/IFont.h>
#include <gr/Color.h>
#include <lang/Ptr.h>
#include <string>
#include <vector>

namespace game {

/// A font of the operating system, found by face name (FreeType through fontconfig here).
///
/// Each distinct text is rendered once into an image and kept in the label cache (LabelPool); later draws of
/// the same text, face, size, colour and style draw the cached image. The cache is emptied when the last
/// system font goes.
///
/// ```
/// lang::Ptr<game::SystemFont> font = new game::SystemFont(context, "DejaVu Sans", 14, gr::Color(0xFFFFFFFF),
/// 0); font->drawString(context, "Ready", 10, 10, game::Anchor(), 1, 1);
/// ```
///
/// Anchors: vertical PIVOT puts the baseline on y, BOTTOM the line's bottom, VCENTER puts the text's top half
/// a line below y, and any other value (TOP, BASELINE) the top on y.
///
/// Main thread only, but for getAvailableFontNames(), which any thread may call: a program that makes system
/// fonts soon but has other work first may gather the names on another thread meanwhile
/// (framework::prepareStartUp() does), and the first font waits only for what is left.
class SystemFont : public IFont {
public:
    enum Style : int { NORMAL = 0, BOLD = 1, ITALIC = 2 };

    /// The face `fontName` at `size` pixels per em, drawn in `color`.
    /// @throws lang::Exception "Font <name> is not available." for a face the system lacks, and "Style Bold
    ///         is not available for font <name>." (Italic, Unknown) for any style but NORMAL.
    SystemFont(gr::Context* context, const std::string& fontName, int size, const gr::Color& color,
               int style);
    ~SystemFont() override;

    /// The face names the system offers, gathered on the first call.
    static const std::vector<std::string>& getAvailableFontNames();

    void drawString(gr::Context* context, const std::string& text, float x, float y, Anchor anchor,
                    float scaleX, float scaleY) override;
    void drawString(gr::Context* context, const std::string& text, int first, int count, float x, float y,
                    Anchor anchor, float scaleX, float scaleY) override;
    /// The text unchanged: the system draws every character.
    std::string filter(const std::string& text) override { return text; }
    bool isCharacterSupported(int) override { return true; }
    int getStringWidth(const std::string& text, int first, int count) override;
    int getStringHeight(const std::string& text, int first, int count) override;
    int getHeight() override;
    int getMaxAscending() override;
    int getMaxDescending() override;
    /// The full line height.
    int getLeading() override;
    int getTracking() override { return 0; }
    gr::Rect getBounds(const std::string& text, Anchor anchor, int first, int count) override;

    class Impl;

private:
    lang::Ptr<Impl> m_impl;
};

} // namespace game
