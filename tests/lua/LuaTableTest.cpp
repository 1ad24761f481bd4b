/*
 * Exercises lua::LuaTable as a C++ handle on a table inside an interpreter: typed reads, writes,
 * sharing between copies, failures and use of the Lua stack. The fixture builds a new interpreter
 * for each test and fills one table by running a chunk with that table as its environment, and the
 * tests compare the getters with the values in that chunk. Helpers in the middle leave the
 * collector with raising finalizers still queued, so that the allocation inside a read can set off
 * a Lua error. They depend on order: drain old finalizers, create new ones, stop a collection
 * halfway, then read.
 */
#include "LuaTestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <lua/LuaException.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>
#include <string>
#include <support/ExceptionMessage.h>
#include <support/LogCapture.h>

namespace {

using lua::test::read;
using support::messageOf;

// Members are initialised in the order they are declared, so `state` must stay first: `L` and
// `table` are both made from it.
class LuaTableTest : public ::testing::Test {
protected:
    lang::Ptr<lua::LuaState> state = new lua::LuaState;
    lua_State* L = state->getState();
    lua::LuaTable table{state.get()};

    void SetUp() override {
        // The chunk's global assignments become fields of `table`, because the table is its
        // environment. It may use only literals and operators, as no library function can be
        // reached from there.
        read(table, "three = 3\n"
                    "third = 1/3\n"
                    "big = 16777217\n"
                    "twelve = '12'\n"
                    "twelveabc = '12abc'\n"
                    "hex = ' 0x10 '\n"
                    "word = 'kart'\n"
                    "zero = 0\n"
                    "no = false\n"
                    "yes = true\n"
                    "nested = { 'first', 2 }\n");
    }
};

TEST_F(LuaTableTest, TypedReads) {
    // 16777217 is 2^24 + 1, which a float cannot hold, so both the number and its text come out as
    // 16777216. A string counts as a number when Lua can convert all of it: ' 0x10 ' gives 16 and
    // its text keeps the spaces, while '12abc' gives 0.
    const struct {
        const char* key;
        std::string text;
        float number;
        bool isString;
        bool isNumber;
    } cases[] = {
        {"three", "3", 3.0f, true, true},
        {"third", "0.333333343", 1.0f / 3.0f, true, true},
        {"big", "16777216", 16777216.0f, true, true},
        {"twelve", "12", 12.0f, true, true},
        {"twelveabc", "12abc", 0.0f, true, false},
        {"hex", " 0x10 ", 16.0f, true, true},
        {"word", "kart", 0.0f, true, false},
        {"no", "", 0.0f, false, false},
        {"nested", "", 0.0f, false, false},
        {"missing", "", 0.0f, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(table.getString(c.key), c.text) << c.key;
        EXPECT_EQ(table.getNumber(c.key), c.number) << c.key;
        EXPECT_EQ(table.isString(c.key), c.isString) << c.key;
        EXPECT_EQ(table.isNumber(c.key), c.isNumber) << c.key;
    }
    // The getters must pop whatever they push, for found, mistyped and missing keys alike.
    EXPECT_EQ(lua_gettop(L), 0);
}

// Only nil and false are false in Lua, so 0 and a string read as true. isBoolean looks at the type
// alone, so false passes it and 0 does not.
TEST_F(LuaTableTest, BooleanReadsFollowLuaTruth) {
    EXPECT_FALSE(table.getBoolean("missing"));
    EXPECT_FALSE(table.getBoolean("no"));
    EXPECT_TRUE(table.getBoolean("yes"));
    EXPECT_TRUE(table.getBoolean("zero"));
    EXPECT_TRUE(table.getBoolean("word"));
    EXPECT_TRUE(table.isBoolean("no"));
    EXPECT_FALSE(table.isBoolean("zero"));
}

// Lua numbers list entries from 1, so 'first' is at 1, the number 2 is at 2, and index 3 reads
// like a missing key.
TEST_F(LuaTableTest, IndexedReads) {
    const lua::LuaTable nested = table.getTable("nested");
    EXPECT_EQ(nested.getString(1), "first");
    EXPECT_EQ(nested.getString(2), "2");
    EXPECT_EQ(nested.getNumber(2), 2.0f);
    EXPECT_TRUE(nested.isString(2));
    EXPECT_FALSE(nested.isNumber(1));
    EXPECT_EQ(nested.getString(3), "");
    EXPECT_TRUE(table.isTable("nested"));
    EXPECT_FALSE(table.isTable("word"));
}

// A missing key is reported as type NIL, and the stack must be back at its old height even though
// the call threw.
TEST_F(LuaTableTest, GetTableThrowsForAnythingButATable) {
    EXPECT_EQ(messageOf<lua::LuaException>([&] { table.getTable("x"); }),
              "Tried to get value x from table, but type was NIL instead of TABLE");
    EXPECT_EQ(messageOf<lua::LuaException>([&] { table.getTable("word"); }),
              "Tried to get value word from table, but type was STRING instead of TABLE");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaTableTest, ReadsAreRaw) {
    // This chunk runs in the global environment, where setmetatable is available. An ordinary
    // access would call "__index" for the missing key; the empty string shows that the getter
    // bypasses it.
    lua::test::run(*state, "shadow = setmetatable({}, { __index = function() return 'from metatable' end })");
    EXPECT_EQ(state->globals().getTable("shadow").getString("anything"), "");
}

/// A native function that runs a full collection.
int collectGarbage(lua_State* L) {
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}

/// Runs a full collection, protected; false when a finalizer raised and stopped it.
bool collect(lua_State* L) {
    // lua_cpcall leaves an error object on the stack only when it fails, hence the conditional
    // pop. Outside a protected call the same error would reach the panic function and end the
    // process.
    const int status = lua_cpcall(L, collectGarbage, nullptr);
    if (status != 0)
        lua_pop(L, 1);
    return status == 0;
}

/// Runs the finalizers left from before, failing or not.
void flushFinalizers(lua_State* L) {
    // Lua takes a finalizer off its queue before calling it, so each failed round still makes
    // progress and the loop comes to an end.
    while (!collect(L)) {
    }
}

/// Leaves the collector of `state` in its finalizing phase with finalizers that raise still to run, and due
/// to take its next step at its next allocation check.
void armFailingFinalizers(lua::LuaState& state) {
    lua_State* L = state.getState();
    // Without this, finalizers left by an earlier case would add to the three created below.
    flushFinalizers(L);
    // newproxy(true) gives each userdata a metatable of its own to hold "__gc". Creating them
    // inside a function that returns leaves nothing referring to them, so the next full collection
    // finds all three dead.
    lua::test::run(state, "local function make()\n"
                          "  for i = 1, 3 do\n"
                          "    getmetatable(newproxy(true)).__gc = function() error('finalizer failed') end\n"
                          "  end\n"
                          "end\n"
                          "make()\n");
    EXPECT_FALSE(collect(L)); // the first finalizer stops the collection; the others wait for the next step
    // Restarting sets the collector's threshold to the memory now in use, which is what makes the
    // next step due at once.
    lua_gc(L, LUA_GCRESTART, 0);
}

/// Gives `table` a metatable whose "__index" answers every missing key.
void addIndexMetatable(lua::LuaTable& table) {
    lua_State* L = table.getLuaState()->getState();
    // A failing finalizer still queued could otherwise raise inside luaL_dostring and fail the
    // assertion below.
    flushFinalizers(L);
    table.getRef();
    // A failed ASSERT returns from this helper only, not from the test that called it.
    ASSERT_EQ(luaL_dostring(L, "return { __index = function() return 'from metatable' end }"), 0);
    // The stack holds the table and then its new metatable, so the table is at -2. This call pops
    // the metatable and the next line pops the table.
    lua_setmetatable(L, -2);
    lua_pop(L, 1);
}

TEST_F(LuaTableTest, ReadsStayNonThrowingWhenAFinalizerRaises) {
    // Each case checks the answer as well as the absence of an exception, so a read of an existing
    // key that swallowed the error and returned a default would still be noticed.
    const struct {
        const char* read;
        std::function<bool(const lua::LuaTable&)> answersRightly;
    } cases[] = {
        {"getString", [](const lua::LuaTable& t) { return t.getString("word") == "kart"; }},
        {"getString missing", [](const lua::LuaTable& t) { return t.getString("missing").empty(); }},
        {"getNumber", [](const lua::LuaTable& t) { return t.getNumber("three") == 3.0f; }},
        {"getBoolean", [](const lua::LuaTable& t) { return t.getBoolean("yes"); }},
        {"isString", [](const lua::LuaTable& t) { return t.isString("word"); }},
        {"isNumber", [](const lua::LuaTable& t) { return t.isNumber("twelve"); }},
        {"isTable", [](const lua::LuaTable& t) { return t.isTable("nested"); }},
        {"isBoolean", [](const lua::LuaTable& t) { return t.isBoolean("no"); }},
        {"getTable", [](const lua::LuaTable& t) { return t.getTable("nested").getString(1) == "first"; }},
    };
    // A table with a metatable makes its keys in another way than one without.
    for (const bool withMetatable : {false, true}) {
        // The plain pass has to come first, because a metatable stays on the table once it is set.
        if (withMetatable)
            addIndexMetatable(table);
        for (const auto& c : cases) {
            // Armed again for every case, since a read may use up the pending finalizers.
            armFailingFinalizers(*state);
            // Capturing starts after the arming, so the records belong to the read below.
            support::LogCapture log;
            bool rightly = false;
            EXPECT_NO_THROW(rightly = c.answersRightly(table)) << c.read << " " << withMetatable;
            EXPECT_TRUE(rightly) << c.read << " " << withMetatable;
            EXPECT_EQ(lua_gettop(L), 0) << c.read;
            // An exact count is required only with a metatable. In the plain pass a read may log
            // nothing, but whatever it logs must pass the checks below.
            if (withMetatable) {
                EXPECT_EQ(log.records.size(), 1u) << c.read; // the finalizer ran, and failed, in the read
            }
            for (const lang::log::Event& record : log.records) {
                EXPECT_EQ(record.priority, lang::log::PRIORITY_ERROR) << c.read;
                EXPECT_NE(record.message.find("finalizer failed"), std::string::npos) << record.message;
            }
        }
    }
}

TEST_F(LuaTableTest, PushMemberPushesTheValueWhenAFinalizerRaises) {
    // The length of 8 is needed to keep the embedded zero. Cut at that zero, the key would be
    // "zero", which the fixture already maps to the number 0, so the test could tell the two
    // apart.
    const std::string zeroKey("zero\0key", 8);
    table.getRef();
    lua::LuaState::pushString(L, zeroKey);
    lua_pushstring(L, "zero");
    // Table, key and value lie at -3, -2 and -1. The call pops the key and value, and the table is
    // popped after it.
    lua_rawset(L, -3);
    lua_pop(L, 1);

    // Cases with a metatable come last because it is not removed again. The last one expects nil
    // although "__index" would supply a string, so pushMember must read raw too.
    const struct {
        std::string key;
        bool withMetatable;
        const char* value;
    } cases[] = {
        {"word", false, "kart"},
        {zeroKey, false, "zero"},
        {"word", true, "kart"},
        {"missing", true, nullptr},
    };
    for (const auto& c : cases) {
        if (c.withMetatable)
            addIndexMetatable(table);
        armFailingFinalizers(*state);
        EXPECT_NO_THROW(table.pushMember(c.key));
        // One value is pushed in every case, nil included, so callers can pop without checking.
        ASSERT_EQ(lua_gettop(L), 1) << c.key;
        if (c.value) {
            EXPECT_STREQ(lua_tostring(L, -1), c.value) << c.key;
        } else {
            EXPECT_TRUE(lua_isnil(L, -1)) << c.key;
        }
        lua_settop(L, 0);
    }
}

TEST_F(LuaTableTest, ChunkReadIntoATableSeesNoLibraries) {
    // The name `type` is looked up in the table itself, where it is nil, so calling it raises an
    // error.
    EXPECT_THROW(read(table, "t = type(1)"), lua::LuaException);
}

TEST_F(LuaTableTest, WritesRoundTrip) {
    lua::LuaTable other(state.get());
    // The explicit length of 3 carries the embedded zero through the write and the read back.
    other.setString("name", std::string("a\0b", 3));
    other.setNumber("speed", 2.5f);
    other.setBoolean("fast", true);
    table.setTable("child", other);
    table.setTable(std::string("alias"), other);
    // A null table pointer is accepted, and the key does not read as a table afterwards.
    table.setTable("none", static_cast<const lua::LuaTable*>(nullptr));

    const lua::LuaTable child = table.getTable("child");
    EXPECT_EQ(child.getString("name"), std::string("a\0b", 3));
    EXPECT_EQ(child.getNumber("speed"), 2.5f);
    EXPECT_TRUE(child.getBoolean("fast"));
    EXPECT_TRUE(table.isTable("alias"));
    EXPECT_FALSE(table.isTable("none"));

    table.remove("child");
    EXPECT_FALSE(table.isTable("child"));
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaTableTest, CopiesShareTheTable) {
    // Allocated on the heap so that this handle can be destroyed while others to the same table
    // live on.
    auto* copy = new lua::LuaTable(table);
    copy->setNumber("shared", 1.0f);
    EXPECT_EQ(table.getNumber("shared"), 1.0f);

    lua::LuaTable assigned;
    assigned = *copy;
    delete copy; // the other handles stay valid
    assigned.setNumber("shared", 2.0f);
    EXPECT_EQ(table.getNumber("shared"), 2.0f);

    const lua::LuaTable& same = assigned;
    assigned = same; // self-assignment keeps the table
    EXPECT_EQ(assigned.getNumber("three"), 3.0f);

    lua::LuaTable moved(std::move(assigned));
    EXPECT_EQ(moved.getNumber("three"), 3.0f);
    // Moving empties the source, which then has no interpreter, like a default-constructed handle.
    EXPECT_EQ(assigned.getLuaState(), nullptr);
}

TEST_F(LuaTableTest, HandlesReleaseTheirReferences) {
    // A full collection first, so that garbage from the set-up does not inflate the baseline.
    lua_gc(L, LUA_GCCOLLECT, 0);
    const int before = lua_gc(L, LUA_GCCOUNT, 0);
    for (int i = 0; i < 1000; ++i) {
        lua::LuaTable scratch(state.get());
        // Lua shares equal short strings, and the number at the end makes each payload distinct in
        // any case. Kept alive, 1000 payloads of about 1000 bytes would add nearly 1000 kilobytes,
        // far over the allowance of 64.
        scratch.setString("payload", std::string(1000, 'x') + std::to_string(i));
        lua::LuaTable copy = scratch;
    }
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_LT(lua_gc(L, LUA_GCCOUNT, 0), before + 64); // kilobytes: nothing of the 1000 tables is kept
}

TEST_F(LuaTableTest, PushMemberAndGetRefPushOneValue) {
    table.pushMember("word");
    EXPECT_EQ(lua_gettop(L), 1);
    EXPECT_STREQ(lua_tostring(L, -1), "kart");
    table.getRef();
    EXPECT_EQ(lua_gettop(L), 2);
    EXPECT_EQ(lua_type(L, -1), LUA_TTABLE);
    lua_settop(L, 0);
}

// A handle without an interpreter reads as defaults, and getRef and pushMember do nothing.
// getTable, setters and read have no default to fall back on, so they throw.
TEST_F(LuaTableTest, EmptyHandleReadsAsAnEmptyTable) {
    const lua::LuaTable none;
    EXPECT_EQ(none.getString("a"), "");
    EXPECT_EQ(none.getNumber(1), 0.0f);
    EXPECT_FALSE(none.getBoolean("a"));
    EXPECT_FALSE(none.isTable("a"));
    EXPECT_THROW(none.getTable("a"), lua::LuaException);
    none.getRef();
    none.pushMember("a"); // no interpreter: nothing to push onto

    lua::LuaTable writable;
    EXPECT_EQ(messageOf<lua::LuaException>([&] { writable.setNumber("a", 1.0f); }),
              "Tried to set value a in an empty table handle");
    EXPECT_THROW(read(writable, "a = 1"), lua::LuaException);

    const lua::LuaTable copy = none;
    EXPECT_EQ(copy.getLuaState(), nullptr);
}

} // namespace
