/*
 * Checks the JSON value type through its public calls: how a number answers reads in several C++
 * types, which reads throw and with what text, how indexing for writing grows a value, and how
 * equality, copying, patching and removal behave. Inputs mostly come from parsed() on a short
 * literal and results are often compared through toString(), so a change in the reader or the
 * writer can fail tests here as well. Tables of cases hold the expected values, and messageOf
 * yields the text of the exception type named. The tests share no state and can run in any order.
 */
#include <cmath>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <io/ByteArrayInputStream.h>
#include <limits>
#include <string>
#include <support/ExceptionMessage.h>
#include <support/JSONText.h>
#include <util/JSON.h>

namespace {

using support::messageOf;
using support::parsed;
using util::JSON;

// Each row states both forms of one number. The integer form truncates toward zero, so -2.9 gives
// -2, and stops at the nearest limit when the double is far out of range, so 1e20 gives the int64
// maximum. 2^63 still fits 64 unsigned bits and keeps them, which read as signed are the int64
// minimum.
TEST(JSONTest, NumberFormsFollowHowTheNumberWasMade) {
    struct Case {
        const char* name;
        JSON value;
        double real;
        int64_t integer;
    };
    const Case cases[] = {
        {"double truncated toward zero", JSON(2.9), 2.9, 2},
        {"negative double truncated toward zero", JSON(-2.9), -2.9, -2},
        {"int", JSON(-7), -7.0, -7},
        {"int64 beyond 2^53 stays exact", JSON(int64_t{1000000000000000001}), 1e18, 1000000000000000001},
        {"uint64 keeps its bits", JSON(std::numeric_limits<uint64_t>::max()), 0x1p64, -1},
        {"double 2^63 keeps its unsigned bits", JSON(0x1p63), 0x1p63, std::numeric_limits<int64_t>::min()},
        {"double beyond 2^64", JSON(1e20), 1e20, std::numeric_limits<int64_t>::max()},
        {"double below -2^63", JSON(-1e20), -1e20, std::numeric_limits<int64_t>::min()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JSON::TYPE_NUMBER, c.value.getType());
        EXPECT_EQ(c.real, c.value.getDouble());
        EXPECT_EQ(c.integer, c.value.getInt64());
    }
    EXPECT_EQ(0, JSON(std::nan("")).getInt64());
    // 4294967297 is 2^32 + 1: getInt() keeps the low 32 bits, here 1, and does not stop at the int
    // limit as getInt64() does at its own.
    EXPECT_EQ(1, JSON(int64_t{4294967297}).getInt());
    EXPECT_EQ(7.0, JSON(7).getDouble());
    EXPECT_EQ(std::numeric_limits<uint64_t>::max(), JSON(std::numeric_limits<uint64_t>::max()).getUInt64());
    EXPECT_FLOAT_EQ(0.1f, JSON(0.1).getFloat());
}

// Rounding decides what is in range. 0x1.ffffffp127 lies exactly halfway between the largest
// float, 0x1.fffffep127, and 2^128; the tie goes to the even side, 2^128, which no float holds.
// The double one step below the tie still rounds down to the largest float.
TEST(JSONTest, FloatReadsRefuseNumbersBeyondTheFloatRange) {
    const std::string range = ", -3.4028235e+38 to 3.4028235e+38";
    struct Case {
        double real;
        const char* message; // null when the read gives a float
    };
    const Case cases[] = {
        {1e39, "Number 1e+39 is outside the float range"},
        {-1e39, "Number -1e+39 is outside the float range"},
        {1.7976931348623157e308, "Number 1.7976931348623157e+308 is outside the float range"},
        {0x1.ffffffp127, "Number 3.4028235677973366e+38 is outside the float range"}, // rounds up
        {0x1.fffffefffffffp127, nullptr}, // rounds down to the largest float
        {3.4028234663852886e38, nullptr},
        {-3.4028234663852886e38, nullptr},
        {1e-60, nullptr},    // underflow is no error: the float is 0
        {HUGE_VAL, nullptr}, // infinity is the value itself
    };
    for (const Case& c : cases) {
        if (c.message) {
            EXPECT_EQ(c.message + range, messageOf<JSON::OutOfRange>([&] { JSON(c.real).getFloat(); }));
        } else {
            // Rows that throw stay out of this branch, since C++ leaves the cast of a finite
            // double beyond the float range undefined.
            EXPECT_EQ(static_cast<float>(c.real), JSON(c.real).getFloat()) << c.real;
        }
    }
    EXPECT_THROW(parsed("[1e39]").getFloat(0), JSON::JSONException);
    EXPECT_THROW(parsed(R"({"x":-1e39})").getFloat("x"), JSON::JSONException);
}

TEST(JSONTest, AssignmentReplacesTheWholeValue) {
    JSON value = "text";
    value = true;
    EXPECT_TRUE(value.getBool());
    value = 12;
    EXPECT_EQ(12, value.getInt());
    value = std::string("s");
    EXPECT_EQ("s", value.getString());
    value = JSON::Elements{JSON(1), JSON("x")};
    EXPECT_EQ(2u, value.getArray().size());
    // A member whose value is null still counts as present for has().
    value = JSON::Members{{"k", JSON()}};
    EXPECT_TRUE(value.has("k"));
    value = JSON();
    EXPECT_TRUE(value.isNull());
}

TEST(JSONTest, TypedReadsNeverConvertAndNameBothTypes) {
    const JSON number = 1;
    const JSON boolean = true;
    const JSON null;
    const JSON object = parsed(R"({"n":1})");
    const JSON array = parsed("[1,2]");
    const JSON mixed = parsed(R"([1,"x"])");
    struct Case {
        const char* message;
        std::function<void()> action;
    };
    const Case badTypes[] = {
        {"Expected type: Bool, got: Number", [&] { number.getBool(); }},
        {"Expected type: String, got: Null", [&] { null.getString(); }},
        {"Expected type: Number, got: Bool", [&] { boolean.getInt(); }},
        {"Expected type: Array, got: Object", [&] { object.getArray(); }},
        {"Expected type: Object, got: Array", [&] { array.get("x"); }},
        {"Expected type: Bool, got: Number", [&] { object.getBool("n"); }},
        {"Expected type: Number, got: String", [&] { mixed.getFloat(1); }},
        {"Expected type: Array, got: Number", [&] { number.getFloat(0); }},
        {"Expected type: Object, got: Null",
         [&] {
             // Indexing turns a Null into a container, but remove() on a Null throws.
             JSON copy;
             copy.remove("x");
         }},
        {"Expected type: Object, got: Number",
         [&] {
             JSON copy = 1;
             copy["x"];
         }},
        {"Expected type: Array, got: String",
         [&] {
             JSON copy = "s";
             copy[0];
         }},
    };
    for (const Case& c : badTypes)
        EXPECT_EQ(c.message, messageOf<JSON::BadType>(c.action));

    EXPECT_EQ("Key \"x\" not found", messageOf<JSON::KeyNotFound>([&] { object.get("x"); }));
    EXPECT_EQ("Key \"x\" not found", messageOf<JSON::KeyNotFound>([&] {
                  JSON copy = object;
                  copy.getString("x");
              }));
    // `array` is const, so an index past the end throws; on a modifiable Array the same index
    // would add elements.
    EXPECT_EQ("Index 3 out of bounds, size: 2", messageOf<JSON::IndexOutOfBounds>([&] { array[3]; }));
    EXPECT_EQ("Index 2 out of bounds, size: 2",
              messageOf<JSON::IndexOutOfBounds>([&] { array.getFloat(2); }));
    EXPECT_EQ("", std::string(JSON::typeName(static_cast<JSON::Type>(9))));

    // One catch survives every failure.
    EXPECT_THROW(array[3], JSON::JSONException);
    EXPECT_THROW(object.get("x"), lang::Exception);
}

TEST(JSONTest, ModifiableIndexingBuildsThePathItNames) {
    JSON value;
    // value["a"] makes the Null an Object and adds "a" as Null, and ["b"] then does the same to
    // that member.
    value["a"]["b"] = 5;
    EXPECT_EQ(5, value.get("a").getInt("b"));

    JSON array;
    array[3] = "last";
    ASSERT_EQ(4u, array.getArray().size());
    EXPECT_TRUE(array[0].isNull());
    EXPECT_EQ("last", array[3].getString());

    JSON two = parsed("[1,2]");
    // Index 3 on two elements makes the size 4, so index 2 is filled with null.
    two[3] = 4;
    EXPECT_EQ("[1,2,null,4]", two.toString());
}

TEST(JSONTest, TestsNeverThrow) {
    const JSON object = parsed(R"({"b":true,"n":1,"s":"","a":[],"o":{},"z":null})");
    EXPECT_TRUE(object.has("z"));
    EXPECT_TRUE(object.hasBool("b"));
    EXPECT_TRUE(object.hasNumber("n"));
    EXPECT_TRUE(object.hasString("s"));
    EXPECT_TRUE(object.hasArray("a"));
    EXPECT_TRUE(object.hasObject("o"));
    EXPECT_FALSE(object.hasNumber("s"));
    EXPECT_FALSE(object.has("x"));
    // None of these is an Object, so has() answers false where get() would throw BadType. The
    // String and the Array both hold the text "x", which must not pass for a key.
    for (const JSON& other : {JSON("x"), JSON(), parsed(R"(["x"])")}) {
        EXPECT_FALSE(other.has("x"));
        EXPECT_FALSE(other.hasString("x"));
    }
}

TEST(JSONTest, RemoveErasesOnlyAnExistingMember) {
    JSON value = parsed(R"({"a":1,"b":2})");
    value.remove("x");
    EXPECT_EQ(R"({"a":1,"b":2})", value.toString());
    value.remove("a");
    EXPECT_EQ(R"({"b":2})", value.toString());
}

// Bytes compare as unsigned: 'B' (0x42) comes before 'a' (0x61), the prefix "a" before "ab", and
// 0xC3 after the ASCII letters. Compared as signed values, 0xC3 would come first.
TEST(JSONTest, MembersAreOrderedByTheBytesOfTheirKeys) {
    JSON value;
    for (const char* key : {"b", "\xC3\xA9", "a", "ab", "B"})
        value[key] = 0;
    std::string keys;
    for (const auto& [key, member] : value.getObject())
        keys += key + " ";
    EXPECT_EQ("B a ab b \xC3\xA9 ", keys);
}

TEST(JSONTest, EqualityComparesValues) {
    JSON first;
    first["x"] = 1;
    first["y"] = "s";
    JSON second;
    second["y"] = "s";
    second["x"] = 1;
    EXPECT_EQ(first, second);
    EXPECT_NE(parsed("[1,2]"), parsed("[2,1]"));
    EXPECT_EQ(JSON(2), parsed("[2.0]")[0]);
    EXPECT_NE(parsed("[2.5]")[0], parsed("[2.7]")[0]); // same integer form, other real form
    EXPECT_NE(JSON(int64_t{1000000000000000001}), JSON(int64_t{1000000000000000000})); // same real form
    // Both forms alike, but only one has a whole part in the 64-bit range.
    EXPECT_NE(parsed("[-9223372036854775809.0]")[0], parsed("[-9223372036854775808]")[0]);
    EXPECT_NE(parsed("[-9223372036854775809.0]")[0], JSON(-0x1p63));
    // Doubles just below -2^63 are 2048 apart, so the second text, 1024 below it, is a tie that
    // rounds to -2^63 like the first. Both texts lie outside the 64-bit range, so nothing tells
    // them apart.
    EXPECT_EQ(parsed("[-9223372036854775809.0]")[0], parsed("[-9223372036854776832.0]")[0]);
    const JSON nan = std::nan("");
    // Both sides are the same object, so equality must not take a shortcut through the address.
    EXPECT_NE(nan, nan);
    EXPECT_NE(JSON(1), JSON(true));
    EXPECT_EQ(JSON(), JSON());
}

TEST(JSONTest, CopiesAreDeepAndIndependent) {
    JSON original = parsed(R"({"list":[1,{"k":"v"}]})");
    JSON copy = original;
    copy["list"][1]["k"] = "changed";
    EXPECT_EQ("v", original.get("list")[1].getString("k"));
    EXPECT_EQ(0, copy.referenceCount());
}

// The source here lies inside the target, so an assignment has to secure the part before it lets
// go of the old content. The same holds for patch() with the value itself, which must not change
// what it is still reading.
TEST(JSONTest, AssigningAPartOfAValueToItIsSafe) {
    JSON value = parsed(R"({"a":{"b":[1,2]}})");
    value = value;
    EXPECT_EQ(R"({"a":{"b":[1,2]}})", value.toString());
    value = value["a"];
    EXPECT_EQ(R"({"b":[1,2]})", value.toString());
    value = std::move(value["b"]);
    EXPECT_EQ("[1,2]", value.toString());
    value.patch(value);
    EXPECT_EQ("[1,2]", value.toString());
}

// A null in a patch removes, and index i of an Array patch means element i of the target as it
// was: [1,2,3] patched with [null,5] loses the 1, gets 5 for the 2 and keeps the 3. A null with
// nothing to remove adds nothing, nested Objects merge in turn, and a value of another type
// replaces the target.
TEST(JSONTest, PatchMerges) {
    struct Case {
        const char* target;
        const char* patch;
        const char* result;
    };
    const Case cases[] = {
        {R"({"a":1,"b":2})", R"({"b":null,"c":3})", R"({"a":1,"c":3})"},
        {"[1,2,3]", "[null,5]", "[5,3]"},
        {"[1]", "[7,null,null]", "[7]"},
        {"[1,2]", R"(["x"])", R"(["x",2])"},
        {R"({"a":{"x":1}})", R"({"a":{"y":2}})", R"({"a":{"x":1,"y":2}})"},
        {R"({"a":1})", R"({"b":{"c":null,"d":1}})", R"({"a":1,"b":{"d":1}})"},
        {"[1,2]", R"({"k":true})", R"({"k":true})"},
        {R"({"k":1})", "[[1]]", "[[1]]"},
    };
    for (const Case& c : cases) {
        JSON target = parsed(c.target);
        target.patch(parsed(c.patch));
        EXPECT_EQ(c.result, target.toString()) << c.target << " patched with " << c.patch;
    }

    JSON target = parsed("[1,2]");
    // At the top level there is nothing to remove the target from, so a Null patch leaves it
    // alone.
    target.patch(JSON());
    EXPECT_EQ("[1,2]", target.toString());
    target.patch(JSON("x"));
    EXPECT_EQ(JSON("x"), target);
    // As a double this number is 1e18, so the last digit shows that patch() carries the exact
    // integer over.
    target.patch(JSON(int64_t{1000000000000000001}));
    EXPECT_EQ(1000000000000000001, target.getInt64());
}

TEST(JSONTest, ToJSONOfAMapMakesStringMembers) {
    // An empty map gives Null, not an empty Object.
    EXPECT_TRUE(util::toJSON(std::map<std::string, std::string>()).isNull());
    const JSON value = util::toJSON({{"k", "v"}, {"a", "1"}});
    EXPECT_EQ(R"({"a":"1","k":"v"})", value.toString());
}

TEST(JSONTest, ToJSONOfAStreamParsesAllOfIt) {
    const std::string text = R"({"scene": [1, 2]})";
    io::ByteArrayInputStream stream(text.data(), static_cast<int>(text.size()));
    EXPECT_EQ(R"({"scene":[1,2]})", util::toJSON(stream).toString());

    io::ByteArrayInputStream bad("[1,", 3);
    EXPECT_THROW(util::toJSON(bad), JSON::ParseError);
}

} // namespace
