#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <util/JSON.h>
#include <util/JSONSchema.h>

namespace {

using util::BadMember;
using util::JSON;
using util::Schema;

/// A race result as a game server sends it: the members a reader relies on, nested two levels deep.
Schema resultSchema() {
    const Schema row = Schema::object({
        Schema::required("kart", Schema::nonEmptyString()),
        Schema::required("points", Schema::integer(0, 1000)),
        Schema::optional("selected", Schema::boolean()),
        Schema::optional("time", Schema::integerPart(0, 60)),
        Schema::optional("share", Schema::real(0.0, 1.0)),
    });
    return Schema::object({
        Schema::required("raceId", Schema::integer(0, 99)),
        Schema::optional("track", Schema::string()),
        Schema::required("ranking", Schema::array(row, 3)),
        Schema::required("incidents",
                         Schema::object({Schema::required("next", Schema::integer(0, 9))}).orNull()),
        Schema::optional("names", Schema::map(Schema::string())),
    });
}

/// The refusal of `text` by resultSchema(), or "" when the document is taken.
std::string refusalOf(const std::string& text) {
    JSON document;
    document.parse(text);
    try {
        resultSchema().check(document);
        return "";
    } catch (const BadMember& e) {
        return e.what();
    }
}

TEST(JSONSchemaTest, ADocumentIsTakenOnlyWhenEveryDeclaredMemberFollowsItsSchema) {
    struct Case {
        const char* text;
        const char* refusal; // "" when taken
    };
    const Case cases[] = {
        // Taken: optional members absent or null, a nullable member null, members nobody declared.
        {R"({"raceId": 1, "ranking": [], "incidents": null})", ""},
        {R"({"raceId": 1, "ranking": [{"kart": "RED", "points": 3, "selected": null}], )"
         R"("incidents": {"next": 2},
             "track": null, "extra": [1, 2], "names": {"a": "b"}})", ""},
        {R"({"raceId": 1, "ranking": [{"kart": "RED", "points": 3, "time": 12.75, "share": 0.5}],
             "incidents": null})",
         ""},
        // A required member absent or null is missing, at any depth, named by its path.
        {R"({"ranking": [], "incidents": null})", "\"raceId\" is missing"},
        {R"({"raceId": null, "ranking": [], "incidents": null})", "\"raceId\" is missing"},
        {R"({"raceId": 1, "ranking": []})", "\"incidents\" is missing"},
        {R"({"raceId": 1, "ranking": [{"kart": "A", "points": 1}, {"kart": "B", "points": 1},
             {"kart": "C", "points": null}], "incidents": null})",
         "\"ranking[2].points\" is missing"},
        {R"({"raceId": 1, "ranking": [], "incidents": {}})", "\"incidents.next\" is missing"},
        // Types: a string is never a number, a number never a string, null never an object's row.
        {R"({"raceId": "1", "ranking": [], "incidents": null})", "\"raceId\" is not a number"},
        {R"({"raceId": 1, "ranking": {}, "incidents": null})", "\"ranking\" is not an array"},
        {R"({"raceId": 1, "ranking": [null], "incidents": null})", "\"ranking[0]\" is not an object"},
        {R"({"raceId": 1, "ranking": [{"kart": 7, "points": 1}], "incidents": null})",
         "\"ranking[0].kart\" is not a string"},
        {R"({"raceId": 1, "ranking": [{"kart": "A", "points": 1, "selected": 1}], "incidents": null})",
         "\"ranking[0].selected\" is not a boolean"},
        {R"({"raceId": 1, "ranking": [], "incidents": [2]})", "\"incidents\" is not an object"},
        {R"({"raceId": 1, "ranking": [], "incidents": null, "names": {"a": 1}})",
         "\"names.a\" is not a string"},
        // Ranges, fractions and sizes.
        {R"({"raceId": 100, "ranking": [], "incidents": null})", "\"raceId\" is out of range"},
        {R"({"raceId": 1.5, "ranking": [], "incidents": null})", "\"raceId\" is not a whole number"},
        {R"({"raceId": 1, "ranking": [{"kart": "", "points": 1}], "incidents": null})",
         "\"ranking[0].kart\" is empty"},
        {R"({"raceId": 1, "ranking": [{"kart": "A", "points": 1, "time": 61}], "incidents": null})",
         "\"ranking[0].time\" is out of range"},
        {R"({"raceId": 1, "ranking": [{"kart": "A", "points": 1, "share": 1.5}], "incidents": null})",
         "\"ranking[0].share\" is out of range"},
        {R"({"raceId": 1, "ranking": [{"kart": "A", "points": 1}, {"kart": "B", "points": 1},
             {"kart": "C", "points": 1}, {"kart": "D", "points": 1}], "incidents": null})",
         "\"ranking\" has too many elements"},
        {R"({"raceId": 1, "ranking": [], "incidents": {"next": -1}})", "\"incidents.next\" is out of range"},
        // The document itself.
        {R"([])", "The document is not an object"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(refusalOf(c.text), c.refusal) << c.text;
    }
}

TEST(JSONSchemaTest, ARefusalNamesTheMemberByItsPath) {
    JSON document;
    document.parse(
        R"({"raceId": 1, "ranking": [{"kart": "A", "points": 1}, {"kart": "B"}], "incidents": null})");
    try {
        resultSchema().check(document);
        FAIL() << "a row without points was taken";
    } catch (const BadMember& e) {
        EXPECT_EQ(e.getMember(), "ranking[1].points");
    }
}

TEST(JSONSchemaTest, ARuleRunsAfterTheValuesOwnChecksAndRefusesAtItsPath) {
    const Schema pointsAddUp = Schema::array(Schema::integer(0, 10)).where([](const JSON& points) {
        int total = 0;
        for (const JSON& p : points.getArray()) {
            total += static_cast<int>(util::readInteger(p, 0, 10, ""));
        }
        return total > 10 ? std::string("adds up out of range") : std::string();
    });
    const Schema schema = Schema::object({Schema::required("points", pointsAddUp)});
    const struct {
        const char* text;
        const char* refusal;
    } cases[] = {
        {R"({"points": [4, 6]})", ""},
        {R"({"points": [4, 7]})", "\"points\" adds up out of range"},
        {R"({"points": [4, 11]})", "\"points[1]\" is out of range"}, // the element's range before the rule
    };
    for (const auto& c : cases) {
        JSON document;
        document.parse(c.text);
        std::string refusal;
        try {
            schema.check(document);
        } catch (const BadMember& e) {
            refusal = e.what();
        }
        EXPECT_EQ(refusal, c.refusal) << c.text;
    }
}

TEST(JSONSchemaTest, AClosedObjectRefusesAMemberItDoesNotDeclare) {
    const Schema race = Schema::object({Schema::required("endAt", Schema::integer(0, 9)),
                                        Schema::optional("events", Schema::array(Schema::any()))})
                            .closed();
    const Schema open = Schema::object({Schema::optional("races", Schema::array(race))});
    const Schema closed = open.closed();
    const struct {
        const char* text;
        const char* openRefusal;
        const char* closedRefusal;
    } cases[] = {
        {R"({"races": [{"endAt": 5, "events": []}]})", "", ""},
        {R"({"races": [{"endAt": 5}], "lanchAt": 3})", "", "\"lanchAt\" is unknown"},
        {R"({"races": [{"endAt": 5}, {"endAt": 5, "evnets": []}]})", "\"races[1].evnets\" is unknown",
         "\"races[1].evnets\" is unknown"},
        // A closed object names a member it does not know before it checks the others: the misspelt key is
        // the likelier cause of a missing or bad one.
        {R"({"races": [{"endAt": 50, "evnets": []}]})", "\"races[0].evnets\" is unknown",
         "\"races[0].evnets\" is unknown"},
        {R"({"races": [{"endat": 5}]})", "\"races[0].endat\" is unknown", "\"races[0].endat\" is unknown"},
    };
    for (const auto& c : cases) {
        JSON document;
        document.parse(c.text);
        for (const auto& [schema, expected] :
             {std::pair{open, c.openRefusal}, std::pair{closed, c.closedRefusal}}) {
            std::string refusal;
            try {
                schema.check(document);
            } catch (const BadMember& e) {
                refusal = e.what();
            }
            EXPECT_EQ(refusal, expected) << c.text;
        }
    }
}

TEST(JSONSchemaTest, ClosedReachesEveryObjectWithinAndLeavesTheSchemaItCameFromOpen) {
    // A part shared with an open document (a ranking row, say) is closed where a closed document holds it.
    const Schema bonus = Schema::object({Schema::required("bonus", Schema::integer(0, 9))});
    const Schema row = Schema::object({
        Schema::required("kart", Schema::string()),
        Schema::optional("bonuses", Schema::array(bonus)),
        Schema::optional("names", Schema::map(Schema::object({}))),
    });
    const Schema open = Schema::object({Schema::optional("rows", Schema::array(row))});
    const Schema closed = open.closed();
    const struct {
        const char* text;
        const char* closedRefusal;
    } cases[] = {
        {R"({"rows": [{"kart": "k", "bonuses": [{"bonus": 1}], "names": {"any key": {}}}]})", ""},
        {R"({"rows": [{"kart": "k", "bonus": []}]})", "\"rows[0].bonus\" is unknown"},
        {R"({"rows": [{"kart": "k", "bonuses": [{"bonus": 1}, {"bonus": 1, "bonuss": 2}]}]})",
         "\"rows[0].bonuses[1].bonuss\" is unknown"},
        {R"({"rows": [{"kart": "k", "names": {"a": {"b": 1}}}]})", "\"rows[0].names.a.b\" is unknown"},
    };
    for (const auto& c : cases) {
        JSON document;
        document.parse(c.text);
        EXPECT_NO_THROW(open.check(document)) << c.text;
        std::string refusal;
        try {
            closed.check(document);
        } catch (const BadMember& e) {
            refusal = e.what();
        }
        EXPECT_EQ(refusal, c.closedRefusal) << c.text;
    }
}

TEST(JSONSchemaTest, AValueThatDoesNotFollowItsShapeIsSkippedAndOneThatDoesIsChecked) {
    // An entry is kept when it has a string "name"; a kept entry's "n" must be a small whole number, and
    // its "tags", when they are an object, hold strings.
    const Schema named = Schema::object({Schema::required("name", Schema::string())});
    const Schema entry = Schema::object({
        Schema::required("name", Schema::string()),
        Schema::optional("n", Schema::integer(0, 9)),
        Schema::optional("tags", Schema::map(Schema::string()).skippedUnless(Schema::map(Schema::any()))),
    });
    const Schema schema =
        Schema::object({Schema::required("entries", Schema::array(entry.skippedUnless(named)))});
    const struct {
        const char* text;
        const char* kept; // the document parseDocument() returns, or the refusal
    } cases[] = {
        {R"({"entries": [{"name": "a", "n": 1}, {"n": 2}, 3, null, {"name": 4}, {"name": "b"}]})",
         R"({"entries":[{"n":1,"name":"a"},{"name":"b"}]})"},
        // A skipped entry is not checked further; a kept one is, and names its index as sent.
        {R"({"entries": [{"n": "x"}, {"name": "a", "n": 10}]})", "\"entries[1].n\" is out of range"},
        // A member that does not follow its shape is taken as absent; one that does is checked.
        {R"({"entries": [{"name": "a", "tags": [1]}, {"name": "b", "tags": {"t": "u"}}]})",
         R"({"entries":[{"name":"a"},{"name":"b","tags":{"t":"u"}}]})"},
        {R"({"entries": [{"name": "a", "tags": {"t": 1}}]})", "\"entries[0].tags.t\" is not a string"},
        // The array itself is still required and still an array.
        {R"({"entries": {}})", "\"entries\" is not an array"},
    };
    for (const auto& c : cases) {
        std::string kept;
        try {
            kept = util::parseDocument(c.text, schema).toString(false);
        } catch (const BadMember& e) {
            kept = e.what();
        }
        EXPECT_EQ(kept, c.kept) << c.text;
    }

    // check() alone takes the document and leaves the skipped entries in it.
    JSON document;
    document.parse(R"({"entries": [3, {"name": "a"}]})");
    EXPECT_NO_THROW(schema.check(document));
    EXPECT_EQ(document.getArray("entries").size(), 2u);
}

TEST(JSONSchemaTest, ARuleOfAnyValueSeesNull) {
    const Schema notNull = Schema::any().where(
        [](const JSON& value) { return value.isNull() ? std::string("is null") : std::string(); });
    const Schema schema = Schema::map(notNull);
    EXPECT_NO_THROW(util::parseDocument(R"({"a": 1, "b": [null]})", schema));
    try {
        util::parseDocument(R"({"a": 1, "b": null})", schema);
        ADD_FAILURE() << "null was taken";
    } catch (const BadMember& e) {
        EXPECT_STREQ(e.what(), "\"b\" is null");
    }
    EXPECT_NO_THROW(util::parseDocument(R"({"b": null})", Schema::map(notNull.orNull())));
}

TEST(JSONSchemaTest, ParseDocumentReadsAndChecksOneDocument) {
    const Schema schema = Schema::object({Schema::required("n", Schema::integer(0, 9))});
    EXPECT_EQ(util::parseDocument(R"({"n": 3})", schema).getInt64("n"), 3);
    EXPECT_THROW(util::parseDocument(R"({"n": 30})", schema), BadMember);
    EXPECT_THROW(util::parseDocument(R"({"n": 3)", schema), JSON::ParseError);
}

} // namespace
