/*
 * Feeds SheetLoaderDAT binary files built in memory and checks the sprite sheets and composite
 * sprites that come out. ChunkBytes assembles a magic, a total and a list of tagged chunks; the
 * bytes are written to a temporary bundle or wrapped in a stream, then loaded. "SPRT" chunks give
 * sprites and "COMP" chunks give composites whose items are looked up in sheets loaded earlier.
 * The later tests damage sizes or cut files short, to pin down which faults give an empty result
 * and which throw.
 */
#include "ChunkBytes.h"
#include "SheetFakes.h"

#include <functional>
#include <game/CompoSpriteSet.h>
#include <game/SheetLoaderDAT.h>
#include <game/SheetLoaderJSON.h>
#include <gr/GraphicsException.h>
#include <gtest/gtest.h>
#include <io/ByteArrayInputStream.h>
#include <io/IOException.h>
#include <support/ExceptionMessage.h>

namespace {

using game::test::ChunkBytes;
using Bytes = std::vector<unsigned char>;
using lang::Ptr;

/// A version-1 "SPRT" chunk naming `image` with sprites of the given names at (x, 0), 10 x 20, pivot (5, 10).
Bytes spriteChunk(const std::string& image, const std::vector<std::string>& names, int version = 1) {
    ChunkBytes body;
    // The chunk starts with version, image name and sprite count. Each sprite then adds its name,
    // x, y, width, height and pivot. Sprites stand side by side 10 pixels apart, so the second one
    // begins at x = 10.
    body.i16(version).str(image).i16(static_cast<int>(names.size()));
    int x = 0;
    for (const std::string& name : names) {
        body.str(name).i16(x).i16(0).i16(10).i16(20).i16(5).i16(10);
        x += 10;
    }
    return ChunkBytes::chunk("SPRT", body);
}

// Joins the sprite names with single spaces, in the order getSprites yields them, so that a whole
// sheet can be compared with one string. An empty sheet gives an empty string.
std::string names(const game::SpriteSheet& sheet) {
    std::string text;
    for (const auto& entry : sheet.getSprites()) {
        text += (text.empty() ? "" : " ") + entry.first;
    }
    return text;
}

// m_bundle is declared first, so the bundle path is already set when the context and loader are
// built, and it is put back only after they are destroyed.
class SheetLoaderDATTest : public ::testing::Test {
protected:
    game::test::BundleFolder m_bundle;
    game::test::ImageContext m_context;
    game::SheetLoaderDAT m_loader;
};

TEST_F(SheetLoaderDATTest, ReadsSpritesAndTheImageBesideTheFile) {
    ChunkBytes other;
    other.i32(1).i32(2).i32(3); // 12 bytes of an unknown chunk
    // Two chunks here must be stepped over: one with an unknown tag and a sprite chunk of version
    // 2. The chunk after them is still read, so skipping has to land exactly on the next header.
    // The sheet therefore gets a, b and c but not z, and two images are loaded, not three.
    m_bundle.write(
        "sheets/ui.dat",
        ChunkBytes::file("QZ3D", {spriteChunk("ui.png", {"a", "b"}), ChunkBytes::chunk("WHAT", other),
                                  spriteChunk("ignored.png", {"z"}, 2), spriteChunk("ui2.png", {"c"})}));
    m_bundle.write("sheets/ui.png", "png");
    m_bundle.write("sheets/ui2.png", "png");
    const Ptr<game::SpriteSheet> sheet = m_loader.loadSheet(&m_context, "sheets/ui.dat");
    EXPECT_EQ(names(*sheet), "a b c");
    ASSERT_EQ(m_context.loads.size(), 2u);
    EXPECT_NE(m_context.loads[0].find("sheets/ui.png"), std::string::npos) << m_context.loads[0];
    const game::Sprite* b = sheet->getSprite("b");
    EXPECT_EQ(b->getWidth(), 10);
    EXPECT_EQ(b->getHeight(), 20);
    EXPECT_EQ(b->getPivotX(), 5);
    // Sprite b starts 10 pixels into the 256-pixel texture of FakeImage, so its left edge is 10 /
    // 256.
    EXPECT_FLOAT_EQ(b->textureCoordinates()[0].x, 10 / 256.0f);
}

// The image files exist, so the null context is the one thing that can stop these loads. The JSON
// loader must fail with the same message as the binary one.
TEST_F(SheetLoaderDATTest, LoadingASheetWithoutARenderContextIsAnError) {
    m_bundle.write("sheets/ui.dat", ChunkBytes::file("QZ3D", {spriteChunk("ui.png", {"a"})}));
    m_bundle.write("sheets/ui.json", R"({"meta": {"app": "Adobe", "image": "ui.png"}, "frames": []})");
    m_bundle.write("sheets/ui.png", "png");
    game::SheetLoaderJSON json;
    const Bytes png{'p', 'n', 'g'};
    const struct {
        const char* how;
        std::function<void()> load;
        const char* message;
    } cases[] = {
        {"binary sheet by name", [&] { m_loader.loadSheet(nullptr, "sheets/ui.dat"); },
         "No render context to load the image sheets/ui.png"},
        {"JSON sheet by name", [&] { json.loadSheet(nullptr, "sheets/ui.json"); },
         "No render context to load the image sheets/ui.png"},
        {"sheet and image streams",
         [&] {
             // The sheet has no chunks and so names no image, yet the load still fails, because an
             // image stream was passed and has to be turned into an image.
             const Bytes sheet = ChunkBytes::file("QZ3D", {});
             io::ByteArrayInputStream sheetStream(sheet.data(), static_cast<int>(sheet.size()));
             io::ByteArrayInputStream imageStream(png.data(), static_cast<int>(png.size()));
             m_loader.loadSheet(nullptr, sheetStream, imageStream);
         },
         "No render context to load the image "},
    };
    for (const auto& c : cases) {
        const std::string message = support::messageOf<gr::GraphicsException>(c.load);
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.how << ": " << message;
    }
}

// A file with another magic is not an error for sheets: its chunks are ignored, the sheet stays
// empty and no image is set. Composite files are stricter, as BadFilesAreRefused shows.
TEST_F(SheetLoaderDATTest, EmptyOrForeignFilesGiveEmptySheets) {
    const std::pair<const char*, Bytes> cases[] = {
        {"header only, total 0", ChunkBytes::file("QZ3D", {})},
        {"another magic", ChunkBytes::file("ABCD", {spriteChunk("ui.png", {"a"})})},
    };
    for (const auto& [what, bytes] : cases) {
        m_bundle.write("s.dat", bytes);
        const Ptr<game::SpriteSheet> sheet = m_loader.loadSheet(&m_context, "s.dat");
        EXPECT_TRUE(sheet->getSprites().empty()) << what;
        EXPECT_EQ(sheet->getImage(), nullptr) << what;
    }
}

TEST_F(SheetLoaderDATTest, TheTotalMustFitTheData) {
    Bytes exact = ChunkBytes::file("QZ3D", {spriteChunk("i.png", {"a"})});
    m_bundle.write("exact.dat", exact);
    m_bundle.write("i.png", "png");
    EXPECT_EQ(names(*m_loader.loadSheet(&m_context, "exact.dat")), "a");
    // The total counts the bytes after the 8-byte header, so the right value is size - 8 and size
    // - 7 claims one byte too many. The second value has its top bit set and would be negative as
    // a signed 32-bit number, which must not slip past the size check.
    for (const std::uint32_t total : {static_cast<std::uint32_t>(exact.size() - 7), 0x80000008u}) {
        Bytes bad = exact;
        // The total is stored in bytes 4 to 7, highest byte first.
        bad[4] = static_cast<unsigned char>(total >> 24);
        bad[5] = static_cast<unsigned char>(total >> 16);
        bad[6] = static_cast<unsigned char>(total >> 8);
        bad[7] = static_cast<unsigned char>(total);
        m_bundle.write("bad.dat", bad);
        const std::string message =
            support::messageOf<io::IOException>([&] { m_loader.loadSheet(&m_context, "bad.dat"); });
        EXPECT_EQ(message.rfind("Malformed QZ3D file: ", 0), 0u) << message;
        EXPECT_NE(message.find("bad.dat"), std::string::npos) << message;
    }
}

TEST_F(SheetLoaderDATTest, StreamsGiveTheImageAndClipsAddToASheet) {
    const Bytes bytes = ChunkBytes::file("QZ3D", {spriteChunk("named.png", {"a"})});
    io::ByteArrayInputStream sheetStream(bytes.data(), static_cast<int>(bytes.size()));
    // With streams the image comes from this one, and the "named.png" inside the chunk is not
    // looked for; the bundle has no such file. The recorded name is that of the stream class.
    io::ByteArrayInputStream imageStream;
    const Ptr<game::SpriteSheet> sheet = m_loader.loadSheet(&m_context, sheetStream, imageStream);
    EXPECT_EQ(m_context.loads, std::vector<std::string>{"ByteArrayInputStream"});
    EXPECT_EQ(names(*sheet), "a");

    m_bundle.write("more.dat", ChunkBytes::file("QZ3D", {spriteChunk("named.png", {"b"})}));
    // Adding clips puts more sprites into an existing sheet without loading an image, so the count
    // of loads stays at 1.
    m_loader.loadSheetClips("more.dat", *sheet);
    EXPECT_EQ(names(*sheet), "a b");
    EXPECT_EQ(m_context.loads.size(), 1u);
    EXPECT_EQ(m_loader.loadCompositeInfo("more.dat"), nullptr);
}

// Supplies two sheets for composites to draw from. Both hold a sprite "x", which shows which sheet
// is searched first, and each has one sprite of its own, which shows that the search goes on to
// the second sheet.
class CompositeDAT : public SheetLoaderDATTest {
protected:
    CompositeDAT() {
        for (const char* name : {"a", "b"}) {
            Ptr<game::SpriteSheet> sheet = new game::SpriteSheet;
            sheet->createSprite("x", 0, 0, 10, 20, 5, 10, game::Sprite::ROTATION_NONE);
            sheet->createSprite(std::string("only_") + name, 0, 0, 4, 4, 2, 2, game::Sprite::ROTATION_NONE);
            m_sheets[name] = sheet;
        }
    }
    Ptr<game::CompoSpriteSet> load(const Bytes& bytes) {
        // The file name is fixed, so each load overwrites the one before, and error messages can
        // be checked for "c.dat".
        m_bundle.write("c.dat", bytes);
        return m_loader.loadCompositeSet("c.dat", m_sheets);
    }
    game::SheetLoader::SheetMap m_sheets;
};

/// A "COMP" chunk of one composite "c" with items x at (1, 2) and only_b at (3, 4).
Bytes compChunk(int version) {
    ChunkBytes body;
    body.i16(version).i16(1).str("c").i16(2).str("x").i16(1).i16(2).str("only_b").i16(3).i16(4);
    // Version 2 carries a further list of names and positions after the items. The loader has to
    // read past it, but the composite must still end up with two entries.
    if (version == 2) {
        body.i16(2).str("extra").i16(0).i16(0).str("more").i16(5).i16(6);
    }
    return ChunkBytes::chunk("COMP", body);
}

/// An old-style "COMP" chunk: one composite "c" with item x named "arm", rotated 90 degrees, flipped on x.
Bytes oldCompChunk(int version) {
    ChunkBytes body;
    body.i16(version).i16(1).str("c").i16(1);
    // Each item holds the sprite name, its own name, position, scale on both axes, the angle in
    // degrees and the two flip flags. The entry is later found under both names joined, as
    // "x#arm".
    body.str("x").str("arm").i16(7).i16(8).f32(2).f32(3).f32(90).boolean(true).boolean(false);
    return ChunkBytes::chunk("COMP", body);
}

TEST_F(CompositeDAT, BothVersionsLoadTheSameCompositesAndTheFirstSheetWins) {
    for (const int version : {1, 2}) {
        const Ptr<game::CompoSpriteSet> set = load(ChunkBytes::file("QZ3D", {compChunk(version)}));
        const game::CompoSprite* compo = set->get("c");
        ASSERT_NE(compo, nullptr) << version;
        ASSERT_EQ(compo->getEntries().size(), 2u);
        EXPECT_EQ(compo->getEntry("x")->sprite.get(), m_sheets["a"]->getSprite("x"));
        EXPECT_EQ(compo->getEntry("only_b")->sprite.get(), m_sheets["b"]->getSprite("only_b"));
        EXPECT_EQ(compo->getEntry("x")->position, (math::float2{1, 2}));
    }
}

TEST_F(CompositeDAT, OldFilesCarryTheWholeTransform) {
    const Ptr<game::CompoSpriteSet> set = load(ChunkBytes::file("KVRL", {oldCompChunk(3)}));
    const game::CompoSprite::Entry* entry = set->get("c")->getEntry("x#arm");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->position, (math::float2{7, 8}));
    EXPECT_EQ(entry->scale, (math::float2{2, 3}));
    // A set flip flag becomes -1 and a clear one becomes 1, so flip can be used as a factor. The
    // 90 degrees in the file come out as radians, about half of pi.
    EXPECT_EQ(entry->flip, (math::float2{-1, 1}));
    EXPECT_EQ(entry->rotation, 1.5707964f);
}

TEST_F(CompositeDAT, UnsupportedChunksAreSkipped) {
    // A composite chunk of version 3 and a sprite chunk are both passed over, leaving a set that
    // is empty but not null. The same holds for version 0 under the old magic.
    const Ptr<game::CompoSpriteSet> set =
        load(ChunkBytes::file("QZ3D", {compChunk(3), spriteChunk("", {"a"})}));
    EXPECT_TRUE(set->getCompoSprites().empty());
    EXPECT_TRUE(load(ChunkBytes::file("KVRL", {oldCompChunk(0)}))->getCompoSprites().empty());
}

TEST_F(CompositeDAT, BadFilesAreRefused) {
    // The composite asks for a sprite that neither sheet has. The other two cases break the magic
    // and push the total one past the data, and each of the three has its own message.
    ChunkBytes missing;
    missing.i16(1).i16(1).str("c").i16(1).str("nowhere").i16(0).i16(0);
    Bytes bigTotal = ChunkBytes::file("KVRL", {oldCompChunk(1)});
    bigTotal[7] += 1;
    const std::pair<Bytes, std::string> cases[] = {
        {ChunkBytes::file("ABCD", {}), "Malformed Composite Sprite file: "},
        {bigTotal, "Malformed Composprite file: "},
        {ChunkBytes::file("QZ3D", {ChunkBytes::chunk("COMP", missing)}),
         "Sprite \"nowhere\" not loaded while loading "},
    };
    for (const auto& [bytes, start] : cases) {
        const std::string message = support::messageOf<lang::Exception>([&] { load(bytes); });
        EXPECT_EQ(message.rfind(start, 0), 0u) << message;
        EXPECT_NE(message.find("c.dat"), std::string::npos) << message;
    }
}

/// `file` cut after `length` bytes; with `patched`, its total and first chunk size shrunk to fit, so
/// that the cut lands inside the chunk's fields rather than failing the size checks.
Bytes cut(const Bytes& file, std::size_t length, bool patched) {
    Bytes bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
    // Writes a number highest byte first and stops at the end of the cut data, so a field that the
    // cut runs through is filled only in part.
    auto put = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4 && at + i < bytes.size(); ++i) {
            bytes[at + i] = static_cast<unsigned char>(value >> (24 - 8 * i));
        }
    };
    // The total sits at byte 4 and the first chunk's size at byte 12, each counting what follows
    // it. For a cut at 20 the total becomes 12 and the chunk size 4, so both checks pass and the
    // reader runs out of data inside a field.
    if (patched && length >= 8) {
        put(4, static_cast<std::uint32_t>(length - 8));
        if (length >= 16) {
            put(12, static_cast<std::uint32_t>(length - 16));
        }
    }
    return bytes;
}

TEST_F(CompositeDAT, TruncatedFilesOfEveryChunkKindThrow) {
    // The image must exist, or a missing file could cause the exception and hide a cut that was
    // accepted.
    m_bundle.write("i.png", "png");
    const std::pair<const char*, Bytes> files[] = {
        {"sheet", ChunkBytes::file("QZ3D", {spriteChunk("i.png", {"a", "bb"})})},
        {"composite", ChunkBytes::file("QZ3D", {compChunk(2)})},
        {"old composite", ChunkBytes::file("KVRL", {oldCompChunk(1)})},
    };
    for (const auto& [what, file] : files) {
        for (const bool patched : {false, true}) {
            // A cut right after the header leaves a valid, empty file; every other cut must throw.
            for (std::size_t length = 0; length < file.size(); ++length) {
                if (length == 8) {
                    continue;
                }
                const Bytes bytes = cut(file, length, patched);
                m_bundle.write("t.dat", bytes);
                const bool sheet = std::string(what) == "sheet";
                // The casts to void give both branches one type, since the two loads return
                // different pointers. The composite branch writes its own file and does not read
                // t.dat.
                EXPECT_THROW(sheet ? static_cast<void>(m_loader.loadSheet(&m_context, "t.dat"))
                                   : static_cast<void>(load(bytes)),
                             lang::Exception)
                    << what << " cut at " << length << (patched ? " with sizes fitted" : "");
            }
        }
    }
}

} // namespace
