#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <util/JSON.h>
#include <util/JSONNumbers.h>
#include <util/JSONWriter.h>
#include <utility>
#include <vector>

namespace {

using util::BadMember;
using util::JSON;

constexpr int64_t INT64_HIGH = std::numeric_limits<int64_t>::max();
constexpr int64_t INT64_LOW = std::numeric_limits<int64_t>::min();

JSON documentOf(const std::string& text) {
    JSON document;
    document.parse(text);
    return document;
}

/// The text of the refusal of member "n" of `text` read as an integer in [min, max]; "" when it reads, and
/// then `value` holds it.
std::string refusalOf(const std::string& text, int64_t min, int64_t max, int64_t& value) {
    try {
        value = util::readInteger(documentOf(text), "n", min, max);
        return "";
    } catch (const BadMember& e) {
        EXPECT_EQ(e.getMember(), "n");
        return e.what();
    }
}

TEST(JSONNumbersTest, IntegersAreReadOnlyWholeAndInsideTheirRange) {
    struct Case {
        const char* text;
        int64_t min;
        int64_t max;
        const char* refusal; // "" when it reads
        int64_t value;
    };
    constexpr int64_t LOW = std::numeric_limits<int32_t>::min();
    constexpr int64_t HIGH = std::numeric_limits<int32_t>::max();
    const Case cases[] = {
        {R"({"n": 7})", LOW, HIGH, "", 7},
        {R"({"n": -2147483648})", LOW, HIGH, "", LOW},
        {R"({"n": 2147483647})", LOW, HIGH, "", HIGH},
        {R"({"n": 2147483648})", LOW, HIGH, "\"n\" is out of range", 0},
        {R"({"n": -2147483649})", LOW, HIGH, "\"n\" is out of range", 0},
        {R"({"n": 4294967303})", LOW, HIGH, "\"n\" is out of range", 0}, // would wrap to 7
        {R"({"n": 1e10})", LOW, HIGH, "\"n\" is out of range", 0},
        {R"({"n": -1})", 0, HIGH, "\"n\" is out of range", 0},
        // A real with no fraction is a whole number; one with a fraction is never cut to one.
        {R"({"n": 12.0})", LOW, HIGH, "", 12},
        {R"({"n": 1.2e1})", LOW, HIGH, "", 12},
        {R"({"n": -0.0})", 0, HIGH, "", 0},
        {R"({"n": 12.5})", LOW, HIGH, "\"n\" is not a whole number", 0},
        {R"({"n": 0.5})", LOW, HIGH, "\"n\" is not a whole number", 0},
        {R"({"n": -2.9})", LOW, HIGH, "\"n\" is not a whole number", 0},
        {R"({"n": 1e-300})", LOW, HIGH, "\"n\" is not a whole number", 0},
        // The whole 64-bit range reads exactly, up to its last integers, which no double holds.
        {R"({"n": 9223372036854775807})", INT64_LOW, INT64_HIGH, "", INT64_HIGH},
        {R"({"n": 9223372036854775296})", INT64_LOW, INT64_HIGH, "", INT64_HIGH - 511},
        {R"({"n": -9223372036854775808})", INT64_LOW, INT64_HIGH, "", INT64_LOW},
        {R"({"n": 9223372036854775807})", INT64_LOW, INT64_HIGH - 1, "\"n\" is out of range", 0},
        {R"({"n": 9223372036854775808})", INT64_LOW, INT64_HIGH, "\"n\" is out of range", 0},
        {R"({"n": 18446744073709551615})", INT64_LOW, INT64_HIGH, "\"n\" is out of range", 0},
        {R"({"n": 9.3e18})", INT64_LOW, INT64_HIGH, "\"n\" is out of range", 0},
        {R"({"n": -9.3e18})", INT64_LOW, INT64_HIGH, "\"n\" is out of range", 0},
        {R"({"n": 1e300})", INT64_LOW, INT64_HIGH, "\"n\" is out of range", 0},
        {R"({"n": -1e300})", INT64_LOW, INT64_HIGH, "\"n\" is out of range", 0},
        // Another type is never a number, whatever it spells.
        {R"({"n": "7"})", LOW, HIGH, "\"n\" is not a number", 0},
        {R"({"n": true})", LOW, HIGH, "\"n\" is not a number", 0},
        {R"({"n": [7]})", LOW, HIGH, "\"n\" is not a number", 0},
        {R"({"n": null})", LOW, HIGH, "\"n\" is not a number", 0},
        {R"({"m": 7})", LOW, HIGH, "\"n\" is missing", 0},
        {R"([7])", LOW, HIGH, "\"n\" is missing", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int64_t value = 0;
        EXPECT_EQ(refusalOf(c.text, c.min, c.max, value), c.refusal);
        if (*c.refusal == '\0') {
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST(JSONNumbersTest, TheIntegerPartOfANumberDropsItsFractionOnly) {
    struct Case {
        const char* text;
        bool accepted;
        int64_t value;
    };
    const Case cases[] = {
        {R"({"n": 2.9})", true, 2},
        {R"({"n": -2.9})", true, -2},
        {R"({"n": -0.5})", true, 0},
        {R"({"n": 1797242400.75})", true, 1797242400},
        {R"({"n": 9223372036854775807})", true, INT64_HIGH},
        {R"({"n": -9223372036854775808})", true, INT64_LOW},
        {R"({"n": 9223372036854775808})", false, 0},
        {R"({"n": 9.3e18})", false, 0},
        {R"({"n": -1e300})", false, 0},
        {R"({"n": "2"})", false, 0},
        {R"({"m": 2})", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const JSON document = documentOf(c.text);
        if (c.accepted) {
            EXPECT_EQ(util::readIntegerPart(document, "n", INT64_LOW, INT64_HIGH), c.value);
        } else {
            EXPECT_THROW(util::readIntegerPart(document, "n", INT64_LOW, INT64_HIGH), BadMember);
        }
    }
}

/// The texts that hold `number` as member "n", and whether each is read strictly: a document read
/// strictly (as a reply is), loosely (as the program's own files are), and loosely through the tree path
/// (a value without a key in an object sends the reader there; it lies in a repeat of "n", which is dropped).
std::vector<std::pair<std::string, bool>> textsOf(const std::string& number) {
    return {{R"({"n": )" + number + "}", true},
            {R"({"n": )" + number + "}", false},
            {R"({"n": )" + number + R"(, "n": {0}})", false}};
}

/// The number of `text` as member "n" of each document of textsOf, read as it says.
std::vector<JSON> readingsOf(const std::string& number) {
    std::vector<JSON> readings;
    for (const auto& [text, strict] : textsOf(number)) {
        readings.push_back(strict ? JSON().parseStrict(text) : documentOf(text));
    }
    return readings;
}

/// The reason the reader gives for refusing each document of textsOf, in the same order.
std::vector<std::string> parseRefusalsOf(const std::string& number) {
    std::vector<std::string> reasons;
    for (const auto& [text, strict] : textsOf(number)) {
        try {
            strict ? JSON().parseStrict(text) : documentOf(text);
            reasons.emplace_back();
        } catch (const JSON::ParseError& e) {
            reasons.push_back(e.getReason());
        }
    }
    return reasons;
}

/// What a checked read gives: the value, or the cause of its refusal.
template <class Read>
std::string outcomeOf(Read read) {
    try {
        return std::to_string(read());
    } catch (const BadMember& e) {
        return e.getCause();
    }
}

TEST(JSONNumbersTest, WholenessAndTheWholePartComeFromTheTextAsWritten) {
    const std::string notWhole = "is not a whole number";
    const std::string outOfRange = "is out of range";
    const std::string unread = "Number out of range"; // the reader refuses the text itself
    // Beyond what a double shows: a fraction that rounds to a whole double, and exponents whose digits
    // outnumber any bound a reading may count to.
    const std::string tinyFraction = "0." + std::string(998, '0') + "1"; // 1,000 digits
    const std::string millionZeros(1000000, '0');
    struct Case {
        std::string text;
        std::string integer; // readInteger: the value, or the cause of the refusal
        std::string part;    // readIntegerPart
    };
    const Case cases[] = {
        {tinyFraction, notWhole, "0"},
        {"1e-400", notWhole, "0"},
        {"-1e-400", notWhole, "0"},
        {"0.99999999999999999999", notWhole, "0"},
        {"-0.99999999999999999999", notWhole, "0"},
        {"9007199254740993.5", notWhole, "9007199254740993"},
        {"-9007199254740993.5", notWhole, "-9007199254740993"},
        {"9007199254740991.9", notWhole, "9007199254740991"},
        {"9223372036854775807.5", notWhole, "9223372036854775807"},
        {"-9223372036854775808.5", notWhole, "-9223372036854775808"},
        {"-9223372036854775809.5", notWhole, outOfRange},
        {"18446744073709551616.5", notWhole, outOfRange},
        {"1e300", outOfRange, outOfRange},
        {"-0.5", notWhole, "0"},
        {"0.5e-1" + millionZeros, notWhole, "0"},
        {"0." + millionZeros + "9007199254740993e1000016", "9007199254740993", "9007199254740993"},
        {"1.5e" + millionZeros + "1", "15", "15"},
        // Whole numbers as written, whatever the form.
        {"12.0", "12", "12"},
        {"1e2", "100", "100"},
        {"1.5e1", "15", "15"},
        {"-0", "0", "0"},
        {"-0.0", "0", "0"},
        {"1200e-2", "12", "12"},
        {"9007199254740993.000", "9007199254740993", "9007199254740993"},
        // The ends of the 64-bit ranges, just inside, at and just outside, written plainly, with ".0" and
        // with an exponent. Below -2^63, the whole numbers down to -9223372036854776832 have the double
        // -2^63, and from 2^63 on they read as unsigned integers: only the text tells them from INT64_MIN
        // and INT64_MAX.
        {"1", "1", "1"},
        {"1.0", "1", "1"},
        {"0.1e1", "1", "1"},
        {"0", "0", "0"},
        {"0.0", "0", "0"},
        {"0e0", "0", "0"},
        {"-1", "-1", "-1"},
        {"-1.0", "-1", "-1"},
        {"-0.1e1", "-1", "-1"},
        {"-9223372036854775807", "-9223372036854775807", "-9223372036854775807"},
        {"-9223372036854775807.0", "-9223372036854775807", "-9223372036854775807"},
        {"-9.223372036854775807e18", "-9223372036854775807", "-9223372036854775807"},
        {"-9223372036854775808", "-9223372036854775808", "-9223372036854775808"},
        {"-9223372036854775808.0", "-9223372036854775808", "-9223372036854775808"},
        {"-9.223372036854775808e18", "-9223372036854775808", "-9223372036854775808"},
        {"-9223372036854775809", unread, unread},
        {"-9223372036854775809.0", outOfRange, outOfRange},
        {"-9.223372036854775809e18", outOfRange, outOfRange},
        {"-92233720368547758090e-1", outOfRange, outOfRange},
        {"-9223372036854776832.0", outOfRange, outOfRange}, // the last whose double is -2^63
        {"-9223372036854776833.0", outOfRange, outOfRange},
        {"9223372036854775806", "9223372036854775806", "9223372036854775806"},
        {"9223372036854775806.0", "9223372036854775806", "9223372036854775806"},
        {"9.223372036854775806e18", "9223372036854775806", "9223372036854775806"},
        {"9223372036854775807", "9223372036854775807", "9223372036854775807"},
        {"9223372036854775807.0", "9223372036854775807", "9223372036854775807"},
        {"9.223372036854775807e18", "9223372036854775807", "9223372036854775807"},
        {"9223372036854775808", outOfRange, outOfRange},
        {"9223372036854775808.0", outOfRange, outOfRange},
        {"9.223372036854775808e18", outOfRange, outOfRange},
        {"18446744073709551614", outOfRange, outOfRange},
        {"18446744073709551614.0", outOfRange, outOfRange},
        {"1.8446744073709551614e19", outOfRange, outOfRange},
        {"18446744073709551615", outOfRange, outOfRange},
        {"18446744073709551615.0", outOfRange, outOfRange},
        {"1.8446744073709551615e19", outOfRange, outOfRange},
        {"18446744073709551616", unread, unread},
        {"18446744073709551616.0", outOfRange, outOfRange},
        {"1.8446744073709551616e19", outOfRange, outOfRange},
    };
    constexpr int64_t LOW = std::numeric_limits<int64_t>::min();
    constexpr int64_t HIGH = std::numeric_limits<int64_t>::max();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size() > 40 ? c.text.substr(0, 40) + "…" : c.text);
        if (c.integer == unread) {
            for (const std::string& reason : parseRefusalsOf(c.text)) {
                EXPECT_EQ(reason, unread);
            }
            continue;
        }
        for (const JSON& document : readingsOf(c.text)) {
            EXPECT_EQ(outcomeOf([&] { return util::readInteger(document, "n", LOW, HIGH); }), c.integer);
            EXPECT_EQ(outcomeOf([&] { return util::readIntegerPart(document, "n", LOW, HIGH); }), c.part);
            // The real form stays the nearest double, its sign too (an integer token has no -0).
            const double nearest = std::strtod(c.text.c_str(), nullptr);
            EXPECT_EQ(document.getDouble("n"), nearest);
            if (c.text.find_first_of(".e") != std::string::npos) {
                EXPECT_EQ(std::signbit(document.getDouble("n")), std::signbit(nearest));
            }
            // Written and read again, the number reads the same; a JSONWriter writes it alike.
            util::JSONWriter writer(false);
            document.visit("", writer);
            EXPECT_EQ(writer.getText(), document.toString());
            const JSON again = documentOf(document.toString());
            EXPECT_EQ(again, document) << document.toString();
            EXPECT_EQ(outcomeOf([&] { return util::readInteger(again, "n", LOW, HIGH); }), c.integer);
            EXPECT_EQ(outcomeOf([&] { return util::readIntegerPart(again, "n", LOW, HIGH); }), c.part);
        }
    }
}

TEST(JSONNumbersTest, AFractionStaysOneWhereverItsValueGoes) {
    struct Case {
        const char* text;
        int64_t part;
    };
    const Case cases[] = {
        {"1e-400", 0},
        {"-0.99999999999999999999", 0},
        {"9007199254740993.5", 9007199254740993},
        {"-9223372036854775808.5", std::numeric_limits<int64_t>::min()},
    };
    // Each way gives a document {"n": the number} whose number went through another copy or move.
    using Way = JSON (*)(const std::string& number);
    const std::pair<const char*, Way> ways[] = {
        {"a copy out of a parsed tree",
         [](const std::string& number) {
             const JSON parsed = documentOf("[" + number + "]");
             JSON document = JSON::Members();
             document["n"] = parsed[0];
             return document;
         }},
        {"a move out of a parsed tree",
         [](const std::string& number) {
             JSON parsed = documentOf(R"({"n": )" + number + "}");
             JSON document = JSON::Members();
             document["n"] = std::move(parsed["n"]);
             return document;
         }},
        {"a copy of the whole tree",
         [](const std::string& number) {
             const JSON parsed = documentOf(R"({"n": )" + number + ", \"m\": [1]}");
             return JSON(parsed);
         }},
        {"a patch",
         [](const std::string& number) {
             JSON document = documentOf(R"({"n": 1})");
             document.patch(documentOf(R"({"n": )" + number + "}"));
             return document;
         }},
        {"a strict document of the number alone",
         [](const std::string& number) {
             JSON document = JSON::Members();
             document["n"] = JSON().parseStrict(number);
             return document;
         }},
    };
    constexpr int64_t LOW = std::numeric_limits<int64_t>::min();
    constexpr int64_t HIGH = std::numeric_limits<int64_t>::max();
    for (const Case& c : cases) {
        for (const auto& [way, make] : ways) {
            SCOPED_TRACE(std::string(c.text) + " through " + way);
            const JSON document = make(c.text);
            EXPECT_EQ(outcomeOf([&] { return util::readInteger(document, "n", LOW, HIGH); }),
                      "is not a whole number");
            EXPECT_EQ(util::readIntegerPart(document, "n", LOW, HIGH), c.part);
        }
    }
}

TEST(JSONNumbersTest, AnOptionalIntegerIsAbsentOnlyWhenMissingOrNull) {
    struct Case {
        const char* text;
        bool present;
        bool refused;
    };
    const Case cases[] = {
        {R"({"n": 3})", true, false},     {R"({"n": 3.0})", true, false}, {R"({})", false, false},
        {R"({"n": null})", false, false}, {R"([3])", false, false},       {R"({"n": "3"})", false, true},
        {R"({"n": 3.5})", false, true},   {R"({"n": -3})", false, true},  {R"({"n": {}})", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const JSON document = documentOf(c.text);
        if (c.refused) {
            EXPECT_THROW(util::readOptionalInteger(document, "n", 0, 10), BadMember);
            continue;
        }
        const std::optional<int64_t> read = util::readOptionalInteger(document, "n", 0, 10);
        EXPECT_EQ(read.has_value(), c.present);
        if (c.present) {
            EXPECT_EQ(*read, 3);
        }
    }
}

TEST(JSONNumbersTest, TheRefusalIsAFailureOfTheDocument) {
    const JSON document = documentOf(R"({"score": 4294967303})");
    try {
        util::readInt32(document, "score");
        FAIL() << "no exception";
    } catch (const BadMember& e) {
        EXPECT_EQ(e.getMember(), "score");
        EXPECT_STREQ(e.what(), "\"score\" is out of range");
    }
    // Caught as any other failure of a document.
    EXPECT_THROW(util::readInt32(document, "missing"), JSON::JSONException);
}

TEST(JSONNumbersTest, RealsAreFiniteNumbersInsideTheirRange) {
    struct Case {
        JSON value;
        const char* refusal; // "" when it reads
    };
    const Case cases[] = {
        {JSON(2.5), ""},
        {JSON(10), ""},
        {JSON(1e300), "\"r\" is out of range"},
        {JSON(-1), "\"r\" is out of range"},
        {JSON(std::numeric_limits<double>::infinity()), "\"r\" is out of range"},
        {JSON(-std::numeric_limits<double>::infinity()), "\"r\" is out of range"},
        {JSON(std::nan("")), "\"r\" is out of range"},
        {JSON("2.5"), "\"r\" is not a number"},
        {JSON(), "\"r\" is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toString());
        JSON document = JSON::Members();
        document["r"] = c.value;
        try {
            const double read = util::readReal(document, "r", 0, 10);
            EXPECT_STREQ(c.refusal, "");
            EXPECT_EQ(read, c.value.getDouble());
        } catch (const BadMember& e) {
            EXPECT_STREQ(e.what(), c.refusal);
        }
    }
    EXPECT_THROW(util::readReal(JSON::Members(), "r", 0, 10), BadMember);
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
