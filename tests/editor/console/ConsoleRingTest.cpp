// The console's ring of numbered lines: line breaks, tabs, numbering and the overwriting of the oldest slot.

#include <cstdint>
#include <editor/console/Console.h>
#include <gtest/gtest.h>
#include <lang/Ptr.h>
#include <string>
#include <support/AllocationCount.h>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

struct RingFeedCase {
    const char* name;
    std::vector<std::string> feeds;
    Lines lines;
    // Counts the line breaks that started a line, so the unnumbered first line is not included.
    std::uint32_t lineCount;
};

// Within one feed a line break swallows another directly after it, so a run of n breaks starts n /
// 2 lines, rounded up: three start two, and so do four. The pairing does not reach across feeds.
TEST(ConsoleRing, FeedsSplitLinesAtLineBreaksAndExpandTabs) {
    const RingFeedCase cases[] = {
        {"a new console", {}, {""}, 0},
        {"text without a break stays on the current line", {"abc", "def"}, {"abcdef"}, 0},
        {"a command echo", {"> w\n"}, {"> w", "[    1] "}, 1},
        {"two breaks start one line", {"a\n\nb"}, {"a", "[    1] b"}, 1},
        {"three breaks start two lines", {"a\n\n\nb"}, {"a", "[    1] ", "[    2] b"}, 2},
        {"four breaks start two lines", {"a\n\n\n\nb"}, {"a", "[    1] ", "[    2] b"}, 2},
        {"breaks in separate feeds each count", {"a\n", "\nb"}, {"a", "[    1] ", "[    2] b"}, 2},
        {"a tab is four blanks wherever it is", {"\tx\n12\ty"}, {"    x", "[    1] 12    y"}, 1},
        {"a carriage return is kept", {"a\r\nb"}, {"a\r", "[    1] b"}, 1},
        {"records continue the current line", {"one ", "two\n", "three"}, {"one two", "[    1] three"}, 1},
    };
    for (const RingFeedCase& example : cases) {
        SCOPED_TRACE(example.name);
        const lang::Ptr<console::Console> console = new console::Console;
        for (const std::string& text : example.feeds) {
            // The result is the position where reading stopped, the end of the text, and not the
            // length after tabs are expanded.
            EXPECT_EQ(console->feed(text, 0), text.size());
        }
        EXPECT_EQ(console->lines(), example.lines);
        EXPECT_EQ(console->lineCount(), example.lineCount);
        // The current line is the last element only because none of these cases fills the ring.
        EXPECT_EQ(console->currentLine(), example.lines.back());
    }
}

TEST(ConsoleRing, FeedStartsAtTheGivenPositionAndIgnoresOnePastTheEnd) {
    const lang::Ptr<console::Console> console = new console::Console;
    // Position 5 is just behind the break, so that break starts no line, and the result 9 counts
    // from the start of the text.
    EXPECT_EQ(console->feed("skip\nkeep", 5), 9u);
    EXPECT_EQ(console->lines(), Lines{"keep"});
    EXPECT_EQ(console->feed("a\nb", 3), 3u);
    EXPECT_EQ(console->feed("a\nb", 99), 3u);
    EXPECT_EQ(console->lines(), Lines{"keep"});
    EXPECT_EQ(console->lineCount(), 0u);
}

TEST(ConsoleRing, TheThirtyThirdLineOverwritesTheFirstSlotAndNumbersKeepGrowing) {
    const lang::Ptr<console::Console> console = new console::Console;
    console->feed("first", 0);
    // Together with "first", these 32 lines fill the slots 0 to 32.
    for (int line = 1; line <= 32; ++line) {
        console->feed("\nline " + std::to_string(line), 0);
    }
    ASSERT_EQ(console->lines().size(), 33u);
    EXPECT_EQ(console->lines()[0], "first");
    EXPECT_EQ(console->lines()[32], "[   32] line 32");
    EXPECT_EQ(console->currentSlot(), 32u);

    console->feed("\nline 33", 0);
    EXPECT_EQ(console->lines().size(), 33u);
    EXPECT_EQ(console->lines()[0], "[   33] line 33") << "the unnumbered first line goes";
    EXPECT_EQ(console->currentSlot(), 0u);
    console->feed("\nline 34", 0);
    EXPECT_EQ(console->lines()[1], "[   34] line 34");
    EXPECT_EQ(console->lines()[2], "[    2] line 2") << "the oldest line left";
    EXPECT_EQ(console->lineCount(), 34u);

    console->feedClear();
    EXPECT_EQ(console->lines(), Lines{""});
    EXPECT_EQ(console->lineCount(), 0u);
    console->feed("\n", 0);
    EXPECT_EQ(console->currentLine(), "[    1] ");
}

// One text of a hundred thousand lines, fed at once: the prefix widens past 99999, and the many line breaks
// of a single record do not exhaust the stack.
TEST(ConsoleRing, LineOneHundredThousandHasAWiderPrefix) {
    const lang::Ptr<console::Console> console = new console::Console;
    std::string text;
    for (int line = 0; line < 100000; ++line) {
        // The "x" keeps the breaks apart, so none is swallowed and each starts a line.
        text += "x\n";
    }
    console->feed(text, 0);
    EXPECT_EQ(console->lineCount(), 100000u);
    EXPECT_EQ(console->currentLine(), "[100000] ");
    // 99999 % 33 is 9. The last break has moved on to slot 10, which leaves this line complete.
    EXPECT_EQ(console->lines()[99999 % 33], "[99999] x");
}

TEST(ConsoleRing, AFullRingTakesNewLinesWithoutAllocating) {
    const lang::Ptr<console::Console> console = new console::Console;
    const std::string line = "a record of ordinary length\n";
    // 66 breaks take the ring round twice, so each slot has already held a full numbered line and
    // its string has the room for another.
    for (int warmUp = 0; warmUp < 66; ++warmUp) {
        console->feed(line, 0);
    }
    const std::size_t before = test::allocationCount();
    // The numbers reach 1066 at most, which still fits the five-character field, so no line
    // outgrows its slot's string.
    for (int more = 0; more < 1000; ++more) {
        console->feed(line, 0);
    }
    EXPECT_EQ(test::allocationCount(), before);
    // The slots themselves are not reallocated either: the capacity is exactly the ring's 33.
    EXPECT_EQ(console->lines().capacity(), 33u);
}

} // namespace
