/*
 * Compares the escaped form of text with tables of expected results. outside() also escapes quotes
 * and backslashes and cuts long text at a bound, while printable() leaves those two alone, has no
 * bound and keeps one final line feed. isPrintable() has to agree with printable(): it is true
 * exactly where the text would come back unchanged. The last test tries every byte value at many
 * places of a longer record.
 */
#include <gtest/gtest.h>
#include <lang/log/OutsideText.h>
#include <string>

namespace {

// what names the row in a failure message; the texts are std::string so that they can hold zero
// bytes.
struct Case {
    const char* what;
    std::string text;
    std::string shown;
};

TEST(OutsideTextTest, EscapesWhatWouldChangeTheLineAndKeepsTheRest) {
    // A literal is split where a digit follows a hex escape, since \x9B31 would be read as one
    // longer escape. The explicit length 8 keeps the zero byte and the z after it.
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
    // The bound counts bytes as shown: the escape above would bring "ab" to 4 of 3, and the
    // two-byte character here would bring "a" to 3 of 2. The size in brackets is that of the whole
    // input.
    EXPECT_EQ(lang::log::outside("a\xC3\xA9", 2), "a... (3 bytes)");
    // Text that exactly fills the bound is not cut, so no size follows.
    EXPECT_EQ(lang::log::outside("abc", 3), "abc");
}

TEST(PrintableTest, EscapesWhatWouldChangeTheLineAndLeavesAPlainRecordAsItIs) {
    const std::string plain =
        "[INFO] (App): Loaded \"data/a b.json\" from C:\\dir in 12 ms; \xC3\xA9t\xC3\xA9 \xF0\x9F\x8F\x81\n";
    // Only the line feed that ends the record survives: "a\r\n\n" keeps its last one and shows the
    // other as an escape.
    const Case cases[] = {
        {"a plain record, quotes, backslashes and other scripts included", plain, plain},
        {"a record without its line feed", "[INFO]: saved", "[INFO]: saved"},
        {"a long record: no bound", std::string(1 << 16, 'k') + "\n", std::string(1 << 16, 'k') + "\n"},
        {"a line feed alone", "\n", "\n"},
        {"a forged record after a line break", "[INFO]: a\n[ERROR]: forged\n",
         "[INFO]: a\\n[ERROR]: forged\n"},
        {"a carriage return and a second final line feed", "a\r\n\n", "a\\r\\n\n"},
        {"short escapes", "\t\b\f", "\\t\\b\\f"},
        {"ESC, BEL, DEL and a zero byte", std::string("\x1B[2J\x07\x7F\0z\n", 9),
         "\\u001B[2J\\u0007\\u007F\\u0000z\n"},
        {"a C1 control (CSI)", "\xC2\x9B" "31m", "\\u009B31m"},
        {"the last C1 control and the first character after them", "\xC2\x9F\xC2\xA0", "\\u009F\xC2\xA0"},
        {"bytes that are not UTF-8", "\xFF\xFE\n", "\\xFF\\xFE\n"},
        {"a truncated character before the line feed", "a\xE2\x82\n", "a\\xE2\\x82\n"},
        {"an overlong form", "\xC0\xAF", "\\xC0\\xAF"},
        {"a surrogate's three-byte form", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lang::log::printable(c.text), c.shown) << c.what;
        EXPECT_EQ(lang::log::isPrintable(c.text), c.text == c.shown) << c.what;
    }
}

TEST(PrintableTest, FindsEveryByteThatNeedsAnEscapeWhereverItStandsInALongRecord) {
    // Plain text is checked sixteen, then eight bytes at a time, then byte by byte: each byte value at each
    // place of a record of 29 bytes (16 + 8 + 5) is seen as it would be alone.
    constexpr std::size_t SIZE = 29;
    for (int value = 0; value < 256; ++value) {
        const auto byte = static_cast<unsigned char>(value);
        // A byte from 0x80 up is not valid UTF-8 without its partner bytes, so it is escaped here
        // though it would be kept inside a whole character.
        const bool escaped = byte < 0x20 || byte == 0x7F || byte >= 0x80; // alone among ASCII letters
        for (std::size_t at = 0; at + 1 < SIZE; ++at) {
            std::string record(SIZE, 'a'); // the last is never the byte: a final line feed stays as it is
            record[at] = static_cast<char>(byte);
            ASSERT_EQ(lang::log::isPrintable(record), !escaped) << "byte " << value << " at " << at;
            // An escape is longer than the byte it replaces, so a grown record means something was
            // escaped.
            ASSERT_EQ(lang::log::printable(record).size() > record.size(), escaped)
                << "byte " << value << " at " << at;
        }
    }
}

} // namespace
