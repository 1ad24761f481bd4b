/*
 * Checks the nine-place alignment layout from two sides: how its mode is converted from and to
 * JSON text, and where it puts a child. The conversion tests work on text alone. The layout tests
 * build nodes in a LayoutTree, call measure() and then arrange() on the aligning layout, and look
 * at the child's place or at the log.
 */
#include "LayoutSupport.h"

#include <ecs/layout/Align.h>
#include <gtest/gtest.h>
#include <string>
#include <support/JSONText.h>
#include <support/LogCapture.h>

namespace {

using ecs::Align;
using layouttest::LayoutTree;
using support::read;
using support::written;

TEST(AlignTest, ModesReadFromTheirNamesOrNumbers) {
    // The order matters: the index of a name is the number of its mode, row by row from the top,
    // so "middle" is 4.
    const char* names[] = {"top-left", "top",         "top-right", "left",        "middle",
                           "right",    "bottom-left", "bottom",    "bottom-right"};
    for (int mode = 0; mode < 9; ++mode) {
        const std::string name = std::string("\"") + names[mode] + "\"";
        EXPECT_EQ(read<Align::Mode>(name), static_cast<Align::Mode>(mode)) << name;
        EXPECT_EQ(written(static_cast<Align::Mode>(mode)), name);
    }
    EXPECT_EQ(read<Align::Mode>("4"), Align::Mode::MIDDLE);
    EXPECT_EQ(static_cast<int>(read<Align::Mode>("12")), 12); // numbers are not range checked
}

TEST(AlignTest, ModesOutsideTheNineWriteTheEmptyString) {
    // 9 and -1 are the values next to the valid range of 0 to 8.
    EXPECT_EQ(written(static_cast<Align::Mode>(9)), "\"\"");
    EXPECT_EQ(written(static_cast<Align::Mode>(-1)), "\"\"");
}

TEST(AlignTest, AnUnknownNameWarnsAndGivesTopLeft) {
    support::LogCapture log;
    // MIDDLE is passed in so that a result of TOP_LEFT can only come from the unknown name.
    EXPECT_EQ(read<Align::Mode>("\"centre\"", Align::Mode::MIDDLE), Align::Mode::TOP_LEFT);
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].tag, "Align");
    EXPECT_EQ(log.records[0].priority, lang::log::PRIORITY_WARNING);
    EXPECT_EQ(log.records[0].message, "Invalid mode string \"centre\"");
}

TEST(AlignTest, OtherJSONTypesAreRejected) {
    EXPECT_THROW(read<Align::Mode>("true"), util::JSON::BadType);
    // An array is refused even when it holds a valid mode number.
    EXPECT_THROW(read<Align::Mode>("[4]"), util::JSON::BadType);
}

/// A layout of a fixed size.
ecs::Layout* alignFixedBox(float width, float height) {
    auto* box = new ecs::Layout;
    box->setWidth({width, ecs::BoxDimension::Mode::NUMBER});
    box->setHeight({height, ecs::BoxDimension::Mode::NUMBER});
    return box;
}

TEST(AlignTest, PutsItsChildAtItsOwnSizeIntoOneOfNinePlaces) {
    // The child of 100 by 50 leaves 200 by 150 free in 300 by 200. Centring takes half of that,
    // (100, 75), and the far corner all of it. Mode 12, outside the nine, lands at the bottom
    // right.
    const struct {
        Align::Mode mode;
        math::float2 at;
    } cases[] = {
        {Align::Mode::TOP_LEFT, {0, 0}},  {Align::Mode::TOP, {100, 0}},
        {Align::Mode::MIDDLE, {100, 75}}, {Align::Mode::BOTTOM_RIGHT, {200, 150}},
        {Align::Mode::LEFT, {0, 75}},     {static_cast<Align::Mode>(12), {200, 150}},
    };
    for (const auto& c : cases) {
        LayoutTree tree;
        auto* align = new Align;
        align->setMode(c.mode);
        ecs::Node<ecs::Layout>& root = tree.add("align", align);
        ecs::Node<ecs::Layout>& child = tree.add("child", alignFixedBox(100, 50), &root);
        // Measuring reports the child's size, while arranging takes up the whole space offered.
        EXPECT_EQ(align->measure({300, 200}, root), math::float2(100, 50));
        EXPECT_EQ(align->arrange({0, 0, 300, 200}, root), math::float2(300, 200));
        EXPECT_EQ(LayoutTree::placed(child), c.at) << static_cast<int>(c.mode);
        EXPECT_EQ(child.component->arrangedSize(), math::float2(100, 50));
    }
}

TEST(AlignTest, AlignsWithinInfiniteSpaceOnlyAfterSayingSo) {
    LayoutTree tree;
    ecs::Node<ecs::Layout>& parent = tree.add("page", new ecs::Layout);
    auto* align = new Align;
    ecs::Node<ecs::Layout>& root = tree.add("aligner", align, &parent);
    tree.add("child", alignFixedBox(10, 10), &root);
    support::LogCapture log;
    align->measure(ecs::Layout::LAYOUT_MAX, root);
    // One infinite axis is enough for the error, and the full size is still returned.
    EXPECT_EQ(align->arrange({0, 0, ecs::Layout::LAYOUT_INFINITY, 50}, root),
              math::float2(ecs::Layout::LAYOUT_INFINITY, 50));
    EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, "Align",
                        "(aligner) Can't align within infinite space (parent: page)"),
              1);
}

} // namespace
