// A member path that names a key the document itself chose shows that key as a log line shows outside text.

#include <gtest/gtest.h>
#include <lang/log/OutsideText.h>
#include <string>
#include <util/JSONSchema.h>

namespace {

using util::Schema;

/// The path `schema` refuses `document` with.
std::string refusedPath(const Schema& schema, const util::JSON& document) {
    try {
        schema.check(document);
    } catch (const util::BadMember& e) {
        // The path is returned as the exception gives it, so escaping and shortening must already
        // have happened there.
        return e.getMember();
    }
    // This text matches no expected path, so a document that is wrongly accepted fails its case.
    return "(taken)";
}

TEST(SchemaKeyPathTest, AKeyOfTheDocumentIsEscapedAndBoundedInThePath) {
    // The length 25 covers the whole key, including the zero byte near its end, where a plain
    // literal would be cut.
    const std::string forged = std::string("a\x1B[2J\x07\n[ERROR]: forged\0\"b", 25);
    const std::string huge(std::size_t{1} << 20, 'k');
    // The map takes free keys but wants integers from 0 to 9, so "x" is refused under the forged
    // key.
    const Schema table = Schema::object({Schema::required("table", Schema::map(Schema::integer(0, 9)))});
    const Schema closed = Schema::object({Schema::optional("known", Schema::integer(0, 9))}).closed();
    struct Case {
        const char* what;
        // A reference suffices because both schemas outlive the table of cases.
        const Schema& schema;
        util::JSON document;
        std::string path;
    };
    const auto member = [](const std::string& key, util::JSON value) {
        util::JSON object = util::JSON::Members();
        object[key] = std::move(value);
        return object;
    };
    const Case cases[] = {
        {"a map's key", table, member("table", member(forged, util::JSON("x"))),
         "table.a\\u001B[2J\\u0007\\n[ERROR]: forged\\u0000\\\"b"},
        {"a member a closed object does not know", closed, member(forged, util::JSON(1)),
         "a\\u001B[2J\\u0007\\n[ERROR]: forged\\u0000\\\"b"},
        {"a megabyte key", closed, member(huge, util::JSON(1)),
         std::string(lang::log::OUTSIDE_TEXT_BOUND, 'k') + "... (1048576 bytes)"},
        {"a key the schema names, as it stands", closed, member("known", util::JSON(10)), "known"},
    };
    // The last case fails on its value, 10 being above 9, so its path is the plain "known".
    for (const Case& c : cases) {
        EXPECT_EQ(refusedPath(c.schema, c.document), c.path) << c.what;
    }
}

} // namespace
