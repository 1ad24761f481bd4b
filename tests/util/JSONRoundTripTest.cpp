/*
 * Checks that a util::JSON value survives being written by toString() and read back by parse(), in
 * compact and pretty form. Two tests draw trees from RandomTrees and compare them with the tree
 * read back, with what nlohmann::json reads, and with the text a JSONWriter gathers through
 * visit(). The other two join random pieces into long strings, one starting from values, the other
 * from raw JSON text paired with its expected decoding. Fixed seeds make a failing case come up
 * again on the next run.
 */
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <lang/String.h>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <util/JSON.h>
#include <util/JSONWriter.h>

namespace {

using util::JSON;

/// Random values of every type, with the corners that text forms tend to lose.
class RandomTrees {
public:
    explicit RandomTrees(unsigned seed) : m_random(seed) {}

    /// An Array or an Object (the only roots JSON text may have), `depth` levels deep at most.
    JSON root(int depth) {
        JSON value;
        // A fresh value is Null, so at least one tree is drawn. The depth must be at least 1: at
        // 0, tree() yields only scalars and this loop would not end.
        while (!value.isArray() && !value.isObject())
            value = tree(depth);
        return value;
    }

    JSON tree(int depth) {
        // At depth 0 the bound of 5 limits the draw to cases 0 to 4, which do not recurse. Strings
        // hold two of the numbers, so they come twice as often as each other kind.
        switch (below(depth > 0 ? 7 : 5)) {
        case 0:
            return JSON();
        case 1:
            return JSON(below(2) == 1);
        case 2:
            return number();
        case 3:
        case 4:
            return JSON(text());
        case 5: {
            JSON::Elements elements;
            for (int i = below(6); i > 0; --i)
                elements.push_back(tree(depth - 1));
            return JSON(std::move(elements));
        }
        default: {
            JSON::Members members;
            // The count is drawn once, 0 to 5, so empty objects occur. A key drawn twice
            // overwrites its earlier member, leaving fewer members than were drawn.
            for (int i = below(6); i > 0; --i)
                members[text()] = tree(depth - 1);
            return JSON(std::move(members));
        }
        }
    }

private:
    // The distribution includes both ends, hence bound - 1: below(2) gives 0 or 1. The bound must
    // be at least 1.
    int below(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(m_random); }

    JSON number() {
        switch (below(6)) {
        case 0: // any signed 64-bit integer
            return JSON(static_cast<int64_t>(m_random()));
        case 1: // any unsigned 64-bit integer
            return JSON(static_cast<uint64_t>(m_random()));
        case 2: // small integers
            return JSON(below(2001) - 1000);
        case 3: { // any finite double
            double value;
            do {
                // Subnormals and negative zero can come up too. Infinity and NaN are drawn again:
                // JSON has no number for them, and NaN does not equal itself.
                const uint64_t bits = m_random();
                std::memcpy(&value, &bits, sizeof value);
            } while (!std::isfinite(value));
            return JSON(value);
        }
        case 4: // integral doubles near and past 2^53, 2^63 and 2^64
            // The shift leaves 53 bits, which a double holds exactly, and scaling by 2^40 to 2^59
            // only moves the exponent, so the value is a whole number below 2^112.
            return JSON(std::ldexp(static_cast<double>(m_random() >> 11), below(20) + 40));
        default:
            return JSON(std::uniform_real_distribution<double>(-1e6, 1e6)(m_random));
        }
    }

    /// UTF-8 of random code points from all planes (no zero, no surrogates).
    std::string text() {
        std::u32string codepoints;
        for (int i = below(12); i > 0; --i) {
            char32_t codepoint;
            switch (below(4)) {
            case 0:
                codepoint = static_cast<char32_t>(1 + below(127)); // ASCII, control characters included
                break;
            case 1:
                // The sum ends at 0xD7FF, just before the surrogates; the next case resumes after
                // them at 0xE000.
                codepoint = static_cast<char32_t>(0x80 + below(0xD800 - 0x80));
                break;
            case 2:
                codepoint = static_cast<char32_t>(0xE000 + below(0x10000 - 0xE000));
                break;
            default:
                codepoint = static_cast<char32_t>(0x10000 + below(0x110000 - 0x10000));
                break;
            }
            codepoints += codepoint;
        }
        return lang::string::toUTF8string(codepoints);
    }

    // A tree depends on the seed and on the draws before it, so adding or removing a draw changes
    // the trees that follow.
    std::mt19937_64 m_random;
};

/// Whether an independent strict reader finds the same strings and numbers in the text.
void expectSameAsStrictReader(const JSON& value, const nlohmann::json& other) {
    switch (value.getType()) {
    case JSON::TYPE_NULL:
        EXPECT_TRUE(other.is_null());
        break;
    case JSON::TYPE_BOOL:
        EXPECT_EQ(value.getBool(), other.get<bool>());
        break;
    case JSON::TYPE_NUMBER:
        // Compared as doubles, so integers beyond 2^53 that round to the same double pass here.
        EXPECT_EQ(value.getDouble(), other.get<double>());
        break;
    case JSON::TYPE_STRING:
        EXPECT_EQ(value.getString(), other.get<std::string>());
        break;
    case JSON::TYPE_ARRAY:
        // A failed ASSERT leaves only this call, not its callers, but keeps the loop from indexing
        // past the shorter array.
        ASSERT_EQ(value.getArray().size(), other.size());
        for (std::size_t i = 0; i < other.size(); ++i)
            expectSameAsStrictReader(value[i], other[i]);
        break;
    case JSON::TYPE_OBJECT:
        ASSERT_EQ(value.getObject().size(), other.size());
        for (const auto& [key, member] : value.getObject()) {
            // Must come before other[key], which on a const nlohmann::json requires the key to
            // exist. With equal sizes, finding each key means the key sets match.
            ASSERT_TRUE(other.contains(key));
            expectSameAsStrictReader(member, other[key]);
        }
        break;
    }
}

TEST(JSONRoundTripTest, RandomTreesReadBackEqualInBothForms) {
    RandomTrees random(20240611);
    for (int i = 0; i < 1000; ++i) {
        const JSON value = random.root(4);
        for (const bool pretty : {false, true}) {
            const std::string text = value.toString(pretty);
            JSON back;
            ASSERT_NO_THROW(back.parse(text)) << text;
            ASSERT_EQ(value, back) << text;
            ASSERT_EQ(text, back.toString(pretty));
            ASSERT_TRUE(nlohmann::json::accept(text)) << text;
        }
        // Only the compact text is compared by content; the pretty one is just checked for valid
        // syntax above.
        const nlohmann::json strict = nlohmann::json::parse(value.toString());
        expectSameAsStrictReader(value, strict);
    }
}

TEST(JSONRoundTripTest, ToStringWritesWhatTheWriterWrites) {
    RandomTrees random(20240615);
    for (int i = 0; i < 300; ++i) {
        const JSON built = random.root(4);
        JSON read;
        read.parse(built.toString());
        // The cast gives both pointers one type, which the braced list needs.
        for (const JSON* value : {&built, static_cast<const JSON*>(&read)}) {
            for (const bool pretty : {false, true}) {
                util::JSONWriter writer(pretty);
                value->visit("", writer);
                ASSERT_EQ(writer.getText(), value->toString(pretty));
            }
        }
    }
}

TEST(JSONRoundTripTest, LongStringsReadBackWhateverTheyHold) {
    // Runs of plain text broken by escapes and multi-byte characters at every offset, in strings long
    // enough to grow the reader's buffers.
    std::mt19937 random(20240616);
    // The zero byte needs the count constructor: a "\0" literal would convert to an empty string.
    const std::string pieces[] = {"plain text ",
                                  "\"",
                                  "\\",
                                  "/",
                                  "\n",
                                  std::string(1, '\0'),
                                  "\x1F",
                                  "\xC3\xA9",
                                  "\xE2\x82\xAC",
                                  "\xF0\x9F\x98\x80",
                                  "0123456789abcdef"};
    for (int i = 0; i < 500; ++i) {
        std::string text;
        for (int n = static_cast<int>(random() % 80); n > 0; --n)
            text += pieces[random() % std::size(pieces)];
        JSON value;
        // The same text is tried as part of a key and as a value. The prefix keeps this key from
        // ever being "list".
        value["key " + text] = text;
        value["list"][0] = text;
        for (const bool pretty : {false, true}) {
            JSON back;
            back.parse(value.toString(pretty));
            ASSERT_EQ(value, back) << value.toString();
        }
    }
}

TEST(JSONRoundTripTest, LongTextsOfRawUTF8AndEscapesRead) {
    std::mt19937 random(20240617);
    struct Piece {
        const char* text; // as it stands in JSON text
        std::string value;
    };
    // The surrogate pair decodes as 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, the same four UTF-8
    // bytes as the raw piece.
    const Piece pieces[] = {{"plain ", "plain "},
                            {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
                            {"\xE2\x82\xAC", "\xE2\x82\xAC"},
                            {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
                            {"\\\"", "\""},
                            {"\\n", "\n"},
                            {"\\u00e9", "\xC3\xA9"},
                            {"\\ud83d\\ude00", "\xF0\x9F\x98\x80"},
                            {"\\/", "/"},
                            {"0123456789abcdef", "0123456789abcdef"}};
    for (int i = 0; i < 500; ++i) {
        std::string text;
        std::string value;
        for (int n = static_cast<int>(random() % 60); n > 0; --n) {
            const Piece& piece = pieces[random() % std::size(pieces)];
            text += piece.text;
            value += piece.value;
        }
        const JSON read = [&] {
            JSON parsedValue;
            parsedValue.parse("{\"" + text + "\":[\"" + text + "\"]}");
            return parsedValue;
        }();
        // The decoded text is both the key looked up and the element expected, so keys and strings
        // must decode alike.
        ASSERT_EQ(value, read.getArray(value)[0].getString()) << text;
    }
}

} // namespace
