/*
 * Checks the layouts that divide space among several children: along one axis, in the cells of a
 * grid, or at fractions of a canvas. Children of fixed, elastic or percentage size are added below
 * a root, which is measured with an offer and then usually arranged, directly or through
 * LayoutTree::pass. Placements and the sizes the doubles recorded are compared with the expected
 * ones. Where messages matter, the log capture is opened before the step that may write them.
 */
#include "LayoutSupport.h"

#include <ecs/layout/CanvasLayout.h>
#include <ecs/layout/Grid.h>
#include <ecs/layout/StackLayout.h>
#include <gtest/gtest.h>
#include <support/LogCapture.h>

namespace {

using layouttest::CountingLayout;
using layouttest::ElasticLayout;
using layouttest::LayoutTree;
using layouttest::SizedDrawable;
using Node = ecs::Node<ecs::Layout>;
using Mode = ecs::BoxDimension::Mode;

/// A layout of a fixed size that counts its steps.
CountingLayout* fixedBox(float width, float height) {
    // The two fixed dimensions decide the size, so no drawable is needed. The caller passes the
    // box on to a tree, whose entity keeps it.
    auto* box = new CountingLayout;
    box->setWidth({width, Mode::NUMBER});
    box->setHeight({height, Mode::NUMBER});
    return box;
}

// Children that can grow from 20 to 60 and a fixed 40: totals 60 and 100.
TEST(StackLayoutTest, SharesTheRoomToGrowInProportion) {
    // For a height h between the totals, t = (h − 60) / (100 − 60), and a child gets its minimum
    // plus t times its room to grow. At 80 the elastic child gets 20 + 0.5 × 40 = 40, while the
    // fixed one has no room and stays at 40.
    const struct {
        float height;
        float taken;
        float first;
        float second;
    } cases[] = {
        {80, 80, 40, 40},   // t = 0.5
        {50, 60, 20, 40},   // below the minimum: every child at its minimum
        {300, 100, 60, 40}, // beyond the maximum: every child at its maximum
    };
    for (const auto& c : cases) {
        LayoutTree tree;
        auto* stack = new ecs::StackLayout;
        Node& root = tree.add("stack", stack);
        auto* elastic = new ElasticLayout(30, 20, 60);
        Node& first = tree.add("elastic", elastic, &root);
        CountingLayout* fixed = fixedBox(50, 40);
        Node& second = tree.add("fixed", fixed, &root);
        // The 200 offered is more than the children can use, so the height is their maximum, 60 +
        // 40. The width is that of the wider child.
        EXPECT_EQ(stack->measure({100, 200}, root), math::float2(50, 100));
        // A rectangle of height 50 is overrun: the stack takes 60 rather than squeeze a child
        // below its minimum.
        EXPECT_EQ(stack->arrange({0, 0, 100, c.height}, root), math::float2(50, c.taken)) << c.height;
        EXPECT_EQ(LayoutTree::placed(first), math::float2(0, 0));
        // Children are handed the stack's width of 50, although the elastic one measures 30.
        EXPECT_EQ(elastic->arrangedWithin, math::float2(50, c.first)) << c.height;
        EXPECT_EQ(LayoutTree::placed(second), math::float2(0, c.first)) << c.height;
        EXPECT_EQ(fixed->arrangedWithin, math::float2(50, c.second)) << c.height;
    }
}

TEST(StackLayoutTest, AHorizontalStackSumsWidthsAndTakesTheLargestHeight) {
    LayoutTree tree;
    auto* stack = new ecs::StackLayout;
    stack->setVertical(false);
    Node& root = tree.add("stack", stack);
    tree.add("a", fixedBox(30, 10), &root);
    Node& b = tree.add("b", fixedBox(50, 25), &root);
    // 30 + 50 along the stack, and the larger of 10 and 25 across it.
    EXPECT_EQ(stack->measure({500, 500}, root), math::float2(80, 25));
    stack->arrange({0, 0, 500, 500}, root);
    EXPECT_EQ(LayoutTree::placed(b), math::float2(30, 0));
}

TEST(StackLayoutTest, AGreedyChildIsNamedInAnErrorAndLaidOutAtItsSmallestSize) {
    LayoutTree tree;
    auto* stack = new ecs::StackLayout;
    Node& root = tree.add("stack", stack);
    // A grid takes all it is offered, as the grid tests below show, so it has no natural height
    // for the stack to use.
    Node& grid = tree.add("greedy grid", new ecs::Grid, &root);
    Node& after = tree.add("after", fixedBox(20, 30), &root);
    support::LogCapture log;
    // The grid counts with height 0, which leaves the 30 of the box after it; its width is still
    // the 100 offered.
    EXPECT_EQ(stack->measure({100, 200}, root), math::float2(100, 30));
    EXPECT_EQ(
        log.count(lang::log::PRIORITY_ERROR, "StackLayout",
                  "Nesting greedy elements within a stack layout is illegal: \"greedy grid\" is laid out "
                  "at its smallest size."),
        1);
    stack->arrange({0, 0, 100, 200}, root);
    EXPECT_EQ(grid.component->arrangedSize(), math::float2(100, 0));
    EXPECT_EQ(LayoutTree::placed(after), math::float2(0, 0));
}

TEST(GridTest, GivesEachChildItsCellInRowMajorOrder) {
    LayoutTree tree;
    auto* grid = new ecs::Grid;
    grid->setRows(2);
    grid->setColumns(3);
    Node& root = tree.add("grid", grid);
    std::vector<CountingLayout*> cells;
    std::vector<Node*> nodes;
    for (int i = 0; i < 6; ++i) {
        // Both vectors point to what the tree holds. Nodes keep their addresses while more are
        // added, since the tree stores them in a deque.
        cells.push_back(new CountingLayout);
        nodes.push_back(&tree.add("cell" + std::to_string(i), cells.back(), &root));
    }
    support::LogCapture log;
    EXPECT_EQ(grid->measure({300, 200}, root), math::float2(300, 200));
    EXPECT_EQ(grid->arrange({0, 0, 300, 200}, root), math::float2(300, 200));
    // Cells are 300 / 3 by 200 / 2. Index 4 is row 1, column 1, and index 2 is row 0, column 2.
    EXPECT_EQ(LayoutTree::placed(*nodes[4]), math::float2(100, 100));
    EXPECT_EQ(cells[4]->arrangedWithin, math::float2(100, 100));
    EXPECT_EQ(LayoutTree::placed(*nodes[2]), math::float2(200, 0));
    EXPECT_TRUE(log.records.empty());
}

TEST(GridTest, LaysOutNoMoreChildrenThanCellsAndNothingWithoutCells) {
    // In the 2 × 2 grid the fifth child is surplus. With 0 rows or 0 columns there are no cells,
    // so all five are.
    const struct {
        unsigned rows;
        unsigned columns;
        int laidOut;
        const char* warning;
    } cases[] = {
        {2, 2, 4, "Grid has too many children; grid dimensions are 2x2=4 but grid has 5 children"},
        {0, 3, 0, "Grid has too many children; grid dimensions are 0x3=0 but grid has 5 children"},
        {3, 0, 0, "Grid has too many children; grid dimensions are 3x0=0 but grid has 5 children"},
    };
    for (const auto& c : cases) {
        LayoutTree tree;
        auto* grid = new ecs::Grid;
        grid->setRows(c.rows);
        grid->setColumns(c.columns);
        Node& root = tree.add("grid", grid);
        std::vector<CountingLayout*> cells;
        for (int i = 0; i < 5; ++i) {
            cells.push_back(new CountingLayout);
            tree.add("cell", cells.back(), &root);
        }
        support::LogCapture log;
        tree.pass({300, 200});
        EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "Grid", c.warning), 2)
            << "once measuring, once arranging";
        int laidOut = 0;
        for (const CountingLayout* cell : cells) {
            // A child is either measured once and arranged, or left out of both steps: a surplus
            // child must not be measured either.
            EXPECT_EQ(cell->measures, cell->arrangedWithin ? 1 : 0);
            laidOut += cell->arrangedWithin ? 1 : 0;
        }
        EXPECT_EQ(laidOut, c.laidOut) << c.rows << "x" << c.columns;
    }
}

TEST(CanvasLayoutTest, PlacesNamedChildrenAtTheirFractionAndOthersWhereTheyAre) {
    LayoutTree tree;
    auto* canvas = new ecs::CanvasLayout;
    canvas->setPositions({{"logo", math::float2(0.25f, 0.5f)}});
    Node& root = tree.add("canvas", canvas);
    auto* logo = new CountingLayout;
    Node& logoNode = tree.add("logo", logo, &root);
    auto* other = new CountingLayout;
    Node& otherNode = tree.add("other", other, &root);
    otherNode.entity()->setTranslation({7, 9});

    tree.pass({400, 300});
    // The place is 0.25 × 400 and 0.5 × 300. The fraction moves the child but does not shrink its
    // space, which stays the full 400 × 300.
    EXPECT_EQ(LayoutTree::placed(logoNode), math::float2(100, 150));
    EXPECT_EQ(logo->arrangedWithin, math::float2(400, 300));
    EXPECT_EQ(LayoutTree::placed(otherNode), math::float2(7, 9));
    EXPECT_EQ(other->arrangedWithin, math::float2(400, 300));
}

TEST(CanvasLayoutTest, FixedAspectFollowsTheDrawableAndANaturalSizeOfZeroKeepsTheOffer) {
    // The drawable's 100 × 50 sets the ratio: 200 × 50 / 100 = 100. A natural size of zero has no
    // ratio, so the height stays the 300 offered.
    const struct {
        std::optional<math::float2> natural;
        math::float2 size;
    } cases[] = {
        {math::float2(100, 50), {200, 100}},
        {math::float2(0, 0), {200, 300}},
    };
    for (const auto& c : cases) {
        LayoutTree tree;
        auto* canvas = new ecs::CanvasLayout;
        canvas->setWidth({200, Mode::NUMBER});
        canvas->setHeight({});
        canvas->setFixAspect(true);
        Node& root = tree.add("canvas", canvas, nullptr, new SizedDrawable(c.natural));
        EXPECT_EQ(canvas->measure({400, 300}, root), c.size);
        EXPECT_EQ(canvas->arrange({0, 0, 400, 300}, root), c.size);
    }
}

TEST(CanvasLayoutTest, WrapFirstTakesTheFirstChildsSizeAndOffersItToTheOthers) {
    for (const bool infinite : {false, true}) {
        LayoutTree tree;
        auto* canvas = new ecs::CanvasLayout;
        canvas->setWrapFirst(true);
        canvas->setInfinite(infinite);
        Node& root = tree.add("canvas", canvas);
        // Added first, this is the child the canvas wraps; its 120 × 80 replaces the 400 × 300
        // offered.
        tree.add("first", fixedBox(120, 80), &root);
        auto* second = new ecs::Layout;
        second->setWidth({100, Mode::PERCENTAGE});
        second->setHeight({100, Mode::PERCENTAGE});
        Node& secondNode = tree.add("second", second, &root);
        EXPECT_EQ(canvas->measure({400, 300}, root), math::float2(120, 80));
        const math::float2 offered = infinite ? ecs::Layout::LAYOUT_MAX : math::float2(120, 80);
        EXPECT_EQ(second->measure(offered, secondNode), offered) << "measured with that offer already";
    }
}

} // namespace
