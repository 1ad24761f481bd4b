/*
 * Checks Base16 encoding and decoding against fixed texts, with a round trip over all 256 byte
 * values and exact messages for refused input.
 */
#include <gtest/gtest.h>
#include <lang/Exception.h>
#include <string>
#include <util/Base16.h>

namespace {

TEST(Base16Test, EncodesUpperCaseHighHalfFirst) {
    // The length is passed explicitly because the leading zero byte would otherwise end the string
    // at once.
    EXPECT_EQ("000FA5FF", util::Base16::encode(std::string("\x00\x0F\xA5\xFF", 4)));
    EXPECT_EQ("", util::Base16::encode(""));
}

TEST(Base16Test, EveryByteValueSurvivesTheRoundTrip) {
    std::string bytes;
    for (int value = 0; value < 256; ++value) {
        bytes += static_cast<char>(value);
    }
    const std::string text = util::Base16::encode(bytes);
    EXPECT_EQ(512u, text.size());
    EXPECT_EQ(std::string::npos, text.find_first_not_of("0123456789ABCDEF"));
    EXPECT_EQ(bytes, util::Base16::decode(text));
}

TEST(Base16Test, Decodes) {
    const struct {
        const char* text;
        // A std::string, not a C string, since the expected bytes may contain zero.
        std::string bytes;
    } cases[] = {
        {"000FA5FF", std::string("\x00\x0F\xA5\xFF", 4)},
        {"", ""},
        {"4 1\r\n42", "AB"}, // blanks and line breaks anywhere, even inside a byte
        {"41=42", "AB"},     // "=" between whole bytes
        {" \r\n=", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.bytes, util::Base16::decode(c.text));
    }
}

// The bad character is reported as an unsigned byte value, so 0xC3 appears as 195. The position of
// an incomplete block counts digits and skips blanks: in "41 4 " the lone 4 is the fourth
// character, but the message says 2.
TEST(Base16Test, DecodeRejects) {
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"4a", "BaseN::decode: Bad character in input: 97"}, // lower case is outside the alphabet
        {"\t41", "BaseN::decode: Bad character in input: 9"},
        {"41\xC3\xA9", "BaseN::decode: Bad character in input: 195"},
        {"414", "BaseN::decode: Incomplete block in input at 2"}, // a trailing odd digit is not dropped
        {"41 4 ", "BaseN::decode: Incomplete block in input at 2"},
        {"4=142", "BaseN::decode: Incomplete block in input at 0"}, // nor one cut short by "="
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            util::Base16::decode(c.text);
            ADD_FAILURE() << "no exception";
        } catch (const lang::Exception& e) {
            EXPECT_STREQ(c.message, e.what());
        }
    }
}

} // namespace
