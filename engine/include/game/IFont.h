#pragma once

#include <game/Anchor.h>
#include <gr/Rect.h>
#include <lang/Object.h>
#include <string>

namespace gr {
class Context;
}

namespace game {

/// The font interface of every text drawer: bitmap fonts (BitmapFont) and the operating system's fonts
/// (SystemFont).
///
/// Texts are UTF-8; every (first, count) range counts code points and is clamped to the text (first into
/// 0..length, count cut at the end), so a count of 2147483647 means "to the end". Widths and heights are
/// pixels at scale 1. For text the vertical pivot line is the baseline.
///
/// Main thread only.
class IFont : public lang::Object {
public:
    ~IFont() override = default;

    /// drawString of the whole text.
    virtual void drawString(gr::Context* context, const std::string& text, float x, float y, Anchor anchor,
                            float scaleX, float scaleY) = 0;
    /// Draws `count` code points of `text` from `first`, placed by `anchor` on (x, y).
    virtual void drawString(gr::Context* context, const std::string& text, int first, int count, float x,
                            float y, Anchor anchor, float scaleX, float scaleY) = 0;
    /// The text without the characters this font cannot draw.
    virtual std::string filter(const std::string& text) = 0;
    virtual bool isCharacterSupported(int code) = 0;
    virtual int getStringWidth(const std::string& text, int first, int count) = 0;
    virtual int getStringHeight(const std::string& text, int first, int count) = 0;
    virtual int getHeight() = 0;
    virtual int getMaxAscending() = 0;
    virtual int getMaxDescending() = 0;
    /// Space between lines.
    virtual int getLeading() = 0;
    /// Extra space between characters.
    virtual int getTracking() = 0;
    /// The rectangle the range covers when drawn at the origin with `anchor`.
    virtual gr::Rect getBounds(const std::string& text, Anchor anchor, int first, int count) = 0;
};

} // namespace game
