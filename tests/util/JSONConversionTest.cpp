/*
 * Converts dictionaries to JSON text and checks the result by parsing it back, or by its exact
 * bytes where layout counts. The form that returns a string writes a map indented, one member per
 * line, while the form that appends to the caller's string writes compact text.
 */
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <support/JSONText.h>
#include <util/JSON.h>
#include <util/JSONConversion.h>

namespace {

using support::parsed;
using util::JSON;

TEST(JSONConversionTest, DictionaryOfTextsIsValidJSONWhateverItHolds) {
    const std::map<std::string, std::string> payload = {
        {"alert", "Say \"hi\"\nnow"}, {"key\"with\\quote", "\xC3\xA9"}, {"id", "42"}};
    const std::string text = util::dictionaryToJSON(payload);
    EXPECT_EQ("{\n\t\"alert\": \"Say \\\"hi\\\"\\nnow\",\n\t\"id\": \"42\",\n\t\"key\\\"with\\\\quote\": "
              "\"\\u00E9\"\n}",
              text);
    EXPECT_EQ(util::toJSON(payload), parsed(text));
}

TEST(JSONConversionTest, EmptyDictionaryIsAnEmptyObject) {
    EXPECT_EQ(JSON(JSON::Members()), parsed(util::dictionaryToJSON(std::map<std::string, std::string>())));
    EXPECT_EQ(JSON(JSON::Members()), parsed(util::dictionaryToJSON(JSON())));
    std::string out = "x";
    util::dictionaryToJSON(JSON(), out);
    EXPECT_EQ("x{}", out);
}

TEST(JSONConversionTest, NestedPayloadKeepsItsTypes) {
    const JSON payload = parsed(R"({"aps":{"badge":3,"sound":null},"a":[1,"x",null,true],"e":[]})");
    EXPECT_EQ(payload, parsed(util::dictionaryToJSON(payload)));

    std::string out;
    util::dictionaryToJSON(payload, out);
    EXPECT_EQ(R"({"a":[1,"x",null,true],"aps":{"badge":3,"sound":null},"e":[]})", out);

    out.clear();
    util::dictionaryItemToJSON(payload.get("a"), out);
    // Items are appended with no separator, so false directly follows the closing bracket.
    util::dictionaryItemToJSON(JSON(false), out);
    EXPECT_EQ(R"([1,"x",null,true]false)", out);
}

TEST(JSONConversionTest, OnlyAnObjectIsADictionary) {
    EXPECT_THROW(util::dictionaryToJSON(parsed("[1]")), JSON::BadType);
    std::string out;
    EXPECT_THROW(util::dictionaryToJSON(JSON("x"), out), JSON::BadType);
    // The refused call has appended nothing.
    EXPECT_EQ("", out);
}

} // namespace
