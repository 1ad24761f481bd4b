/*
 * Tests how lang::Format fills numbered placeholders and how lang::Formattable writes a single
 * argument. Two tables drive most of the work: one pairs a format with its exact output, the other
 * with the full message of the exception it must raise. Further tests cover rendering into a
 * caller's buffer, where the return value tells whether the text was cut, and texts of hundreds or
 * thousands of characters. Numbers are finally compared with what the C library prints for an
 * equivalent conversion.
 */
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <lang/Format.h>
#include <lang/FormatException.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Names each case of a table after its `name`, in test names and failure output.
template <typename Case>
std::string caseName(const testing::TestParamInfo<Case>& info) {
    // GoogleTest accepts only letters, digits and underscores here, and each name must be unique
    // within its table.
    return info.param.name;
}

struct RenderCase {
    const char* name;
    lang::Format format;
    std::string expected;

    // GoogleTest finds this by argument-dependent lookup; without it a failing case would be shown
    // as a dump of the struct's bytes.
    friend void PrintTo(const RenderCase& c, std::ostream* os) { *os << c.name; }
};

class FormatRenders : public testing::TestWithParam<RenderCase> {};

TEST_P(FormatRenders, ByteExact) {
    EXPECT_EQ(GetParam().format.format(), GetParam().expected);
}

// Only one digit forms the index: "{12}" picks argument 1, which is 0.25, and the 2 falls into the
// spec. In "{0,width}" the first conversion letter is the i, so 42.9 becomes 42. Zeros before the
// point give a minimum width and those after it a precision: "{0,00.0}" asks for two and one, and
// "7.0" is already wider than two. The sign counts towards the width, so -7 in four places is
// "-007". Out-of-range values stop at the limits of the 32-bit type.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatRenders,
    testing::Values(RenderCase{"Plain", lang::Format("no placeholders"), "no placeholders"},
                    RenderCase{"Empty", lang::Format(), ""},
                    RenderCase{"TwoArgs", lang::Format("{1} then {0}", "a", 2), "2 then a"},
                    RenderCase{"FiveArgs", lang::Format("{4}{3}{2}{1}{0}", 1, 2, 3, 4, 5), "54321"},
                    RenderCase{"TextWithBraces", lang::Format("{0}", "{1} \\ {"), "{1} \\ {"},
                    RenderCase{"EscapedPlaceholder", lang::Format("\\{0}", 1), "{0}"},
                    RenderCase{"EscapedBackslash", lang::Format("a\\\\b"), "a\\b"},
                    RenderCase{"TrailingBackslash", lang::Format("a\\"), "a"},
                    RenderCase{"LoneOpenBrace", lang::Format("{"), "{"},
                    RenderCase{"LoneCloseBrace", lang::Format("}"), "}"},
                    RenderCase{"SecondDigitIsSpec", lang::Format("{12}", 10, 0.25), "0.25"},
                    RenderCase{"GeneralLarge", lang::Format("{0}", 1234567), "1.23457e+06"},
                    RenderCase{"GeneralHalf", lang::Format("{0}", 0.5), "0.5"},
                    RenderCase{"GeneralInteger", lang::Format("{0}", 213), "213"},
                    RenderCase{"LowerHex", lang::Format("{0,x}", 255), "ff"},
                    RenderCase{"UpperHex", lang::Format("{0,X}", 255), "FF"},
                    RenderCase{"HexWithoutComma", lang::Format("{0x}", 255), "ff"},
                    RenderCase{"HexTakesNoWidth", lang::Format("{0,08x}", 255), "ff"},
                    RenderCase{"NegativeHexClampsToZero", lang::Format("{0,x}", -1), "0"},
                    RenderCase{"HugeHexClamps", lang::Format("{0,x}", 1e20), "ffffffff"},
                    RenderCase{"DecimalCutsFraction", lang::Format("{0,d}", 3.7), "3"},
                    RenderCase{"NegativeDecimalCutsTowardZero", lang::Format("{0,i}", -3.7), "-3"},
                    RenderCase{"DecimalClamps", lang::Format("{0,d}", -1e20), "-2147483648"},
                    RenderCase{"NaNDecimalIsZero", lang::Format("{0,d}", std::nan("")), "0"},
                    RenderCase{"FirstConversionLetterWins", lang::Format("{0,width}", 42.9), "42"},
                    RenderCase{"WidthAndPrecision", lang::Format("{0,00.0}", 7), "7.0"},
                    RenderCase{"WidthPadsWithZeros", lang::Format("{0,000}", 7), "007"},
                    RenderCase{"WidthPadsAfterSign", lang::Format("{0,0000}", -7), "-007"},
                    RenderCase{"PrecisionOnly", lang::Format("{0,.00}", 3.14159), "3.14"},
                    RenderCase{"HashMarks", lang::Format("{0,#.##}", 3.14159), "3.14"},
                    RenderCase{"HashRoundsHalfToEven", lang::Format("{0,#}", 2.5), "2"},
                    RenderCase{"TextIgnoresSpec", lang::Format("{0,x}", "xyz"), "xyz"},
                    RenderCase{"EmptyArgument", lang::Format("[{0}]", lang::Formattable()), "[]"},
                    RenderCase{"NullCString", lang::Format("[{0}]", static_cast<const char*>(nullptr)), "[]"},
                    RenderCase{"HugeFixedRendersWhole", lang::Format("{0,#}", 1e40),
                               "10000000000000000303786028427003666890752"}),
    caseName<RenderCase>);

struct FailureCase {
    const char* name;
    lang::Format format;
    std::string message;

    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class FormatFails : public testing::TestWithParam<FailureCase> {};

TEST_P(FormatFails, ThrowsFormatExceptionNamingPatternAndPosition) {
    try {
        GetParam().format.format();
        // FAIL() leaves the test at once; without it a format that throws nothing would pass.
        FAIL() << "no exception";
    } catch (const lang::FormatException& e) {
        EXPECT_STREQ(e.what(), GetParam().message.c_str());
    }
}

// Positions count from 0 in the pattern. In "{}" the brace at 0 is followed by the character at 1,
// where a digit was due; in "x{0" the last character read is the digit at 2. Five arguments fill
// the indexes 0 to 4, so "{5}" is one too far.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatFails,
    testing::Values(
        FailureCase{"NoIndex", lang::Format("{}"), "Failed to format \"{}\", argument index not found at 1"},
        FailureCase{"NotADigit", lang::Format("{a}"), "Failed to format \"{a}\", digit expected at 1"},
        FailureCase{"NoClosingBrace", lang::Format("x{0", 1),
                    "Failed to format \"x{0\", '}' not found after 2"},
        FailureCase{"IndexBeyondArguments", lang::Format("{1}", 1),
                    "Failed to format \"{1}\", invalid argument index at 1"},
        FailureCase{"DigitsFiveToNineNeverValid", lang::Format("{5}", 0, 1, 2, 3, 4),
                    "Failed to format \"{5}\", invalid argument index at 1"}),
    caseName<FailureCase>);

TEST(Format, BufferTooSmallCutsTextAndTerminates) {
    const lang::Format format("{0}", "hello");
    // The buffer holds 8 bytes but the call is told 4, so the filler left at index 4 proves that
    // nothing was written past the stated size.
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);

    // A result above the given size reports the cut; the exact number is left open here.
    EXPECT_GT(format.format(buffer, 4), 4);
    EXPECT_STREQ(buffer, "hel");
    EXPECT_EQ(buffer[4], '#');
}

TEST(Format, BufferThatFitsGetsWholeText) {
    char buffer[6];
    // The result counts the terminator: five letters and the zero byte make 6, which equals the
    // size and so means a complete text.
    EXPECT_EQ(lang::Format("{0}", "hello").format(buffer, 6), 6);
    EXPECT_STREQ(buffer, "hello");
}

TEST(Format, LiteralTextFillingBufferExactlyIsCut) {
    char buffer[4];
    // Four letters need 5 bytes with the terminator, one more than there are, so the last letter
    // gives way to the zero byte.
    EXPECT_EQ(lang::Format("abcd").format(buffer, 4), 5);
    EXPECT_STREQ(buffer, "abc");
}

TEST(Format, ZeroSizedBufferIsLeftAlone) {
    char buffer = '#';
    // Even with no room for a terminator the result stays above the size, so the caller's test for
    // a cut still works.
    EXPECT_EQ(lang::Format("{0}", "hello").format(&buffer, 0), 1);
    EXPECT_EQ(buffer, '#');
}

TEST(Format, TextLongerThanWorkBufferRendersWhole) {
    const std::string text(600, 'a');
    EXPECT_EQ(lang::Format("<{0}>", text).format(), "<" + text + ">");

    const std::string longer(5000, 'b');
    EXPECT_EQ(lang::Format("{0}", longer).format(), longer);
}

// The C library's rendering, for comparison; this test process keeps the "C" locale.
std::string printed(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Output beyond 511 characters would be cut. The longest value used, 1e300 with three decimals,
// takes 301 digits, a point and 3 more digits, 305 in all.
std::string printed(const char* format, ...) {
    std::vector<char> text(512);
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text.data(), text.size(), format, arguments);
    va_end(arguments);
    return text.data();
}

TEST(Format, NumbersMatchPrintfInTheCLocale) {
    // Chosen for edge cases: negative zero keeps its sign, 9999995 rounds up to 1e+07 at six
    // significant digits, 5e-324 is the smallest positive double, and 1e300 prints hundreds of
    // digits in fixed notation.
    const double values[] = {0.0,   -0.0,   1.0 / 3, -2.5, 1e-5, 123456.5, 9999995,
                             1e300, 5e-324, 1e15,    1e16, NAN,  INFINITY, -INFINITY};
    // Each pattern stands beside the printf conversion it must equal: "{0,00000.000}" has five
    // places before the point and three after, hence "%05.3f", while hash marks set a precision
    // but no width. The lambdas capture nothing, so they convert to plain function pointers.
    const std::pair<const char*, std::string (*)(double)> specs[] = {
        {"{0}", [](double v) { return printed("%g", v); }},
        {"{0,0}", [](double v) { return printed("%01.0f", v); }},
        {"{0,00.0}", [](double v) { return printed("%02.1f", v); }},
        {"{0,00000.000}", [](double v) { return printed("%05.3f", v); }},
        {"{0,#.##}", [](double v) { return printed("%.2f", v); }}};
    for (double value : values) {
        for (const auto& [pattern, reference] : specs)
            EXPECT_EQ(lang::Format(pattern, value).format(), reference(value)) << pattern << " " << value;
    }
}

TEST(Formattable, ReportsFullLengthWhenCut) {
    char buffer[4];
    // Unlike Format::format(), this length leaves out the terminator: 1234567 has 7 digits, of
    // which three fit beside the zero byte.
    EXPECT_EQ(lang::Formattable(1234567.0).format(buffer, 4, "{0,d}", 3), 7);
    EXPECT_STREQ(buffer, "123");
}

TEST(Formattable, EmptyArgumentWritesNothing) {
    char buffer = '#';
    EXPECT_EQ(lang::Formattable().format(&buffer, 1, "", 0), 0);
    EXPECT_EQ(buffer, '#');
}

} // namespace
