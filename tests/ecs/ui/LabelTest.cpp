/*
 * Checks how a text label is measured, arranged, wrapped and drawn, using a fake font with fixed
 * metrics so that expected sizes can be worked out by hand. The fixture keeps the fonts in a
 * static map, makes resource scopes load from it, and builds a small entity tree before a test
 * body runs. Tests then send layout messages to the entity or call the label directly, and compare
 * sizes, line ranges and recorded draws. Label sizes are in design units, 4/11 of a unit to a font
 * pixel unless a font size is set, while the font counts whole pixels.
 */
#include "../SceneSupport.h"
#include "gr/StubContext.h"

#include <ecs/Entity.h>
#include <ecs/EntityEventQueue.h>
#include <ecs/Host.h>
#include <ecs/LayoutSystem.h>
#include <ecs/ResourceScope.h>
#include <ecs/Transform.h>
#include <ecs/ui/Label.h>
#include <game/IFont.h>
#include <gtest/gtest.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <map>
#include <math/OBB2D.h>
#include <math/Transform.h>
#include <string>
#include <vector>

namespace {

using lang::Ptr;
using math::float2;

/// A font whose code points are all `advance` pixels wide, with the given ascent, descent and leading. Its
/// bounds are the text's width from the baseline's ascent to its descent; it records what it draws.
class LabelTestFont : public game::IFont {
public:
    struct Drawn {
        std::string text;
        float x, y, scaleX, scaleY;
    };

    LabelTestFont(int advance, int ascent, int descent, int leading)
        : m_advance(advance), m_ascent(ascent), m_descent(descent), m_leading(leading) {}

    // Grows with each draw call until it is cleared, which the fixture's render() does before
    // drawing.
    std::vector<Drawn> drawn;

    void drawString(gr::Context* context, const std::string& text, float x, float y, game::Anchor anchor,
                    float scaleX, float scaleY) override {
        // Passes the largest int as the count, which the other overload cuts down to the length of
        // the text, so whole strings and ranges are recorded by the same code.
        drawString(context, text, 0, 2147483647, x, y, anchor, scaleX, scaleY);
    }
    void drawString(gr::Context*, const std::string& text, int first, int count, float x, float y,
                    game::Anchor, float scaleX, float scaleY) override {
        // Ranges count code points, not UTF-8 bytes, so the text is widened before it is cut and
        // converted back for the record.
        const std::u32string codes = lang::string::toUTF32string(text);
        // substr() throws when the start lies beyond the end, so the start is capped at the
        // length; a count that is too large is shortened by substr() itself.
        const std::size_t start = std::min(static_cast<std::size_t>(first), codes.size());
        const std::u32string part = codes.substr(start, static_cast<std::size_t>(count));
        drawn.push_back({lang::string::toUTF8string(part), x, y, scaleX, scaleY});
    }
    std::string filter(const std::string& text) override { return text; }
    bool isCharacterSupported(int) override { return true; }
    int getStringWidth(const std::string& text, int first, int count) override {
        const auto length = static_cast<long long>(lang::string::toUTF32string(text).size());
        const long long start = first < 0 ? 0 : std::min<long long>(first, length);
        // Compares the count with what is left after the start, so an oversized count means "to
        // the end": 11 characters from 3 with the largest int give end 11, thus 8 characters or 80
        // pixels at an advance of 10.
        const long long end = count > length - start ? length : start + count;
        return static_cast<int>(end - start) * m_advance;
    }
    int getStringHeight(const std::string&, int, int) override { return m_ascent + m_descent; }
    int getHeight() override { return m_ascent + m_descent; }
    int getMaxAscending() override { return m_ascent; }
    int getMaxDescending() override { return m_descent; }
    int getLeading() override { return m_leading; }
    int getTracking() override { return 0; }
    gr::Rect getBounds(const std::string& text, game::Anchor, int first, int count) override {
        // The rectangle is given by its edges, with y growing downwards from the baseline at 0.
        // That puts the top at minus the ascent, and the bottom equals the descent.
        return {0, -m_ascent, getStringWidth(text, first, count), m_descent};
    }

private:
    int m_advance;
    int m_ascent;
    int m_descent;
    int m_leading;
};

/// The fonts the test scopes load, by file name.
std::map<std::string, Ptr<LabelTestFont>>& labelTestFonts() {
    // The map shares ownership of the fonts, so the raw pointers and references that the tests
    // compare stay valid until TearDown() clears it.
    static std::map<std::string, Ptr<LabelTestFont>> fonts;
    return fonts;
}

/// Counts the ecs::LayoutSystem::INVALIDATE calls its entity receives.
class InvalidateCounter : public ecs::Component {
public:
    static inline const ecs::TypeIdentifier TYPE{"test::InvalidateCounter"};
    // The handler is bound to this object in the constructor, so the component counts as soon as
    // it sits on an entity that receives the message.
    InvalidateCounter() { registerHandler(ecs::LayoutSystem::INVALIDATE, {this, &InvalidateCounter::count}); }
    lang::Identifier type() const override { return TYPE; }
    int calls = 0;

private:
    void count() { ++calls; }
};

/// A label on "labelled", two entities below a scope "outer" that loads the font "FONT" (ascent 30,
/// descent 10, leading 40, 10 pixels a character), under the scene root.
class LabelTest : public test::SceneTest {
protected:
    void SetUp() override {
        // Starts from the current loaders and replaces only the bitmap font one, leaving the
        // others as they were.
        ecs::ResourceScope::MediaLoaders loaders = ecs::ResourceScope::mediaLoaders();
        loaders.bitmapFont = [](gr::Context*, const std::string& file) -> Ptr<game::IFont> {
            // The map is read when a font is loaded, not when the loader is installed, so it must
            // be filled before createBitmapFont() is called. An unlisted file name makes at()
            // throw.
            return labelTestFonts().at(file).get();
        };
        ecs::ResourceScope::setMediaLoaders(loaders);
        // Labels ask for "FONT", the file name without folder and extension, so the outer and near
        // files answer to the same name and only the scope decides between them.
        labelTestFonts() = {{"outer/FONT.dat", new LabelTestFont(10, 30, 10, 40)},
                            {"near/FONT.dat", new LabelTestFont(10, 30, 10, 40)},
                            {"wide/WIDE.dat", new LabelTestFont(41, 30, 10, 40)}};
        SceneTest::SetUp();

        m_outer = new ecs::Entity("outer");
        m_outerScope = new ecs::ResourceScope;
        m_outer->addComponent(m_outerScope.get());
        m_outerScope->createBitmapFont("outer/FONT.dat");
        m_outerScope->createBitmapFont("wide/WIDE.dat");
        m_middle = new ecs::Entity("middle");
        m_outer->addChild(m_middle.get());
        m_entity = new ecs::Entity("labelled");
        m_label = new ecs::Label;
        m_label->setFontName("FONT");
        m_label->setText("abcdefghijk"); // 110 pixels wide
        m_counter = new InvalidateCounter;
        m_entity->addComponent(m_label.get());
        m_entity->addComponent(m_counter.get());
        m_middle->addChild(m_entity.get());
        m_root->addChild(m_outer.get());
        // Attaching queues events; flushing them here lets the components react to their place in
        // the tree before the test body starts.
        ecs::flushEntityEvents();
    }

    void TearDown() override {
        SceneTest::TearDown();
        ecs::ResourceScope::setMediaLoaders({});
        labelTestFonts().clear();
    }

    LabelTestFont& font(const std::string& file) { return *labelTestFonts().at(file); }

    float2 measure(float2 offered) {
        bool measured = false;
        // The vector goes in as the offer and comes back as the wanted size, and the flag tells
        // whether a component answered at all.
        m_entity->call(ecs::LayoutSystem::LAYOUT_MEASURE, offered, 1.0f, measured);
        EXPECT_TRUE(measured);
        return offered;
    }

    /// Renders with fresh world transforms; returns what `file`'s font drew.
    std::vector<LabelTestFont::Drawn> render(const std::string& file = "outer/FONT.dat") {
        // The label is drawn at its entity's world transform, so a local transform set by a test
        // shows up only after this update.
        ecs::Transform::updateWorldTransforms(m_root.get());
        font(file).drawn.clear();
        m_label->render(m_context, math::Transform());
        return font(file).drawn;
    }

    gr::test::StubContext m_context;
    Ptr<ecs::Entity> m_outer;
    Ptr<ecs::ResourceScope> m_outerScope;
    Ptr<ecs::Entity> m_middle;
    Ptr<ecs::Entity> m_entity;
    Ptr<ecs::Label> m_label;
    Ptr<InvalidateCounter> m_counter;
};

TEST_F(LabelTest, DefaultsAndCreationByName) {
    const Ptr<ecs::Label> fresh = new ecs::Label;
    EXPECT_EQ(fresh->anchor(), game::Anchor(game::Anchor::PIVOT, game::Anchor::LEFT));
    EXPECT_FALSE(fresh->multiline());
    // The default is an absent size, not a size of 0, although the measuring test shows that both
    // give the same result.
    EXPECT_FALSE(fresh->fontSize().has_value());
    EXPECT_TRUE(fresh->text().empty());
    EXPECT_EQ(ecs::host::getComponentFactory().create("ecs::Label")->type(), ecs::Label::TYPE);
}

TEST_F(LabelTest, MeasuresInDesignUnitsWithTheDescentCountedOnce) {
    const struct {
        const char* name;
        lang::optional<float> fontSize;
        float2 size;
    } cases[] = {
        {"no size: 4/11 per font pixel", {}, {40.0f, 14.545455f}},
        {"size 20: 2/3 per font pixel", 20.0f, {73.333336f, 26.666668f}},
        {"size 0 counts as none", 0.0f, {40.0f, 14.545455f}},
    };
    for (const auto& c : cases) {
        m_label->setFontSize(c.fontSize);
        const float2 size = measure({500.0f, 500.0f});
        EXPECT_FLOAT_EQ(size.x, c.size.x) << c.name;
        EXPECT_FLOAT_EQ(size.y, c.size.y) << c.name;
    }
}

TEST_F(LabelTest, ArrangeScalesTheEntitySoAFontPixelCoversUOverScaling) {
    m_entity->setTransform([] {
        math::Transform scaled;
        scaled.setScale({3.0f, 3.0f});
        scaled.setTranslation({7.0f, 9.0f});
        return scaled;
    }());
    // The new scale is 4/11 / 0.5 = 0.727. It replaces the earlier scale of 3 instead of
    // multiplying it, and the translation is kept.
    m_entity->call(ecs::LayoutSystem::LAYOUT_ARRANGE, float2(40.0f, 14.545455f), 0.5f);
    const math::Transform& local = m_entity->getTransform();
    EXPECT_FLOAT_EQ(local.matrix(0, 0), 0.72727275f);
    EXPECT_FLOAT_EQ(local.matrix(1, 1), 0.72727275f);
    EXPECT_EQ(local.getTranslation(), float2(7.0f, 9.0f));
    EXPECT_TRUE(m_label->lines().empty());
}

TEST_F(LabelTest, WrapsOnlyWhenMultilineAndNarrowerOrHoldingALineFeed) {
    m_label->setFontName("WIDE"); // 41 pixels a character
    const struct {
        const char* name;
        std::string text;
        bool multiline;
        float offered;
        // Each range holds the first index and the one past the last, so {0, 2} and {3, 5} leave
        // out the space or line feed at index 2.
        std::vector<game::LineRange> lines;
    } cases[] = {
        // 30 design units offer 82 font pixels: two characters of 41 fit, a third does not.
        {"narrow multiline wraps at 82 pixels", "ab ab", true, 30.0f, {{0, 2}, {3, 5}}},
        {"narrow single line stays one line", "ab ab", false, 30.0f, {}},
        {"a line feed wraps a multiline label that fits", "a\nb", true, 500.0f, {{0, 1}, {2, 3}}},
        {"a line feed in a single line label", "a\nb", false, 500.0f, {}},
        {"an unbounded offer with a line feed", "a\nb", true, ecs::Layout::LAYOUT_INFINITY, {{0, 1}, {2, 3}}},
    };
    for (const auto& c : cases) {
        m_label->setText(c.text);
        m_label->setMultiline(c.multiline);
        const float2 size = measure({c.offered, 100.0f});
        m_entity->call(ecs::LayoutSystem::LAYOUT_ARRANGE, size, 1.0f);
        EXPECT_EQ(m_label->lines(), c.lines) << c.name;
        if (c.lines.empty()) {
            // An unwrapped label ignores the offered width and measures its whole text, line feed
            // included: "a\nb" counts as 3 × 41 = 123 pixels, about 44.7 units.
            EXPECT_FLOAT_EQ(size.x, static_cast<float>(41 * c.text.size()) * 4.0f / 11.0f) << c.name;
        }
    }
}

TEST_F(LabelTest, AWrappedLabelMeasuresItsWidestLineAndEveryLeading) {
    m_label->setFontName("WIDE");
    m_label->setText("ab ab ab");
    m_label->setMultiline(true);
    const float2 size = measure({30.0f, 100.0f});
    EXPECT_FLOAT_EQ(size.x, 82.0f * 4.0f / 11.0f);
    // Three lines take the ascent once, a leading for each of the two steps between baselines, and
    // the descent once: 30 + 80 + 10 = 120 pixels.
    EXPECT_FLOAT_EQ(size.y, (30.0f + 2 * 40.0f + 10.0f) * 4.0f / 11.0f);
}

TEST_F(LabelTest, WrappedLinesGoDownByTheScaledLeading) {
    m_label->setText("abc def ghi");
    m_label->setMultiline(true);
    // 11 design units offer 30 font pixels: one word a line.
    m_label->layoutArrange({11.0f, 100.0f}, 1.0f);
    // Set after the arrange, because arranging writes the entity's scale and would overwrite this
    // one.
    m_entity->setTransform([] {
        math::Transform t;
        t.setScale({1.0f, 0.5f});
        t.setTranslation({5.0f, 100.0f});
        return t;
    }());
    const std::vector<LabelTestFont::Drawn> drawn = render();
    ASSERT_EQ(drawn.size(), 3u);
    const char* words[] = {"abc", "def", "ghi"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(drawn[i].text, words[i]);
        EXPECT_FLOAT_EQ(drawn[i].x, 5.0f);
        // The leading of 40 pixels is scaled by 0.5, so the baselines lie at 100, 120 and 140.
        EXPECT_FLOAT_EQ(drawn[i].y, 100.0f + 20.0f * static_cast<float>(i));
        EXPECT_FLOAT_EQ(drawn[i].scaleY, 0.5f);
    }
}

TEST_F(LabelTest, ChangingTheTextInvalidatesTheLayoutAtOnceAndForgetsTheLines) {
    m_label->setMultiline(true);
    m_label->layoutArrange({11.0f, 100.0f}, 1.0f);
    ASSERT_FALSE(m_label->lines().empty());
    const int before = m_counter->calls;
    m_label->setText("new text");
    // No events are flushed between the change and this check, so the message must be sent from
    // within setText() itself.
    EXPECT_EQ(m_counter->calls, before + 1);
    EXPECT_TRUE(m_label->lines().empty());
    // The bounds follow the new text without another layout pass: 8 characters of 10 pixels.
    EXPECT_EQ(m_label->bounds().width(), 80);
}

TEST_F(LabelTest, TheNearestScopeThatHasTheFontWins) {
    EXPECT_EQ(m_label->font(), &font("outer/FONT.dat")) << "a font two scopes up";

    const Ptr<ecs::ResourceScope> near = new ecs::ResourceScope;
    near->createBitmapFont("near/FONT.dat");
    m_middle->addComponent(near.get());
    // The nearer scope on "middle" lacks this font, so the search has to go on past it to the
    // outer one.
    m_label->setFontName("WIDE"); // only the outer scope has it
    EXPECT_EQ(m_label->font(), &font("wide/WIDE.dat"));
    m_label->setFontName("FONT");
    EXPECT_EQ(m_label->font(), &font("near/FONT.dat"));
    EXPECT_EQ(render("near/FONT.dat").size(), 1u);
}

TEST_F(LabelTest, AnUnknownFontDrawsMeasuresAndReportsNothing) {
    m_label->setFontName("NO_SUCH_FONT");
    EXPECT_EQ(m_label->font(), nullptr);
    // An unusual starting value shows that the unanswered measure leaves the offer untouched.
    float2 size(1.0f, 2.0f);
    bool measured = false;
    m_entity->call(ecs::LayoutSystem::LAYOUT_MEASURE, size, 1.0f, measured);
    EXPECT_FALSE(measured);
    EXPECT_EQ(size, float2(1.0f, 2.0f));
    math::OBB2D box;
    bool found = false;
    m_label->getOBB2D(&box, &found);
    EXPECT_FALSE(found);
    EXPECT_TRUE(render().empty());
}

TEST_F(LabelTest, InvisibleOrEmptyLabelsDrawNothing) {
    EXPECT_EQ(render().size(), 1u);
    m_label->setVisible(false);
    EXPECT_TRUE(render().empty());
    // Made visible again first, so that the last check depends on the text alone.
    m_label->setVisible(true);
    m_label->setText("");
    EXPECT_TRUE(render().empty());
}

TEST_F(LabelTest, TheVisibleBoxIsTheTextBoundsInWorldSpace) {
    m_entity->setTransform([] {
        math::Transform t;
        t.setScale({2.0f, 2.0f});
        t.setTranslation({10.0f, 20.0f});
        return t;
    }());
    ecs::Transform::updateWorldTransforms(m_root.get());
    math::OBB2D box;
    bool found = false;
    m_label->getOBB2D(&box, &found);
    ASSERT_TRUE(found);
    // Bounds (0, -30)-(110, 10) doubled and moved by (10, 20).
    EXPECT_TRUE(box.overlaps(float2(10.5f, -39.5f)));
    EXPECT_TRUE(box.overlaps(float2(229.5f, 39.5f)));
    EXPECT_FALSE(box.overlaps(float2(231.0f, 0.0f)));
    EXPECT_FALSE(box.overlaps(float2(100.0f, 41.0f)));
}

} // namespace
