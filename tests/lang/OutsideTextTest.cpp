#include <gtest/gtest.h>
#include <lang/log/OutsideText.h>
#include <string>

namespace {

struct Case {
    const char* what;
    std::string text;
    std::string shown;
};

TEST(OutsideTextTest, EscapesWhatWouldChangeTheLineAndKeepsTheRest) {
    const Case cases[] = {
        {"plain text", "Track 7", "Track 7"},
        {"quotes and backslashes", "a\"b\\c", "a\\\"b\\\\c"},
        {"line breaks and a forged record", "x\n[ERROR]: forged\r", "x\\n[ERROR]: forged\\r"},
        {"short escapes", "\t\b\f", "\\t\\b\\f"},
        {"ESC, BEL, DEL and a zero byte", std::string("\x1B[2J\x07\x7F\0z", 8),
         "\\u001B[2J\\u0007\\u007F\\u0000z"},
        {"a C1 control (CSI)", "\xC2\x9B" "31m", "\\u009B31m"},
        {"characters of other scripts", "\xC3\xA9t\xC3\xA9 \xF0\x9F\x8F\x81",
         "\xC3\xA9t\xC3\xA9 \xF0\x9F\x8F\x81"},
        {"bytes that are not UTF-8", "\xFF\xFE", "\\xFF\\xFE"},
        {"a truncated character", "a\xE2\x82", "a\\xE2\\x82"},
        {"an overlong form", "\xC0\xAF", "\\xC0\\xAF"},
        {"a surrogate's three-byte form", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
        {"empty", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lang::log::outside(c.text), c.shown) << c.what;
}

TEST(OutsideTextTest, CutsLongTextAtTheBoundAndGivesItsFullSize) {
    const std::string key(1 << 20, 'k');
    const std::string shown = lang::log::outside(key);
    EXPECT_EQ(shown, std::string(lang::log::OUTSIDE_TEXT_BOUND, 'k') + "... (1048576 bytes)");

    // An escape or a character is never cut in two: the cut comes before the one that would cross the bound.
    EXPECT_EQ(lang::log::outside("ab\n", 3), "ab... (3 bytes)");
    EXPECT_EQ(lang::log::outside("a\xC3\xA9", 2), "a... (3 bytes)");
    EXPECT_EQ(lang::log::outside("abc", 3), "abc");
}

} // namespace
