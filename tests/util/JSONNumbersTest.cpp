#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <util/JSON.h>
#include <util/JSONNumbers.h>

namespace {

using util::BadNumber;
using util::JSON;

JSON documentOf(const std::string& text) {
    JSON document;
    document.parse(text);
    return document;
}

TEST(JSONNumbersTest, IntegersAreReadOnlyInsideTheirRange) {
    struct Case {
        const char* text;
        bool accepted;
        int64_t value;
    };
    const Case cases[] = {
        {R"({"n": 7})", true, 7},
        {R"({"n": -2147483648})", true, -2147483648LL},
        {R"({"n": 2147483647})", true, 2147483647},
        {R"({"n": 2147483648})", false, 0},
        {R"({"n": -2147483649})", false, 0},
        {R"({"n": 4294967303})", false, 0}, // would wrap to 7
        {R"({"n": 1e10})", false, 0},
        {R"({"n": 1e300})", false, 0},
        {R"({"n": -1e300})", false, 0},
        {R"({"n": 18446744073709551615})", false, 0},
        {R"({"n": 2.9})", true, 2},
        {R"({"n": -2.9})", true, -2},
        {R"({"n": "7"})", false, 0},
        {R"({"n": null})", false, 0},
        {R"({"m": 7})", false, 0},
        {R"([7])", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const JSON document = documentOf(c.text);
        if (c.accepted) {
            EXPECT_EQ(util::readInt32(document, "n"), c.value);
        } else {
            EXPECT_THROW(util::readInt32(document, "n"), BadNumber);
        }
    }
}

TEST(JSONNumbersTest, TheRefusalNamesTheMemberAndItsCause) {
    const JSON document = documentOf(R"({"score": 4294967303, "level": "high"})");
    try {
        util::readInteger(document, "score", 0, 100);
        FAIL() << "no exception";
    } catch (const BadNumber& e) {
        EXPECT_EQ(e.getMember(), "score");
        EXPECT_STREQ(e.what(), "\"score\" is out of range");
    }
    try {
        util::readReal(document, "level", 0, 1e9);
        FAIL() << "no exception";
    } catch (const BadNumber& e) {
        EXPECT_STREQ(e.what(), "\"level\" is missing or not a number");
    }
    // Caught as any other failure of a document.
    EXPECT_THROW(util::readInt32(document, "missing"), JSON::JSONException);
}

TEST(JSONNumbersTest, RealsAreFiniteAndInsideTheirRange) {
    const JSON document = documentOf(R"({"a": 2.5, "b": 1e300, "c": -1})");
    EXPECT_DOUBLE_EQ(util::readReal(document, "a", 0, 10), 2.5);
    EXPECT_THROW(util::readReal(document, "b", 0, 1e10), BadNumber);
    EXPECT_THROW(util::readReal(document, "c", 0, 10), BadNumber);
}

TEST(JSONNumbersTest, FitsInTellsTheRangeOfAType) {
    EXPECT_TRUE(util::fitsIn<int32_t>(std::numeric_limits<int32_t>::max()));
    EXPECT_FALSE(util::fitsIn<int32_t>(int64_t{std::numeric_limits<int32_t>::max()} + 1));
    EXPECT_FALSE(util::fitsIn<uint32_t>(-1));
    EXPECT_TRUE(util::fitsIn<uint32_t>(std::numeric_limits<uint32_t>::max()));
    EXPECT_TRUE(util::fitsIn<int64_t>(std::numeric_limits<int64_t>::min()));
    EXPECT_TRUE(util::fitsIn<int32_t>(-5));
    EXPECT_FALSE(util::fitsIn<int32_t>(int64_t{std::numeric_limits<int32_t>::min()} - 1));
}

} // namespace
