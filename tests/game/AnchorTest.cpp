/*
 * Checks how an anchor shifts a rectangle and how it passes through JSON. The JSON tests first
 * read and write the two-member form directly, then let it fill a declared property and two
 * dynamic ones of a small object. That last step registers the library before it parses.
 */
#include <game/Anchor.h>
#include <game/Registration.h>
#include <gtest/gtest.h>
#include <string>
#include <support/JSONText.h>
#include <util/JSON.h>
#include <util/JSONPropertyObject.h>

namespace {

using game::Anchor;
using support::parsed;
using util::JSON;

// Rectangles read left, top, right, bottom, and all four move by the anchored point. For the
// centre that point is 11 / 2 = 5 and 7 / 2 = 3, so (0, 0, 11, 7) becomes (-5, -3, 6, 4). BASELINE
// and PIVOT take y from the pivot.
TEST(AnchorTest, OffsetRectMovesTheAnchoredPointToTheOrigin) {
    struct Case {
        Anchor anchor;
        gr::Rect expected;
    };
    // A rectangle 11 wide and 7 high at (0, 0), pivot (4, 5).
    const Case cases[] = {
        {Anchor(Anchor::TOP, Anchor::LEFT), {0, 0, 11, 7}},
        {Anchor(Anchor::VCENTER, Anchor::HCENTER), {-5, -3, 6, 4}}, // odd sizes give the smaller half
        {Anchor(Anchor::BOTTOM, Anchor::RIGHT), {-11, -7, 0, 0}},
        {Anchor(Anchor::PIVOT, Anchor::PIVOT), {-4, -5, 7, 2}},
        {Anchor(Anchor::BASELINE, 4), {0, -5, 11, 2}}, // a horizontal 4 leaves x alone
        {Anchor(9, -1), {0, 0, 11, 7}},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(test.anchor.offsetRect(gr::Rect(0, 0, 11, 7), 4, 5), test.expected)
            << test.anchor.vertical << ", " << test.anchor.horizontal;
    }
    EXPECT_EQ(Anchor(Anchor::BOTTOM, Anchor::LEFT).offsetRect(gr::Rect(0, 0, 10, 20), 0, 0),
              gr::Rect(0, -20, 10, 0));
}

TEST(AnchorTest, JSONFormIsExactlyTheTwoMembers) {
    Anchor anchor;
    util::get(parsed(R"({"VAnchor":1,"HAnchor":2,"other":3})"), anchor);
    EXPECT_EQ(anchor, Anchor(1, 2));

    // The foreign key shows that set replaces the whole value: "other" is gone afterwards, whereas
    // get merely ignored it.
    JSON target = parsed(R"({"other":3})");
    util::set(target, Anchor(3, 0));
    EXPECT_EQ(target.toString(), R"({"HAnchor":0,"VAnchor":3})");
}

TEST(AnchorTest, BothMembersAreRequired) {
    Anchor anchor;
    try {
        util::get(parsed(R"({"VAnchor":1})"), anchor);
        FAIL() << "nothing thrown";
    } catch (const JSON::KeyNotFound& error) {
        EXPECT_STREQ(error.what(), "Key \"HAnchor\" not found");
    }
    EXPECT_THROW(util::get(parsed("[1,2]"), anchor), JSON::BadType);
}

class Label : public util::JSONPropertyObject {
    ZELMAR_PROPERTY_TABLE(util::JSONPropertyObject)
public:
    // m_anchor is already constructed when this body runs, so it can be registered here. The name
    // is the key under which fromJSON finds it.
    Label() { registerProperty("anchor", m_anchor); }
    lang::Property<Anchor> m_anchor;
};

TEST(AnchorTest, AnchorsFillPropertiesOnceTheLibraryIsRegistered) {
    game::detail::registerLibrary();
    Label label;
    // A dynamic property has no member to take its type from, so the JSON names it. Null data
    // leaves the optional empty.
    util::fromJSON(label, parsed(R"({"anchor":{"VAnchor":2,"HAnchor":1},"DynamicProperties":{
        "pivot":{"type":"game::Anchor?","data":{"VAnchor":3,"HAnchor":3}},
        "none":{"type":"game::Anchor?","data":null}}})"));
    EXPECT_EQ(label.m_anchor.get(), Anchor(2, 1));
    EXPECT_EQ(label.getProperty<lang::optional<Anchor>>("pivot").get(), Anchor(3, 3));
    EXPECT_FALSE(label.getProperty<lang::optional<Anchor>>("none").get().has_value());
}

} // namespace
