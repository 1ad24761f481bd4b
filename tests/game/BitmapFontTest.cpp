/*
 * Builds small font files in memory, loads them without an image and checks the glyph metrics,
 * text measuring, drawing positions and error handling. The bytes go from fontChunk through
 * ChunkBytes into fontOf, which gives the font a sheet before it loads, as a load without image or
 * sheet throws. Drawing is observed through a glyph drawer that records positions, so no render
 * context is needed. Most expected numbers follow from the two glyphs of abFile.
 */
#include "ChunkBytes.h"
#include "support/ExceptionMessage.h"

#include <game/BitmapFont.h>
#include <gr/GraphicsException.h>
#include <gtest/gtest.h>
#include <io/ByteArrayInputStream.h>
#include <io/IOException.h>
#include <lang/Exception.h>

namespace {

using game::test::ChunkBytes;
using Bytes = std::vector<unsigned char>;

// One glyph as fontChunk writes it, in this field order. Only the code changes width with the
// version; the other five numbers take 16 bits each.
struct GlyphRecord {
    int code;
    int x, y, width, height, ascent;
};

/// A "FONT" chunk payload of `version`.
ChunkBytes fontChunk(int version, int leading, int tracking, const std::vector<GlyphRecord>& glyphs) {
    ChunkBytes body;
    // The glyph count comes from the vector, so the chunk is consistent by construction; a test
    // that needs a wrong count has to write the payload by hand.
    body.i16(version).str("font.png").i16(leading).i16(tracking).i16(static_cast<int>(glyphs.size()));
    for (const GlyphRecord& g : glyphs) {
        if (version == 1) {
            body.i16(g.code);
        } else {
            // Versions other than 1 get a 32-bit code, which 0x1F600 needs because it does not fit
            // in 16 bits.
            body.i32(g.code);
        }
        body.i16(g.x).i16(g.y).i16(g.width).i16(g.height).i16(g.ascent);
    }
    return body;
}

/// Glyphs "a" 5 wide (height 10, ascent 8) and "b" 6 wide (height 12, ascent 9); leading 3, tracking 1.
Bytes abFile() {
    // The file is 58 bytes long: 8 of file header, 8 of chunk header and a payload of 42, made of
    // 18 bytes up to the glyph count and two records of 12.
    return ChunkBytes::file(
        "QZ3D",
        {ChunkBytes::chunk("FONT", fontChunk(1, 3, 1, {{'a', 0, 0, 5, 10, 8}, {'b', 5, 0, 6, 12, 9}}))});
}

/// A font read from `bytes` into a sheet of its own, without an image.
lang::Ptr<game::BitmapFont> fontOf(const Bytes& bytes,
                                   lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet()) {
    lang::Ptr<game::BitmapFont> font = new game::BitmapFont();
    // The sheet has to be set before load, since the image flag below is false and the font would
    // otherwise have nowhere to put its glyphs.
    font->setSheet(sheet.get());
    io::ByteArrayInputStream in(bytes.data(), static_cast<int>(bytes.size()));
    font->load(nullptr, in, false, "");
    return font;
}

// The font takes the larger value of each glyph: ascents 8 and 9 give 9, and descents 10 - 8 = 2
// and 12 - 9 = 3 give 3. A glyph is named by its code in decimal, hence "97" for 'a', and its
// ascent becomes its vertical pivot.
TEST(BitmapFont, MetricsComeFromTheGlyphs) {
    lang::Ptr<game::BitmapFont> font = fontOf(abFile());
    EXPECT_EQ(font->getMaxAscending(), 9);
    EXPECT_EQ(font->getMaxDescending(), 3);
    EXPECT_EQ(font->getHeight(), 12);
    EXPECT_EQ(font->getLeading(), 3);
    EXPECT_EQ(font->getTracking(), 1);
    ASSERT_NE(font->getGlyph('a'), nullptr);
    EXPECT_EQ(font->getGlyph('a')->getName(), "97");
    EXPECT_EQ(font->getGlyph('a')->getPivotY(), 8);
}

struct WidthCase {
    std::string text;
    int first;
    int count;
    int width;
    int height;
};

// Positions count code points, not bytes: in the last row the two-byte character is index 0 and
// "a" is index 1. That literal is split because the hex escape would otherwise take the "a" as
// another digit. A negative start is moved to 0 while the count stays, so (-4, 1) measures "a"
// alone.
TEST(BitmapFont, MeasuresRangesOfCodePoints) {
    lang::Ptr<game::BitmapFont> font = fontOf(abFile());
    const WidthCase cases[] = {
        {"ab", 0, 2147483647, 12, 12},  // 5 + 1 + 6
        {"a?b", 0, 2147483647, 13, 12}, // a character without a glyph still takes tracking
        {"ab", 1, 1, 6, 12},
        {"ab", -4, 1, 5, 10},
        {"ab", 9, 1, -1, 0}, // an empty range of a text: minus tracking
        {"", 0, 5, 0, 0},
        {"\xC3\xA9"
         "a",
         1, 1, 5, 10},
    };
    for (const WidthCase& c : cases) {
        EXPECT_EQ(font->getStringWidth(c.text, c.first, c.count), c.width) << c.text << " " << c.first;
        EXPECT_EQ(font->getStringHeight(c.text, c.first, c.count), c.height) << c.text << " " << c.first;
    }
    // The filter drops whatever has no glyph, here "?" and the two-byte character.
    EXPECT_EQ(font->filter("a?b\xC3\xA9"), "ab");
    EXPECT_TRUE(font->isCharacterSupported('b'));
    EXPECT_FALSE(font->isCharacterSupported('c'));
}

// One drawString call at (100, 50) and the positions its glyphs must reach.
struct PlacementCase {
    const char* name;
    std::string text;
    game::Anchor anchor;
    std::vector<float> xs; ///< where each glyph is drawn
    float y;               ///< the baseline
};

// RIGHT starts at 100 - 12 = 88 and HCENTER at 100 - 6 = 94. Vertical anchors use the metrics of
// the whole font even when only "a" is drawn: TOP puts the baseline at 50 + 9, not 50 + 8, and
// BOTTOM at 50 - 3. A missing glyph adds tracking when measured but does not advance the drawing,
// so "b" stays at 106.
TEST(BitmapFont, PlacesGlyphsByTheAnchor) {
    lang::Ptr<game::BitmapFont> font = fontOf(abFile());
    const PlacementCase cases[] = {
        {"left", "ab", {game::Anchor::BASELINE, game::Anchor::LEFT}, {100, 106}, 50},
        {"right", "ab", {game::Anchor::PIVOT, game::Anchor::RIGHT}, {88, 94}, 50},
        {"centre", "ab", {game::Anchor::BASELINE, game::Anchor::HCENTER}, {94, 100}, 50},
        {"missing glyph moves nothing", "a?b", {game::Anchor::BASELINE, game::Anchor::LEFT}, {100, 106}, 50},
        {"top", "a", {game::Anchor::TOP, game::Anchor::LEFT}, {100}, 59},
        {"vcentre", "a", {game::Anchor::VCENTER, game::Anchor::LEFT}, {100}, 53}, // 9 - (12 >> 1)
        {"bottom", "a", {game::Anchor::BOTTOM, game::Anchor::LEFT}, {100}, 47},
    };
    for (const PlacementCase& c : cases) {
        std::vector<float> xs;
        std::vector<float> ys;
        // The drawer holds references to vectors that end with this pass of the loop, so each pass
        // must set a new one before it draws.
        font->setGlyphDrawer([&](gr::Context*, game::Sprite*, float x, float y) {
            xs.push_back(x);
            ys.push_back(y);
        });
        font->drawString(nullptr, c.text, 100, 50, c.anchor, 1, 1);
        EXPECT_EQ(xs, c.xs) << c.name;
        EXPECT_EQ(ys, std::vector<float>(c.xs.size(), c.y)) << c.name;
    }
}

TEST(BitmapFont, DrawsOnlyTheClampedRange) {
    lang::Ptr<game::BitmapFont> font = fontOf(abFile());
    int drawn = 0;
    font->setGlyphDrawer([&](gr::Context*, game::Sprite*, float, float) { ++drawn; });
    font->drawString(nullptr, "ab", 5, 1, 0, 0, game::Anchor(), 1, 1);
    EXPECT_EQ(drawn, 0);
    // The start plus this count does not fit in an int, so the range has to be clamped without
    // forming that sum. Only "b" is left to draw.
    font->drawString(nullptr, "ab", 1, 2147483647, 0, 0, game::Anchor(), 1, 1);
    EXPECT_EQ(drawn, 1);
}

// The rectangle is relative to the anchored point. In the last case the font's descent puts the
// baseline at -3, and "a" reaches from -3 - 8 = -11 to -3 + 2 = -1, so it ends above the anchor.
// Its width of 5 is split as -2 and 3.
TEST(BitmapFont, BoundsStartAtTheTopForTopAnchoredText) {
    lang::Ptr<game::BitmapFont> font = fontOf(abFile());
    EXPECT_EQ(font->getBounds("ab", game::Anchor(game::Anchor::TOP, game::Anchor::LEFT), 0, 2),
              gr::Rect(0, 0, 12, 12));
    EXPECT_EQ(font->getBounds("ab", game::Anchor(game::Anchor::BASELINE, game::Anchor::RIGHT), 0, 2),
              gr::Rect(-12, -9, 0, 3));
    EXPECT_EQ(font->getBounds("a", game::Anchor(game::Anchor::BOTTOM, game::Anchor::HCENTER), 0, 1),
              gr::Rect(-2, -11, 3, -1));
}

// The unknown chunk and the unknown version both stand before the last FONT chunk, so that one is
// found only if each is skipped by its full size. Glyphs of several FONT chunks collect in one
// font.
TEST(BitmapFont, ReadsBothVersionsAndSkipsOtherChunks) {
    ChunkBytes other;
    other.i32(1).i32(2).i32(3);
    const Bytes bytes =
        ChunkBytes::file("QZ3D", {ChunkBytes::chunk("FONT", fontChunk(1, 0, 0, {{0xFFFE, 0, 0, 4, 4, 4}})),
                                  ChunkBytes::chunk("XTRA", other),
                                  ChunkBytes::chunk("FONT", fontChunk(3, 0, 0, {{'z', 0, 0, 4, 4, 4}})),
                                  ChunkBytes::chunk("FONT", fontChunk(2, 0, 0, {{0x1F600, 0, 0, 7, 4, 4}}))});
    lang::Ptr<game::BitmapFont> font = fontOf(bytes);
    EXPECT_TRUE(font->isCharacterSupported(0xFFFE)); // unsigned in version 1
    EXPECT_FALSE(font->isCharacterSupported('z'));   // unknown version skipped
    EXPECT_EQ(font->getStringWidth("\xF0\x9F\x98\x80", 0, 1), 7);
}

// A foreign magic is not an error: load returns normally and the font stays empty, although the
// chunk behind it is well formed.
TEST(BitmapFont, OtherMagicLeavesAnEmptyFont) {
    lang::Ptr<game::BitmapFont> font = fontOf(
        ChunkBytes::file("ABCD", {ChunkBytes::chunk("FONT", fontChunk(1, 3, 1, {{'a', 0, 0, 5, 10, 8}}))}));
    EXPECT_FALSE(font->isCharacterSupported('a'));
    EXPECT_EQ(font->getStringWidth("a", 0, 1), 0);
    EXPECT_EQ(font->getHeight(), 0);
}

TEST(BitmapFont, KeepsTheSheetsItsGlyphsPointInto) {
    lang::Ptr<game::SpriteSheet> first = new game::SpriteSheet();
    lang::Ptr<game::BitmapFont> font = fontOf(abFile(), first);
    // The raw pointer serves only for comparison. Once the handle below is cleared, the test
    // itself no longer keeps the first sheet alive.
    game::SpriteSheet* const firstSheet = first.get();
    first = nullptr;
    // A later file goes to another sheet; the first one's glyphs stay listed and their sheet alive.
    font->setSheet(lang::Ptr<game::SpriteSheet>(new game::SpriteSheet()).get());
    const Bytes more =
        ChunkBytes::file("QZ3D", {ChunkBytes::chunk("FONT", fontChunk(1, 3, 1, {{'c', 0, 0, 5, 10, 8}}))});
    io::ByteArrayInputStream in(more.data(), static_cast<int>(more.size()));
    font->load(nullptr, in, false, "");
    ASSERT_NE(font->getGlyph('a'), nullptr);
    EXPECT_EQ(font->getGlyph('a')->getSheet(), firstSheet);
    EXPECT_NE(font->getGlyph('c')->getSheet(), firstSheet);
}

TEST(BitmapFont, LoadingWithoutASheetOrImageThrows) {
    lang::Ptr<game::BitmapFont> font = new game::BitmapFont();
    const Bytes bytes = abFile();
    io::ByteArrayInputStream in(bytes.data(), static_cast<int>(bytes.size()));
    EXPECT_THROW(font->load(nullptr, in, false, ""), lang::Exception);
}

// No sheet is set here, yet the error concerns the missing context, because the image flag is
// true. Only the start of the message is compared; it shows that the directory of the given path
// precedes the image name.
TEST(BitmapFont, LoadingTheImageWithoutARenderContextIsAnError) {
    lang::Ptr<game::BitmapFont> font = new game::BitmapFont();
    const Bytes bytes = abFile();
    io::ByteArrayInputStream in(bytes.data(), static_cast<int>(bytes.size()));
    const std::string message =
        support::messageOf<gr::GraphicsException>([&] { font->load(nullptr, in, true, "fonts/ab.dat"); });
    EXPECT_EQ(message.rfind("No render context to load the image fonts/", 0), 0u) << message;
}

TEST(BitmapFont, ShortOrOverstatedFilesThrowWithoutCrashing) {
    const Bytes whole = abFile();
    // Every cut of the file, with the total and the chunk size made to agree with the cut, so that the
    // header, the image name, the numbers and each glyph record are cut in turn.
    const auto put32 = [](Bytes& bytes, std::size_t at, std::size_t value) {
        for (int i = 0; i < 4; ++i) {
            bytes[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (24 - 8 * i));
        }
    };
    // A cut to 20 bytes, for example, gets total 12 and chunk size 4, so both sizes agree with the
    // data and the failure comes from a later read. Cuts below 8 or 16 bytes do not hold the whole
    // field, so it is left alone.
    for (std::size_t size = 4; size < whole.size(); ++size) {
        Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        if (size >= 8) {
            put32(cut, 4, size - 8);
        }
        if (size >= 16) {
            put32(cut, 12, size - 16);
        }
        if (size == 8) {
            EXPECT_NO_THROW(fontOf(cut)); // the header alone, total 0: an empty font
        } else {
            EXPECT_THROW(fontOf(cut), io::IOException) << size;
        }
    }
    Bytes overstated = whole;
    // Byte 7 is the lowest byte of the total, which goes from 50 to 51.
    overstated[7] += 1; // total one more than the data
    EXPECT_EQ(support::messageOf<io::IOException>([&] { fontOf(overstated); }),
              "Malformed QZ3D file: ByteArrayInputStream");
    ChunkBytes tooMany;
    // A thousand version 1 records would take 12,000 bytes, but the payload ends right after the
    // count.
    tooMany.i16(1).str("font.png").i16(0).i16(0).i16(1000);
    EXPECT_THROW(fontOf(ChunkBytes::file("QZ3D", {ChunkBytes::chunk("FONT", tooMany)})), io::IOException);
}

} // namespace
