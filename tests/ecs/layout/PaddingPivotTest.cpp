/*
 * Checks two layouts that shift a single child: one insets it by four margins, the other moves its
 * own origin to a pivot and the child back by the same amount. The tests build a tree, measure the
 * root, arrange it, and read back translations and the sizes the doubles recorded. Each row of a
 * case table gets a tree of its own, so no cached measurement carries over.
 */
#include "LayoutSupport.h"

#include <ecs/layout/PaddingLayout.h>
#include <ecs/layout/PivotLayout.h>
#include <gtest/gtest.h>
#include <support/LogCapture.h>

namespace {

using layouttest::CountingLayout;
using layouttest::LayoutTree;
using layouttest::SizedDrawable;
using Node = ecs::Node<ecs::Layout>;

/// A padding layout with the margins 10, 20, 30, 40 (top, left, bottom, right).
ecs::PaddingLayout* margins(bool greedy) {
    // Four different margins make a mixed-up side visible: 20 + 40 adds 60 to the width, 10 + 30
    // adds 40 to the height, and a child starts at (20, 10).
    auto* padding = new ecs::PaddingLayout;
    padding->setTop(10);
    padding->setLeft(20);
    padding->setBottom(30);
    padding->setRight(40);
    padding->setGreedy(greedy);
    return padding;
}

TEST(PaddingLayoutTest, WithoutAChildMeasuresItsMargins) {
    LayoutTree tree;
    ecs::PaddingLayout* padding = margins(false);
    Node& root = tree.add("padding", padding);
    EXPECT_EQ(padding->measure({500, 500}, root), math::float2(60, 40));
    EXPECT_EQ(padding->arrange({0, 0, 500, 500}, root), math::float2(60, 40));
}

TEST(PaddingLayoutTest, HugsItsChildOrHandsItTheSpaceInsideTheMargins) {
    // Hugging adds the margins to the child's natural size, 100 + 60 by 50 + 40, and arranges the
    // child within (0, 0). Greedy takes the whole offer and leaves the child 300 − 60 by 200 − 40.
    const struct {
        bool greedy;
        math::float2 measured;
        math::float2 childWithin;
        math::float2 taken;
    } cases[] = {
        {false, {160, 90}, {0, 0}, {160, 90}},
        {true, {300, 200}, {240, 160}, {300, 200}},
    };
    for (const auto& c : cases) {
        LayoutTree tree;
        ecs::PaddingLayout* padding = margins(c.greedy);
        Node& root = tree.add("padding", padding);
        auto* content = new CountingLayout;
        // Natural 100 × 50 when offered nothing; fills what a greedy parent hands it.
        if (c.greedy) {
            content->setWidth({100, ecs::BoxDimension::Mode::PERCENTAGE});
            content->setHeight({100, ecs::BoxDimension::Mode::PERCENTAGE});
        }
        Node& child =
            tree.add("content", content, &root,
                     new SizedDrawable(c.greedy ? std::nullopt : std::optional(math::float2(100, 50))));
        EXPECT_EQ(padding->measure({300, 200}, root), c.measured) << c.greedy;
        EXPECT_EQ(padding->arrange({0, 0, 300, 200}, root), c.taken) << c.greedy;
        EXPECT_EQ(LayoutTree::placed(child), math::float2(20, 10)) << c.greedy;
        EXPECT_EQ(content->arrangedWithin, c.childWithin) << c.greedy;
    }
}

TEST(PivotLayoutTest, MovesItsOriginToTheAnchorAndItsChildBack) {
    // An anchor counts in halves of the size 100 × 60: 1 gives (50, 30) and 2 gives (100, 60).
    // Without an anchor the drawable is asked for its pivot, and no answer leaves (0, 0).
    const struct {
        const char* what;
        std::optional<game::Anchor> anchor;
        std::optional<math::float2> drawablePivot;
        math::float2 pivot;
    } cases[] = {
        {"centre anchor", game::Anchor(1, 1), std::nullopt, {50, 30}},
        {"far corner", game::Anchor(2, 2), std::nullopt, {100, 60}},
        {"the drawable's pivot", std::nullopt, math::float2(10, 20), {10, 20}},
        {"no pivot at all", std::nullopt, std::nullopt, {0, 0}},
    };
    for (const auto& c : cases) {
        LayoutTree tree;
        auto* pivot = new ecs::PivotLayout;
        pivot->setAnchor(c.anchor);
        auto* drawable = new SizedDrawable(math::float2(100, 60));
        drawable->pivot = c.drawablePivot;
        Node& root = tree.add("pivot", pivot, nullptr, drawable);
        Node& child = tree.add("content", new ecs::Layout, &root);
        pivot->measure({500, 500}, root);
        EXPECT_EQ(pivot->arrange({5, 7, 500, 500}, root), math::float2(100, 60)) << c.what;
        // The two moves cancel out: for the centre anchor the entity sits at (55, 37) and its
        // child at (−50, −30), so the content still begins at (5, 7).
        EXPECT_EQ(LayoutTree::placed(root), math::float2(5, 7) + c.pivot) << c.what;
        EXPECT_EQ(LayoutTree::placed(child), -c.pivot) << c.what;
        EXPECT_EQ(pivot->basePosition(), math::float2(5, 7)) << c.what << ": the top-left corner";
    }
}

TEST(PivotLayoutTest, WarnsOfEveryChildAfterTheFirst) {
    LayoutTree tree;
    auto* pivot = new ecs::PivotLayout;
    Node& root = tree.add("pivot", pivot);
    tree.add("first", new ecs::Layout, &root);
    auto* second = new CountingLayout;
    tree.add("second", second, &root);
    // The capture spans a measure and an arrange, so the count of 1 also shows that the second
    // step does not repeat the warning.
    support::LogCapture log;
    tree.pass({100, 100});
    EXPECT_EQ(
        log.count(lang::log::PRIORITY_WARNING, "PivotLayout",
                  "PivotLayout for \"pivot\" contains more than child; others than first child ignored."),
        1);
    EXPECT_FALSE(second->arrangedWithin);
}

} // namespace
