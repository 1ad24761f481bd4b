/*
 * Checks how a console line is split into tokens and how bad input is reported. The table of cases
 * runs through one parameterised test that compares the result of parse() and every listed field
 * of each token. In the cases that fail, parse() returns false and the list ends with an ERROR
 * token, after the tokens read before it. The separate tests cover the log trace, the blanks in
 * front of tokens, the start position and reading through the index and the cursor.
 */
#include <climits>
#include <editor/detail/Tokenizer.h>
#include <gtest/gtest.h>
#include <ostream>
#include <lang/log/Event.h>
#include <string>
#include <support/LogCapture.h>
#include <vector>

namespace {

using editor::detail::Token;
using editor::detail::Tokenizer;

/// What one token should hold; floatValue is compared as a float.
struct ExpectedToken {
    // One of the Token kinds that are given short names further down.
    int kind;
    std::string text;
    // Also set for a float, to its whole part: 1.5 gives 1.
    int intValue;
    // Also set for a decimal integer, so 12 gives 12.0, but left at 0 for a hexadecimal one: 0x1F
    // gives 31 and 0.
    float floatValue;
    // Zero for a token that is no operator; the cases below use 1 for "=" up to 8 for "]".
    int operatorCode;
};

// A line that fails still lists its tokens, with the ERROR token as the last one.
struct TokenizerCase {
    const char* line;
    bool parsed;
    std::vector<ExpectedToken> tokens;
};

/// Shows the case as its text in test output.
void PrintTo(const TokenizerCase& example, std::ostream* out) {
    *out << '"' << example.line << '"';
}

class TokenizerTableTest : public testing::TestWithParam<TokenizerCase> {};

TEST_P(TokenizerTableTest, ReadsTheTokensOfTheLine) {
    const TokenizerCase& example = GetParam();
    Tokenizer tokens;
    EXPECT_EQ(tokens.parse(example.line, 0), example.parsed);
    // Stops the test when the counts differ, since the loop below would otherwise read past the
    // end of the shorter list.
    ASSERT_EQ(tokens.tokens().size(), example.tokens.size());
    for (std::size_t index = 0; index < example.tokens.size(); ++index) {
        const Token& token = tokens.tokens()[index];
        const ExpectedToken& expected = example.tokens[index];
        // Adds the token's index to a failure message, which would otherwise name only the line.
        SCOPED_TRACE(index);
        EXPECT_EQ(token.kind, expected.kind);
        EXPECT_EQ(token.text, expected.text);
        EXPECT_EQ(token.intValue, expected.intValue);
        EXPECT_FLOAT_EQ(token.floatValue, expected.floatValue);
        EXPECT_EQ(token.operatorCode, expected.operatorCode);
    }
}

constexpr int ERROR = Token::ERROR;
constexpr int WORD = Token::WORD;
constexpr int INTEGER = Token::INTEGER;
constexpr int FLOAT = Token::FLOAT;
constexpr int STRING = Token::STRING;
constexpr int OPERATOR = Token::OPERATOR;

// A token ends where its characters stop fitting, with no blank needed: "12abc" is 12 and abc, and
// "1.5.2" is 1.5, the operator "." and 2. A point may end a number only if more text follows, so
// "1. 5" is read while "1." fails. There are no signed numbers, so "-3" fails at its first
// character. Blanks at the end of a line count as a failure too: "help " gives the word and then
// an ERROR token without text.
INSTANTIATE_TEST_SUITE_P(
    Lines, TokenizerTableTest,
    testing::Values(
        TokenizerCase{"set \"a.b\" 0x1F", true,
                      {{WORD, "set", 0, 0, 0}, {STRING, "a.b", 0, 0, 0}, {INTEGER, "", 31, 0, 0}}},
        TokenizerCase{"12abc", true, {{INTEGER, "", 12, 12, 0}, {WORD, "abc", 0, 0, 0}}},
        TokenizerCase{"1.5.2", true,
                      {{FLOAT, "", 1, 1.5f, 0}, {OPERATOR, ".", 0, 0, 2}, {INTEGER, "", 2, 2, 0}}},
        TokenizerCase{"0xg", true, {{INTEGER, "", 0, 0, 0}, {WORD, "g", 0, 0, 0}}},
        TokenizerCase{"007", true, {{INTEGER, "", 7, 7, 0}}},
        TokenizerCase{"0", true, {{INTEGER, "", 0, 0, 0}}},
        TokenizerCase{"1.", false, {{ERROR, "<invalid float value>", 1, 1, 0}}},
        TokenizerCase{"1. 5", true, {{FLOAT, "", 1, 1, 0}, {INTEGER, "", 5, 5, 0}}},
        TokenizerCase{"0x", false, {{ERROR, "<invalid hex value>", 0, 0, 0}}},
        TokenizerCase{"-3", false, {{ERROR, "<unexpected character>", 0, 0, 0}}},
        TokenizerCase{":", false, {{ERROR, "<unsupported operator>", 0, 0, 0}}},
        TokenizerCase{"a::b", true, {{WORD, "a", 0, 0, 0}, {OPERATOR, "::", 0, 0, 3}, {WORD, "b", 0, 0, 0}}},
        TokenizerCase{"f(x, [1])=", true,
                      {{WORD, "f", 0, 0, 0}, {OPERATOR, "(", 0, 0, 4}, {WORD, "x", 0, 0, 0},
                       {OPERATOR, ",", 0, 0, 6}, {OPERATOR, "[", 0, 0, 7}, {INTEGER, "", 1, 1, 0},
                       {OPERATOR, "]", 0, 0, 8}, {OPERATOR, ")", 0, 0, 5}, {OPERATOR, "=", 0, 0, 1}}},
        TokenizerCase{"\"open", false, {{ERROR, "<invalid string>", 0, 0, 0}}},
        TokenizerCase{"\"\" x", true, {{STRING, "", 0, 0, 0}, {WORD, "x", 0, 0, 0}}},
        TokenizerCase{" \t\r\n", false, {{ERROR, "", 0, 0, 0}}},
        TokenizerCase{"help ", false, {{WORD, "help", 0, 0, 0}, {ERROR, "", 0, 0, 0}}},
        // Digit runs longer than an int stop at its largest value instead of overflowing.
        TokenizerCase{"123456789012345678901234567890", true, {{INTEGER, "", INT_MAX, 2147483647.0f, 0}}},
        TokenizerCase{"0xFFFFFFFFFFFF", true, {{INTEGER, "", INT_MAX, 0, 0}}},
        TokenizerCase{"3.141592653589793238462643383279", true, {{FLOAT, "", 3, 3.14159265f, 0}}}));

TEST(TokenizerTest, TracesEachTokenButStringsWithTheNextPosition) {
    support::LogCapture log;
    Tokenizer tokens;
    ASSERT_TRUE(tokens.parse("set \"a.b\" 0x1F", 0));
    std::vector<std::string> trace;
    for (const lang::log::Event& record : log.records) {
        EXPECT_EQ(record.priority, lang::log::PRIORITY_INFO);
        EXPECT_EQ(record.tag, "");
        EXPECT_EQ(record.file, nullptr);
        trace.push_back(record.message);
    }
    // The number in brackets is where reading goes on: "set" fills positions 0 to 2, so 3 follows,
    // and -1 means that the line is used up. The string between the two leaves no record.
    EXPECT_EQ(trace, (std::vector<std::string>{"[3] = word[set]\n", "[-1] = int[31], float[0.000000]\n"}));
}

TEST(TokenizerTest, CountsTheBlanksInFrontOfEachToken) {
    Tokenizer tokens;
    ASSERT_TRUE(tokens.parse("a  \tb", 0));
    EXPECT_EQ(tokens[0].blanks, 0);
    // Two spaces and a tab count as three; a tab is one blank.
    EXPECT_EQ(tokens[1].blanks, 3);
}

TEST(TokenizerTest, ParsesFromTheStartPosition) {
    Tokenizer tokens;
    // "skipped " takes positions 0 to 7, so reading starts at the k of "kept".
    ASSERT_TRUE(tokens.parse("skipped kept", 8));
    ASSERT_EQ(tokens.tokens().size(), 1u);
    EXPECT_EQ(tokens[0].text, "kept");
}

TEST(TokenizerTest, ReadingPastEitherEndGivesTheOutOfRangeToken) {
    Tokenizer tokens;
    ASSERT_TRUE(tokens.parse("print x", 0));
    // An index outside the list, negative ones included, is answered with an ERROR token, so
    // callers can look ahead without checking the length first.
    EXPECT_EQ(tokens[5].kind, Token::ERROR);
    EXPECT_EQ(tokens[5].text, "Error: Index out of range.");
    EXPECT_EQ(tokens[-1].text, "Error: Index out of range.");
    // The indexed reads above left the cursor at the first token, so one step reaches "x" and the
    // next one runs out of range.
    EXPECT_EQ((++tokens).text, "x");
    EXPECT_EQ(tokens.cursor(), 1);
    EXPECT_EQ((++tokens).text, "Error: Index out of range.");
    EXPECT_EQ(&tokens[3], &tokens[7]); // one token for the whole run
}

} // namespace
