// The console's command language on a database of its own: the processor, its argument readers and the
// commands that inspect and change values.

#include "TablePaths.h"

#include <ecs/Sprite.h>
#include <editor/CommandProcessor.h>
#include <editor/PropertyInstance.h>
#include <editor/Table.h>
#include <editor/TypeRegistry.h>
#include <editor/detail/Tokenizer.h>
#include <gtest/gtest.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/Property.h>
#include <math/Transform.h>
#include <math/float2.h>
#include <string>
#include <support/LogCapture.h>
#include <utility>
#include <vector>

namespace {

using editor::Table;
using editortest::findTableAt;
using editortest::tablePath;

/// One record: its tag and its message.
using Record = std::pair<std::string, std::string>;

/// A processor and its database, with the records each line logs.
class CommandLines : public testing::Test {
protected:
    /// The records under "console" and "editor" that `line` logs, and its result.
    std::vector<Record> run(const std::string& line, int* result = nullptr) {
        // The capture opens before the line runs, so the echo is recorded too, and it ends with
        // this call, so one run holds only the records of its own line.
        support::LogCapture log;
        const int value = commands.execute(line, db);
        if (result)
            *result = value;
        std::vector<Record> records;
        // The kept records stay in the order they were logged, so a comparison with the result
        // also fixes how replies under "console" and "editor" interleave. Records under other tags
        // are dropped and cannot upset an exact match.
        for (const lang::log::Event& record : log.records) {
            if (record.tag == "console" || record.tag == "editor")
                records.emplace_back(record.tag, record.message);
        }
        return records;
    }

    /// The console replies of `line` after its echo.
    std::vector<std::string> replies(const std::string& line, int* result = nullptr) {
        std::vector<std::string> found;
        for (const Record& record : run(line, result)) {
            if (record.first == "console")
                found.push_back(record.second);
        }
        // An empty line logs nothing, so `found` is checked before `front()` is read. The echo
        // goes only if it is the first reply and matches the whole line.
        if (!found.empty() && found.front() == "> " + line + "\n")
            found.erase(found.begin());
        return found;
    }

    // Gives the table's own storage, for reading and writing in place. The path must exist and T
    // must be the type the table was created with: neither a null table nor a wrong cast is caught
    // here.
    template <class T>
    T& valueAt(const std::string& path) {
        return *reinterpret_cast<T*>(findTableAt(db, path)->data());
    }

    // GoogleTest makes a new fixture for each test, so tables created and values set in one test
    // are absent from the next.
    editor::CommandProcessor commands;
    Table db{lang::Identifier("db")};
};

// Each row gives a line, its result and the full list of records. The empty line succeeds without
// an echo, while three spaces are echoed and fail. The value that `print` finds comes under
// "editor" but its errors come under "console", which is why both tags are compared here.
TEST_F(CommandLines, LinesAndTheirReplies) {
    // This one table lets the `print` rows tell three cases apart: "a.b" is found and holds 0,
    // "a.c" is a valid path without a table, and "a..b" is refused as a path.
    db.create(tablePath("a.b"), editor::typeID<int>());
    const struct {
        const char* line;
        int result;
        std::vector<Record> records;
    } cases[] = {
        {"", 0, {}},
        {"   ", -1, {{"console", ">    \n"}, {"console", "Command not found.\n"}}},
        {"foo", -1, {{"console", "> foo\n"}, {"console", "Command not found.\n"}}},
        {"Print \"a\"", -1, {{"console", "> Print \"a\"\n"}, {"console", "Command not found.\n"}}},
        {"3 list", -1, {{"console", "> 3 list\n"}, {"console", "Command not found.\n"}}},
        {"list 3",
         -1,
         {{"console", "> list 3\n"},
          {"editor", " <= Expected path encapsulated with '\"'.\n"},
          {"console", " <= Invalid path, expected path inside double quotes (\"<path>\").\n"}}},
        {"list \"nowhere\"", -1, {{"console", "> list \"nowhere\"\n"}, {"console", " <= Path not found.\n"}}},
        {"print \"a..b\"", -1, {{"console", "> print \"a..b\"\n"}, {"console", " <= Invalid path.\n"}}},
        {"print \"a.c\"", -1, {{"console", "> print \"a.c\"\n"}, {"console", " <= Path not found.\n"}}},
        {"print \"a.b\"", 0, {{"console", "> print \"a.b\"\n"}, {"editor", " == 0\n"}}},
        {"convert \"a.b\" int",
         -1,
         {{"console", "> convert \"a.b\" int\n"},
          {"console", " <= Command 'convert' has not been implemented.\n"}}},
        {"load \"a.b\"", -1, {{"console", "> load \"a.b\"\n"}}},
    };
    for (const auto& entry : cases) {
        int result = 0;
        EXPECT_EQ(run(entry.line, &result), entry.records) << entry.line;
        EXPECT_EQ(result, entry.result) << entry.line;
    }
}

// A bare word after `list` is passed over and the whole database is listed, unlike the number in
// `list 3`, which fails as an invalid path. Only "a.b" is created by hand, yet its parent "a" is
// listed first, as a plain table.
TEST_F(CommandLines, ListWithoutPathShowsTheWholeDatabase) {
    db.create(tablePath("a.b"), editor::typeID<int>());
    for (const char* line : {"list", "list everything"}) {
        int result = -1;
        const std::vector<std::string> lines = replies(line, &result);
        EXPECT_EQ(result, 0);
        ASSERT_EQ(lines.size(), 2u) << line;
        // With position 0, `rfind` can match only at the start, so this tests a prefix and leaves
        // open what follows the bracket.
        EXPECT_EQ(lines[0].rfind("a (editor::Table) [", 0), 0u) << lines[0];
        EXPECT_EQ(lines[1].rfind("a.b (int) [", 0), 0u) << lines[1];
    }
}

// The rows share one database and depend on their order: a "from" value is what the last accepted
// row left. "f" goes from 1 to 2.25 and then to 2.0, and the refused `2` between them changes
// nothing. Literals are not converted: a float takes 2.0 but not 2, and a bool does not take 1.
TEST_F(CommandLines, SetGivesTablesTheValuesOfTheirType) {
    db.create(tablePath("i"), editor::typeID<int>());
    db.create(tablePath("b"), editor::typeID<bool>());
    db.create(tablePath("f"), editor::typeID<float>());
    db.create(tablePath("s"), editor::typeID<std::string>());
    // Starting values other than zero show that the reply reads the old value from the table: 0x1F
    // is 16 + 15 = 31, reported as "31 (from 7)".
    valueAt<int>("i") = 7;
    valueAt<float>("f") = 1;
    const struct {
        const char* line;
        const char* reply;
    } cases[] = {
        {"set \"i\" 0x1F", " = 31 (from 7)\n"},
        {"set \"i\" 2.5", " <= Invalid value type.\n"},
        {"set \"i\" -3", " <= Unknown value type.\n"}, // the minus sign ends the tokens
        {"set \"i\" true", " <= Invalid value type.\n"},
        {"set \"b\" yes", " <= Boolean only accepts 'true' or 'false'.\n"},
        {"set \"b\" true", " = true (from false)\n"},
        {"set \"b\" false", " = false (from true)\n"},
        {"set \"b\" 1", " <= Invalid value type.\n"},
        {"set \"f\" 2.25", " = 2.250000 (from 1.000000)\n"},
        {"set \"f\" 2", " <= Invalid value type.\n"},
        {"set \"f\" 2.0", " = 2.000000 (from 2.250000)\n"},
        {"set \"s\" \"two words\"", " = two words\n"},
        {"set \"s\" 5", " <= Invalid value type.\n"},
        {"set \"i\"", " <= Unknown value type.\n"},
        {"set \"nowhere\" 5", " <= Path not found.\n"},
        {"set nowhere 5", " <= Invalid path, expected path inside double quotes (\"<path>\").\n"},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(replies(entry.line), std::vector<std::string>{entry.reply}) << entry.line;
    // "i" still holds 31 although three refused lines came after the one that set it, so a refusal
    // leaves the value alone.
    EXPECT_EQ(valueAt<int>("i"), 31);
    EXPECT_FALSE(valueAt<bool>("b"));
    EXPECT_EQ(valueAt<float>("f"), 2.0f);
    EXPECT_EQ(valueAt<std::string>("s"), "two words") << "a plain string table takes the text";
}

// The data of a property's table is a PropertyInstance, not the property itself. The test
// therefore casts to that type and asks it for the property.
TEST_F(CommandLines, SetReachesAPropertyThroughItsTable) {
    db.create(tablePath("p"), editor::typeID<lang::Property<float>>());
    auto& property =
        reinterpret_cast<hack::PropertyInstance<float>*>(findTableAt(db, "p")->data())->property();
    // Set directly, not by a command, so "from 0.500000" in the reply shows that `set` reads the
    // property's current value.
    property.set(0.5f);
    EXPECT_EQ(replies("set \"p\" 2.5"), std::vector<std::string>{" = 2.500000 (from 0.500000)\n"});
    // The reference was taken before the command ran, so this shows that `set` wrote to that same
    // property and did not put another in its place.
    EXPECT_EQ(property.get(), 2.5f);
    EXPECT_EQ(replies("set \"p\" 2"), std::vector<std::string>{" <= Invalid value type.\n"});

    db.create(tablePath("q"), editor::typeID<lang::Property<std::string>>());
    EXPECT_EQ(replies("set \"q\" \"text\""), std::vector<std::string>{" = text\n"});
    EXPECT_EQ(reinterpret_cast<hack::PropertyInstance<std::string>*>(findTableAt(db, "q")->data())
                  ->property().get(),
              "text");
}

// The last element of a call's path is the method and the rest is the table: "t.translation" runs
// `translation` on "t". A lone "translation" leaves no table to look up and ends in "Path not
// found".
TEST_F(CommandLines, CallRunsAMethodOfTheTablesOwnType) {
    int created = -1;
    EXPECT_EQ(replies("create math::Transform \"t\"", &created), std::vector<std::string>{});
    ASSERT_GT(created, 0);
    int result = 0;
    EXPECT_EQ(replies("call \"t.translation\"(3, 4)", &result),
              (std::vector<std::string>{"translation", "\n"}));
    // A successful call returns the id of the table it ran on, the same number that `create` gave
    // for "t".
    EXPECT_EQ(result, created);
    EXPECT_EQ(valueAt<math::Transform>("t").getTranslation(), math::float2(3, 4));

    // Once the table is found, the method's name is logged before the method is looked up, so
    // those refusals have two replies. A call without parentheses is refused like an unknown
    // method.
    const struct {
        const char* line;
        std::vector<std::string> replies;
    } refused[] = {
        {"call \"t.translation\"", {"translation", "translation <= Undefined function.\n"}},
        {"call \"t.nothing\"(1)", {"nothing", "nothing <= Undefined function.\n"}},
        {"call \"x.translation\"(1, 2)", {" <= Path not found.\n"}},
        {"call \"translation\"(1, 2)", {" <= Path not found.\n"}},
        {"call t", {" <= Invalid path.\n"}},
    };
    for (const auto& entry : refused) {
        EXPECT_EQ(replies(entry.line, &result), entry.replies) << entry.line;
        EXPECT_EQ(result, -1) << entry.line;
    }
}

TEST_F(CommandLines, HelpListsTheCommands) {
    int result = -1;
    const std::vector<std::string> text = replies("help", &result);
    EXPECT_EQ(result, 0);
    // The whole help text is one record, so the checks below search inside a single string.
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0].rfind("\tprint <path>\n\tlist <path>\n", 0), 0u);
    EXPECT_NE(text[0].find("\tmove <from-path> <to-under-path>\n"), std::string::npos);
}

// Repeating `create` on one path depends on the type: a plain editor::Table is found again under
// the same id, while a second int turns the path into an array of two items.
TEST_F(CommandLines, CreateMakesValueTablesAndRefusesSceneTypes) {
    int first = 0;
    int again = 0;
    EXPECT_EQ(replies("create editor::Table \"a.b\"", &first), std::vector<std::string>{});
    EXPECT_EQ(replies("create editor::Table \"a.b\"", &again), std::vector<std::string>{});
    EXPECT_EQ(first, again);
    EXPECT_EQ(findTableAt(db, "a.b")->id(), first);
    EXPECT_EQ(findTableAt(db, "a.b")->data(), nullptr);

    replies("create int \"v\"");
    replies("create int \"v\"");
    ASSERT_TRUE(findTableAt(db, "v")->isArray());
    // The second `create` made item 1, which starts at 0.
    EXPECT_EQ(valueAt<int>("v[1]"), 0);

    // The entity and component replies end without a line break, unlike the others, and the
    // comparison is exact. `create 3` gives two replies, one from reading the type and one from
    // the command.
    const struct {
        const char* line;
        std::vector<std::string> replies;
    } refused[] = {
        {"create ecs::Entity \"x\"", {" <= Can't create entity. Use 'createEntity <path>' command instead."}},
        {"create ecs::Sprite \"x\"",
         {" <= Can't create component. Use 'addComponent <type> <parent-entity-path>' command instead."}},
        {"create ecs::Component \"x\"",
         {" <= Can't create component. Use 'addComponent <type> <parent-entity-path>' command instead."}},
        {"create Foo \"x\"", {" <= Undefined type.\n"}},
        {"create 3 \"x\"", {"Expected type.", " <= Undefined type.\n"}},
        {"create int x", {" <= Invalid path.\n"}},
    };
    for (const auto& entry : refused) {
        int result = 0;
        EXPECT_EQ(replies(entry.line, &result), entry.replies) << entry.line;
        EXPECT_EQ(result, -1) << entry.line;
    }
    // All the refused lines that quote a path name "x", so this shows that none of them left a
    // table behind.
    EXPECT_EQ(findTableAt(db, "x"), nullptr);
}

TEST_F(CommandLines, RegisteredKeywordsReplaceAndThrowingOnesReply) {
    struct Handlers {
        int print(editor::detail::Tokenizer&, Table*) { return 42; }
        int fail(editor::detail::Tokenizer&, Table*) { throw lang::Exception(lang::Format("broken")); }
    } handlers;
    // The database is empty, so the built-in `print` would reply "Path not found" and return -1.
    // No reply and 42 can come only from the new handler. The registration takes the address of
    // the local `handlers`, so lines that use it must run within this test.
    commands.registerKeyword("print", {&handlers, &Handlers::print});
    int result = 0;
    EXPECT_EQ(replies("print \"a\"", &result), std::vector<std::string>{});
    EXPECT_EQ(result, 42);
    EXPECT_TRUE(commands.findKeyword("print"));
    EXPECT_FALSE(commands.findKeyword("Print"));

    // An exception from a handler does not leave `execute`: its message becomes the reply and the
    // result is -1.
    commands.registerKeyword("fail", {&handlers, &Handlers::fail});
    EXPECT_EQ(replies("fail", &result), std::vector<std::string>{" <= broken\n"});
    EXPECT_EQ(result, -1);
}

// The cursor counts the tokens read: "ecs::Sprite" takes three, the two words and the scope
// between them. An unknown word is still consumed and leaves the cursor at 1, while a quoted
// string is not a type word and leaves it at 0.
TEST(CommandArgumentsTest, TypesReadWordsJoinedByScopes) {
    const editor::CommandProcessor commands;
    const struct {
        const char* line;
        editor::TypeID type;
        int cursor;
    } cases[] = {
        {"ecs::Sprite \"x\"", editor::typeID<ecs::Sprite>(), 3},
        {"sprite", editor::typeID<ecs::Sprite>(), 1},
        {"ecs:: \"x\"", editor::INVALID_TYPE_ID, 1}, // a scope without a word after it is not read
        {"int", editor::typeID<int>(), 1},
        {"nothing", editor::INVALID_TYPE_ID, 1},
        {"\"int\"", editor::INVALID_TYPE_ID, 0},
    };
    for (const auto& entry : cases) {
        // A new tokenizer for each row, so that the cursor counts from the start of that line.
        editor::detail::Tokenizer tokens;
        tokens.parse(entry.line, 0);
        EXPECT_EQ(commands.getType(tokens, nullptr), entry.type) << entry.line;
        EXPECT_EQ(tokens.cursor(), entry.cursor) << entry.line;
    }
}

} // namespace
