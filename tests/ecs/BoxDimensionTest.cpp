/*
 * Tests the JSON form of a box dimension, which is "auto", a plain number or a percentage written
 * as a string. Percentages are read and written as whole numbers in the range of a 32-bit int,
 * while plain numbers go through a float, and the cases sit on the borders of both. Bad strings
 * give a warning and auto, whereas other JSON types and numbers too large for a float throw.
 */
#include <ecs/BoxDimension.h>
#include <gtest/gtest.h>
#include <string>
#include <support/JSONText.h>
#include <support/LogCapture.h>

namespace {

using ecs::BoxDimension;
using Mode = ecs::BoxDimension::Mode;
using support::read;
using support::written;

TEST(BoxDimensionTest, ReadsAutoNumbersAndPercentages) {
    struct Case {
        const char* text;
        BoxDimension expected;
    };
    const Case cases[] = {
        {"\"auto\"", {0, Mode::AUTO}},
        {"70", {70, Mode::NUMBER}},
        {"12.5", {12.5f, Mode::NUMBER}},
        {"\"70%\"", {70, Mode::PERCENTAGE}},
        {"\"-5%\"", {-5, Mode::PERCENTAGE}},
        {"\"50%x\"", {50, Mode::PERCENTAGE}},                // what follows the "%" is not looked at
        {"\"2147483647%\"", {2147483647, Mode::PERCENTAGE}}, // exact, not rounded through a float
        {"\"-2147483648%\"", {-2147483648.0, Mode::PERCENTAGE}},
        {"\"16777217%\"", {16777217, Mode::PERCENTAGE}},
        {"16777217", {16777216, Mode::NUMBER}}, // a Number has the precision of a float
    };
    for (const Case& test : cases) {
        // The starting value, 3 as a number, differs from all the expected results, so a reader
        // that left it untouched would fail.
        EXPECT_EQ(read<BoxDimension>(test.text, {3, Mode::NUMBER}), test.expected) << test.text;
    }
}

TEST(BoxDimensionTest, AStringThatIsNoPercentageWarnsAndGivesAuto) {
    // Among these are a number without its "%", a leading blank, and 2147483648, which is one more
    // than the largest 32-bit int.
    const char* texts[] = {"\"wide\"", "\"%\"", "\"50\"", "\" 50%\"", "\"2147483648%\"", "\"\""};
    for (const char* text : texts) {
        support::LogCapture log;
        EXPECT_EQ(read<BoxDimension>(text, {3, Mode::NUMBER}), BoxDimension()) << text;
        ASSERT_EQ(log.records.size(), 1u) << text;
        EXPECT_EQ(log.records[0].tag, "Layout");
        EXPECT_EQ(log.records[0].priority, lang::log::PRIORITY_WARNING);
        // Takes off the quotes at both ends, since the message holds the bare string: for "%" in
        // quotes, 3 characters, it keeps 1 from position 1.
        const std::string inner = std::string(text).substr(1, std::string(text).size() - 2);
        EXPECT_EQ(log.records[0].message, "Invalid value \"" + inner + "\" for box dimension.");
    }
}

TEST(BoxDimensionTest, OtherJSONTypesAreRejected) {
    EXPECT_THROW(read<BoxDimension>("null"), util::JSON::BadType);
    EXPECT_THROW(read<BoxDimension>("{}"), util::JSON::BadType);
}

TEST(BoxDimensionTest, WritesEachModeInItsForm) {
    EXPECT_EQ(written(BoxDimension()), "\"auto\"");
    EXPECT_EQ(written(BoxDimension(12.5f, Mode::NUMBER)), "12.5");
    // A percentage loses its fraction when written, so 33.3 does not survive a round trip.
    EXPECT_EQ(written(BoxDimension(33.3f, Mode::PERCENTAGE)), "\"33%\"");
    // The value is far beyond an int. The check asks just for a complete string with its closing
    // quote and leaves the digits open.
    EXPECT_EQ(written(BoxDimension(3.4e38f, Mode::PERCENTAGE)).back(), '"');
}

TEST(BoxDimensionTest, PercentagesReadBackAsWritten) {
    // The two ends of the int range and 16777217, the first whole number that a float can't hold,
    // would come back changed if the value passed through a float.
    for (const char* text : {"\"2147483647%\"", "\"-2147483648%\"", "\"16777217%\"", "\"0%\""}) {
        EXPECT_EQ(written(read<BoxDimension>(text)), text);
    }
}

TEST(BoxDimensionTest, ANumberBeyondTheFloatRangeIsRefused) {
    // The largest float is about 3.4e38, so 1e39 is refused instead of becoming infinity.
    EXPECT_THROW(read<BoxDimension>("1e39"), util::JSON::OutOfRange);
    EXPECT_THROW(read<BoxDimension>("-1e39"), util::JSON::OutOfRange);
}

TEST(BoxDimensionTest, EqualityNeedsValueAndMode) {
    EXPECT_EQ(BoxDimension(5, Mode::NUMBER), BoxDimension(5, Mode::NUMBER));
    // 5 and 5% share the value and differ in the mode alone.
    EXPECT_NE(BoxDimension(5, Mode::NUMBER), BoxDimension(5, Mode::PERCENTAGE));
    EXPECT_NE(BoxDimension(5, Mode::NUMBER), BoxDimension(6, Mode::NUMBER));
}

} // namespace
