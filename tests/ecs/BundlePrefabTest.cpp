/*
 * Covers bundle files as templates: splitting the "props" aliases into target expressions, loading
 * a file, and building any number of entity trees from it. Overrides are a JSON object keyed by
 * alias; instantiate works them into the description, builds entities from the result and adds an
 * ecs::Bundle record to the root. The loaded JSON stays unchanged, so instances do not affect one
 * another. Most building tests share the CARD description and compare a text dump of the tree.
 */
#include "ResourceSupport.h"

#include <ecs/Bundle.h>
#include <ecs/resource/Bundle.h>
#include <gtest/gtest.h>
#include <io/IOException.h>
#include <lang/Exception.h>
#include <string>
#include <support/JSONText.h>
#include <support/LogCapture.h>
#include <vector>

namespace {

using ecs::resource::Bundle;
using ecs::resource::detail::PropertyExpression;
using lang::Ptr;
using support::parsed;
using Journal = std::vector<std::string>;

// One alias and its expected parts. An empty childPath means the root of the bundle, and an empty
// componentType means that the text had no type. "shown" can differ from "text": "colour" is
// printed as ".colour".
struct AliasCase {
    std::string text;
    Journal childPath;
    std::string componentType;
    std::string property;
    std::string shown; // toString
};

// The parts are assigned from the right: the last identifier is the property, the one before it
// the component type, and whatever precedes them the path of child names. A "::" joins identifiers
// instead of splitting them, so "Panel.a::b::C.x_1" has three parts: "Panel", "a::b::C" and "x_1".
TEST(BundleAlias, NamesSplitIntoChildPathComponentTypeAndProperty) {
    const AliasCase cases[] = {
        {"ecs::Sprite.colour", {}, "ecs::Sprite", "colour", "ecs::Sprite.colour"},
        {"a.b.ecs::Sprite.colour", {"a", "b"}, "ecs::Sprite", "colour", "a.b.ecs::Sprite.colour"},
        {"Panel.a::b::C.x_1", {"Panel"}, "a::b::C", "x_1", "Panel.a::b::C.x_1"},
        {"colour", {}, "", "colour", ".colour"},
        {"_a._b", {}, "_a", "_b", "_a._b"},
    };
    for (const AliasCase& c : cases) {
        const PropertyExpression alias = PropertyExpression::parse(c.text);
        EXPECT_EQ(alias.childPath, c.childPath) << c.text;
        EXPECT_EQ(alias.componentType, c.componentType) << c.text;
        EXPECT_EQ(alias.property, c.property) << c.text;
        EXPECT_EQ(alias.toString(), c.shown) << c.text;
    }
}

// Shows where the parser gives up. In "a-b" the identifier "a" is complete, so the complaint is
// about the leftover '-'; in "a." another identifier is due, so it is about the end of input.
TEST(BundleAlias, MalformedAliasesFailWithTheParserMessageAndTheWholeString) {
    const std::pair<std::string, std::string> cases[] = {
        {"a.", "Expected identifier, got end of input. in the string \"a.\""},
        {"", "Expected identifier, got end of input. in the string \"\""},
        {"a::", "Expected identifier, got end of input. in the string \"a::\""},
        {"a.1b", "Expected identifier-begin-character, got '1' in the string \"a.1b\""},
        {".a", "Expected identifier-begin-character, got '.' in the string \".a\""},
        {"a:b", "Expected ':' but got 'b' while parsing \"::\" in the string \"a:b\""},
        {"a:", "Expected ':' but got end of input while parsing \"::\" in the string \"a:\""},
        {"a.b c", "Expected end of input, got ' ' in the string \"a.b c\""},
        {"a-b", "Expected end of input, got '-' in the string \"a-b\""},
    };
    for (const auto& [text, message] : cases) {
        try {
            PropertyExpression::parse(text);
            // Reached only if parse returned, which would otherwise let a malformed text pass
            // unnoticed.
            ADD_FAILURE() << text << " parsed";
        } catch (const lang::Exception& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

// Built to make lookups ambiguous or fail. Two children are called "Title" and "Label" has two
// recorders, so a lookup must settle on the first; "title" and "late" share one target; "lost",
// "typeless" and "one" lack a child, a component and a type.
const char* const CARD = R"({
    "name": "card",
    "props": {"title": "Title.test::Recorder.text", "colour": "test::Recorder.colour",
              "deep": "Body.Label.test::Recorder.size", "late": "Title.test::Recorder.text",
              "lost": "Nope.test::Recorder.x", "typeless": "Title.ecs::Nothing.x", "one": "x"},
    "comps": [{"type": "test::Recorder", "data": {"colour": {"r": 1, "g": 2}}}],
    "children": [
        {"name": "Title", "comps": [{"type": "test::Recorder"}]},
        {"name": "Body", "children": [{"name": "Label", "comps": [
            {"type": "test::Recorder", "data": {"size": 1}}, {"type": "test::Recorder", )"
            R"("data": {"size": 2}}]}]},
        {"name": "Title", "comps": [{"type": "test::Recorder", "data": {"text": "second"}}]}
    ]})";

class BundlePrefab : public test::ResourceTest {};

TEST_F(BundlePrefab, LoadReadsNameFileAndAliases) {
    write("card.json", CARD);
    const Ptr<Bundle> bundle = new Bundle(lang::Identifier("card.json"), nullptr);
    EXPECT_EQ(bundle->name().text(), "card");
    EXPECT_EQ(bundle->file().text(), "card.json");
    // All seven aliases load, including the three without a target: loading checks their syntax,
    // and targets are looked up when overrides are applied.
    EXPECT_EQ(bundle->aliases().size(), 7u);
    EXPECT_EQ(bundle->aliases().at("deep").childPath, (Journal{"Body", "Label"}));
    EXPECT_EQ(Bundle::assetType().text(), "ecs::resource::Bundle");
}

// Each kind of bad file has its own exception: a missing file, an alias that is no string, text
// that is no JSON, and an alias that does not parse. The last one fails here, at load, rather than
// at the first instantiate.
TEST_F(BundlePrefab, BadFilesFailTheLoad) {
    write("nonstring.json", R"({"props": {"a": 1}})");
    write("text.json", "name: card");
    write("alias.json", R"({"props": {"a": "b."}})");
    EXPECT_THROW(Bundle(lang::Identifier("missing.json"), nullptr), io::IOException);
    EXPECT_THROW(Bundle(lang::Identifier("nonstring.json"), nullptr), util::JSON::BadType);
    EXPECT_THROW(Bundle(lang::Identifier("text.json"), nullptr), util::JSON::ParseError);
    EXPECT_THROW(Bundle(lang::Identifier("alias.json"), nullptr), lang::Exception);
}

TEST_F(BundlePrefab, OverridesSetAliasedPropertiesAndMissingTargetsAreLoggedAndSkipped) {
    write("card.json", CARD);
    const Ptr<Bundle> bundle = new Bundle(lang::Identifier("card.json"), nullptr);
    support::LogCapture log;
    const Ptr<ecs::Entity> card = bundle->instantiate(
        "", parsed(R"({"title": "Hello", "colour": [1, 2, 3], "deep": {"pt": 9}, "lost": 1,
                             "typeless": 2, "one": 3, "unknown": 5})"));

    // An override replaces the whole value: {"r": 1, "g": 2} becomes [1,2,3] with nothing merged.
    // "deep" reaches the first recorder of "Label" and leaves the second at 2, and the first
    // "Title", which had no data, gets an object to hold its text.
    EXPECT_EQ(test::dump(card.get()),
              R"(card{test::Recorder{"colour":[1,2,3]};ecs::Bundle;}[Title{test::Recorder{"text":"Hello"};},)"
              R"(Body{}[Label{test::Recorder{"size":{"pt":9}};test::Recorder{"size":2};}],)"
              R"(Title{test::Recorder{"text":"second"};}])");
    // "late" is no key of the overrides; "unknown" is no alias: neither says anything.
    const auto warning = lang::log::PRIORITY_WARNING;
    EXPECT_EQ(log.count(warning, "Bundle",
                        "Could not find child \"Nope\" referred to in expression \"Nope.test::Recorder.x\""),
              1);
    EXPECT_EQ(log.count(warning, "Bundle",
                        "Could not find component of type \"ecs::Nothing\" referred to in expression "
                        "\"Title.ecs::Nothing.x\""),
              1);
    EXPECT_EQ(log.count(warning, "Bundle",
                        "Could not find component of type \"\" referred to in expression \".x\""),
              1);
    // Three warnings for three missing targets, and no other record of any priority.
    EXPECT_EQ(log.records.size(), 3u);
}

// Both aliases write the text of the first "Title". The keys are applied in sorted order, so
// "late" writes "first" and "title" then overwrites it with "wins".
TEST_F(BundlePrefab, AliasesOfOneTargetApplyInKeyOrder) {
    write("card.json", CARD);
    const Ptr<Bundle> bundle = new Bundle(lang::Identifier("card.json"), nullptr);
    const Ptr<ecs::Entity> card = bundle->instantiate("", parsed(R"({"late": "first", "title": "wins"})"));
    EXPECT_EQ(static_cast<test::Recorder*>(card->firstChild()->findComponent(test::Recorder::TYPE))
                  ->data.toString(),
              R"({"text":"wins"})");
}

TEST_F(BundlePrefab, InstancesDifferOnlyInTheirOverridesAndTheBundleStaysAsRead) {
    write("card.json", CARD);
    const Ptr<Bundle> bundle = new Bundle(lang::Identifier("card.json"), nullptr);
    const util::JSON asRead = bundle->json();
    const Ptr<ecs::Entity> red = bundle->instantiate("", parsed(R"({"title": "Red"})"));
    const Ptr<ecs::Entity> blue = bundle->instantiate("", parsed(R"({"title": "Blue"})"));
    const Ptr<ecs::Entity> plain = bundle->instantiate("", util::JSON());
    std::string redText = test::dump(red.get());
    // Puts "Blue" in place of the three characters of "Red"; if the dumps then match, the override
    // was the sole difference between the two trees.
    redText.replace(redText.find("Red"), 3, "Blue");
    EXPECT_EQ(redText, test::dump(blue.get()));
    EXPECT_EQ(test::dump(plain.get()),
              R"(card{test::Recorder{"colour":{"g":2,"r":1}};ecs::Bundle;}[Title{test::Recordernull;},)"
              R"(Body{}[Label{test::Recorder{"size":1};test::Recorder{"size":2};}],)"
              R"(Title{test::Recorder{"text":"second"};}])");
    EXPECT_EQ(bundle->json(), asRead);
    EXPECT_NE(red->firstChild(), blue->firstChild());
}

// The first half passes a key that matches a component's property but is no alias, so "a" stays 1.
// The second passes an array that contains the word "title", which is not taken for a key. Neither
// case logs anything.
TEST_F(BundlePrefab, OverridesAreIgnoredWithoutPropsOrWhenNotAnObject) {
    write("plain.json", R"({"comps": [{"type": "test::Recorder", "data": {"a": 1}}]})");
    write("card.json", CARD);
    const Ptr<Bundle> plain = new Bundle(lang::Identifier("plain.json"), nullptr);
    const Ptr<Bundle> card = new Bundle(lang::Identifier("card.json"), nullptr);
    support::LogCapture log;
    EXPECT_EQ(test::dump(Ptr<ecs::Entity>(plain->instantiate("p", parsed(R"({"a": 2})"))).get()),
              R"(p{test::Recorder{"a":1};ecs::Bundle;})");
    const Ptr<ecs::Entity> listed = card->instantiate("", parsed(R"(["title", "x"])"));
    EXPECT_EQ(static_cast<test::Recorder*>(listed->firstChild()->findComponent(test::Recorder::TYPE))->data,
              util::JSON());
    EXPECT_TRUE(log.records.empty());
}

// The requested name comes first, then the name in the file, and with neither the root stays
// unnamed. The root must already have its final name when its callback runs, but get its record
// only afterwards.
TEST_F(BundlePrefab, RecordNamesTheInstanceAndTheFileAndCallbacksRunChildrenFirst) {
    write("card.json", CARD);
    write("nameless.json", R"({"comps": []})");
    const Ptr<Bundle> card = new Bundle(lang::Identifier("card.json"), nullptr);
    const Ptr<Bundle> nameless = new Bundle(lang::Identifier("nameless.json"), nullptr);
    const struct {
        const Bundle* bundle;
        const char* requested;
        const char* name; // of the root, as the callback and the record see it
    } cases[] = {
        {card.get(), "kart_7", "kart_7"},
        {card.get(), "", "card"},
        {nameless.get(), "given", "given"},
        {nameless.get(), "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requested);
        Journal seen;
        // Starts as true, so that the check below also fails if the callback does not see the root
        // at all.
        bool rootHadRecord = true;
        const Ptr<ecs::Entity> root =
            c.bundle->instantiate(c.requested, util::JSON(), [&](ecs::Entity* entity) {
                seen.push_back(entity->name());
                if (!entity->parent()) {
                    rootHadRecord = entity->findComponent(ecs::Bundle::TYPE) != nullptr;
                }
            });
        EXPECT_EQ(root->name(), c.name);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), c.name);
        EXPECT_FALSE(rootHadRecord);
        const auto* record = static_cast<ecs::Bundle*>(root->findComponent(ecs::Bundle::TYPE));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->name(), c.name);
        EXPECT_EQ(record->filename(), c.bundle->file().text());
        EXPECT_FALSE(record->loadPending());
    }
    Journal seen;
    const Ptr<ecs::Entity> built = card->instantiate("", util::JSON(), [&](ecs::Entity* entity) {
        seen.push_back(entity->name());
    });
    // A parent follows its children and siblings keep their order, which puts "Label" before
    // "Body" and the root "card" last.
    EXPECT_EQ(seen, (Journal{"Title", "Label", "Body", "Title", "card"}));
}

// A bundle made without a file has no aliases, so the override {"a": 1} has no effect, and its
// record gives "<>" as the file name.
TEST_F(BundlePrefab, PlaceholderBuildsOneNamedEntityWithARecordOfNoFile) {
    const Ptr<Bundle> placeholder = new Bundle();
    const Ptr<ecs::Entity> entity = placeholder->instantiate("", parsed(R"({"a": 1})"));
    EXPECT_EQ(test::dump(entity.get()), "UNNAMED_BUNDLE_PLACEHOLDER_ROOT{ecs::Bundle;}");
    EXPECT_EQ(static_cast<ecs::Bundle*>(entity->findComponent(ecs::Bundle::TYPE))->filename(), "<>");
}

// The search for "B" compares the names of the children in order and meets one without a "name"
// first, which throws. Overrides are resolved before building begins, so even the valid recorder
// of the root has not been added to the caller's entity.
TEST_F(BundlePrefab, MalformedElementsBeforeTheTargetFailBeforeAnythingIsBuilt) {
    write("bad.json", R"({"props": {"a": "B.test::Recorder.x"}, "comps": [{"type": "test::Recorder"}],
                          "children": [{"comps": []}, {"name": "B"}]})");
    const Ptr<Bundle> bundle = new Bundle(lang::Identifier("bad.json"), nullptr);
    const Ptr<ecs::Entity> entity = new ecs::Entity("e");
    EXPECT_THROW(bundle->instantiate(entity.get(), parsed(R"({"a": 1})")), util::JSON::KeyNotFound);
    EXPECT_TRUE(entity->components().empty());
    EXPECT_EQ(entity->firstChild(), nullptr);
}

TEST_F(BundlePrefab, ReaderFailureOfANewEntityLeavesNothingBehind) {
    write("unknown.json", R"({"comps": [{"type": "test::NoSuchType"}]})");
    const Ptr<Bundle> bundle = new Bundle(lang::Identifier("unknown.json"), nullptr);
    // The entity is made inside instantiate, so the caller has no handle through which it could
    // release a half-read one.
    EXPECT_THROW(bundle->instantiate("e", util::JSON()), lang::Exception); // ASan checks that nothing leaks
}

} // namespace
