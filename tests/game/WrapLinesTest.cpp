/*
 * Checks how text is broken into lines no wider than a limit, using a font whose characters all
 * have the same width so that the breaks can be worked out by hand. Each table row gives a width
 * and a text, and wrapLines must return the expected ranges and report the widest line through its
 * last argument. Two further tests compare the UTF-32 form with the same result and count the
 * font's measurements, to keep the work proportional to the text's length.
 */
#include "MonospaceFont.h"

#include <game/WrapLines.h>
#include <gtest/gtest.h>
#include <lang/Ptr.h>

namespace {

using Lines = std::vector<game::LineRange>;

struct WrapCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits or underscores.
    const char* name;
    int maxWidth;
    std::string text;
    // Ranges count code points and leave out their end: in "abc def", {0, 3} and {4, 7} are the
    // two words, and the space at 3 belongs to neither.
    Lines lines;
    int widest;
};

class WrapLinesTable : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapLinesTable, BreaksAsExpected) {
    const WrapCase& c = GetParam();
    lang::Ptr<gametest::MonospaceFont> font = new gametest::MonospaceFont(10);
    // Starts at a value no case expects, so a call that leaves it unset fails, even for empty
    // text, where 0 is due.
    int widest = -1;
    EXPECT_EQ(game::wrapLines(c.maxWidth, *font, c.text, widest), c.lines);
    EXPECT_EQ(widest, c.widest);
}

// Every code point is 10 px wide, the zero-width space 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrapLinesTable,
    ::testing::Values(
        WrapCase{"Empty", 100, "", {}, 0}, WrapCase{"OneLine", 100, "ab cd", {{0, 5}}, 50},
        WrapCase{"TrailingLineFeedAddsNoLine", 100, "ab\n", {{0, 2}}, 20},
        WrapCase{"DoubleLineFeedGivesEmptyLine", 100, "ab\n\ncd", {{0, 2}, {3, 3}, {4, 6}}, 20},
        WrapCase{"WrapAtSpace", 40, "abc def", {{0, 3}, {4, 7}}, 30},
        WrapCase{"SpacesAtWrapBelongToNoLine", 30, "ab   cd", {{0, 2}, {5, 7}}, 20},
        WrapCase{"LeadingSpacesAfterLineFeedKept", 100, "ab\n  cd", {{0, 2}, {3, 7}}, 40},
        WrapCase{"HyphenStaysOnFirstLine", 30, "ab-cd", {{0, 3}, {3, 5}}, 30},
        WrapCase{"ZeroWidthSpaceIsBreak",
                 30,
                 "ab\u200B"
                 "cd",
                 {{0, 2}, {3, 5}},
                 20},
        WrapCase{"LongWordSplitAtLastFittingCharacter", 30, "abcdefg", {{0, 3}, {3, 6}, {6, 7}}, 30},
        WrapCase{"NoCharacterFitsGivesOnePerLine", 5, "abc", {{0, 1}, {1, 2}, {2, 3}}, 10},
        WrapCase{"ExactWidthFits", 30, "abc", {{0, 3}}, 30},
        WrapCase{"ExactWidthTwoWordsFit", 50, "ab cd ef", {{0, 5}, {6, 8}}, 50},
        WrapCase{"IndicesCountCodePoints", 20, "\xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9", {{0, 2}, {3, 5}}, 20},
        WrapCase{"LineFeedAfterWrap", 30, "ab cd\nef", {{0, 2}, {3, 5}, {6, 8}}, 20}),
    [](const ::testing::TestParamInfo<WrapCase>& param) { return std::string(param.param.name); });

TEST(WrapLines, Utf32FormGivesTheSameLines) {
    lang::Ptr<gametest::MonospaceFont> font = new gametest::MonospaceFont(10);
    int widest = 0;
    EXPECT_EQ(game::wrapLinesUTF32(40, *font, U"abc def", widest), (Lines{{0, 3}, {4, 7}}));
    EXPECT_EQ(widest, 30);
}

TEST(WrapLines, MeasuringGrowsLinearlyWithTextOfBoundedLines) {
    // Lines are bounded by the width, so doubling the text doubles the measurements (give or take a line).
    const auto measurementsFor = [](int words) {
        lang::Ptr<gametest::MonospaceFont> font = new gametest::MonospaceFont(10);
        std::string text;
        for (int i = 0; i < words; ++i) {
            // Five characters take 50 px, so a line of 200 holds four words: 190 px without the
            // space at the break.
            text += "word ";
        }
        int widest = 0;
        game::wrapLines(200, *font, text, widest);
        return font->measurements;
    };
    const int small = measurementsFor(100);
    const int large = measurementsFor(200);
    // Measuring the whole remaining text for every line would grow with the square of the length,
    // about four times for twice the words, and break this bound.
    EXPECT_LE(large, 2 * small + 10);
}

} // namespace
