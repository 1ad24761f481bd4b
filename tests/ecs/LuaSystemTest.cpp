/*
 * Drives the script loader through Lua snippets and checks it from both sides: what the `scripts`
 * table shows to Lua, and what the loader's file list and the log show to C++. A lookup such as
 * `scripts.ui.menu` goes from folder table to folder table and runs the file at the end of the
 * path. Later tests rewrite files between lookups and refresh them by event, on the system or from
 * Lua. A LogCapture has to exist before the lookups whose records a test counts.
 */
#include "LuaSupport.h"

#include <ecs/LuaSystem.h>
#include <gtest/gtest.h>
#include <lang/Event.h>
#include <lang/Log.h>
#include <lua/LuaException.h>
#include <string>
#include <support/ExceptionMessage.h>
#include <support/JSONText.h>
#include <support/LogCapture.h>
#include <vector>

namespace {

using lang::log::PRIORITY_ERROR;
using lang::log::PRIORITY_INFO;
using lang::log::PRIORITY_WARNING;

class LuaLoaderTest : public test::LuaSceneTest {};

TEST_F(LuaLoaderTest, AScriptInASubfolderLoadsOnceIntoItsFolderTable) {
    support::LogCapture log;
    // Both lookups stand in one chunk. `menuLoads` stays at 1 and the two names hold the same
    // table, so the second lookup reuses the first result instead of running the file again.
    run("first = scripts.ui.menu; second = scripts.ui.menu");
    EXPECT_EQ(eval("menuLoads"), "1");
    EXPECT_EQ(eval("first == second"), "true");
    EXPECT_EQ(eval("first.title"), "Menu");
    // `rawget` passes by the metatable, so it reads what the folder table itself holds and cannot
    // start a load.
    EXPECT_EQ(eval("rawget(scripts.ui, '_path')"), "data/scripts/ui");
    EXPECT_EQ(eval("first._path"), "data/scripts/ui/menu.lua");
    EXPECT_EQ(eval("rawget(scripts, '_path')"), "data/scripts");
    EXPECT_EQ(eval("rawget(scripts.ui, 'menu') == first"), "true") << "a plain member from now on";
    const auto& files = luaSystem()->loader()->files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files.begin()->first, "data/scripts/ui/menu.lua");
    EXPECT_TRUE(log.records.empty());
}

TEST_F(LuaLoaderTest, NamesWithoutAFileOrFolderGiveNil) {
    support::LogCapture log;
    for (const char* name : {"nothing", "empty"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(eval(std::string("scripts.") + name), "nil");
        // The plain lookup above comes first, so `rawget` sees what that lookup left behind
        // without starting another one.
        EXPECT_EQ(eval(std::string("rawget(scripts, '") + name + "')"), "nil") << "no member is left";
    }
    EXPECT_TRUE(luaSystem()->loader()->files().empty());
    EXPECT_TRUE(log.records.empty());
}

TEST_F(LuaLoaderTest, GlobalAssignmentsOfAScriptLandInItsTable) {
    support::LogCapture log;
    run("g = scripts.globals");
    EXPECT_EQ(eval("g.answer"), "42");
    EXPECT_EQ(eval("answer"), "nil") << "the global table is unchanged";
    EXPECT_EQ(eval("g.floorOfTwoAndAHalf"), "2") << "libraries are visible";
    EXPECT_EQ(eval("g.seesScripts"), "true");
    EXPECT_EQ(eval("g.ownEntry == g"), "true") << "its own entry while it loads";
    EXPECT_EQ(eval("g.print == print"), "false") << "scripts print through the loader";
    // The single record is the script's printed text: info priority, an empty tag, and the line
    // end kept in the message.
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].priority, PRIORITY_INFO);
    EXPECT_EQ(log.records[0].tag, "");
    EXPECT_EQ(log.records[0].message, "x\n");
}

TEST_F(LuaLoaderTest, AScriptThatFailsWhileLoadingThrowsAndStaysUnlisted) {
    const std::string message = support::messageOf<lua::LuaException>([] { run("p = scripts.printnumber"); });
    EXPECT_NE(message.find("Excepted type STRING at stack position 1 but found NUMBER"), std::string::npos)
        << message;
    EXPECT_EQ(eval("type(rawget(scripts, 'printnumber'))"), "table") << "the folder keeps the table";
    EXPECT_TRUE(luaSystem()->loader()->files().empty()) << "so refreshing does not cover it";
}

TEST_F(LuaLoaderTest, ANumberKeyIsATypeError) {
    // A number as key throws, while an unknown string name gives nil.
    EXPECT_THROW(run("x = scripts[1]"), lua::LuaException);
}

TEST_F(LuaLoaderTest, NoScriptNameLeavesTheScriptsFolder) {
    // Each lookup is Lua source inside a C++ string, so escapes are undone twice: four backslashes
    // here are two in Lua and one in the key, and `\\0` ends up as a zero byte after "ui".
    const struct {
        const char* lookup;
    } cases[] = {
        {"scripts['..']"},      {"scripts['../secret']"},  {"scripts['..\\\\secret']"},
        {"scripts['ui/menu']"}, {"scripts['ui\\\\menu']"}, {"scripts['.']"},
        {"scripts['']"},        {"scripts['a..b']"},       {"scripts['ui\\0']"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lookup);
        // A fresh capture for each case, so the count of one record belongs to this lookup alone.
        support::LogCapture log;
        // `messageOf` answers "nothing thrown" if the call returns normally, so the refusal has to
        // be a nil with a warning, not an exception.
        const std::string value =
            support::messageOf<lua::LuaException>([&] { run("found = " + std::string(c.lookup)); });
        EXPECT_EQ(value, "nothing thrown");
        EXPECT_EQ(eval("found"), "nil");
        ASSERT_EQ(log.records.size(), 1u);
        EXPECT_EQ(log.records[0].priority, PRIORITY_WARNING);
        EXPECT_EQ(log.records[0].tag, "LuaSystem");
    }
    EXPECT_EQ(eval("secretLoaded"), "nil");
    // `ui/menu` names a script that does load as `scripts.ui.menu`. Nil here shows that no
    // separator inside a key reached it.
    EXPECT_EQ(eval("menuLoads"), "nil");
}

TEST_F(LuaLoaderTest, AChangedFolderPathStillCannotLeaveTheScriptsFolder) {
    // `_path` is a plain field that Lua code can overwrite. Joined with the key, the new value
    // would lead to data/secret, so nil shows that the changed field does not open that way.
    run("ui = scripts.ui; ui._path = 'data'; found = ui.secret");
    EXPECT_EQ(eval("found"), "nil");
    // refreshScript is reached from scripts.
    write("data/scripts/refresher.lua", "result = refreshScript({_path = 'data/secret.lua'})\n");
    // Looking up `refresher` runs its `refreshScript` call on a handmade table. It answers false
    // and `secretLoaded` stays nil, so a table with a path in it is not enough to run a file.
    EXPECT_EQ(eval("scripts.refresher.result"), "false");
    EXPECT_EQ(eval("secretLoaded"), "nil");
}

TEST_F(LuaLoaderTest, RefreshReplacesContentsAndKeepsTheTable) {
    write("data/scripts/counter.lua", "value = 1\nold = true\n");
    run("c = scripts.counter");
    write("data/scripts/counter.lua", "value = 2\n");
    // The refresh runs the new text into the existing table. `c` was taken before the rewrite and
    // still sees its value go from 1 to 2, and since nothing clears the table first, `old`
    // survives.
    lang::event::call(ecs::LuaSystem::REFRESH_SCRIPTS);
    EXPECT_EQ(eval("c.value"), "2");
    EXPECT_EQ(eval("c.old"), "true") << "keys removed from the file stay";
    EXPECT_EQ(eval("scripts.counter == c"), "true");

    write("data/scripts/counter.lua", "value = 3\n");
    luaSystem()->call(ecs::LuaSystem::REFRESH_SCRIPTS);
    EXPECT_EQ(eval("c.value"), "3") << "also when delivered to the system";

    write("data/scripts/refresher.lua", "function again() return refreshScript(scripts.counter) end\n");
    write("data/scripts/counter.lua", "value = 4\n");
    // The third way to refresh starts in Lua: `again` passes on the table it gets from
    // `scripts.counter`, and true reports success.
    EXPECT_EQ(eval("scripts.refresher.again()"), "true");
    EXPECT_EQ(eval("c.value"), "4");
}

TEST_F(LuaLoaderTest, AFailedRefreshKeepsTheOldContents) {
    write("data/scripts/counter.lua", "value = 1\n");
    write("data/scripts/other.lua", "value = 1\n");
    run("c = scripts.counter; o = scripts.other");
    write("data/scripts/counter.lua", "value = 2\n");
    // The doubled equals sign keeps the file from compiling, so none of it runs and `o.value` can
    // stay at 1.
    write("data/scripts/other.lua", "value = = 2\n");
    // The exception reaches whoever sent the event, and the pass is not undone: `counter` already
    // has its new value.
    EXPECT_THROW(lang::event::call(ecs::LuaSystem::REFRESH_SCRIPTS), lua::LuaException);
    EXPECT_EQ(eval("c.value"), "2") << "refreshed before the failing one";
    EXPECT_EQ(eval("o.value"), "1");

    write("data/scripts/other.lua", "");
    EXPECT_NO_THROW(lang::event::call(ecs::LuaSystem::REFRESH_SCRIPTS));
    EXPECT_EQ(eval("o.value"), "1") << "an emptied file changes nothing";
}

TEST_F(LuaLoaderTest, AnUnreadableScriptLogsAndGivesFalse) {
    support::LogCapture log;
    lua::LuaTable table(&state());
    // Called directly, the reader treats a missing file as an error, with false and one error
    // record, whereas a lookup of an unknown name gives a silent nil.
    EXPECT_FALSE(luaSystem()->loader()->readLuaFile("data/scripts/missing.lua", table));
    EXPECT_EQ(log.count(PRIORITY_ERROR, "LuaSystem",
                        "Trying to read: data/scripts/missing.lua, file system error."),
              1);
}

TEST_F(LuaLoaderTest, TheSystemSerializesItsFixedFolder) {
    ecs::LuaSystem system;
    // The folder in the data has no effect: "elsewhere" goes in and "scripts" comes out.
    system.deserialize(support::parsed(R"({"folder": "elsewhere"})"));
    EXPECT_EQ(system.serialize().toString(), R"({"folder":"scripts"})");
}

TEST_F(LuaLoaderTest, SystemsMadeByNameHaveTheirOwnInterpreter) {
    const lang::Ptr<ecs::Component> made = ecs::host::getComponentFactory().create("ecs::LuaSystem");
    ASSERT_NE(made, nullptr);
    auto* system = static_cast<ecs::LuaSystem*>(made.get());
    lua::LuaState* answer = nullptr;
    // The answer comes back through the pointer argument, so `answer` is null until this call has
    // written it.
    system->call(ecs::LuaSystem::GET_LUA_STATE, &answer);
    EXPECT_EQ(answer, system->luaState());
    EXPECT_NE(answer, luaSystem()->luaState());
}

} // namespace
