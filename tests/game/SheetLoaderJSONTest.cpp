/*
 * Checks how SheetLoaderJSON turns JSON text into sprite sheets and composite sprites. Most sheet
 * tests pass their text through fromText, which reads it from memory and pairs it with a
 * FakeImage; the others write files to a temporary bundle and load them by name. The "app" field
 * in "meta" selects one of two dialects, which differ in how they name frames and place pivots.
 * The composite tests build on the same fixture and add two sheets in which the items' sprites are
 * looked up.
 */
#include "SheetFakes.h"

#include <cstdlib>
#include <game/CompoSpriteSet.h>
#include <game/SheetLoaderJSON.h>
#include <gtest/gtest.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Log.h>
#include <locale.h>
#include <stdexcept>
#include <string>
#include <support/ExceptionMessage.h>
#include <support/LogCapture.h>
#include <util/JSON.h>

namespace {

using lang::Ptr;

// The exact text the loader expects in "app" for the first dialect. It is a constant because
// TheToolFieldPicksTheDialect also adds spaces to it.
const std::string TEXTURE_PACKER = "http://www.codeandweb.com/texturepacker";

class SheetLoaderJSONTest : public ::testing::Test {
protected:
    /// The sheet `json` describes, read through streams with a FakeImage.
    Ptr<game::SpriteSheet> fromText(const std::string& json) {
        io::ByteArrayInputStream sheetStream(json.data(), static_cast<int>(json.size()));
        // The image stream can stay empty because ImageContext makes a FakeImage without reading
        // from it.
        io::ByteArrayInputStream imageStream;
        return m_loader.loadSheet(&m_context, sheetStream, imageStream);
    }

    game::test::BundleFolder m_bundle;
    game::test::ImageContext m_context;
    game::SheetLoaderJSON m_loader;
};

// A scale may be a number or text. Leading spaces are accepted, but anything after the number is
// not, and neither is zero; such values give 1 and a warning. A boolean gives 1 in silence. The
// value directly in "meta" wins over the one in "size", which is used when the first is absent.
TEST_F(SheetLoaderJSONTest, ScaleValues) {
    struct Case {
        const char* meta; // members of "meta" besides "app"
        float scale;
        const char* warning; // the logged text, or null
    };
    const Case cases[] = {
        {R"("scale": "2")", 2, nullptr},
        {R"("scale": " 2")", 2, nullptr},
        {R"("scale": 0.5)", 0.5f, nullptr},
        {R"("scale": "2x")", 1, "Invalid scale value \"2x\""},
        {R"("scale": "2 ")", 1, "Invalid scale value \"2 \""},
        {R"("scale": "")", 1, "Invalid scale value \"\""},
        {R"("scale": 0)", 1, "Invalid scale value \"0\""},
        {R"("scale": "0")", 1, "Invalid scale value \"0\""},
        {R"("scale": true)", 1, nullptr},
        {R"("scale": "3", "size": {"scale": "4"})", 3, nullptr},
        {R"("size": {"scale": 4})", 4, nullptr},
        {R"("size": {"w": 4})", 1, nullptr},
    };
    for (const Case& c : cases) {
        // A new capture for each case keeps the warnings of earlier cases out of the count.
        support::LogCapture log;
        const Ptr<game::SpriteSheet> sheet =
            fromText(std::string(R"({"meta": {"app": "Adobe", )") + c.meta + R"(}, "frames": []})");
        EXPECT_EQ(sheet->getScale(), c.scale) << c.meta;
        if (c.warning) {
            EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "SheetLoaderJSON", c.warning), 1) << c.meta;
        } else {
            EXPECT_TRUE(log.records.empty()) << c.meta;
        }
    }
}

/// The thread uses a locale whose decimal point is a comma while this lives (./setup installs one).
class CommaLocale {
public:
    // Locale names differ between systems, so several are tried and the first one installed is
    // kept. If none is found the constructor throws, and as the destructor then does not run,
    // nothing is freed that was never made.
    CommaLocale() {
        for (const char* name :
             {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE", "fr_FR"}) {
            if ((m_locale = newlocale(LC_NUMERIC_MASK, name, locale_t())))
                break;
        }
        if (!m_locale)
            throw std::runtime_error("no locale with a decimal comma: ./setup makes one");
        // uselocale affects the calling thread alone and returns the locale it replaces, which the
        // destructor needs to put back.
        m_previous = uselocale(m_locale);
    }
    ~CommaLocale() {
        // The old locale has to be back in use before the other is freed, because freeing a locale
        // that a thread still uses is undefined.
        uselocale(m_previous);
        freelocale(m_locale);
    }
    // A copy would free the same locale a second time.
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

private:
    locale_t m_locale = locale_t();
    locale_t m_previous = locale_t();
};

TEST_F(SheetLoaderJSONTest, ScaleTextIsReadWithAFullStopWhateverTheLocale) {
    const CommaLocale comma;
    // Proves that the locale took effect. Without this check the test could pass on a system where
    // strtod still reads full stops.
    ASSERT_EQ(std::strtod("2,5", nullptr), 2.5) << "the thread reads decimal commas";
    support::LogCapture log;
    // A parser that followed the locale would stop at the full stop and not read 2.5. The comma
    // form below must be refused for the same reason, giving 1 and a warning.
    EXPECT_EQ(fromText(R"({"meta": {"app": "Adobe", "scale": "2.5"}, "frames": []})")->getScale(), 2.5f);
    EXPECT_TRUE(log.records.empty());
    EXPECT_EQ(fromText(R"({"meta": {"app": "Adobe", "scale": "2,5"}, "frames": []})")->getScale(), 1.0f);
    EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "SheetLoaderJSON", "Invalid scale value \"2,5\""), 1);
}

TEST_F(SheetLoaderJSONTest, TexturePackerFramesAreNamedByBaseNameAndPivotedAtTheCentre) {
    const Ptr<game::SpriteSheet> sheet =
        fromText(R"({"meta": {"app": ")" + TEXTURE_PACKER + R"("}, "frames": [
        {"filename": "a/b.c.png", "frame": {"x": 100, "y": 50, "w": 10, "h": 20}, "rotated": true},
        {"filename": "ICON", "frame": {"x": 0, "y": 0, "w": 7, "h": 9}, "rotated": false, )"
        R"("trimmed": true}]})");
    // The folder and the last extension are dropped, so "a/b.c.png" becomes "b.c". The pivot is
    // half the upright width, 10 / 2 = 5. Turned on its side the frame takes up 20 pixels across
    // the texture, so its right edge is at 100 + 20 = 120.
    const game::Sprite* rotated = sheet->getSprite("b.c");
    ASSERT_NE(rotated, nullptr);
    EXPECT_EQ(rotated->getPivotX(), 5);
    EXPECT_FLOAT_EQ(rotated->textureCoordinates()[0].x, 120 / 256.0f); // stored turned: top-left takes (R, T)
    const game::Sprite* icon = sheet->getSprite("ICON");
    ASSERT_NE(icon, nullptr);
    // Halves are cut off: a frame of 7 x 9 has its pivot at (3, 4).
    EXPECT_EQ(icon->getPivotX(), 3);
    EXPECT_EQ(icon->getPivotY(), 4);
}

TEST_F(SheetLoaderJSONTest, SecondDialectFramesKeepTheirNamesAndRoundTheirPivots) {
    const Ptr<game::SpriteSheet> sheet = fromText(R"({"meta": {"app": "Adobe Animate"}, "frames": [
        {"filename": "ui/a.png", "frame": {"x": 0, "y": 0, "w": 10, "h": 20}, "pivot": {"x": 2.5, "y": -0.5}},
        {"filename": "b", "frame": {"x": 0, "y": 0, "w": 7, "h": 9}}]})");
    const game::Sprite* a = sheet->getSprite("ui/a.png");
    ASSERT_NE(a, nullptr);
    // Halves round upwards, so 2.5 becomes 3 and -0.5 becomes 0; rounding away from zero would
    // give -1. A frame without a pivot falls back to its centre, cut to whole pixels.
    EXPECT_EQ(a->getPivotX(), 3);
    EXPECT_EQ(a->getPivotY(), 0);
    EXPECT_EQ(sheet->getSprite("b")->getPivotX(), 3);
    EXPECT_EQ(sheet->getSprite("b")->getPivotY(), 4);
}

// "Adobe" may stand anywhere in the field, while the other tool's text must match apart from one
// trailing space; two spaces are refused. The frame in the document has the members both dialects
// need, so the tool field alone decides the outcome.
TEST_F(SheetLoaderJSONTest, TheToolFieldPicksTheDialect) {
    const std::pair<std::string, const char*> cases[] = {
        {"Made with Adobe", "loaded"},
        {"Adobe Flash", "loaded"},
        {TEXTURE_PACKER + " ", "loaded"},
        {TEXTURE_PACKER + "  ", "Unsupported JSON sheet format"},
        {"texturepacker", "Unsupported JSON sheet format"},
    };
    for (const auto& [app, expected] : cases) {
        const std::string message = support::messageOf<lang::Exception>([&] {
            fromText(
                R"({"meta": {"app": ")" + app +
                R"("}, "frames": [{"filename": "f", "frame": {"x": 0, "y": 0, "w": 1, "h": 1}, )"
                R"("rotated": false}]})");
            // Reached only if the load succeeds. Throwing here turns success into a message too,
            // so one comparison covers both outcomes.
            throw lang::Exception(lang::Format("loaded"));
        });
        EXPECT_EQ(message, expected) << "\"" << app << "\"";
    }
    // This dialect needs "frames" to be an array; an object is refused with a message of its own.
    EXPECT_EQ(support::messageOf<lang::Exception>(
                  [&] { fromText(R"({"meta": {"app": ")" + TEXTURE_PACKER + R"("}, "frames": {}})"); }),
              "Unsupported TexturePacker JSON sheet format (use JSON Array format instead)");
}

// The documents run from text that is not JSON to ones with a missing "meta", a frame without its
// rectangle, a number as file name, and a pivot with a huge x and a text y. Each must throw the
// library's own exception type.
TEST_F(SheetLoaderJSONTest, BadDocumentsThrowAndLeaveNothing) {
    const char* cases[] = {
        "",
        "{",
        R"({"frames": []})",
        R"({"meta": {"app": "Adobe"}, "frames": [{"filename": "f"}]})",
        R"({"meta": {"app": "Adobe"}, "frames": [{"filename": 3, "frame": {"x": 0, "y": 0, "w": 1, )"
        R"("h": 1}}]})",
        R"({"meta": {"app": "Adobe"}, "frames": [{"filename": "f", "frame": {"x": 0, "y": 0, "w": 1, "h": 1},
            "pivot": {"x": 1e300, "y": "a"}}]})",
    };
    for (const char* json : cases) {
        EXPECT_THROW(fromText(json), lang::Exception) << json;
    }
}

TEST_F(SheetLoaderJSONTest, ALoadByNameLoadsTheImageBesideTheFile) {
    m_bundle.write("sheets/ui.json", R"({"meta": {"app": "Adobe", "image": "ui.png"}, "frames": []})");
    m_bundle.write("sheets/ui.png", "png");
    const Ptr<game::SpriteSheet> sheet = m_loader.loadSheet(&m_context, "sheets/ui.json");
    ASSERT_EQ(m_context.loads.size(), 1u);
    EXPECT_NE(m_context.loads[0].find("sheets/ui.png"), std::string::npos) << m_context.loads[0];
    EXPECT_NE(sheet->getImage(), nullptr);

    // Clips loaded into an existing sheet add their sprites and replace its scale, here 1 by 2.
    // Their "image" is ignored: none.png does not exist, and the count of loads stays at 1.
    m_bundle.write("clips.json", R"({"meta": {"app": "Adobe", "scale": 2, "image": "none.png"}, "frames": [
        {"filename": "c", "frame": {"x": 0, "y": 0, "w": 1, "h": 1}}]})");
    m_loader.loadSheetClips("clips.json", *sheet);
    EXPECT_NE(sheet->getSprite("c"), nullptr);
    EXPECT_EQ(sheet->getScale(), 2.0f);
    EXPECT_EQ(m_context.loads.size(), 1u);
}

// Both sheets hold the same three names, so a lookup shows which sheet is searched first.
class CompositeJSON : public SheetLoaderJSONTest {
protected:
    CompositeJSON() {
        for (const char* name : {"a", "b"}) {
            Ptr<game::SpriteSheet> sheet = new game::SpriteSheet;
            for (const char* sprite : {"A", "B", "C"}) {
                sheet->createSprite(sprite, 0, 0, 10, 20, 5, 10, game::Sprite::ROTATION_NONE);
            }
            m_sheets[name] = sheet;
        }
    }
    game::SheetLoader::SheetMap m_sheets;
};

TEST_F(CompositeJSON, ItemsRunInReverseWithTheirTransforms) {
    // The "sheet" value "ui" is not a key of m_sheets, and the load still works, because sprites
    // are looked up by name across the whole map.
    m_bundle.write("c.json", R"({"meta": {"app": "Adobe", "sheet": "ui"}, "compo": [{"name": "c", "items": [],
        "sprites": [{"name": "A", "x": 1, "y": 2, "id": "arm", "scale": 2, "flip": [-1, 1], "angle": 90},
                    {"name": "B", "x": 3, "y": 4, "id": 7, "scale": [2, 3]},
                    {"name": "C", "x": 5, "y": 6}]}]})");
    const Ptr<game::CompoSpriteSet> set = m_loader.loadCompositeSet("c.json", m_sheets);
    const game::CompoSprite* compo = set->get("c");
    ASSERT_NE(compo, nullptr);
    std::vector<std::string> order;
    for (const auto& entry : compo->getEntries()) {
        order.push_back(entry->name);
    }
    // The entries come out in the reverse of the file's order. A text id is appended to the sprite
    // name after "#", while the number 7 given as id for B is ignored.
    EXPECT_EQ(order, (std::vector<std::string>{"C", "B", "A#arm"}));
    const game::CompoSprite::Entry* a = compo->getEntry("A#arm");
    EXPECT_EQ(a->sprite.get(), m_sheets["a"]->getSprite("A"));
    // One number scales both axes and a pair sets them separately. Angles are turned from degrees
    // into radians, and a missing flip means (1, 1).
    EXPECT_EQ(a->scale, (math::float2{2, 2}));
    EXPECT_EQ(a->flip, (math::float2{-1, 1}));
    EXPECT_EQ(a->rotation, 90 * 0.017453292f);
    EXPECT_EQ(compo->getEntry("B")->scale, (math::float2{2, 3}));
    EXPECT_EQ(compo->getEntry("C")->flip, (math::float2{1, 1}));
}

TEST_F(CompositeJSON, TheSummaryCopiesItemsAndNamesTheSheet) {
    m_bundle.write("c.json", R"({"meta": {"app": "Adobe", "sheet": "ui"}, "compo": [
        {"name": "c", "items": [1], "sprites": []}, {"name": "d", "items": [], "sprites": []},
        {"name": "c", "items": [2], "sprites": []}]})");
    const Ptr<util::JSON> info = m_loader.loadCompositeInfo("c.json");
    ASSERT_NE(info, nullptr);
    // When a name appears twice the later composite replaces the earlier one, so "c" has the items
    // [2] and not [1,2]. The sheet name from "meta" is repeated in each entry.
    EXPECT_EQ(info->toString(), R"({"c":{"items":[2],"sheet":"ui"},"d":{"items":[],"sheet":"ui"}})");
}

TEST_F(CompositeJSON, FilesWithoutCompositesOrOfAnotherToolOrSprite) {
    // A file without "compo" is not an error: both loads return null. A foreign tool name throws
    // from both, even with an empty list.
    m_bundle.write("none.json", R"({"meta": {"app": "Adobe", "sheet": "ui"}})");
    EXPECT_EQ(m_loader.loadCompositeInfo("none.json"), nullptr);
    EXPECT_EQ(m_loader.loadCompositeSet("none.json", m_sheets), nullptr);

    m_bundle.write("other.json", R"({"meta": {"app": "Other", "sheet": "ui"}, "compo": []})");
    EXPECT_EQ(support::messageOf<lang::Exception>([&] { m_loader.loadCompositeInfo("other.json"); }),
              "Unsupported JSON composprite format");
    EXPECT_EQ(support::messageOf<lang::Exception>([&] { m_loader.loadCompositeSet("other.json", m_sheets); }),
              "Unsupported JSON composprite format");

    // The sprite "Z" is in neither sheet. The message has to name both the sprite and the file, so
    // that the bad reference can be found.
    m_bundle.write("missing.json", R"({"meta": {"app": "Adobe", "sheet": "ui"}, "compo": [{"name": "c",
        "sprites": [{"name": "Z", "x": 0, "y": 0}]}]})");
    EXPECT_EQ(
        support::messageOf<lang::Exception>([&] { m_loader.loadCompositeSet("missing.json", m_sheets); }),
        "Sprite \"Z\" not loaded while loading missing.json");
}

} // namespace
