#include <climits>
#include <functional>
#include <gtest/gtest.h>
#include <lang/Exception.h>
#include <parsers/Parsers.h>
#include <string>

using namespace parsers;

namespace {

/// What a parser made of a text: its value or error, and how far it read.
template <class T>
struct Outcome {
    ParseResult<T> result;
    std::size_t consumed;
};

template <class T, class Impl>
Outcome<T> run(const Parser<T, Impl>& parser, const std::string& text, bool quiet = false) {
    ParseState state(text);
    state.quiet = quiet;
    ParseResult<T> result = parser(state);
    return {std::move(result), static_cast<std::size_t>(state.position - text.data())};
}

/// One input and what a leaf must make of it: the value (as text) or the error.
struct LeafCase {
    std::string input;
    bool succeeds;
    std::string valueOrError;
    std::size_t consumed;
};

template <class T, class Impl, class ToText>
void expectCases(const Parser<T, Impl>& parser, const std::vector<LeafCase>& cases, ToText toText) {
    for (const LeafCase& c : cases) {
        SCOPED_TRACE("input \"" + c.input + "\"");
        Outcome<T> outcome = run(parser, c.input);
        ASSERT_EQ(outcome.result.isLeft(), !c.succeeds);
        EXPECT_EQ(c.succeeds ? toText(outcome.result.right()) : outcome.result.left().text, c.valueOrError);
        EXPECT_EQ(outcome.consumed, c.consumed);
    }
}

std::string intText(int value) {
    return std::to_string(value);
}
std::string sliceText(const Slice& slice) {
    return slice.str();
}

TEST(IntTest, ReadsSignedIntegersWithinTheIntRange) {
    expectCases(int_,
                {
                    {"0", true, "0", 1},
                    {"007", true, "7", 3},
                    {"12ab", true, "12", 2},
                    {"-45 ", true, "-45", 3},
                    {"2147483647", true, "2147483647", 10},
                    {"-2147483648", true, "-2147483648", 11},
                    {"2147483648", false, "Integer overflow", 9},
                    {"-2147483649", false, "Integer overflow", 10},
                    {"99999999999", false, "Integer overflow", 9},
                    {"", false, "Expected signed integer, got end of input.", 0},
                    {"-", false, "Expected signed integer, got '-' followed by end of input.", 1},
                    {"+1", false, "Expected signed integer, got '+'", 0},
                },
                intText);
    EXPECT_EQ(run(int_, "-2147483648").result.right(), INT_MIN);
}

TEST(IntTest, FailsWithoutADigitInsteadOfReadingZero) {
    expectCases(int_,
                {
                    {"%", false, "Expected signed integer, got '%'", 0},
                    {"-%", false, "Expected signed integer, got '-' followed by '%'", 1},
                },
                intText);
}

TEST(IdentifierTest, ReadsALetterOrUnderscoreThenWordCharacters) {
    expectCases(identifier,
                {
                    {"_a1.b", true, "_a1", 3},
                    {"Zx_9", true, "Zx_9", 4},
                    {"a-b", true, "a", 1},
                    {"1a", false, "Expected identifier-begin-character, got '1'", 0},
                    {"\xc3\xa9", false, "Expected identifier-begin-character, got '\xc3'", 0},
                    {"", false, "Expected identifier, got end of input.", 0},
                },
                sliceText);
}

TEST(IdentifierTest, SlicePointsIntoTheInput) {
    const std::string text = "name";
    ParseState state(text);
    Slice slice = identifier(state).right();
    EXPECT_EQ(slice.begin, text.data());
    EXPECT_EQ(slice.end, text.data() + 4);
}

TEST(CharLiteralTest, MatchesOneCharacter) {
    expectCases(lit('%'),
                {
                    {"%x", true, "%", 1},
                    {"x", false, "Expected '%' but got 'x'", 0},
                    {"", false, "Expected '%' but got end of input.", 0},
                },
                [](char c) { return std::string(1, c); });
}

TEST(StringLiteralTest, MatchesTheTextAndKeepsAMatchedPrefixOnFailure) {
    expectCases(lit("::"),
                {
                    {"::a", true, "::", 2},
                    {":x", false, "Expected ':' but got 'x' while parsing \"::\"", 1},
                    {":", false, "Expected ':' but got end of input while parsing \"::\"", 1},
                    {"x", false, "Expected ':' but got 'x' while parsing \"::\"", 0},
                },
                sliceText);
    expectCases(lit(""), {{"abc", true, "", 0}, {"", true, "", 0}}, sliceText);
}

TEST(EofTest, SucceedsOnlyAtTheEnd) {
    expectCases(eof,
                {
                    {"", true, "0", 0},
                    {"x", false, "Expected end of input, got 'x'", 0},
                },
                intText);
}

TEST(QuietTest, FailingLeavesBuildNoText) {
    EXPECT_EQ(run(int_, "x", true).result.left().text, "");
    EXPECT_EQ(run(int_, "99999999999", true).result.left().text, "");
    EXPECT_EQ(run(identifier, "1", true).result.left().text, "");
    EXPECT_EQ(run(lit('a'), "b", true).result.left().text, "");
    EXPECT_EQ(run(lit("ab"), "a", true).result.left().text, "");
    EXPECT_EQ(run(eof, "x", true).result.left().text, "");
}

TEST(ParseTest, ReturnsTheValueOfAParserOverTheText) {
    EXPECT_EQ(parse(int_ << eof, "-17"), -17);
    // Without eof the rest of the text is left unread.
    EXPECT_EQ(parse(int_, "42 and more"), 42);
}

TEST(ParseTest, ThrowsWithTheErrorAndTheWholeInput) {
    const Parser<int> grammar = int_ << eof;
    try {
        parse(grammar, "12x");
        FAIL() << "no exception";
    } catch (const lang::Exception& e) {
        EXPECT_STREQ(e.what(), "Expected end of input, got 'x' in the string \"12x\"");
    }
}

TEST(ParseTest, InputIsNeverReadAsAPattern) {
    try {
        parse(eof, "{1}\\");
        FAIL() << "no exception";
    } catch (const lang::Exception& e) {
        EXPECT_STREQ(e.what(), "Expected end of input, got '{' in the string \"{1}\\\"");
    }
}

TEST(ParseTest, EmptyTypeErasedParserThrowsBadFunctionCall) {
    EXPECT_THROW(parse(Parser<int>(), "1"), std::bad_function_call);
}

TEST(BoxDimensionGrammarTest, ReadsAPercentPrefixAndRejectsALonePercentSign) {
    const auto percent = int_ << lit('%');
    expectCases(percent,
                {
                    {"70%", true, "70", 3},
                    {"-5%px", true, "-5", 3},
                    {"70", false, "Expected '%' but got end of input.", 2},
                    {"%", false, "Expected signed integer, got '%'", 0},
                },
                intText);
}

} // namespace
