/*
 * Feeds JSON texts to the reader behind util::JSON and checks the values, numbers, strings and
 * errors that come out. Most tests walk a table of rows: a text goes through parsed, parse or
 * parseStrict, and the result is compared with the row's value, or the ParseError thrown is
 * compared with the row's reason and position. The loose reader, which fills gaps such as missing
 * commas, is covered first, and the strict one near the end. Floats are also compared with a
 * second decoder, rounded, on generated tokens. The tests share helpers and constants but no
 * changing state, so they can run in any order.
 */
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <support/JSONText.h>
#include <util/JSON.h>
#include <vector>

namespace {

using support::parsed;
using util::JSON;

// Compares through toString, so one string shows the structure, the values and the member order at
// once. Members come out sorted by key, not in the order read: an object with z before a is
// written with a first.
TEST(JSONReaderTest, ReadsWellFormedAndLooseText) {
    struct Case {
        std::string text;
        const char* compact; // the value read, written compact
    };
    // The loose rows fix how gaps are filled. Commas and colons may be missing or doubled, so "[1
    // 2,,3,]" gives three elements and no nulls between them. A key without a value is dropped,
    // the first of two equal keys wins, a lone minus reads as 0, and a text of nothing but blanks
    // is null rather than an error.
    const Case cases[] = {
        {"", "null"},
        {" \n\t\r ", "null"},
        {"{}", "{}"},
        {"[]", "[]"},
        {" [ 1 , true , false , null , \"s\" ] \n", R"([1,true,false,null,"s"])"},
        {"[1 2,,3,]", "[1,2,3]"},
        {R"({"a" 1 "b" 2})", R"({"a":1,"b":2})"},
        {R"({"a":1,"a":2})", R"({"a":1})"},
        {R"({"a":})", "{}"},
        {R"([{"k"},5])", "[{},5]"},
        {R"({"a":{"b":1,}})", R"({"a":{"b":1}})"},
        {"[truefalse]", "[true,false]"},
        {"[-]", "[0]"},
        {"[007]", "[7]"},
        {"[1e5, -0.25, 1E-2]", "[100000,-0.25,0.01]"},
        {"{} \t\r\n", "{}"},
        {R"(["\"\\\/\b\f\n\r\t"])", R"(["\"\\\/\b\f\n\r\t"])"},
        {R"({"z":1,"a":{"y":[],"b":2}})", R"({"a":{"b":2,"y":[]},"z":1})"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.compact, parsed(c.text).toString()) << c.text;
}

// Each number is asked for twice, as a double and as a signed 64-bit integer, because neither form
// can stand in for the other: 9007199254740993 is 2^53 + 1, which a double rounds to 2^53 while
// the integer form keeps the last digit.
TEST(JSONReaderTest, NumbersKeepBothForms) {
    struct Case {
        const char* text;
        double real;
        int64_t integer;
    };
    // How the integer form arises depends on the token. A real is cut towards zero, so -1.9 gives
    // -1, and is held at the limit when too large, so 1e20 gives the largest int64_t. A
    // whole-number token past that limit keeps its 64 bits instead, so 9223372036854775808 comes
    // back as the smallest int64_t.
    const Case cases[] = {
        {"[1.9]", 1.9, 1},
        {"[-1.9]", -1.9, -1},
        {"[1e20]", 1e20, std::numeric_limits<int64_t>::max()},
        {"[9007199254740993]", 9007199254740992.0, 9007199254740993},
        {"[-9223372036854775808]", -0x1p63, std::numeric_limits<int64_t>::min()},
        {"[9223372036854775807]", 0x1p63, std::numeric_limits<int64_t>::max()},
        // Past 2^63 - 1 a token reads as an unsigned integer: its 64 bits, and the real form stays positive.
        {"[9223372036854775808]", 0x1p63, std::numeric_limits<int64_t>::min()},
        {"[18446744073709551615]", 0x1p64, -1},
        // Too small to represent: zero or the nearest subnormal, as strtod reads them.
        {"[1e-400]", 0.0, 0},
        {"[-1e-400]", -0.0, 0},
        {"[2e-324]", 0.0, 0},
        {"[1e-99999999999999999999]", 0.0, 0},
        {"[1e-310]", 1e-310, 0},
        {"[0e999999]", 0.0, 0},
    };
    for (const Case& c : cases) {
        // Taken by value, so the element does not depend on how long the array it came from lives.
        const JSON number = parsed(c.text)[0];
        EXPECT_EQ(c.real, number.getDouble()) << c.text;
        EXPECT_EQ(c.integer, number.getInt64()) << c.text;
    }
    // 2^64 - 1 and -1 have the same 64 bits, so this shows that the row above, which expects -1,
    // lost nothing: the unsigned getter gives the whole value back.
    EXPECT_EQ(std::numeric_limits<uint64_t>::max(), parsed("[18446744073709551615]")[0].getUInt64());
    // The table compares with ==, under which -0.0 equals 0.0, so the sign of an underflowed
    // negative number needs a check of its own.
    EXPECT_TRUE(std::signbit(parsed("[-1e-400]")[0].getDouble()));
}

/// The bits of a double, so that -0 and 0 differ and values print exactly.
uint64_t bitsOf(double value) {
    uint64_t bits;
    // Copying the bytes is the defined way to look at them; reading the double through a uint64_t
    // pointer would break the aliasing rules. It relies on both types having the same size.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

/// The correctly rounded value of a decimal float token, as std::from_chars reads it (and strtod where it
/// is too small to represent).
double rounded(const std::string& token) {
    double value = 0;
    // When from_chars reports a result out of range it leaves value as it was, here 0. That is why
    // the error code, not the value, decides below whether strtod has to be asked.
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    // The whole token must be used up. Otherwise the reference would be the value of a mere
    // prefix, and a comparison with the reader would prove nothing.
    EXPECT_EQ(end, token.data() + token.size()) << token;
    return error == std::errc::result_out_of_range ? std::strtod(token.c_str(), nullptr) : value;
}

// Results are compared by their bits, so a wrong last digit or a lost minus on zero fails the
// test. Hand-picked tokens come first, then generated ones.
TEST(JSONReaderTest, FloatsAreRoundedCorrectly) {
    struct Case {
        const char* token;
        double expected;
    };
    // Above 2^53 neighbouring doubles are 2 apart, so 9007199254740993.0 lies exactly between 2^53
    // and 2^53 + 2 and goes to the even one, 2^53. The same number with .00001 added is past the
    // middle and must go up, so digits far behind the point still count. Near the bottom,
    // 2.4703282292062328e-324 is just over half the smallest subnormal and rounds up to it, while
    // the token ending in 7 is just under half and becomes 0.
    const Case cases[] = {
        {"0.1", 0.1},
        {"0.30000000000000004", 0.30000000000000004},
        {"-0.0", -0.0},
        {"-0e5", -0.0},
        {"0.000e-400", 0.0},
        // Seventeen digits, and halfway points between two doubles, which go to the even one.
        {"9007199254740993.0", 0x1p53},
        {"9007199254740995.0", 0x1p53 + 4},
        {"9007199254740993.00001", 0x1p53 + 2},
        {"-732.2467119749344", -732.2467119749344},
        {"0.12345678901234567", 0.12345678901234567},
        {"-0.00012345678901234567", -0.00012345678901234567},
        {"9999999999999999999e-27", 9.999999999999999999e-9},
        {"1234567890123456789e27", 1.234567890123456789e45},
        {"1e22", 1e22},
        {"1e23", 1e23},
        {"1.e23", 1e23},
        {"8.98846567431158e307", 8.98846567431158e307},
        // The ends of the range: the largest double, the smallest normal one, subnormals.
        {"1.7976931348623157e308", 0x1.fffffffffffffp1023},
        {"1.7976931348623158e308", 0x1.fffffffffffffp1023},
        {"2.2250738585072014e-308", 0x1p-1022},
        {"2.2250738585072011e-308", 0x0.fffffffffffffp-1022},
        {"4.9406564584124654e-324", 0x1p-1074},
        {"2.4703282292062328e-324", 0x1p-1074},
        {"2.4703282292062327e-324", 0.0},
        {"1e-320", 1e-320},
    };
    for (const Case& c : cases) {
        const std::string token = c.token;
        const double read = parsed("[" + token + "]")[0].getDouble();
        EXPECT_EQ(bitsOf(c.expected), bitsOf(read)) << token << " read as " << read;
        // The second comparison ties the reference to the hand-written values: if rounded itself
        // were off, this table would show it before the generated tokens rely on it.
        EXPECT_EQ(bitsOf(rounded(token)), bitsOf(read)) << token;
    }

    // Tokens of 14 to 20 digits around every power of ten the quick ways read: the same doubles as
    // std::from_chars, halfway points included.
    std::mt19937_64 random(7);
    for (int n = 0; n < 200000; ++n) {
        const int digits = 14 + static_cast<int>(random() % 7);
        // The first digit is drawn from 1 to 9, so the token has no leading zero and its count of
        // significant digits is the one chosen above.
        std::string token = std::to_string(1 + random() % 9);
        for (int i = 1; i < digits; ++i)
            token += static_cast<char>('0' + random() % 10);
        if (n % 3 == 0)
            token.replace(token.size() - 1, 1, "5"); // more ties among the short ones
        // The position runs from 1 to digits, so at least one digit stands before the point. At
        // the upper end the point comes last, as in "12345678901234.e5", a form that the loose
        // reader and from_chars both take.
        const int point = 1 + static_cast<int>(random() % static_cast<uint64_t>(digits));
        token.insert(static_cast<std::size_t>(point), ".");
        // Exponents run from -30 to 30. With 1 to 20 digits before the point the values stay
        // between 1e-30 and 1e50, so none is out of range and rounded gets its answer from
        // from_chars alone.
        token += "e" + std::to_string(static_cast<int>(random() % 61) - 30);
        const double read = parsed("[" + token + "]")[0].getDouble();
        // An ASSERT ends the test at the first wrong token; one rounding mistake could otherwise
        // be reported many thousands of times.
        ASSERT_EQ(bitsOf(rounded(token)), bitsOf(read)) << token;
    }
}

// Compares the decoded bytes themselves, at the borders where UTF-8 changes length: U+07FF is the
// last character of two bytes and U+0800 the first of three.
TEST(JSONReaderTest, DecodesEscapesToUTF8) {
    struct Case {
        const char* text;
        // A std::string rather than a C string, because two rows contain a zero byte, which would
        // end a C string early.
        std::string bytes;
    };
    const Case cases[] = {
        {R"(["\u00e9"])", "\xC3\xA9"},
        {R"(["\u00E9"])", "\xC3\xA9"},
        {R"(["\u0041\u07FF\u0800"])", "A\xDF\xBF\xE0\xA0\x80"},
        {R"(["\ud83d\ude00"])", "\xF0\x9F\x98\x80"}, // a surrogate pair is one character
        {R"(["\ud83d"])", "\xED\xA0\xBD"},           // a lone surrogate is kept as it stands
        {R"(["\ude00\ud83d"])", "\xED\xB8\x80\xED\xA0\xBD"},
        {"[\"caf\xC3\xA9\"]", "caf\xC3\xA9"},                                     // UTF-8 passes through
        {"[\"\xF4\x8F\xBF\xBF \xEF\xBF\xBF\"]", "\xF4\x8F\xBF\xBF \xEF\xBF\xBF"}, // U+10FFFF, U+FFFF
        {R"(["a\u0000b"])", std::string("a\0b", 3)}, // the zero character is kept
        {R"(["\u0000"])", std::string(1, '\0')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bytes, parsed(c.text)[0].getString()) << c.text;
}

// One text the loose reader must refuse, with the details its ParseError must carry. The text is a
// std::string so that rows can hold zero bytes, with the length given by hand.
struct ErrorCase {
    std::string text;
    const char* reason;
    int line;
    // The excerpt of the text from the place of the error on. It stops at the end of the line,
    // before a zero byte, or after 80 bytes, whichever comes first.
    std::string input;
};

// GoogleTest finds this function through the namespace of its argument, so it has to stay beside
// ErrorCase. Without it the parameter would be printed as the raw bytes of the struct, pointers
// included. PrintToString escapes control and zero bytes, which keeps the test listing readable.
void PrintTo(const ErrorCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.text);
}

// Adds nothing to its base; it gives the parameterized test a suite name and the type of its
// parameter.
class JSONReaderErrorTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(JSONReaderErrorTest, ReportsReasonLineAndExcerpt) {
    const ErrorCase& c = GetParam();
    // Starts with a known value, so that the last check can tell whether a parse that fails half
    // way has touched its target.
    JSON value = "unchanged";
    try {
        value.parse(c.text);
        // FAIL returns from the test body, so a text that was wrongly accepted gives this one
        // message and not a second one about the changed value.
        FAIL() << "no error for " << c.text;
    } catch (const JSON::ParseError& error) {
        EXPECT_EQ(c.reason, error.getReason());
        EXPECT_EQ(c.line, error.getLine());
        EXPECT_EQ(c.input, error.getInput());
        EXPECT_EQ("Parsing JSON failed!\nReason: " + std::string(c.reason) +
                      "\nLine: " + std::to_string(c.line) + "\nInput: \"" + c.input + "\"",
                  error.what());
    }
    EXPECT_EQ(JSON("unchanged"), value);
}

// One bracket and 100 letters. The error is at the first x, and 100 bytes from there are more than
// an excerpt holds, so the row that uses it expects exactly 80.
const std::string LONG_LINE = "[" + std::string(100, 'x');

INSTANTIATE_TEST_SUITE_P(
    Table, JSONReaderErrorTest,
    testing::Values(ErrorCase{"5", "Unexpected character", 1, "5"},
                    ErrorCase{"\"a\"", "Unexpected character", 1, "\"a\""},
                    ErrorCase{"true", "Unexpected character", 1, "true"},
                    ErrorCase{" null", "Unexpected character", 1, "null"},
                    ErrorCase{",[]", "Unexpected character", 1, ",[]"},
                    ErrorCase{"[]]", "Mismatch closing brace/bracket", 1, "]"},
                    ErrorCase{"{} []", "Second root. Only one root allowed", 1, "]"},
                    ErrorCase{"{} x", "Unexpected character", 1, "x"},
                    ErrorCase{"[}", "Mismatch closing brace/bracket", 1, "}"},
                    ErrorCase{"[1,{]}", "Mismatch closing brace/bracket", 1, "]}"},
                    ErrorCase{"[1 :2]", "Unexpected character", 1, ":2]"},
                    ErrorCase{"[1:2]", "Bad integer number", 1, "1:2]"},
                    ErrorCase{"[12a]", "Bad integer number", 1, "12a]"},
                    ErrorCase{"[1-2]", "Bad integer number", 1, "1-2]"},
                    ErrorCase{"[1.5e]", "Bad float number", 1, "1.5e]"},
                    ErrorCase{"[0x1.8p3]", "Bad float number", 1, "0x1.8p3]"},
                    ErrorCase{"[-nan(e)]", "Bad float number", 1, "-nan(e)]"},
                    ErrorCase{"[12,", "Not all objects/arrays have been properly closed", 1, ""},
                    ErrorCase{"[12", "Not all objects/arrays have been properly closed", 1, ""},
                    ErrorCase{"[\"ab", "Not all objects/arrays have been properly closed", 1, ""},
                    ErrorCase{"[tru]", "Unknown identifier", 1, "tru]"},
                    ErrorCase{"[nul", "Unknown identifier", 1, "nul"},
                    ErrorCase{"[nullx]", "Unexpected character", 1, "x]"},
                    ErrorCase{"[\"a\\xb\"]", "Unrecognized escape sequence", 1, "a\\xb\"]"},
                    ErrorCase{"[\"a\\u12G4\"]", "Bad unicode codepoint", 1, "\\u12G4\"]"},
                    ErrorCase{"[\"a\tb\"]", "Control characters not allowed in strings", 1, "a\tb\"]"},
                    ErrorCase{"[\"a\nb\"]", "Control characters not allowed in strings", 1, "a"},
                    ErrorCase{"[\"\xC3\xA9\"] \xC3\xA9", "Unexpected character", 1, "\xC3\xA9"},
                    // Reported instead of being cut or wrapped silently.
                    ErrorCase{"[18446744073709551616]", "Number out of range", 1, "18446744073709551616]"},
                    ErrorCase{"[-9223372036854775809]", "Number out of range", 1, "-9223372036854775809]"},
                    ErrorCase{"[1e400]", "Number out of range", 1, "1e400]"},
                    ErrorCase{"[-1.8e308]", "Number out of range", 1, "-1.8e308]"},
                    // 10^998999: an exponent is counted in full, whatever the digits before it.
                    ErrorCase{"[0." + std::string(1000, '0') + "1e1000000]", "Number out of range", 1,
                              "0." + std::string(78, '0')},
                    // A zero byte ends nothing: where the text begins, inside it or after the document, it is
                    // no token (the excerpt stops before it), and in a string a control character.
                    ErrorCase{std::string(1, '\0'), "Unexpected character", 1, ""},
                    ErrorCase{std::string(" \n\0[]", 5), "Unexpected character", 2, ""},
                    ErrorCase{std::string("{}\0", 3), "Unexpected character", 1, ""},
                    ErrorCase{std::string("{}\0garbage", 10), "Unexpected character", 1, ""},
                    ErrorCase{std::string("{\"a\":1} \n\0{\"a\":2}", 17), "Unexpected character", 2, ""},
                    ErrorCase{std::string("[]\0\0", 4), "Unexpected character", 1, ""},
                    ErrorCase{std::string("[1,\0]", 5), "Unexpected character", 1, ""},
                    ErrorCase{std::string("[\"a\0b\"]", 7), "Control characters not allowed in strings", 1,
                              "a"},
                    ErrorCase{std::string("{\"k\0\":1}", 8), "Control characters not allowed in strings", 1,
                              "k"},
                    ErrorCase{std::string("[\"\\n\0\"]", 7), "Control characters not allowed in strings", 1,
                              "\\n"},
                    // Bytes in strings and keys must be UTF-8; the error is at the first byte that is not.
                    ErrorCase{"[\"a\xFF\"]", "Invalid UTF-8 in string", 1, "\xFF\"]"},
                    ErrorCase{"[\"\x80\"]", "Invalid UTF-8 in string", 1, "\x80\"]"},
                    ErrorCase{"[\"\xC0\xAF\"]", "Invalid UTF-8 in string", 1, "\xC0\xAF\"]"},
                    ErrorCase{"[\"\xE0\x80\xAF\"]", "Invalid UTF-8 in string", 1, "\xE0\x80\xAF\"]"},
                    ErrorCase{"[\"\xED\xA0\xBD\"]", "Invalid UTF-8 in string", 1, "\xED\xA0\xBD\"]"},
                    ErrorCase{"[\"\xF4\x90\x80\x80\"]", "Invalid UTF-8 in string", 1, "\xF4\x90\x80\x80\"]"},
                    ErrorCase{"[\"\xF5\x80\x80\x80\"]", "Invalid UTF-8 in string", 1, "\xF5\x80\x80\x80\"]"},
                    ErrorCase{"[\"\xE2\x82\"]", "Invalid UTF-8 in string", 1, "\xE2\x82\"]"},
                    ErrorCase{"[\"\xE2\x82", "Invalid UTF-8 in string", 1, "\xE2\x82"},
                    ErrorCase{"{\"\xC3\xA9\xC3\":1}", "Invalid UTF-8 in string", 1, "\xC3\":1}"},
                    // Lines: escapes do not count, blank lines before the text do.
                    ErrorCase{"[\n1,\n x]", "Unexpected character", 3, "x]"},
                    ErrorCase{"[\"a\\n\\nb\", x]", "Unexpected character", 1, "x]"},
                    ErrorCase{"\n\n[\n x]", "Unexpected character", 4, "x]"},
                    ErrorCase{"[\r\n1 x\r\n]", "Unexpected character", 2, "x"},
                    ErrorCase{LONG_LINE, "Unexpected character", 1, std::string(80, 'x')}));

TEST(JSONReaderTest, StringBytesAreCheckedWhereverTheyStandInLongRuns) {
    // The reader looks at plain runs many bytes at once: each piece is read after every count of plain
    // bytes from 0 to 40, in a value and in a key, and must give the same value or the same first error as
    // anywhere else. `at` is where the error is reported, counted from the piece; -1 is the string's start.
    struct Case {
        // Written as JSON source, so an escape such as \n counts as two bytes here and in `at`.
        std::string piece; // string content, followed by the closing quote
        std::string value; // the value read, when `reason` is null
        const char* reason;
        int at;
    };
    const char* const INVALID = "Invalid UTF-8 in string";
    const char* const CONTROL = "Control characters not allowed in strings";
    const char* const ESCAPE = "Unrecognized escape sequence";
    // Long enough to put plain bytes well past the piece. It is joined at run time because b is a
    // hex digit: written straight after "\xC3" in one literal it would be taken as part of that
    // escape.
    const std::string filler(20, 'b');
    // Where a piece holds two errors, the one that comes first in the text must be reported, even
    // if both lie in the same stretch of bytes: "\x01\xFF" is a control character error and
    // "\xFF\x01" a UTF-8 error. An offset counts source bytes, so in the row with filler, an
    // escape and \xC3 it is 20 + 2 = 22.
    const Case cases[] = {
        {"\xC3\xA9" + filler, "\xC3\xA9" + filler, nullptr, 0},
        {"\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9\xC3\xA9", nullptr, 0},
        {"\xE2\x82\xAC\xF0\x9F\x98\x80" + filler, "\xE2\x82\xAC\xF0\x9F\x98\x80" + filler, nullptr, 0},
        {"\xC3\xA9\\n\xC3\xA9", "\xC3\xA9\n\xC3\xA9", nullptr, 0},
        {"\\u00e9\xC3\xA9" + filler, "\xC3\xA9\xC3\xA9" + filler, nullptr, 0},
        {"\xC3", "", INVALID, 0},                  // cut by the closing quote
        {"\xC3\\n", "", INVALID, 0},               // cut by an escape
        {"\xC3\x01", "", INVALID, 0},              // cut by a control byte
        {"\xC3" + filler, "", INVALID, 0},         // cut by an ASCII byte
        {"\xC3\xA9\xA9" + filler, "", INVALID, 2}, // a continuation without a lead
        {"\xA9", "", INVALID, 0},
        {"\xC1\xBF", "", INVALID, 0},              // overlong
        {"\xE0\x80\xAF", "", INVALID, 0},          // overlong
        {"\xED\xA0\x80" + filler, "", INVALID, 0}, // an encoded surrogate
        {"\xFF" + filler, "", INVALID, 0},
        {filler + "\\n\xC3", "", INVALID, 22}, // after an escape
        {"\xC3\xA9\x01", "", CONTROL, -1},
        {"\xC3\xA9" + filler + "\x1F", "", CONTROL, -1},
        {"\x01\xFF", "", CONTROL, -1}, // the first error counts
        {"\xFF\x01", "", INVALID, 0},
        {"\\x\xFF", "", ESCAPE, -1},
        {"\xFF\\x", "", INVALID, 0},
        {"\xC3\xA9\\u12G4\xFF", "", "Bad unicode codepoint", 2},
        {"\xC3\\u12G4", "", INVALID, 0},
    };
    for (const Case& c : cases) {
        // 41 successive counts put the piece at every position relative to a block of 8, 16 or 32
        // bytes, and across the border between two blocks.
        for (int plain = 0; plain <= 40; ++plain) {
            const std::string content = std::string(static_cast<std::size_t>(plain), 'a') + c.piece;
            for (const bool asKey : {false, true}) {
                // Both forms put the string's content two bytes in.
                const std::string text = asKey ? "{\"" + content + "\":1}" : "[\"" + content + "\"]";
                JSON value;
                try {
                    value.parse(text);
                    // Reached when the text was accepted, so a row that expects an error stops the
                    // test here.
                    ASSERT_EQ(nullptr, c.reason) << testing::PrintToString(text);
                    const std::string expected = std::string(static_cast<std::size_t>(plain), 'a') + c.value;
                    if (asKey)
                        EXPECT_EQ(1, value.getInt(expected)) << testing::PrintToString(text);
                    else
                        EXPECT_EQ(expected, value[0].getString()) << testing::PrintToString(text);
                } catch (const JSON::ParseError& error) {
                    // Must come before the comparison of reasons: a row that expects a value has a
                    // null reason, and a std::string may not be compared with a null pointer.
                    ASSERT_NE(nullptr, c.reason) << testing::PrintToString(text) << ": " << error.what();
                    // With 3 plain bytes and `at` 22 the excerpt starts at 2 + 25 = 27. Errors
                    // reported at the string's start ignore the plain bytes and stay at 2.
                    const std::size_t offset = 2 + (c.at < 0 ? 0 : static_cast<std::size_t>(plain + c.at));
                    EXPECT_EQ(c.reason, error.getReason()) << testing::PrintToString(text);
                    // substr stops at the end of the text by itself. No piece holds a raw line
                    // break or a zero byte, so 80 bytes is the only other limit on the excerpt.
                    EXPECT_EQ(text.substr(offset, 80), error.getInput()) << testing::PrintToString(text);
                }
            }
        }
    }
}

TEST(JSONReaderTest, LongAndManyStringsKeepEveryByte) {
    // Strings of every length up to a few thousand bytes, one after the other, and single strings far longer
    // than that, as values and as keys: however they fall in the memory the reader writes them to, each
    // reads back whole. Each string is a sequence of pieces taken in turn.
    struct Piece {
        // What is put into the JSON text; `bytes` is what the reader must make of it.
        const char* text;
        const char* bytes;
    };
    struct Case {
        std::vector<Piece> pieces;
        int shortest; // in pieces
        int longest;
        int step;
    };
    const std::vector<Piece> plain = {{"abcdefg", "abcdefg"}};
    // One round of these seven pieces is 41 bytes of source but 27 once read, so the place read
    // from and the place written to drift apart along a string.
    const std::vector<Piece> mixed = {{"x", "x"},
                                      {"\\n", "\n"},
                                      {"\xC3\xA9", "\xC3\xA9"},
                                      {"\\u00e9", "\xC3\xA9"},
                                      {"\\ud83d\\ude00", "\xF0\x9F\x98\x80"},
                                      {"\\\"", "\""},
                                      {"0123456789abcdef", "0123456789abcdef"}};
    // With step 1 each string is one piece longer than the last, from the empty string on. The
    // last row goes 1000, 1997, 2994 and so on up to 29913 pieces, so each of its 30 strings
    // outgrows the one before.
    const Case cases[] = {
        {plain, 0, 600, 1},        // up to 4200 bytes
        {mixed, 0, 900, 1},        // up to about 4500 bytes
        {plain, 40000, 40000, 1},  // one string of 280000 bytes
        {mixed, 60000, 60000, 1},  // one string with escapes of about the same size
        {mixed, 1000, 30000, 997}, // strings longer than anything written before them
    };
    for (const Case& c : cases) {
        std::string array = "[";
        std::string object = "{";
        std::vector<std::string> expected;
        for (int count = c.shortest; count <= c.longest; count += c.step) {
            std::string text;
            std::string bytes;
            for (int i = 0; i < count; ++i) {
                // Adding count shifts the starting piece from one string to the next: with seven
                // pieces, a string of 9 starts at index 2 and one of 10 at index 3. Escapes and
                // plain runs so fall at changing places.
                const Piece& piece = c.pieces[static_cast<std::size_t>(i + count) % c.pieces.size()];
                text += piece.text;
                bytes += piece.bytes;
            }
            const std::string separator = expected.empty() ? "" : ",";
            array += separator + "\"" + text + "\"";
            // The running number makes each key distinct whatever follows it. The reader keeps
            // just the first of two equal keys, so a repeated one would make the member count too
            // small.
            object += separator + "\"" + std::to_string(expected.size()) + ":" + text + "\":\"" + text + "\"";
            expected.push_back(bytes);
        }
        const JSON values = parsed(array + "]");
        const JSON members = parsed(object + "}");
        // Both sizes are settled before the loop indexes by them; a missing element would
        // otherwise make later comparisons meaningless.
        ASSERT_EQ(expected.size(), values.getArray().size());
        ASSERT_EQ(expected.size(), members.getObject().size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(expected[i], values[i].getString()) << i;
            // Looks the member up by its decoded key, so this checks the key's bytes as well as
            // the value's: a damaged key would not be found.
            EXPECT_EQ(expected[i], members.getString(std::to_string(i) + ":" + expected[i])) << i;
        }
    }
}

// Three keys that a comparison ending at a zero byte would confuse; taken as equal, they would
// collapse into one member.
TEST(JSONReaderTest, KeysKeepZeroCharacters) {
    const JSON value = parsed(R"({"k\u0000":1,"k":2,"k\u0000x":3})");
    ASSERT_EQ(3u, value.getObject().size());
    // The length has to be given. Built from the literal alone, the string would end at the zero
    // byte and ask for "k", which holds 2.
    EXPECT_EQ(1, value.getInt(std::string("k\0", 2)));
    EXPECT_EQ(2, value.getInt("k"));
    EXPECT_EQ(3, value.getInt(std::string("k\0x", 3)));
    // Sorted by bytes, a key that is the beginning of another comes first: k, then k with a zero,
    // then that with an x.
    EXPECT_EQ(R"({"k":2,"k\u0000":1,"k\u0000x":3})", value.toString());
}

TEST(JSONReaderTest, WhatItAcceptsIsWrittenBackAsAnEqualValue) {
    const char* const texts[] = {
        R"(["a\u0000b", "\u0000", {"\u0000":"\u0000"}])",
        R"(["\ud83d", "\ude00", "x\ud83dy", "\ud83d\ud83d\ude00", "\ude00\ud83d"])",
        R"({"\ud83d":1, "\ud83d\ude00":2, "\uDBFF\uDFFF":3})",
        R"(["\u00e9\u07FF\u0800\uFFFF\uFFFE\u007F\u0001\u001f"])",
        "[\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\"]",
        R"([1e-400, -1e-400, -0.0, -0, 4.9e-324, 1.7976931348623157e308, -1.7976931348623157e308])",
        R"([9223372036854775807, -9223372036854775808, 9223372036854775808, 18446744073709551615])",
        R"([1e20, 9.223372036854775807e18, 1.8446744073709552e19, 0.1, 1.9, -1.9, 007, -])",
        R"({"a" 1 "b" [1 2,,3,] "":true, "f":{"g":}})",
    };
    for (const char* text : texts) {
        const JSON value = parsed(text);
        for (const bool pretty : {false, true}) {
            const std::string written = value.toString(pretty);
            JSON back;
            // Fatal on purpose: if the written text cannot be read, back holds nothing worth
            // comparing.
            ASSERT_NO_THROW(back.parse(written)) << text << " written as " << written;
            EXPECT_EQ(value, back) << text << " written as " << written;
        }
    }
}

// This error differs from the others: what() names the object by the key it stands under, empty
// for the root, and has no line or excerpt. In the second text the 2 follows a complete member, so
// it has no key, and the object is "outer".
TEST(JSONReaderTest, ValueWithoutKeyFailsWhileConverting) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"{ 1 }", "Parsing JSON failed!\nReason: Object \"\" contains value without key"},
        {R"({"outer":{"k":1 2}})",
         "Parsing JSON failed!\nReason: Object \"outer\" contains value without key"},
    };
    for (const Case& c : cases) {
        try {
            parsed(c.text);
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const JSON::ParseError& error) {
            // Both sides are C strings, and EXPECT_EQ would compare their addresses instead of
            // their characters.
            EXPECT_STREQ(c.message, error.what());
            // The getters are left at zero and empty here, so code that shows an error to a user
            // should take what() and not count on getReason being filled.
            EXPECT_EQ(0, error.getLine());
            EXPECT_EQ("", error.getReason());
            EXPECT_EQ("", error.getInput());
        }
    }
}

TEST(JSONReaderTest, NestingIsLimitedTo512Levels) {
    const auto nested = [](int depth, char open, char close) {
        std::string text(static_cast<std::size_t>(depth), open);
        return text + std::string(static_cast<std::size_t>(depth), close);
    };
    EXPECT_NO_THROW(parsed(nested(512, '[', ']')));
    // Kept in a variable because the loop below walks down it by pointer.
    JSON deepest = parsed(nested(512, '[', ']'));
    int depth = 0;
    for (const JSON* level = &deepest; level->isArray() && !level->getArray().empty(); level = &(*level)[0])
        ++depth;
    // The innermost array is empty and ends the walk, so 512 arrays are 511 steps apart.
    EXPECT_EQ(511, depth);

    // Brackets are counted as they open: the second text has no closing bracket at all, yet the
    // depth must be reported and not the missing ends.
    for (const std::string& text :
         {nested(513, '[', ']'), std::string(100000, '['), nested(100000, '[', ']')}) {
        try {
            parsed(text);
            ADD_FAILURE() << "no error at depth " << text.size();
        } catch (const JSON::ParseError& error) {
            EXPECT_EQ("Objects/arrays nested deeper than 512 levels", error.getReason());
            EXPECT_EQ(text.substr(513 - 1, 80), error.getInput()); // from the bracket one level too deep
        }
    }

    // Nests objects as member values without closing them. Just the type of the exception is
    // checked here, not its reason.
    std::string objects;
    for (int i = 0; i < 100000; ++i)
        objects += "{\"a\":";
    EXPECT_THROW(parsed(objects), JSON::ParseError);
}

// parseStrict refuses much of what parse fills in, such as "[1 2]" or "[007]", but takes any value
// at the top, where parse wants an object or an array.
TEST(JSONReaderTest, StrictReadingTakesTheGrammarAndNothingElse) {
    struct Case {
        std::string text;
        const char* compact; // the value read, written compact; null when the text is refused
        const char* reason;  // why it is refused
    };
    const std::string deepest = std::string(512, '[') + std::string(512, ']');
    const std::string tooDeep = std::string(513, '[') + std::string(513, ']');
    // A row is taken when its reason is null. If compact is null too, as for the text of 512
    // levels, the written form is not compared here. The whole numbers beyond 2^53 show that a
    // real with a whole value is not passed through a double: 90071992547409930e-1 must come out
    // as 9007199254740993, which a double cannot hold.
    const Case cases[] = {
        // Valid edge forms: any value at the top, with blanks around it.
        {"5", "5", nullptr},
        {" \n\"text\"\r\t", R"("text")", nullptr},
        {"null", "null", nullptr},
        {"true", "true", nullptr},
        {"[]", "[]", nullptr},
        {"{}", "{}", nullptr},
        {R"({ "a" : [ 1 , { } , false ] , "b" : null })", R"({"a":[1,{},false],"b":null})", nullptr},
        {"[-0, 0, 0.5, -0.25, 10]", "[0,0,0.5,-0.25,10]", nullptr},
        {"[1E+2, 1e-2, 2E2, -1.5e3]", "[100,0.01,200,-1500]", nullptr},
        {R"("\uD83D\uDE00 \u00e9\n\/")", R"("\uD83D\uDE00 \u00E9\n\/")", nullptr},
        {R"({"a":1,"a":2})", R"({"a":1})", nullptr},
        {deepest, nullptr, nullptr}, // taken; checked below
        // Whole numbers written as reals beyond 2^53 keep every digit.
        {"9007199254740993.0", "9007199254740993", nullptr},
        {"[-9007199254740993.0, 90071992547409930e-1, 18446744073709551615.0]",
         "[-9007199254740993,9007199254740993,18446744073709551615]", nullptr},

        // A lone minus, a leading zero, a point or an exponent without digits.
        {"-", nullptr, "Bad integer number"},
        {R"({"score": -})", nullptr, "Bad integer number"},
        {"[0700]", nullptr, "Bad integer number"},
        {"-01", nullptr, "Bad integer number"},
        {"[01.5]", nullptr, "Bad float number"},
        {"[1.]", nullptr, "Bad float number"},
        {"[1e]", nullptr, "Bad float number"},
        {"[1E+]", nullptr, "Bad float number"},
        {"[.5]", nullptr, "Unexpected character"},
        {"[+1]", nullptr, "Unexpected character"},
        // Colons and commas exactly where the grammar puts them.
        {R"({"score" 700})", nullptr, "Expected a colon after the key"},
        {R"({"a"})", nullptr, "Expected a colon after the key"},
        {R"({"a"::1})", nullptr, "Expected a value"},
        {R"({"a":})", nullptr, "Expected a value"},
        {"[1 2]", nullptr, "Expected a comma or a closing brace/bracket"},
        {R"({"a":1 "b":2})", nullptr, "Expected a comma or a closing brace/bracket"},
        {"[truefalse]", nullptr, "Expected a comma or a closing brace/bracket"},
        {R"(["a":1])", nullptr, "Expected a comma or a closing brace/bracket"},
        {"[1,,2]", nullptr, "Expected a value"},
        {R"({"score":700,,"b":1})", nullptr, "Expected a key in double quotes"},
        {"[,1]", nullptr, "Expected a value"},
        {"[1,]", nullptr, "Expected a value"},
        {R"({"a":1,})", nullptr, "Expected a key in double quotes"},
        {"{,}", nullptr, "Expected a key in double quotes"},
        // Keys in double quotes, strings too.
        {"{a:1}", nullptr, "Unexpected character"},
        {"{1:2}", nullptr, "Expected a key in double quotes"},
        {"{'a':1}", nullptr, "Unexpected character"},
        {"['a']", nullptr, "Unexpected character"},
        // Strings: no raw control byte, only the grammar's escapes.
        {"[\"a\tb\"]", nullptr, "Control characters not allowed in strings"},
        {"\"a\nb\"", nullptr, "Control characters not allowed in strings"},
        {R"(["\x"])", nullptr, "Unrecognized escape sequence"},
        {R"("\'")", nullptr, "Unrecognized escape sequence"},
        {R"(["\u12G4"])", nullptr, "Bad unicode codepoint"},
        // Truncated text.
        {R"({"a":1)", nullptr, "Not all objects/arrays have been properly closed"},
        {R"({"a":)", nullptr, "Not all objects/arrays have been properly closed"},
        {"[1,2", nullptr, "Not all objects/arrays have been properly closed"},
        {R"("abc)", nullptr, "String not closed"},
        {R"({"a)", nullptr, "String not closed"},
        {R"(["a\u00e9)", nullptr, "String not closed"},
        {"tru", nullptr, "Unknown identifier"},
        {"[}", nullptr, "Mismatch closing brace/bracket"},
        // No document at all.
        {"", nullptr, "No JSON value: the text is empty or blank"},
        {" \n\t\r ", nullptr, "No JSON value: the text is empty or blank"},
        // Nothing but blanks after the document.
        {"{} x", nullptr, "Only blanks may follow the document"},
        {"{}{}", nullptr, "Only blanks may follow the document"},
        {"1 2", nullptr, "Only blanks may follow the document"},
        {"null null", nullptr, "Only blanks may follow the document"},
        {"700,,", nullptr, "Only blanks may follow the document"},
        {"[]]", nullptr, "Only blanks may follow the document"},
        {std::string("{}\0", 3), nullptr, "Only blanks may follow the document"},
        // The nesting bound is kept.
        {tooDeep, nullptr, "Objects/arrays nested deeper than 512 levels"},
    };
    for (const Case& c : cases) {
        // Names the row in each failure below. It is cut to 40 bytes because the nesting rows are
        // more than a thousand long.
        SCOPED_TRACE(testing::PrintToString(c.text.substr(0, 40)));
        JSON value = "unchanged";
        if (!c.reason) {
            try {
                value.parseStrict(c.text);
            } catch (const JSON::ParseError& error) {
                ADD_FAILURE() << "refused: " << error.getReason();
                // Skips the checks on the value, which a refused text has not set.
                continue;
            }
            if (c.compact) {
                EXPECT_EQ(c.compact, value.toString());
            }
            // Runs for each row that is taken: the compact form must itself pass the strict
            // grammar and give an equal value.
            EXPECT_EQ(value, JSON().parseStrict(value.toString())) << "what it reads is written back";
            continue;
        }
        try {
            value.parseStrict(c.text);
            ADD_FAILURE() << "taken: " << value.toString();
        } catch (const JSON::ParseError& error) {
            EXPECT_EQ(c.reason, error.getReason());
        }
        // As with parse, a refused text must leave the target as it was.
        EXPECT_EQ(JSON("unchanged"), value);
    }
    // At the greatest depth allowed both readers must build the same value, which stands in for
    // the written form left out of the table.
    EXPECT_EQ(JSON().parse(deepest), JSON().parseStrict(deepest));
    EXPECT_EQ(9007199254740993, JSON().parseStrict("9007199254740993.0").getInt64());
    EXPECT_EQ("\xF0\x9F\x98\x80", JSON().parseStrict(R"("\uD83D\uDE00")").getString());
}

TEST(JSONReaderTest, ParseReplacesTheValueAndReturnsIt) {
    JSON value = JSON::Elements{JSON(1)};
    // Comparing addresses shows that parse returns the object it was called on and not a copy,
    // which is what lets calls be chained, as in JSON().parse(deepest) above.
    EXPECT_EQ(&value, &value.parse(R"({"k":"v"})"));
    EXPECT_EQ(R"({"k":"v"})", value.toString());
}

} // namespace
