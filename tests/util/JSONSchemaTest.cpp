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
        Schema::required("incidents", Schema::object({Schema::required("next", Schema::integer(0, 9))}).orNull()),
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
        {R"({"raceId": 1, "ranking": [{"kart": "RED", "points": 3, "selected": null}], "incidents": {"next": 2},
             "track": null, "extra": [1, 2], "names": {"a": "b"}})", ""},
        {R"({"raceId": 1, "ranking": [{"kart": "RED", "points": 3, "time": 12.75, "share": 0.5}],
             "incidents": null})", ""},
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
        {R"({"raceId": 1, "ranking": [], "incidents": null, "names": {"a": 1}})", "\"names.a\" is not a string"},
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
    document.parse(R"({"raceId": 1, "ranking": [{"kart": "A", "points": 1}, {"kart": "B"}], "incidents": null})");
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
        // A declared member's own refusal comes first.
        {R"({"races": [{"endAt": 50, "evnets": []}]})", "\"races[0].endAt\" is out of range",
         "\"races[0].endAt\" is out of range"},
    };
    for (const auto& c : cases) {
        JSON document;
        document.parse(c.text);
        for (const auto& [schema, expected] : {std::pair{open, c.openRefusal}, std::pair{closed, c.closedRefusal}}) {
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

TEST(JSONSchemaTest, ParseDocumentReadsAndChecksOneDocument) {
    const Schema schema = Schema::object({Schema::required("n", Schema::integer(0, 9))});
    EXPECT_EQ(util::parseDocument(R"({"n": 3})", schema).getInt64("n"), 3);
    EXPECT_THROW(util::parseDocument(R"({"n": 30})", schema), BadMember);
    EXPECT_THROW(util::parseDocument(R"({"n": 3)", schema), JSON::ParseError);
}

} // namespace
