/*
 * Covers the text helpers of lang: number texts, ASCII case mapping, trimming, splitting,
 * conversion between UTF-8, UTF-16 and UTF-32, and printf-style formatting. The UTF-8 decoder runs
 * through a table of named cases, valid and faulty. The conversions drop what they cannot
 * represent and carry on with the next character. The last test switches the thread to a locale
 * with a decimal comma to show that number texts stay the same.
 */
#include <climits>
#include <gtest/gtest.h>
#include <lang/Format.h>
#include <lang/String.h>
#include <locale.h>
#include <string>
#include <vector>

namespace {

using lang::string::split;
using lang::string::toUTF16string;
using lang::string::toUTF32string;
using lang::string::toUTF8string;
using lang::string::trim;

TEST(String, NumbersToText) {
    EXPECT_EQ(lang::string::to_string(-7), "-7");
    EXPECT_EQ(lang::string::to_string(INT_MIN), "-2147483648");
    EXPECT_EQ(lang::string::to_string(ULONG_MAX), "18446744073709551615");
    EXPECT_EQ(lang::string::to_string(1.5f), "1.500000");
    EXPECT_EQ(lang::string::to_string(-0.125f), "-0.125000");
    EXPECT_EQ(lang::string::to_string(1e10f), "10000000000.000000");
}

TEST(String, CaseMappingChangesOnlyAsciiLetters) {
    EXPECT_EQ(lang::string::tolower("MiXeD 1-Z \xC3\x89"), "mixed 1-z \xC3\x89");
    EXPECT_EQ(lang::string::toupper("MiXeD 1-z \xC3\xA9"), "MIXED 1-Z \xC3\xA9");
}

TEST(String, TrimRemovesBlanksNewlinesTabsAndReturnsOnly) {
    EXPECT_EQ(trim(" \t\r\n word  two \n"), "word  two");
    EXPECT_EQ(trim(" \t \t"), "");
    EXPECT_EQ(trim(""), "");
    // Form feed and vertical tab stay, though isspace() counts both as white space.
    EXPECT_EQ(trim("page\f"), "page\f");
    EXPECT_EQ(trim("\vx"), "\vx");
}

TEST(String, Split) {
    using Pieces = std::vector<std::string>;
    // Every separator makes a cut, so n of them give n + 1 pieces, empty ones included; an empty
    // separator cuts nothing.
    EXPECT_EQ(split("a..b", "."), (Pieces{"a", "", "b"}));
    EXPECT_EQ(split("", "."), (Pieces{""}));
    EXPECT_EQ(split("a.", "."), (Pieces{"a", ""}));
    EXPECT_EQ(split(".a", "."), (Pieces{"", "a"}));
    EXPECT_EQ(split("no separator", "."), (Pieces{"no separator"}));
    EXPECT_EQ(split("one two  three", " "), (Pieces{"one", "two", "", "three"}));
    EXPECT_EQ(split("a::b::c", "::"), (Pieces{"a", "b", "c"}));
    EXPECT_EQ(split("abc", ""), (Pieces{"abc"}));
}

struct DecodeCase {
    const char* name;
    std::string utf8;
    std::u32string codepoints;

    friend void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }
};

class ToUTF32 : public testing::TestWithParam<DecodeCase> {};

TEST_P(ToUTF32, DecodesValidAndDropsInvalidBytes) {
    EXPECT_EQ(toUTF32string(GetParam().utf8), GetParam().codepoints);
}

// In "ThreeBytes", E2 82 AC carries the bits 2, 02 and 2C, and 0x2000 + 0x80 + 0x2C is 0x20AC. C0
// AF is refused because its value, 0x2F, fits in one byte. The last argument turns the case names
// into test names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToUTF32,
    testing::Values(DecodeCase{"Ascii", "Az", U"Az"}, DecodeCase{"TwoBytes", "\xC3\xA9", {0xE9}},
                    DecodeCase{"ThreeBytes", "\xE2\x82\xAC", {0x20AC}},
                    DecodeCase{"FourBytes", "\xF0\x9F\x98\x80", {0x1F600}},
                    DecodeCase{"StrayContinuationDropped", "\x41\x80\x42", {0x41, 0x42}},
                    DecodeCase{"TruncatedAtEndDropped", "\xE2\x82", {}},
                    // A lead byte whose continuation is missing must not take the next character with it.
                    DecodeCase{"BadLeadKeepsNextCharacter", "\xC3\x41", {0x41}},
                    DecodeCase{"TruncatedInsideKeepsNextCharacters", "\xE2\x82\x41\xC3\xA9", {0x41, 0xE9}},
                    DecodeCase{"OverlongTwoBytesRefused", "\xC0\xAF", {}},
                    DecodeCase{"OverlongNulRefused", "\xC0\x80", {}},
                    DecodeCase{"OverlongThreeBytesRefused", "\xE0\x80\xAF", {}},
                    DecodeCase{"OverlongFourBytesRefused", "\xF0\x80\x80\xAF", {}},
                    DecodeCase{"FiveByteLeadRefused", "\xF8\x88\x80\x80\x80", {}},
                    DecodeCase{"SurrogateAccepted", "\xED\xA0\x80", {0xD800}},
                    DecodeCase{"BeyondUnicodeAccepted", "\xF7\xBF\xBF\xBF", {0x1FFFFF}}),
    [](const testing::TestParamInfo<DecodeCase>& param) { return param.param.name; });

TEST(String, ToUTF16) {
    // 0x1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, go on top of 0xD800 and its lower
    // ten, 0x200, on top of 0xDC00.
    EXPECT_EQ(toUTF16string("\xF0\x9F\x98\x80"), (std::u16string{0xD83D, 0xDE00}));
    EXPECT_EQ(toUTF16string("a\xC3\xA9"), (std::u16string{0x61, 0xE9}));
    EXPECT_EQ(toUTF16string("\xC3\x41"), (std::u16string{0x41}));
    EXPECT_EQ(toUTF16string("\xF4\x90\x80\x80x"), (std::u16string{'x'})); // U+110000 has no UTF-16 form
}

TEST(String, ToUTF8) {
    EXPECT_EQ(toUTF8string({0x1F600}), "\xF0\x9F\x98\x80");
    EXPECT_EQ(toUTF8string({'a', 0xE9, 0x20AC}), "a\xC3\xA9\xE2\x82\xAC");
    // The four-byte form holds 21 bits and 0x200000 needs 22, so it is dropped.
    EXPECT_EQ(toUTF8string({0x200000}), "");
    EXPECT_EQ(toUTF8string({0xD800}), "\xED\xA0\x80");
}

TEST(String, UTF8RoundTripsEveryCodePoint) {
    std::u32string all;
    // Includes zero and the surrogates, which the encoder and the decoder both let through.
    for (char32_t c = 0; c <= 0x10FFFF; ++c)
        all.push_back(c);
    EXPECT_EQ(toUTF32string(toUTF8string(all)), all);
}

TEST(String, StrprintfRendersLongTextWhole) {
    const std::string word(1000, 'w');
    EXPECT_EQ(lang::strprintf("<%s|%d>", word.c_str(), 42), "<" + word + "|42>");
}

// Declared apart from the definition since GCC takes a trailing attribute only on a declaration;
// it makes the compiler check the arguments against the format.
std::string renderInto(std::string out, const char* format, ...) __attribute__((format(printf, 2, 3)));

std::string renderInto(std::string out, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int length = lang::vstrprintf(out, format, arguments);
    va_end(arguments);
    EXPECT_EQ(length, static_cast<int>(out.size()));
    return out;
}

TEST(String, VstrprintfUsesAndReplacesCurrentContent) {
    EXPECT_EQ(renderInto(std::string(64, 'x'), "%s-%d", "short", 1), "short-1");
    EXPECT_EQ(renderInto("ab", "%s-%d", "longer than two", 2), "longer than two-2");
    EXPECT_EQ(renderInto("", "%.3f", 0.5), "0.500");
}

// A locale whose decimal point is a comma, if the machine has one.
locale_t commaLocale() {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE", "fr_FR"}) {
        // newlocale() gives null for a name that is not installed, and the next one is tried. The
        // caller has to free the result.
        if (locale_t locale = newlocale(LC_ALL_MASK, name, locale_t()))
            return locale;
    }
    return locale_t();
}

TEST(String, NumberTextIgnoresTheLocale) {
    const locale_t comma = commaLocale();
    if (!comma)
        GTEST_SKIP() << "no locale with a decimal comma installed";
    const locale_t previous = uselocale(comma);

    EXPECT_EQ(lang::strprintf("%.2f", 1.5), "1.50");
    EXPECT_EQ(lang::string::to_string(1.5f), "1.500000");
    EXPECT_EQ(lang::Format("{0} {0,0.0}", 2.5).format(), "2.5 2.5");

    // The locale must be out of use before it is freed. The checks above are EXPECT, not ASSERT,
    // so a failed one still gets here.
    uselocale(previous);
    freelocale(comma);
}

} // namespace
