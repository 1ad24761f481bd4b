/*
 * Exercises the basic layout steps on small detached trees: choosing a size, caching measurements,
 * placing entities and answering input bounds, besides reading and writing scale modes. The tests
 * that check placement first measure a root with an offer and then arrange it in a rectangle,
 * because arranging works from what the latest measure found. Counters in the test doubles tell a
 * cached answer from a fresh one. Components are handed to the tree, whose entities keep them
 * alive while the raw pointers are used.
 */
#include "LayoutSupport.h"

#include <ecs/InputSystem.h>
#include <ecs/Layout.h>
#include <ecs/layout/Align.h>
#include <ecs/layout/CanvasLayout.h>
#include <gtest/gtest.h>
#include <math/OBB2D.h>
#include <support/JSONText.h>
#include <support/LogCapture.h>

namespace {

using ScaleMode = ecs::Layout::ScaleMode;
using Mode = ecs::BoxDimension::Mode;
using layouttest::CountingLayout;
using layouttest::LayoutTree;
using layouttest::SizedDrawable;
using support::read;
using support::written;

TEST(LayoutTest, ScaleModesAreWidthOrHeight) {
    EXPECT_EQ(read<ScaleMode>("\"height\""), ScaleMode::HEIGHT);
    EXPECT_EQ(read<ScaleMode>("\"width\"", ScaleMode::HEIGHT), ScaleMode::WIDTH);
    EXPECT_EQ(written(ScaleMode::HEIGHT), "\"height\"");
    EXPECT_EQ(written(ScaleMode::WIDTH), "\"width\"");
    EXPECT_EQ(written(static_cast<ScaleMode>(7)), "\"width\"");
}

TEST(LayoutTest, AnyOtherScaleModeLogsAnErrorAndGivesWidth) {
    for (const char* text : {"\"depth\"", "\"Height\"", "1", "null", "[\"height\"]"}) {
        support::LogCapture log;
        // HEIGHT is passed in so that a WIDTH result must come from the error path and not from
        // that argument. Matching is case-sensitive, and a number, null or an array fails like an
        // unknown word.
        EXPECT_EQ(read<ScaleMode>(text, ScaleMode::HEIGHT), ScaleMode::WIDTH) << text;
        ASSERT_EQ(log.records.size(), 1u) << text;
        EXPECT_EQ(log.records[0].tag, "Layout");
        EXPECT_EQ(log.records[0].priority, lang::log::PRIORITY_ERROR);
        EXPECT_EQ(log.records[0].message, "scalemode must be either \"width\" or \"height\"");
    }
}

TEST(LayoutTest, APlainLayoutTakesItsDrawableOrItsFixedSizeOrItsFirstChild) {
    // The rows show the precedence: a fixed dimension wins on its own axis, so 120 replaces 36
    // while the height stays 18; the drawable wins over the first child; with none of these the
    // size is zero.
    const struct {
        const char* what;
        std::optional<math::float2> natural;
        ecs::BoxDimension width;
        bool withChild;
        math::float2 expected;
    } cases[] = {
        {"nothing", std::nullopt, {}, false, {0, 0}},
        {"a drawable, whatever the offer", math::float2(36, 18), {}, false, {36, 18}},
        {"a fixed width over the drawable", math::float2(36, 18), {120, Mode::NUMBER}, false, {120, 18}},
        {"the first child without a drawable", std::nullopt, {}, true, {70, 30}},
        {"the drawable before the child", math::float2(36, 18), {}, true, {36, 18}},
    };
    for (const auto& c : cases) {
        LayoutTree tree;
        auto* layout = new ecs::Layout;
        layout->setWidth(c.width);
        // The drawable is added even in rows without a natural size. It then leaves `measured`
        // untouched, and the layout goes on as if it had none.
        ecs::Node<ecs::Layout>& root = tree.add("root", layout, nullptr, new SizedDrawable(c.natural));
        if (c.withChild) {
            auto* child = new ecs::Layout;
            child->setWidth({70, Mode::NUMBER});
            child->setHeight({30, Mode::NUMBER});
            tree.add("child", child, &root);
        }
        const math::float2 measured = layout->measure({500, 400}, root);
        EXPECT_EQ(measured, c.expected) << c.what;
    }
}

// A percentage is taken once, when measuring as when arranging, by the plain layout and the canvas alike.
TEST(LayoutTest, AHalfWidthMeasuresAndIsArrangedAtHalfTheWidthOffered) {
    for (ecs::Layout* layout : {new ecs::Layout, static_cast<ecs::Layout*>(new ecs::CanvasLayout)}) {
        LayoutTree tree;
        layout->setWidth({50, Mode::PERCENTAGE});
        layout->setHeight({25, Mode::PERCENTAGE});
        ecs::Node<ecs::Layout>& root = tree.add("root", layout);
        // 50 % of 200 and 25 % of 400 both give 100. Taking the percentage a second time would
        // give 50 × 25.
        EXPECT_EQ(layout->measure({200, 400}, root), math::float2(100, 100)) << layout->type().text();
        EXPECT_EQ(layout->arrange({0, 0, 200, 400}, root), math::float2(100, 100)) << layout->type().text();
    }
}

TEST(LayoutTest, MeasuringAgainWithTheSameOfferUsesTheCacheUntilInvalidated) {
    LayoutTree tree;
    auto* layout = new CountingLayout;
    ecs::Node<ecs::Layout>& root = tree.add("root", layout, nullptr, new SizedDrawable(math::float2(30, 20)));
    EXPECT_EQ(layout->measure({100, 100}, root), math::float2(30, 20));
    EXPECT_EQ(layout->measure({100, 100}, root), math::float2(30, 20));
    EXPECT_EQ(layout->measures, 1);
    layout->invalidate();
    layout->measure({100, 100}, root);
    EXPECT_EQ(layout->measures, 2);
}

TEST(LayoutTest, TheMeasureCacheKeepsTheMostRecentlyUsedOffers) {
    LayoutTree tree;
    auto* layout = new CountingLayout;
    ecs::Node<ecs::Layout>& root = tree.add("root", layout);
    // Offers a width at the fixed height 10 and tells from the measureImpl count whether the cache
    // answered.
    const auto offer = [&](float width) {
        const int before = layout->measures;
        layout->measure({width, 10}, root);
        return layout->measures > before ? "measured" : "cached";
    };
    for (float width = 1; width <= ecs::Layout::MEASURE_CACHE_SIZE; ++width) {
        offer(width);
    }
    // This hit also makes 1 the most recently used offer, which leaves 2 as the next to go.
    EXPECT_STREQ(offer(1), "cached");
    EXPECT_STREQ(offer(100), "measured") << "makes room by dropping the least recently used offer, 2";
    EXPECT_STREQ(offer(1), "cached");
    // Width 2 was dropped for 100, so it runs measureImpl again and pushes out 3 in turn.
    EXPECT_STREQ(offer(2), "measured");
    for (float width = 200; width < 300; ++width) {
        offer(width);
    }
    // Four runs fill the cache, the offers 100 and 2 add two, and the hundred new widths from 200
    // to 299 all miss. The total holds for a cache size of 4.
    EXPECT_EQ(layout->measures, 4 + 2 + 100) << "a layout offered many sizes keeps only a few";
}

TEST(LayoutTest, ArrangingAgainInTheSameRectangleDoesNothing) {
    LayoutTree tree;
    auto* layout = new ecs::Layout;
    auto* drawable = new SizedDrawable(math::float2(30, 20));
    ecs::Node<ecs::Layout>& root = tree.add("root", layout, nullptr, drawable);
    layout->measure({100, 100}, root);
    EXPECT_EQ(layout->arrange({10, 20, 100, 100}, root), math::float2(30, 20));
    EXPECT_EQ(LayoutTree::placed(root), math::float2(10, 20));
    // Moves the entity away by hand, so that a second placement would show.
    root.entity()->setTranslation({0, 0});

    EXPECT_EQ(layout->arrange({10, 20, 100, 100}, root), math::float2(30, 20));
    EXPECT_EQ(drawable->arranges, 1);
    EXPECT_EQ(LayoutTree::placed(root), math::float2(0, 0)) << "not placed again";
    EXPECT_EQ(layout->basePosition(), math::float2(0, 0)) << "follows the move";

    // A change of 5 in y alone makes this a new rectangle, so the drawable is arranged and the
    // entity placed again.
    layout->arrange({10, 25, 100, 100}, root);
    EXPECT_EQ(drawable->arranges, 2);
    EXPECT_EQ(LayoutTree::placed(root), math::float2(10, 25));
    EXPECT_EQ(drawable->arrangedSize, math::float2(30, 20));
}

// An align measured with two offers and then with the first again (a cache hit) arranges its child with
// the size that belongs to the latest offer, not with the one its last measureImpl run found.
TEST(LayoutTest, ArrangingUsesTheMeasurementOfTheLatestMeasureAlsoOnACacheHit) {
    LayoutTree tree;
    auto* align = new ecs::Align;
    align->setMode(ecs::Align::Mode::BOTTOM_RIGHT);
    ecs::Node<ecs::Layout>& root = tree.add("align", align);
    auto* half = new ecs::Layout;
    half->setWidth({50, Mode::PERCENTAGE});
    half->setHeight({50, Mode::PERCENTAGE});
    ecs::Node<ecs::Layout>& child = tree.add("half", half, &root);

    // The offer of 200 × 100 makes the child 100 × 50, and that of 400 × 200 makes it 200 × 100.
    // The third measure comes from the cache, yet it has to bring back the 100 × 50.
    align->measure({200, 100}, root);
    align->measure({400, 200}, root);
    align->measure({200, 100}, root);
    align->arrange({0, 0, 200, 100}, root);
    // Bottom right is 200 − 100 and 100 − 50. With the stale 200 × 100 the child would sit at (0,
    // 0).
    EXPECT_EQ(LayoutTree::placed(child), math::float2(100, 50));
}

TEST(LayoutTest, InputBoundsAreAlwaysFound) {
    LayoutTree tree;
    auto* layout = new ecs::Layout;
    layout->setWidth({100, Mode::NUMBER});
    layout->setHeight({50, Mode::NUMBER});
    ecs::Node<ecs::Layout>& root = tree.add("root", layout);
    layout->measure({300, 300}, root);
    layout->arrange({10, 20, 300, 300}, root);

    math::OBB2D box;
    bool found = false;
    root.entity()->call(ecs::InputSystem::GET_INPUT_OBB2D, &box, &found);
    EXPECT_TRUE(found);
    // Extents are half sizes, so the box covers x from 10 to 110 and y from 20 to 70.
    EXPECT_EQ(box.getExtents(), math::float2(50, 25));
    EXPECT_TRUE(box.overlaps({11, 21}));
    EXPECT_TRUE(box.overlaps({109, 69}));
    EXPECT_FALSE(box.overlaps({111, 69}));

    found = false;
    ecs::Layout detached;
    detached.getInputBounds(&box, &found);
    EXPECT_TRUE(found) << "even on no entity";
}

} // namespace
