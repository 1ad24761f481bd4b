/*
 * Checks system fonts from finding a face, through measuring text, to drawing strings as cached
 * label images, together with the pool that keeps those labels. drawString looks for a label
 * matching the font, size, colour, text and style; a match is drawn again, otherwise the text is
 * rasterised and added to the pool. The pool is one instance shared by the whole process, so the
 * GL fixture empties it around each test, and tests compare its running added() count with a value
 * read earlier. The plain tests need no graphics context, while the fixture's tests draw or create
 * images through one and read counters or pixels.
 */
#include "gr/gl/ContextGLTest.h"
#include "support/ExceptionMessage.h"

#include <algorithm>
#include <cstdlib>
#include <future>
#include <game/LabelPool.h>
#include <game/SystemFont.h>
#include <gtest/gtest.h>
#include <lang/Exception.h>
#include <string>
#include <vector>

namespace {

const gr::Color WHITE_TEXT(1.0f, 1.0f, 1.0f, 1.0f);

lang::Ptr<game::SystemFont> dejaVu(int size = 16, const gr::Color& color = WHITE_TEXT) {
    return new game::SystemFont(nullptr, "DejaVu Sans", size, color, game::SystemFont::NORMAL);
}

struct RefusedCase {
    std::string name;
    int style;
    std::string message;
};

TEST(SystemFont, RefusesMissingFacesAndStyles) {
    // The message repeats the name as given, so an empty name leaves two spaces in it. Style 9 has
    // no name of its own and is reported as Unknown.
    const RefusedCase cases[] = {
        {"No Such Face Qwzx", 0, "Font No Such Face Qwzx is not available."},
        {"", 0, "Font  is not available."},
        {"DejaVu Sans", 1, "Style Bold is not available for font DejaVu Sans."},
        {"DejaVu Sans", 2, "Style Italic is not available for font DejaVu Sans."},
        {"DejaVu Sans", 9, "Style Unknown is not available for font DejaVu Sans."},
    };
    for (const RefusedCase& c : cases) {
        // The font is constructed and dropped within the lambda, so the refusal has to come from
        // the constructor itself.
        EXPECT_EQ(support::messageOf<lang::Exception>(
                      [&] { game::SystemFont(nullptr, c.name, 12, WHITE_TEXT, c.style); }),
                  c.message);
    }
}

TEST(SystemFont, OffersDejaVuAmongItsFaces) {
    const std::vector<std::string>& names = game::SystemFont::getAvailableFontNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "DejaVu Sans"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "DejaVu Sans Bold"), names.end());
    // A full face name opens too.
    EXPECT_NO_THROW(game::SystemFont(nullptr, "DejaVu Sans Bold", 12, WHITE_TEXT, 0));
}

TEST(SystemFont, FacesGatheredAheadServeTheFontsMadeMeanwhile) {
    // A process of its own, so that nothing has gathered the names yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style runs the test binary again for the child, whereas a plain fork would
    // inherit names that earlier tests had gathered. The child exits with 0 only if the font made
    // meanwhile measured some width and the finished list offers DejaVu Sans.
    EXPECT_EXIT(
        {
            std::future<void> gathering =
                std::async(std::launch::async, [] { game::SystemFont::getAvailableFontNames(); });
            // Made while the names may still be gathered: fontconfig serves both threads.
            const bool opened = dejaVu(14)->getStringWidth("Ready", 0, 5) > 0;
            gathering.get();
            const std::vector<std::string>& names = game::SystemFont::getAvailableFontNames();
            const bool offered = std::find(names.begin(), names.end(), "DejaVu Sans") != names.end();
            std::exit(opened && offered ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(SystemFont, MeasuresInCodePoints) {
    lang::Ptr<game::SystemFont> font = dejaVu(20);
    EXPECT_GT(font->getMaxAscending(), 0);
    EXPECT_GT(font->getMaxDescending(), 0);
    EXPECT_EQ(font->getHeight(), font->getMaxAscending() + font->getMaxDescending());
    EXPECT_GE(font->getLeading(), font->getHeight());

    const int a = font->getStringWidth("a", 0, 1);
    const int b = font->getStringWidth("b", 0, 1);
    EXPECT_GT(a, 0);
    // A count that runs past the end is cut at the end of the text, even the largest int, so
    // callers can pass it to mean "the rest". A start past the end measures 0.
    EXPECT_EQ(font->getStringWidth("ab", 0, 2147483647), a + b);
    EXPECT_EQ(font->getStringWidth("ab", 1, 5), b);
    EXPECT_EQ(font->getStringWidth("ab", 7, 1), 0);
    EXPECT_EQ(font->getStringWidth("", 0, 1), 0);
    // The literal is split because a hex escape takes in every hex digit that follows it, and "b"
    // is one.
    EXPECT_EQ(font->getStringWidth("\xC3\xA9"
                                   "b",
                                   1, 1),
              b);                                      // the range counts code points, not bytes
    EXPECT_EQ(font->getStringWidth("a\xFF", 0, 2), 0); // not UTF-8
    // A line is as high as the leading, which may exceed ascender plus descender.
    EXPECT_EQ(font->getStringHeight("ab", 0, 2), font->getLeading());
    // The zero-width space must survive filtering.
    EXPECT_EQ(font->filter("a\xE2\x80\x8B"
                           "b"),
              "a\xE2\x80\x8B"
              "b");
    EXPECT_TRUE(font->isCharacterSupported(0x1F600));
    EXPECT_EQ(font->getTracking(), 0);
}

TEST(SystemFont, BoundsFollowTheAnchor) {
    lang::Ptr<game::SystemFont> font = dejaVu(20);
    const std::string text = "Hello";
    const int w = font->getStringWidth(text, 0, 5);
    const int h = font->getStringHeight(text, 0, 5);
    const int leading = font->getLeading();
    const int descender = font->getMaxDescending();
    const auto bounds = [&](int vertical, int horizontal) {
        return font->getBounds(text, game::Anchor(vertical, horizontal), 0, 5);
    };
    EXPECT_EQ(bounds(game::Anchor::TOP, game::Anchor::LEFT), gr::Rect(0, 0, w, h));
    EXPECT_EQ(bounds(game::Anchor::BASELINE, game::Anchor::RIGHT), gr::Rect(-w, 0, 0, h));
    // The rectangle is left, top, right, bottom, and the casts cut each edge towards zero
    // separately. A width of 45 gives -22 and 22, a rectangle one pixel narrower than the text.
    // The bottom edge comes to 0, since one line's height equals the leading.
    EXPECT_EQ(bounds(game::Anchor::BOTTOM, game::Anchor::HCENTER),
              gr::Rect(static_cast<int>(-w * 0.5f), -leading, static_cast<int>(w - w * 0.5f), h - leading));
    // PIVOT leaves the descender below the drawing position, so the top is the leading less the
    // descender above it.
    EXPECT_EQ(bounds(game::Anchor::PIVOT, game::Anchor::LEFT).top, descender - leading);
    EXPECT_EQ(bounds(game::Anchor::VCENTER, game::Anchor::LEFT).top, static_cast<int>(leading * 0.5f));
}

TEST(LabelPool, HashIsTheDocumentedOne) {
    // 5381·33 + 'a' = 177670, then size 1, colour 2 and style 3.
    std::uint32_t h = 177670u;
    h = h * 33 + 1;
    h = h * 33 + 2;
    // This step passes 32 bits: 193482665 * 33 + 3 = 6384927948 wraps to 2089960652. The wrap is
    // part of the expected hash, so the arithmetic must stay unsigned and 32 bits wide.
    h = h * 33 + 3;
    EXPECT_EQ(game::LabelPool::hash("", 1, 2, "a", 3), h);
    // The pairs collide because 65 * 33 + 99 and 66 * 33 + 66 are both 2244. A later test relies
    // on this to get two labels under one hash.
    EXPECT_EQ(game::LabelPool::hash("F", 12, 0xFFFFFFFF, "Ac", 0),
              game::LabelPool::hash("F", 12, 0xFFFFFFFF, "BB", 0));
}

/// The rows of the frame that hold any pixel brighter than the black background, within columns 0..width.
std::vector<int> inkedRows(const std::vector<std::uint8_t>& frame, int frameWidth, int width, int height) {
    std::vector<int> rows;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // A pixel takes four bytes and only the first is looked at, which is enough for white
            // text. Values up to 64 count as background, so faint antialiased edges do not add a
            // row.
            if (frame[(static_cast<std::size_t>(y) * frameWidth + x) * 4] > 64) {
                rows.push_back(y);
                // One bright pixel settles the row, so rows are listed once and from the top down;
                // callers take front() and back() as the highest and lowest inked rows.
                break;
            }
        }
    }
    return rows;
}

// Gives each test a GL context and an empty label pool. The pool outlives the context while its
// label images belong to that context, which decides the order of the steps in SetUp and TearDown.
class SystemFontGLTest : public gltest::ContextGLTest {
protected:
    void SetUp() override {
        gltest::ContextGLTest::SetUp();
        // Labels left over from elsewhere would upset the exact size() and usedBytes() that the
        // tests expect.
        game::LabelPool::instance().clear();
    }

    void TearDown() override {
        game::LabelPool::instance().clear(); // its images go before their context
        gltest::ContextGLTest::TearDown();
    }

    static game::LabelPool& pool() { return game::LabelPool::instance(); }

    /// A frame of `texts` in `font`, one under the other in rows of 24, then presented.
    void drawFrame(game::SystemFont& font, const std::vector<std::string>& texts) {
        // Positions step by 20 and start again at 0 after 24 texts, so y stays within 0 to 460
        // however many texts there are. Texts then overlap, which does no harm because the tests
        // using this read counters, not pixels.
        for (std::size_t i = 0; i < texts.size(); ++i)
            font.drawString(context.get(), texts[i], 0, static_cast<float>(i % 24) * 20, game::Anchor(), 1,
                            1);
        context->present();
    }

    /// An empty label image of `width` x `height` A8B8G8R8 pixels.
    lang::Ptr<game::LabelPool::Label> label(int width, int height) {
        lang::Ptr<game::LabelPool::Label> made = new game::LabelPool::Label();
        made->image =
            context->createImage(width, height, 0, img::SurfaceFormat::A8B8G8R8, gr::Context::USAGE_DEFAULT);
        made->width = width;
        made->height = height;
        return made;
    }
};

TEST_F(SystemFontGLTest, SameTextRasterisesOnce) {
    lang::Ptr<game::SystemFont> font = dejaVu();
    const int added = pool().added();
    font->drawString(context.get(), "Ready", 10, 10, game::Anchor(), 1, 1);
    // Position and scale are not part of a label's description, so this draw reuses the first
    // label: two quads, but one label added.
    font->drawString(context.get(), "Ready", 40, 40, game::Anchor(), 2, 2);
    EXPECT_EQ(pool().added(), added + 1);
    EXPECT_EQ(pool().size(), 1);
    EXPECT_EQ(counter(Counter::IMAGE_QUADS), 2);
}

TEST_F(SystemFontGLTest, EachChangeOfTheDescriptionMakesAnotherLabel) {
    lang::Ptr<game::SystemFont> white = dejaVu(16);
    lang::Ptr<game::SystemFont> red = dejaVu(16, gr::Color(1.0f, 0.0f, 0.0f, 1.0f));
    lang::Ptr<game::SystemFont> larger = dejaVu(17);
    white->drawString(context.get(), "Ready", 0, 0, game::Anchor(), 1, 1);
    red->drawString(context.get(), "Ready", 0, 0, game::Anchor(), 1, 1);
    larger->drawString(context.get(), "Ready", 0, 0, game::Anchor(), 1, 1);
    white->drawString(context.get(), "Ready", 1, 3, 0, 0, game::Anchor(), 1, 1); // "ead"
    // Each later draw differs from the first in one thing, the colour, the size or the range, and
    // none may be served by another's label.
    EXPECT_EQ(pool().size(), 4);
}

TEST_F(SystemFontGLTest, TextsSharingAHashGetLabelsOfTheirOwn) {
    // "Ac" and "BB" hash alike: the second must not draw the first one's label.
    lang::Ptr<game::SystemFont> font = dejaVu();
    font->drawString(context.get(), "Ac", 0, 0, game::Anchor(), 1, 1);
    font->drawString(context.get(), "BB", 0, 0, game::Anchor(), 1, 1);
    EXPECT_EQ(pool().size(), 2);
    // These keys must equal the ones drawString builds, down to white packed as 0xFFFFFFFF and
    // style 0, or find() would return null.
    const game::LabelPool::Text ac("DejaVu Sans", 16, 0xFFFFFFFF, "Ac", 0);
    const game::LabelPool::Text bb("DejaVu Sans", 16, 0xFFFFFFFF, "BB", 0);
    // Without equal hashes the test would show nothing about collisions, so it stops here.
    ASSERT_EQ(ac.hash, bb.hash);
    ASSERT_NE(pool().find(ac), nullptr);
    ASSERT_NE(pool().find(bb), nullptr);
    EXPECT_NE(pool().find(ac), pool().find(bb));
    EXPECT_EQ(pool().find(bb)->width, font->getStringWidth("BB", 0, 2));
}

TEST_F(SystemFontGLTest, OldestLabelsLeaveBeyondTheBudget) {
    const game::LabelPool::Text first("f", 1, 0, "first", 0);
    const game::LabelPool::Text second("f", 1, 0, "second", 0);
    const game::LabelPool::Text third("f", 1, 0, "third", 0);
    const game::LabelPool::Text huge("f", 1, 0, "huge", 0);
    // A label of 1024 x 512 pixels at 4 bytes each takes exactly this much. Two of them fit the
    // budget and a third does not.
    const int twoMiB = 2 * 1024 * 1024;
    pool().addLabel(first, label(1024, 512).get());
    pool().addLabel(second, label(1024, 512).get());
    EXPECT_EQ(pool().usedBytes(), 2 * twoMiB);
    // Would bring the pool to 6 MiB, so the first label has to go. None of them was drawn with
    // use(), so the order of adding decides.
    pool().addLabel(third, label(1024, 512).get());
    EXPECT_EQ(pool().find(first), nullptr);
    EXPECT_NE(pool().find(second), nullptr);
    EXPECT_NE(pool().find(third), nullptr);
    EXPECT_EQ(pool().usedBytes(), 2 * twoMiB);

    pool().addLabel(huge, label(1024, 1536).get()); // 6 MiB: alone, over the budget
    EXPECT_EQ(pool().size(), 1);
    EXPECT_NE(pool().find(huge), nullptr);
    // A label larger than the whole budget pushes out all the others but is kept itself; otherwise
    // the text just rendered could not be drawn.
    EXPECT_EQ(pool().usedBytes(), 3 * twoMiB);
}

TEST_F(SystemFontGLTest, TheLeastRecentlyUsedLabelLeavesFirst) {
    const game::LabelPool::Text first("f", 1, 0, "first", 0);
    const game::LabelPool::Text second("f", 1, 0, "second", 0);
    const game::LabelPool::Text third("f", 1, 0, "third", 0);
    pool().addLabel(first, label(1024, 512).get());
    pool().addLabel(second, label(1024, 512).get());
    ASSERT_NE(pool().use(first, 0), nullptr); // drawn in frame 0: now the most recently used
    ASSERT_NE(pool().use(second, 1), nullptr);
    // Leaves second as the label unused for longest, although first was added before it. Going by
    // the order of adding would drop the wrong one.
    ASSERT_NE(pool().use(first, 2), nullptr);
    pool().addLabel(third, label(1024, 512).get());
    EXPECT_NE(pool().find(first), nullptr);
    EXPECT_EQ(pool().find(second), nullptr);
    EXPECT_NE(pool().find(third), nullptr);
}

TEST_F(SystemFontGLTest, WhatTheCurrentFrameDrewStaysOverTheBudget) {
    const game::LabelPool::Text first("f", 1, 0, "first", 0);
    const game::LabelPool::Text second("f", 1, 0, "second", 0);
    const game::LabelPool::Text third("f", 1, 0, "third", 0);
    const game::LabelPool::Text fourth("f", 1, 0, "fourth", 0);
    const int twoMiB = 2 * 1024 * 1024;
    // Each label is used right after it is added, which marks it as drawn in frame 7 before the
    // next addLabel looks for room. That is why all three stay, at 6 MiB.
    for (const game::LabelPool::Text* key : {&first, &second, &third}) {
        pool().addLabel(*key, label(1024, 512).get());
        ASSERT_NE(pool().use(*key, 7), nullptr);
    }
    EXPECT_EQ(pool().size(), 3);
    EXPECT_EQ(pool().usedBytes(), 3 * twoMiB);
    // The next frame draws the third only: the labels it does not draw make room again.
    ASSERT_NE(pool().use(third, 8), nullptr);
    // With the fourth label the pool would hold 8 MiB. Dropping the first leaves 6, still too
    // much, so the second goes as well and 4 MiB remain; the third is kept because frame 8 drew
    // it.
    pool().addLabel(fourth, label(1024, 512).get());
    EXPECT_EQ(pool().find(first), nullptr);
    EXPECT_EQ(pool().find(second), nullptr);
    EXPECT_NE(pool().find(third), nullptr);
    EXPECT_EQ(pool().usedBytes(), 2 * twoMiB);
}

TEST_F(SystemFontGLTest, AFrameOfManyLabelsStaysCachedAndDrawsFromSharedPages) {
    lang::Ptr<game::SystemFont> font = dejaVu();
    std::vector<std::string> texts;
    // The number i makes every text different, so the frame needs 400 labels.
    for (int i = 0; i < 400; ++i)
        texts.push_back("Player " + std::to_string(i) + " scored " + std::to_string(i * 37 % 1000) +
                        " points");
    const auto frame = [&] { drawFrame(*font, texts); };
    frame();
    ASSERT_EQ(pool().size(), 400);
    EXPECT_GT(pool().usedBytes(), game::LabelPool::BUDGET) << "the frame's labels all stay";
    // Read after the first frame, so that the differences below belong to the second one alone.
    const int added = pool().added();
    const int images = counter(Counter::IMAGES);
    const int batches = counter(Counter::IMAGE_BATCHES);
    frame();
    EXPECT_EQ(pool().added(), added) << "a warm frame renders nothing";
    EXPECT_EQ(counter(Counter::IMAGES), images);
    EXPECT_EQ(counter(Counter::IMAGE_BATCHES) - batches, pool().pages()) << "one batch per atlas page";
    // The counter runs on across frames: 400 quads in each of the two.
    EXPECT_EQ(counter(Counter::IMAGE_QUADS), 800);
}

TEST_F(SystemFontGLTest, LabelsOfManyWidthsMadeInOneFrameStillDrawOneBatchPerPage) {
    // Narrow labels fit the room that wide ones left on the pages before: were each new label put in the
    // first page with room, consecutive labels would alternate between pages, a batch each.
    lang::Ptr<game::SystemFont> font = dejaVu();
    std::vector<std::string> texts;
    for (int i = 0; i < 300; ++i) {
        std::string text = std::to_string(i);
        // The number of extra words runs through 0, 7, 4, 1, 8 and so on, so neighbouring texts
        // differ widely in width and leave uneven room on the pages.
        for (int words = i * 7 % 10; words > 0; --words)
            text += " lap";
        texts.push_back(text);
    }
    const auto frame = [&] { drawFrame(*font, texts); };
    frame();
    // With too few pages, labels could hardly alternate between them and the batch count below
    // would show little.
    ASSERT_GT(pool().pages(), 2);
    const int batches = counter(Counter::IMAGE_BATCHES);
    frame();
    EXPECT_EQ(counter(Counter::IMAGE_BATCHES) - batches, pool().pages());
}

TEST_F(SystemFontGLTest, LabelsOfAContextThatWentAreRenderedAgainForTheNextOne) {
    lang::Ptr<game::SystemFont> font = dejaVu(40);
    font->drawString(context.get(), "T", 0, 0, game::Anchor(), 1, 1);
    context->present();
    const int added = pool().added();

    // The new context is created before the assignment lets go of the old one. The pool is not
    // cleared here, so it still holds the T whose image was made for the old context.
    context = gr::gles2::GL_createContext(320, 480, gr::Context::ORIENTATION_0, &gltest::countPresent);
    // The path is set on the context, so the new one has to be given it too.
    context->setShaderPath("data/shaders/gles2");
    clearFrame(0xFF000000);
    font->drawString(context.get(), "T", 0, 0, game::Anchor(), 1, 1);
    context->present();
    // The description is unchanged, so a lookup by description alone would have found the old
    // label; the higher count shows that the T was rendered again.
    EXPECT_EQ(pool().added(), added + 1);
    EXPECT_FALSE(inkedRows(host->readPixels(), host->width(), 40, 60).empty()) << "the T is drawn";
}

TEST_F(SystemFontGLTest, LastFontEmptiesThePool) {
    lang::Ptr<game::SystemFont> one = dejaVu();
    lang::Ptr<game::SystemFont> two = dejaVu(20);
    one->drawString(context.get(), "Ready", 0, 0, game::Anchor(), 1, 1);
    one = nullptr;
    // The label was drawn by the font that has just gone, yet it stays: labels belong to the pool,
    // which is emptied only when no font is left. A font kept alive elsewhere in the process would
    // make the next check fail.
    EXPECT_EQ(pool().size(), 1);
    two = nullptr;
    EXPECT_EQ(pool().size(), 0);
    EXPECT_EQ(pool().usedBytes(), 0);
}

TEST_F(SystemFontGLTest, EmptyOrInvalidTextDrawsNothing) {
    lang::Ptr<game::SystemFont> font = dejaVu();
    font->drawString(context.get(), "", 0, 0, game::Anchor(), 1, 1);
    font->drawString(context.get(), "a\xFF", 0, 0, game::Anchor(), 1, 1);
    // The range starts at 5, past the three characters, so it holds no text and must not create a
    // label.
    font->drawString(context.get(), "abc", 5, 2, 0, 0, game::Anchor(), 1, 1);
    EXPECT_EQ(pool().size(), 0);
    EXPECT_EQ(counter(Counter::IMAGE_QUADS), 0);
}

TEST_F(SystemFontGLTest, LabelIsDrawnUprightWhereTheAnchorSaysAndTheTextIsTop) {
    lang::Ptr<game::SystemFont> font = dejaVu(40);
    const int ascender = font->getMaxAscending();
    const int leading = font->getLeading();
    const int w = font->getStringWidth("T", 0, 1);
    struct Placement {
        int vertical;
        int top; ///< where the line's top lands for a drawing position of y 100
    };
    const Placement placements[] = {
        {game::Anchor::TOP, 100},
        {game::Anchor::BASELINE, 100},
        {game::Anchor::VCENTER, 100 + (leading >> 1)},
        {game::Anchor::BOTTOM, 100 - leading},
        {game::Anchor::PIVOT, 100 - (leading - font->getMaxDescending())},
    };
    for (const Placement& p : placements) {
        // Without clearing, ink from the previous placement would be counted among this one's
        // rows.
        clearFrame(0xFF000000);
        font->drawString(context.get(), "T", 0, 100, game::Anchor(p.vertical, game::Anchor::LEFT), 1, 1);
        context->present();
        const std::vector<int> rows = inkedRows(host->readPixels(), host->width(), w, host->height());
        ASSERT_FALSE(rows.empty()) << p.vertical;
        // The bar of the T sits just under the line's top, and nothing is drawn below the baseline.
        EXPECT_GE(rows.front(), p.top) << p.vertical;
        // The ascender reaches above the top of a capital letter, so the bar starts somewhat below
        // the line's top; a third of the ascender is the slack allowed.
        EXPECT_LT(rows.front(), p.top + ascender / 3) << p.vertical;
        EXPECT_LE(rows.back(), p.top + ascender) << p.vertical;
    }
}

} // namespace
