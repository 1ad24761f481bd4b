/*
 * Checks how a layout's scale mode is read from and written to JSON, including the fallback to
 * width for anything unknown.
 */
#include <ecs/Layout.h>
#include <gtest/gtest.h>
#include <support/JSONText.h>
#include <support/LogCapture.h>

namespace {

using ScaleMode = ecs::Layout::ScaleMode;
using support::read;
using support::written;

TEST(LayoutTest, ScaleModesAreWidthOrHeight) {
    EXPECT_EQ(read<ScaleMode>("\"height\""), ScaleMode::HEIGHT);
    // Starts from HEIGHT to show that "width" is really stored.
    EXPECT_EQ(read<ScaleMode>("\"width\"", ScaleMode::HEIGHT), ScaleMode::WIDTH);
    EXPECT_EQ(written(ScaleMode::HEIGHT), "\"height\"");
    EXPECT_EQ(written(ScaleMode::WIDTH), "\"width\"");
    EXPECT_EQ(written(static_cast<ScaleMode>(7)), "\"width\"");
}

TEST(LayoutTest, AnyOtherScaleModeLogsAnErrorAndGivesWidth) {
    // Names are case-sensitive and must be strings. Each bad value replaces the HEIGHT passed in
    // and logs exactly one error.
    for (const char* text : {"\"depth\"", "\"Height\"", "1", "null", "[\"height\"]"}) {
        support::LogCapture log;
        EXPECT_EQ(read<ScaleMode>(text, ScaleMode::HEIGHT), ScaleMode::WIDTH) << text;
        ASSERT_EQ(log.records.size(), 1u) << text;
        EXPECT_EQ(log.records[0].tag, "Layout");
        EXPECT_EQ(log.records[0].priority, lang::log::PRIORITY_ERROR);
        EXPECT_EQ(log.records[0].message, "scalemode must be either \"width\" or \"height\"");
    }
}

} // namespace
