/*
 * Draws and measures strings in an installed font, turning a text into a label image once and
 * reusing that image while it stays cached. A draw looks the text up in the shared LabelPool under
 * a key of font name, size, color, text and style. On a miss it decodes and clamps the range,
 * rasterises it into a staging buffer and uploads it. The label is then placed by its anchor and
 * drawn at the given scale. Measuring goes straight to the rasterizer and does not touch the pool.
 */
#include "game/TextRange.h"
#include "game/linux/TextRasterizer.h"

#include <game/LabelPool.h>
#include <game/SystemFont.h>
#include <gr/Context.h>
#include <img/SurfaceFormat.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <vector>

namespace game {

namespace {

/// Live system-font implementations; the label cache empties when the last one goes.
int liveFonts = 0;

// Wording for the exception below only, which is thrown for styles other than NORMAL.
const char* styleName(int style) {
    switch (style) {
    case SystemFont::BOLD:
        return "Bold";
    case SystemFont::ITALIC:
        return "Italic";
    default:
        return "Unknown";
    }
}

} // namespace

class SystemFont::Impl : public lang::Object {
public:
    Impl(const std::string& name, int pointSize, const gr::Color& textColor, int textStyle)
        : fontName(name), size(pointSize), color(textColor), style(textStyle) {
        font = detail::TextRasterizer::open(fontName, size);
        if (!font) {
            throw lang::Exception(lang::Format("Font {0} is not available.", fontName));
        }
        if (style != NORMAL) {
            throw lang::Exception(
                lang::Format("Style {0} is not available for font {1}.", styleName(style), fontName));
        }
        ascender = font->ascender();
        descender = font->descender();
        leading = font->lineHeight();
        // The text stays empty here and key() fills it in for each lookup. The color enters as its
        // packed integer, so colors that pack to the same value share labels.
        m_key = LabelPool::Text(fontName, size, color.getColorAsInt(), std::string(), style);
        // Counted last: a constructor that throws runs no destructor, so an earlier increment
        // would never be taken back.
        ++liveFonts;
    }

    ~Impl() override {
        // While another font lives, the labels of this one stay in the pool, where a later font of
        // the same name, size, color and style can find them.
        if (--liveFonts == 0) {
            LabelPool::instance().clear();
        }
    }

    /// The clamped range, or nothing for a text that is not UTF-8.
    bool range(const std::string& text, int first, int count, std::u32string* out) const {
        if (text.empty()) {
            return false;
        }
        // Decoding and encoding again must give back the same bytes; that round trip is the
        // validity test.
        const std::u32string codes = lang::string::toUTF32string(text);
        if (!detail::isUTF8(text, codes)) {
            return false;
        }
        *out = detail::clampedRange(codes, first, count);
        // True even when the clamped range came out empty, as with a `first` past the end; callers
        // then measure 0 by 0.
        return true;
    }

    // Both results stay 0 for an empty or malformed text and for a range that clamps to nothing.
    void measure(const std::string& text, int first, int count, int* width, int* height) {
        *width = 0;
        *height = 0;
        std::u32string codes;
        if (range(text, first, count, &codes)) {
            font->measure(codes, width, height);
        }
    }

    void draw(gr::Context* context, const std::string& text, int first, int count, float x, float y,
              Anchor anchor, float scaleX, float scaleY) {
        if (text.empty() || !context) {
            return;
        }
        LabelPool& pool = LabelPool::instance();
        const int frame = context->presentedFrames();
        // A label is cached only for valid UTF-8, so a hit on the whole text needs no decoding.
        LabelPool::Label* label = nullptr;
        std::u32string codes;
        // size() counts bytes, which are never fewer than the code points, so a positive count
        // that reaches it covers the whole text. Three two-byte characters are 6 bytes: a count of
        // 6 takes this shortcut, while a count of 3 goes through decoding and gives the same
        // label.
        if (first <= 0 && static_cast<std::size_t>(count) >= text.size()) {
            label = pool.use(key(text), frame);
        }
        if (!label) {
            if (!range(text, first, count, &codes)) {
                return;
            }
            // Keyed by the clamped range alone, so equal pieces of different texts share one
            // label.
            label = pool.use(key(lang::string::toUTF8string(codes)), frame);
        }
        if (label && label->image->context() != context) {
            pool.clear(); // labels of a context that went, or of another one
            // The pointer came from the pool just emptied, so it is dropped and the label is made
            // again below.
            label = nullptr;
        }
        if (!label) {
            // A hit on the whole text skipped decoding, so the code points are still needed if
            // that label was discarded.
            if (codes.empty() && !range(text, first, count, &codes)) {
                return;
            }
            int w = 0;
            int h = 0;
            font->measure(codes, &w, &h);
            if (w <= 0 || h <= 0) {
                return; // nothing visible to keep
            }
            const lang::Ptr<LabelPool::Label> made = render(context, codes, w, h);
            // Neither measuring nor render() changes m_key, so it still describes the text of the
            // last lookup, which is the one rendered.
            pool.addLabel(m_key, made.get());
            label = pool.use(m_key, frame);
        }

        const int w = label->width;
        // Without a vertical offset y is the top of the line. With a leading of 20 and a descender
        // of 4, PIVOT lifts the label by 16, which puts the baseline at y, and BOTTOM lifts it by
        // 20.
        switch (anchor.vertical) {
        case Anchor::PIVOT:
            y -= static_cast<float>(leading - descender);
            break;
        case Anchor::BOTTOM:
            y -= static_cast<float>(leading);
            break;
        case Anchor::VCENTER:
            y += static_cast<float>(leading >> 1);
            break;
        default:
            break;
        }
        if (anchor.horizontal == Anchor::RIGHT) {
            x -= static_cast<float>(w);
        } else if (anchor.horizontal == Anchor::HCENTER) {
            x -= static_cast<float>(w >> 1);
        }
        // The position is cut to whole pixels before the label's own offset is taken off. The
        // scale affects only the drawn size, not the anchor offsets above.
        label->image->draw(context, static_cast<float>(static_cast<int>(x) - label->offsetX),
                           static_cast<float>(static_cast<int>(y) - label->offsetY), label->x, label->y,
                           label->width, label->height, static_cast<float>(label->width) * scaleX,
                           static_cast<float>(label->height) * scaleY);
    }

    /// The cache key of `drawn` in this font, kept in one reused record.
    const LabelPool::Text& key(const std::string& drawn) {
        // The hash covers the text, so both must change together. The returned reference is
        // overwritten by the next call.
        m_key.text.assign(drawn);
        m_key.hash = LabelPool::hash(m_key.fontName, m_key.size, m_key.color, m_key.text, m_key.style);
        return m_key;
    }

    /// A label of `codes`, w x h pixels, in an atlas page of the context, uploaded with its clear border.
    lang::Ptr<LabelPool::Label> render(gr::Context* context, const std::u32string& codes, int w, int h) {
        const img::SurfaceFormat format(img::SurfaceFormat::A8B8G8R8);
        const int border = LabelPool::border();
        const int boxWidth = w + 2 * border;
        const int boxHeight = h + 2 * border;
        // Bytes in one row of the bordered box. With a border of 1, a 10 x 5 text at 4 bytes a
        // pixel has a 12 x 7 box and a pitch of 48, and its first pixel lies at byte 48 + 4 = 52.
        const int pitch = format.getMemoryUsage(boxWidth, 1);
        // Zeroing removes the previous label, which matters because the rasterizer blends over
        // what it finds. The border stays clear because drawing is clipped to w x h.
        m_pixels.assign(static_cast<std::size_t>(format.getMemoryUsage(boxWidth, boxHeight)), 0);
        font->draw(codes, m_pixels.data() + pitch * border + format.getMemoryUsage(border, 1), w, h, pitch,
                   color.r, color.g, color.b, color.a);

        lang::Ptr<LabelPool::Label> label = LabelPool::instance().makeLabel(context, w, h);
        // The label's x and y mark the text itself, so the upload starts one border further up and
        // left.
        label->image->blt(label->x - border, label->y - border, m_pixels.data(), pitch, 0, boxWidth,
                          boxHeight, format);
        return label;
    }

    std::string fontName;
    int size;
    gr::Color color;
    int style;
    int ascender = 0;
    int descender = 0;
    int leading = 0;
    std::unique_ptr<detail::TextRasterizer> font;

private:
    LabelPool::Text m_key;
    std::vector<std::uint8_t> m_pixels; ///< the staging buffer of the labels rendered
};

// The context is not kept; each drawString() call brings the one to draw with.
SystemFont::SystemFont(gr::Context*, const std::string& fontName, int size, const gr::Color& color, int style)
    : m_impl(new Impl(fontName, size, color, style)) {}

SystemFont::~SystemFont() = default;

const std::vector<std::string>& SystemFont::getAvailableFontNames() {
    // Kept for the whole process, so that a gathering still under way at exit finds it alive.
    static const std::vector<std::string>* const names =
        new std::vector<std::string>(detail::TextRasterizer::faceNames());
    return *names;
}

void SystemFont::drawString(gr::Context* context, const std::string& text, float x, float y, Anchor anchor,
                            float scaleX, float scaleY) {
    // The count is the largest int, so the range reaches the end of the text.
    m_impl->draw(context, text, 0, 2147483647, x, y, anchor, scaleX, scaleY);
}

void SystemFont::drawString(gr::Context* context, const std::string& text, int first, int count, float x,
                            float y, Anchor anchor, float scaleX, float scaleY) {
    m_impl->draw(context, text, first, count, x, y, anchor, scaleX, scaleY);
}

int SystemFont::getStringWidth(const std::string& text, int first, int count) {
    int width = 0;
    int height = 0;
    m_impl->measure(text, first, count, &width, &height);
    return width;
}

int SystemFont::getStringHeight(const std::string& text, int first, int count) {
    int width = 0;
    int height = 0;
    m_impl->measure(text, first, count, &width, &height);
    return height;
}

// May be less than getLeading(), which the rasterizer keeps at or above this sum.
int SystemFont::getHeight() {
    return m_impl->ascender + m_impl->descender;
}

int SystemFont::getMaxAscending() {
    return m_impl->ascender;
}

int SystemFont::getMaxDescending() {
    return m_impl->descender;
}

int SystemFont::getLeading() {
    return m_impl->leading;
}

// The rectangle of the text relative to the draw position, using the same anchor rules as draw()
// before scaling. A text 30 wide and 20 high with a leading of 20, anchored RIGHT and BOTTOM,
// gives -30, -20, 0, 0.
gr::Rect SystemFont::getBounds(const std::string& text, Anchor anchor, int first, int count) {
    int w = 0;
    int h = 0;
    m_impl->measure(text, first, count, &w, &h);
    const float fw = static_cast<float>(w);
    const float fl = anchor.horizontal == Anchor::RIGHT     ? -fw
                     : anchor.horizontal == Anchor::HCENTER ? -fw * 0.5f
                                                            : 0.0f;
    const auto leading = static_cast<float>(m_impl->leading);
    float ft = 0.0f;
    if (anchor.vertical == Anchor::PIVOT) {
        ft = static_cast<float>(m_impl->descender) - leading;
    } else if (anchor.vertical == Anchor::BOTTOM) {
        ft = -leading;
    } else if (anchor.vertical == Anchor::VCENTER) {
        ft = leading * 0.5f;
    }
    // The casts cut toward zero, so a centered width of 15 spans -7 to 7.
    return gr::Rect(static_cast<int>(fl), static_cast<int>(ft), static_cast<int>(fw + fl),
                    static_cast<int>(static_cast<float>(h) + ft));
}

} // namespace game
