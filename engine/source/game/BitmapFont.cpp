/*
 * Loads bitmap fonts from chunked binary files, then measures and draws text with them. Loading
 * fills a map from character code to sprite and raises the font's largest extents above and below
 * the baseline; drawing and measuring read both. Text is converted to UTF-32 and cut to the
 * requested range before its characters are looked up. Anchoring moves the starting point to the
 * left end of the baseline, from where the glyphs are placed one after another. The measuring
 * methods return unscaled sizes; scale applies in drawing only.
 */
#include "game/TextRange.h"

#include <algorithm>
#include <game/BitmapFont.h>
#include <game/ChunkReader.h>
#include <gr/Context.h>
#include <gr/GraphicsException.h>
#include <io/BundleInputStream.h>
#include <io/ByteArrayInputStream.h>
#include <io/PathName.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/String.h>

namespace game {

namespace {

constexpr int FONT_FILE_MAGIC = detail::chunkTag("QZ3D");
constexpr int FONT_CHUNK = detail::chunkTag("FONT");

/// Smallest glyph records, for checking counts against the data left.
constexpr int GLYPH_V1_BYTES = 6 * 2;
constexpr int GLYPH_V2_BYTES = 4 + 5 * 2;

/// How far the baseline lies below the point that `vertical` anchors, for a font of these extents.
int baselineOffset(int vertical, int ascending, int descending) {
    // With ascending 20 and descending 6, TOP gives 20, VCENTER 20 - 13 = 7 and BOTTOM -6. An
    // anchor on the baseline itself takes the default, 0.
    switch (vertical) {
    case Anchor::TOP:
        return ascending;
    case Anchor::VCENTER:
        return ascending - ((ascending + descending) >> 1);
    case Anchor::BOTTOM:
        return -descending;
    default:
        return 0;
    }
}

} // namespace

BitmapFont::BitmapFont() = default;

BitmapFont::BitmapFont(gr::Context* context, const std::string& fileName) {
    io::BundleInputStream file(fileName);
    io::ByteArrayInputStream memory(file);
    load(context, memory, true, fileName);
}

BitmapFont::~BitmapFont() = default;

void BitmapFont::setSheet(SpriteSheet* sheet) {
    // A replaced sheet stays referenced, because glyphs already in m_glyphs were created from it.
    // Setting the current sheet again adds nothing to the list.
    if (m_sheet && m_sheet.get() != sheet) {
        m_earlierSheets.push_back(m_sheet);
    }
    m_sheet = sheet;
}

Sprite* BitmapFont::getGlyph(int code) const {
    const auto found = m_glyphs.find(code);
    return found == m_glyphs.end() ? nullptr : found->second.get();
}

void BitmapFont::load(gr::Context* context, io::InputStream& stream, bool loadImage,
                      const std::string& fileName) {
    detail::ChunkReader in(stream, "Malformed QZ3D file: {0}");
    // A stream that is too short or has another magic is ignored without an exception, which
    // leaves the font as it was.
    if (in.remaining() < 4 || in.readMagic() != FONT_FILE_MAGIC) {
        return;
    }
    in.readTotal();
    while (in.nextChunk()) {
        // The version is read only from FONT chunks; other tags get 0 and are skipped like an
        // unknown version. skipChunk() allows for the two bytes already read.
        const int version = in.tag() == FONT_CHUNK ? in.readShort() : 0;
        if (version != 1 && version != 2) {
            in.skipChunk();
            continue;
        }
        const std::string image = in.readString();
        if (loadImage) {
            const std::string path = io::PathName(io::PathName(fileName).parent().path(), image).path();
            if (!context) {
                throw gr::GraphicsException(lang::Format("No render context to load the image {0}", path));
            }
            const lang::Ptr<gr::Image> loaded = context->createImagefromBundle(path);
            // The sheet has to be in place before the glyph loop, which creates its sprites from
            // m_sheet.
            setSheet(new SpriteSheet(loaded.get()));
        } else if (!m_sheet) {
            throw lang::Exception(lang::Format("No sheet to add the glyphs of {0} to", in.name()));
        }
        m_leading = in.readShort();
        m_tracking = in.readShort();
        const int count = in.readCount(version == 1 ? GLYPH_V1_BYTES : GLYPH_V2_BYTES);
        for (int i = 0; i < count; ++i) {
            // Version 1 stores codes in 16 bits. The unsigned cast keeps the upper half positive:
            // the bytes FF 0C read as -244 and become 65292.
            const int code = version == 1 ? static_cast<unsigned short>(in.readShort()) : in.readInt();
            const int x = in.readShort();
            const int y = in.readShort();
            const int width = in.readShort();
            const int height = in.readShort();
            const int ascent = in.readShort();
            m_maxAscending = std::max(m_maxAscending, ascent);
            // A glyph 20 high with ascent 15 reaches 5 below the baseline. Both maxima only grow,
            // so they cover the glyphs of each chunk loaded into this font.
            m_maxDescending = std::max(m_maxDescending, height - ascent);
            m_glyphs[code] = m_sheet->createSprite(lang::string::to_string(code), x, y, width, height, 0,
                                                   ascent, Sprite::ROTATION_NONE);
        }
    }
}

int BitmapFont::lineWidth(const std::u32string& range, int count) const {
    int width = 0;
    for (const char32_t code : range) {
        if (const Sprite* glyph = getGlyph(static_cast<int>(code))) {
            width += glyph->getWidth();
        }
    }
    // Tracking lies between characters, not after the last: widths 10 and 12 with tracking 2 give
    // 24.
    return width + m_tracking * (count - 1);
}

void BitmapFont::drawString(gr::Context* context, const std::string& text, float x, float y, Anchor anchor,
                            float scaleX, float scaleY) {
    drawString(context, text, 0, 2147483647, x, y, anchor, scaleX, scaleY);
}

void BitmapFont::drawString(gr::Context* context, const std::string& text, int first, int count, float x,
                            float y, Anchor anchor, float scaleX, float scaleY) {
    if (text.empty()) {
        return;
    }
    const std::u32string range = detail::clampedRange(lang::string::toUTF32string(text), first, count);
    // The offset is in unscaled font units, so it is scaled before it is added to the position.
    // From here on, y is the baseline.
    y += static_cast<float>(baselineOffset(anchor.vertical, m_maxAscending, m_maxDescending)) * scaleY;
    if (anchor.horizontal == Anchor::RIGHT || anchor.horizontal == Anchor::HCENTER) {
        const int w = lineWidth(range, static_cast<int>(range.size()));
        x -= static_cast<float>(anchor.horizontal == Anchor::RIGHT ? w : w >> 1) * scaleX;
    }
    for (const char32_t code : range) {
        Sprite* glyph = getGlyph(static_cast<int>(code));
        if (!glyph) {
            continue;
        }
        // A custom drawer takes the place of the default drawing. It gets the pen position but no
        // scale, while the pen still advances by the scaled width.
        if (m_glyphDrawer) {
            m_glyphDrawer(context, glyph, x, y);
        } else {
            glyph->drawScaled(context, x, y, scaleX, scaleY, Anchor(Anchor::BASELINE, Anchor::PIVOT));
        }
        x += static_cast<float>(glyph->getWidth() + m_tracking) * scaleX;
    }
}

std::string BitmapFont::filter(const std::string& text) {
    std::u32string kept;
    for (const char32_t code : lang::string::toUTF32string(text)) {
        if (getGlyph(static_cast<int>(code))) {
            kept.push_back(code);
        }
    }
    return lang::string::toUTF8string(kept);
}

bool BitmapFont::isCharacterSupported(int code) {
    return getGlyph(code) != nullptr;
}

int BitmapFont::getStringWidth(const std::string& text, int first, int count) {
    if (text.empty()) {
        return 0;
    }
    const std::u32string range = detail::clampedRange(lang::string::toUTF32string(text), first, count);
    return lineWidth(range, static_cast<int>(range.size()));
}

int BitmapFont::getStringHeight(const std::string& text, int first, int count) {
    int height = 0;
    for (const char32_t code : detail::clampedRange(lang::string::toUTF32string(text), first, count)) {
        if (const Sprite* glyph = getGlyph(static_cast<int>(code))) {
            height = std::max(height, glyph->getHeight());
        }
    }
    // The tallest glyph in the range decides, not the font's extents; a range without any glyph
    // gives 0.
    return height;
}

// The rectangle is relative to the anchor point. For w 40, h 18 and pivot 14, in a font with
// ascending 16 anchored at HCENTER and TOP, left is -20 and top is 16 - 14 = 2, which gives (-20,
// 2, 20, 20).
gr::Rect BitmapFont::getBounds(const std::string& text, Anchor anchor, int first, int count) {
    const std::u32string range = detail::clampedRange(lang::string::toUTF32string(text), first, count);
    const int w = text.empty() ? 0 : lineWidth(range, static_cast<int>(range.size()));
    int h = 0;
    int pivot = 0;
    for (const char32_t code : range) {
        if (const Sprite* glyph = getGlyph(static_cast<int>(code))) {
            h = std::max(h, glyph->getHeight());
            pivot = std::max(pivot, glyph->getPivotY());
        }
    }
    const int left = anchor.horizontal == Anchor::RIGHT     ? -w
                     : anchor.horizontal == Anchor::HCENTER ? -(w >> 1)
                                                            : 0;
    const int top = baselineOffset(anchor.vertical, m_maxAscending, m_maxDescending) - pivot;
    return gr::Rect(left, top, left + w, top + h);
}

} // namespace game
