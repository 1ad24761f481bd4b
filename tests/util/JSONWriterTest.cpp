/*
 * Checks the text written for JSON values: compact and tab-indented layout, ASCII escapes in
 * strings and keys, and the digits of numbers. Tables pair a value with its exact text, and two
 * tests parse the text again to show what survives the round trip. Numbers are checked a second
 * time against expectedText, a model built on printf, over a large set of random doubles. The last
 * test drives the writer directly, without a JSON value.
 */
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <util/JSON.h>
#include <util/JSONWriter.h>
#include <vector>

namespace {

using util::JSON;

/// The Object {"a":1,"b":[true,null],"c":""}, members inserted out of order.
JSON example() {
    JSON value;
    value["c"] = "";
    value["b"][0] = true;
    value["b"][1] = JSON();
    value["a"] = 1;
    return value;
}

TEST(JSONWriterTest, CompactFormHasNoBlanks) {
    EXPECT_EQ(R"({"a":1,"b":[true,null],"c":""})", example().toString(false));
    EXPECT_EQ("null", JSON().toString());
    EXPECT_EQ("true", JSON(true).toString());
    EXPECT_EQ("{}", JSON(JSON::Members()).toString());
    EXPECT_EQ("[]", JSON(JSON::Elements()).toString());
}

TEST(JSONWriterTest, IndentedFormUsesTabs) {
    EXPECT_EQ("{\n\t\"a\": 1,\n\t\"b\": [\n\t\ttrue,\n\t\tnull\n\t],\n\t\"c\": \"\"\n}",
              example().toString(true));
    // An empty container still gets its inner line, which then holds just the tab.
    EXPECT_EQ("{\n\t\n}", JSON(JSON::Members()).toString(true));
    EXPECT_EQ("[\n\t\n]", JSON(JSON::Elements()).toString(true));
    EXPECT_EQ("false", JSON(false).toString(true));
}

// Characters above U+FFFF are written as a surrogate pair. For U+1F600, 0x10000 is taken off,
// leaving 0xF600; its upper ten bits, 0x3D, give D83D and its lower ten, 0x200, give DE00.
TEST(JSONWriterTest, StringsAreEscapedToASCII) {
    struct Case {
        // A std::string, because the row with a zero byte needs an explicit length: a plain
        // literal would end at that byte.
        std::string text;
        const char* written; // between the quotes
    };
    const Case cases[] = {
        {"a\"b", R"(a\"b)"},
        {"\n\t/", R"(\n\t\/)"},
        {"\\\b\f\r", R"(\\\b\f\r)"},
        {std::string("\x01\x1F\x7F", 3), R"(\u0001\u001F\u007F)"},
        {"\xC3\xA9", R"(\u00E9)"},
        {"\xF0\x9F\x98\x80", R"(\uD83D\uDE00)"},
        {std::string("a\0b", 3), R"(a\u0000b)"},
        {"\xF4\x8F\xBF\xBF", R"(\uDBFF\uDFFF)"},
        // A byte that is not part of a UTF-8 character becomes U+FFFD, one for each.
        {"a\xFF"
         "b",
         R"(a\uFFFDb)"},
        {"\x80", R"(\uFFFD)"},
        {"\xC0\xAF", R"(\uFFFD\uFFFD)"},
        {"\xE2\x82", R"(\uFFFD\uFFFD)"},
        {"\xE2\x82x", R"(\uFFFD\uFFFDx)"},
        {"\xF4\x90\x80\x80", R"(\uFFFD\uFFFD\uFFFD\uFFFD)"},
        {"\xC3\xA9\xFE\xC3\xA9", R"(\u00E9\uFFFD\u00E9)"},
        // The form the reader gives a lone surrogate is written as its escape...
        {"\xED\xA0\xBD", R"(\uD83D)"},
        {"\xED\xB8\x80\xED\xA0\xBD", R"(\uDE00\uD83D)"},
        // ...but not a high one right before a low one, which would read back as one character.
        {"\xED\xA0\xBD\xED\xB8\x80", R"(\uFFFD\uFFFD\uFFFD\uDE00)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ("\"" + std::string(c.written) + "\"", JSON(c.text).toString()) << c.text;
}

TEST(JSONWriterTest, KeysAreEscapedLikeStrings) {
    JSON value;
    value["a\"b"] = 1;
    value["back\\slash"] = 2;
    value["\xC3\xA9"] = 3;
    value["line\nfeed"] = 4;
    EXPECT_EQ(R"({"a\"b":1,"back\\slash":2,"line\nfeed":4,"\u00E9":3})", value.toString());

    JSON back;
    // The indented text goes back in, so this also shows that the added tabs and line feeds do not
    // change the value.
    back.parse(value.toString(true));
    EXPECT_EQ(value, back);
    EXPECT_EQ(1, back.getInt("a\"b"));
}

TEST(JSONWriterTest, KeysThatAreNotUTF8StayApart) {
    JSON value;
    value["a"] = 1;
    value["a\xFF"] = 2;
    value["\xED\xA0\xBD\xED\xB8\x80"] = 3;
    value["\xF0\x9F\x98\x80"] = 4;
    const std::string text = value.toString();
    EXPECT_EQ(R"({"a":1,"a\uFFFD":2,"\uFFFD\uFFFD\uFFFD\uDE00":3,"\uD83D\uDE00":4})", text);

    JSON back;
    back.parse(text);
    EXPECT_EQ(4u, back.getObject().size());
    // The keys stay apart but are not restored: the byte 0xFF comes back as U+FFFD, which is EF BF
    // BD in UTF-8.
    EXPECT_EQ(2, back.getInt("a\xEF\xBF\xBD"));
}

// A whole number that fits 64 bits, signed or unsigned, is written with all its digits, so 1e18
// has no exponent while 1e20 has one.
TEST(JSONWriterTest, NumbersKeepTheirValue) {
    struct Case {
        JSON number;
        const char* written;
    };
    const Case cases[] = {
        {JSON(100), "100"},
        {JSON(-3), "-3"},
        {JSON(0.5), "0.5"},
        {JSON(0.1), "0.1"},
        {JSON(1.0 / 3.0), "0.3333333333333333"},
        {JSON(-0.0), "-0"},
        {JSON(1e20), "1e+20"},
        {JSON(1e21), "1e+21"},
        {JSON(1e-7), "1e-07"},
        {JSON(123456.789), "123456.789"},
        // All digits of integers beyond 2^53.
        {JSON(int64_t{1000000000000000001}), "1000000000000000001"},
        {JSON(int64_t{9007199254740993}), "9007199254740993"},
        {JSON(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
        {JSON(std::numeric_limits<int64_t>::max()), "9223372036854775807"},
        {JSON(std::numeric_limits<uint64_t>::max()), "18446744073709551615"},
        {JSON(0x1p63), "9223372036854775808"},
        {JSON(1e18), "1000000000000000000"},
        // Doubles that 16 digits cannot hold get 17.
        {JSON(0.1 + 0.2), "0.30000000000000004"},
        {JSON(0x1p60 + 0x1p8), "1152921504606847232"},
        {JSON(1.2345678901234567e300), "1.2345678901234567e+300"},
        // JSON has no NaN nor infinity.
        {JSON(std::nan("")), "null"},
        {JSON(HUGE_VAL), "null"},
        {JSON(-HUGE_VAL), "null"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.written, c.number.toString()) << c.written;

    JSON object;
    object["x"] = std::nan("");
    EXPECT_EQ(R"({"x":null})", object.toString());
}

/// The text of a Number made from `real`, by the rule the writer follows: the integer form when it holds the
/// value exactly, else "%.16g" when it reads back as the same double, else "%.17g".
std::string expectedText(double real) {
    if (!std::isfinite(real))
        return "null";
    // getInt64() truncates, stops at a limit or keeps unsigned bits, so the result counts only if
    // converting it back gives `real` again, as the next checks ask. Negative zero equals 0 but
    // would lose its sign, so it goes on to "%.16g", which writes "-0".
    const int64_t integer = JSON(real).getInt64();
    if (real == static_cast<double>(integer) && !(integer == 0 && std::signbit(real)))
        return std::to_string(integer);
    // 2^63 reads as the int64 minimum; taken as unsigned, the same bits are 9223372036854775808,
    // which equals `real`.
    if (integer < 0 && real == static_cast<double>(static_cast<uint64_t>(integer)))
        return std::to_string(static_cast<uint64_t>(integer));
    char text[40];
    std::snprintf(text, sizeof text, "%.16g", real);
    if (std::strtod(text, nullptr) != real)
        std::snprintf(text, sizeof text, "%.17g", real);
    return text;
}

TEST(JSONWriterTest, NumbersFollowThePrintfFormsForAnyDouble) {
    // The fixed seed gives the same sequence in each run, so a failure can be repeated.
    std::mt19937_64 random(20240614);
    std::vector<double> values = {0.5,
                                  -0.0,
                                  5e-324,
                                  2.2250738585072014e-308,
                                  1e-5,
                                  0.0001,
                                  9.999999999999999e22,
                                  1e15 + 0.5,
                                  0.30000000000000004,
                                  4503599627370495.5,
                                  1.7976931348623157e308};
    for (int i = 0; i < 100000; ++i) {
        uint64_t bits = random();
        double any;
        std::memcpy(&any, &bits, sizeof any);
        values.push_back(any); // any double, subnormals included
        // Decimals as data files hold them, and values just beside them.
        const double decimal = static_cast<double>(static_cast<int64_t>(random() % 20000001) - 10000000) /
                               std::pow(10.0, static_cast<double>(random() % 12));
        values.push_back(decimal);
        // A neighbour of a short decimal may need the 17-digit form: the double after 0.1 is
        // 0.10000000000000002.
        values.push_back(std::nextafter(decimal, HUGE_VAL));
        // The shift leaves 53 bits, which a double holds exactly; ldexp then scales them by a
        // power of two from -100 to 99.
        values.push_back(
            std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 200) - 100));
    }
    for (const double value : values)
        ASSERT_EQ(expectedText(value), JSON(value).toString()) << value;
}

TEST(JSONWriterTest, AKeyGivenOutsideAnObjectIsWritten) {
    util::JSONWriter writer(false);
    writer.startArray("list");
    // The Number is handed over in both forms, real 1.5 and integer 1. The integer does not hold
    // the value, so the real form is written, and the empty key leaves no trace in the text.
    writer.visit("", 1.5, 1);
    writer.visit("named", std::string("x"));
    writer.endArray();
    EXPECT_EQ(R"("list":[1.5,"named":"x"])", writer.getText());
}

} // namespace
