/*
 * Checks the component that ties an entity to Lua. It fills a table from `luaParams`, binds
 * handler entries to script functions by paths such as `kart.onAttach`, and turns script
 * properties into typed dynamic properties. Most tests attach a component with `attachLua` and
 * then read the `calls` journal, the component's table and delegates, or the log. Attaching and
 * detaching take effect through queued entity events, so `ecs::flushEntityEvents` has to run
 * before their results are checked. The last tests take away or exchange the Lua system beneath
 * the component.
 */
#include "LuaSupport.h"

#include <ecs/Lua.h>
#include <ecs/LuaDelegate.h>
#include <ecs/LuaSystem.h>
#include <gtest/gtest.h>
#include <lang/Event.h>
#include <lang/Log.h>
#include <string>
#include <support/JSONText.h>
#include <support/LogCapture.h>
#include <util/JSON.h>
#include <vector>

namespace {

using lang::log::PRIORITY_ERROR;
using lang::log::PRIORITY_INFO;

class LuaComponentTest : public test::LuaSceneTest {
protected:
    /// The journal of the kart script's handlers.
    static std::string calls() { return eval("table.concat(calls, ', ')"); }

    // One event per entry, because an entry registers a single member. Tests that attach with this
    // data expect five delegates.
    static constexpr const char* KART_HANDLERS = R"({"handlers": [
        {"ATTACH": "kart.onAttach"}, {"START": "kart.onStart"}, {"STOP": "kart.onStop"},
        {"DETACH": "kart.onDetach"}, {"UPDATE": "kart.onUpdate"}]})";
};

TEST_F(LuaComponentTest, LuaParamsReachTheEntityTableAndAreWrittenBack) {
    ecs::Lua* lua = attachLua("kart", R"({"luaParams": {"speed": 3, "name": "kart", "boost": true,
                                                         "route": [1, 2]}})");
    lua::LuaTable* table = lua->table();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->getNumber("speed"), 3.0f);
    EXPECT_EQ(table->getString("name"), "kart");
    EXPECT_TRUE(table->getBoolean("boost"));
    // The array does not reach the Lua table: it is neither a table nor a string there. It still
    // has to survive serializing, as the last check shows.
    EXPECT_FALSE(table->isTable("route"));
    EXPECT_EQ(table->getString("route"), "");

    // The global gives Lua code access to the entity's own table, so the chunk's writes show up in
    // the component: 3 * 2 + 0.5 makes the 6.5 expected below.
    state().globals().setTable("params", *table);
    run("params.speed = params.speed * 2 + 0.5; params.name = 'quick'; params.boost = false");
    EXPECT_EQ(lua->serialize().toString(),
              R"({"luaParams":{"boost":false,"name":"quick","route":[1,2],"speed":6.5}})");
}

TEST_F(LuaComponentTest, ReattachingStartsFromAFreshTable) {
    ecs::Lua* lua = attachLua("kart", R"({"luaParams": {"speed": 3}})");
    // Holds the entity, and the component with it, while it has no parent. Without this, `lua`
    // could dangle after the detach.
    lang::Ptr<ecs::Entity> entity = lua->getEntity();
    // Both writes go to the table alone and not to the data that was read, so they are lost with
    // the table: `speed` is 3 again and `scratch` is empty after reattaching.
    lua->table()->setNumber("speed", 9);
    lua->table()->setString("scratch", "left over");
    entity->detachFromParent();
    ecs::flushEntityEvents();
    EXPECT_EQ(lua->table(), nullptr);
    EXPECT_EQ(lua->luaState(), nullptr);
    EXPECT_EQ(lua->serialize().toString(), R"({"luaParams":{"speed":3}})") << "as read, without a table";

    m_root->addChild(entity.get());
    ecs::flushEntityEvents();
    ASSERT_NE(lua->table(), nullptr);
    EXPECT_EQ(lua->table()->getNumber("speed"), 3.0f);
    EXPECT_EQ(lua->table()->getString("scratch"), "");
}

TEST_F(LuaComponentTest, HandlersRunForTheLifecycleAndTheUpdatePass) {
    ecs::Lua* lua = attachLua("kart", KART_HANDLERS);
    EXPECT_EQ(calls(), "attach, start");
    EXPECT_EQ(lua->delegates().size(), 5u);
    // The first and the last entry hand Lua an equal entity, so a script can compare entities it
    // got from different registrations.
    EXPECT_EQ(eval("registrations[1].entity == registrations[5].entity"), "true");
    EXPECT_EQ(eval("type(registrations[1].entity)"), "userdata");

    // The update pass is started by hand. The system passes the 0.25 on to the handler, which
    // writes it into the journal.
    luaSystem()->call(ecs::System::UPDATE_INPUT, 0.25f);
    EXPECT_EQ(calls(), "attach, start, update 0.25");

    lang::Ptr<ecs::Entity> entity = lua->getEntity();
    entity->detachFromParent();
    ecs::flushEntityEvents();
    // Leaving runs in the reverse order of entering: stop comes before detach, as attach came
    // before start.
    EXPECT_EQ(calls(), "attach, start, update 0.25, stop, detach");
    EXPECT_TRUE(lua->delegates().empty());

    // With an empty journal, a handler still bound from the first attachment would show up as a
    // repeated word.
    run("calls = {}");
    m_root->addChild(entity.get());
    ecs::flushEntityEvents();
    EXPECT_EQ(calls(), "attach, start") << "registered again, once";
    EXPECT_EQ(lua->delegates().size(), 5u);
}

TEST_F(LuaComponentTest, AnEntryRegistersOnlyItsFirstMemberInByteOrder) {
    // START is written first, but "ATTACH" sorts before it, so `kart.onAttach` is bound and START
    // is dropped without a second registration. Two events need two entries.
    attachLua("kart", R"({"handlers": [{"START": "kart.onStart", "ATTACH": "kart.onAttach"}]})");
    EXPECT_EQ(calls(), "attach");
    EXPECT_EQ(eval("#registrations"), "1");
}

TEST_F(LuaComponentTest, BadHandlerEntriesAreLogged) {
    // A path is followed name by name, and the message gives the name where that stopped:
    // `nowhere` for `nowhere.deeper.onAttach`, and `onAttach` for `kart.onAttach.deeper`, since a
    // function is no table to look further in. The case that sets `Ecs` to nil has to stay last,
    // because nothing restores it for a case after it.
    const struct {
        const char* data;
        std::vector<std::string> errors;
        const char* setup = "";
    } cases[] = {
        {R"({"handlers": {"ATTACH": "kart.onAttach"}, "luaParams": {"speed": 1}})",
         {"Lua in Entity:\"kart\": has invalid handler format. (should be an array of objects)\n"}},
        {R"({"handlers": [{"ATTACH": "kart.missing"}]})", {"error: missing() is not a function.\n"}},
        {R"({"handlers": [{"ATTACH": "nowhere.deeper.onAttach"}, {"START": "kart.onStart"}]})",
         {"error finding table: nowhere\n"}},
        {R"({"handlers": [{"ATTACH": "kart.onAttach.deeper"}]})", {"error finding table: onAttach\n"}},
        {R"({"handlers": [{}, {"START": "kart.onStart"}]})",
         {"Lua in Entity:\"kart\": a handler entry names no event.\n"}},
        {R"({"handlers": [{"START": "kart.onStart"}]})", {"error finding table: Ecs\n"}, "Ecs = nil"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        // Runs before the component is attached, so its handlers are bound against the changed
        // globals. For most cases this is an empty chunk.
        run(c.setup);
        support::LogCapture log;
        ecs::Lua* lua = attachLua("kart", c.data);
        std::vector<std::string> errors;
        for (const lang::log::Event& record : log.records) {
            if (record.priority == PRIORITY_ERROR) {
                errors.push_back(record.message);
            }
        }
        // Compares the whole list, so an extra error fails the case just as a missing one does.
        EXPECT_EQ(errors, c.errors);
        EXPECT_LE(lua->delegates().size(), 1u) << "only a good entry registers";
        // Takes the entity out again, so that the next case starts without the previous "kart" in
        // the tree.
        lua->getEntity()->detachFromParent();
        ecs::flushEntityEvents();
    }
}

TEST_F(LuaComponentTest, AFailingRegistrationLeavesTheOtherEntriesToRun) {
    // Gives the event name an entry in `Ecs`, so that the lookup succeeds and the failure comes
    // from the registration itself, with "refused FAIL".
    run("Ecs.FAIL = 'FAIL'");
    support::LogCapture log;
    ecs::Lua* lua =
        attachLua("kart", R"({"handlers": [{"FAIL": "kart.onStart"}, {"ATTACH": "kart.onAttach"}]})");
    EXPECT_EQ(calls(), "attach");
    EXPECT_EQ(lua->delegates().size(), 1u);
    ASSERT_EQ(log.records.size() > 0, true);
    bool found = false;
    for (const lang::log::Event& record : log.records) {
        // One record has to carry both parts: the text of the Lua error and the note saying which
        // entity, event and path were being handled.
        found = found ||
                (record.priority == PRIORITY_ERROR &&
                 record.message.find("->while: kart::Lua: registerHandlerUsingLua(FAIL, kart.onStart)") !=
                     std::string::npos &&
                 record.message.find("refused FAIL") != std::string::npos);
    }
    EXPECT_TRUE(found);
}

TEST_F(LuaComponentTest, AScriptThatFailsToLoadOnAHandlerPathIsLoggedAndSkipped) {
    // Covers an error raised while the script runs, text that does not compile, and a failing
    // script with more of the path still to follow.
    const struct {
        const char* script;
        const char* path;
    } cases[] = {
        {"error('broken on load')", "broken.onAttach"},
        {"this is not Lua", "broken.onAttach"},
        {"error('broken on load')", "broken.deeper.onAttach"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.script) + " / " + c.path);
        write("data/scripts/broken.lua", c.script);
        // A script that fails to load leaves its table in the folder. Without this reset the next
        // case would find that table and not load the text just written.
        run("scripts.broken = nil; calls = {}");
        support::LogCapture log;
        ecs::Lua* lua = nullptr;
        // The assignment happens inside the macro so that an exception is reported here, and the
        // ASSERT form ends the test before the null pointer could be used.
        ASSERT_NO_THROW(lua = attachLua("kart", std::string(R"({"handlers": [{"ATTACH": ")") + c.path +
                                                    R"("}, {"START": "kart.onStart"}]})"));
        EXPECT_EQ(lua->getEntity()->state(), ecs::Entity::STARTED);
        EXPECT_EQ(calls(), "start") << "the other entries still register";
        EXPECT_EQ(lua->delegates().size(), 1u);
        int logged = 0;
        for (const lang::log::Event& record : log.records) {
            // The whole condition is a bool that adds 0 or 1, so `logged` ends as the number of
            // error records naming this event and path.
            logged += record.priority == PRIORITY_ERROR &&
                      record.message.find("registerHandlerUsingLua(ATTACH, " + std::string(c.path) + ")") !=
                          std::string::npos;
        }
        EXPECT_EQ(logged, 1);
        lua->getEntity()->detachFromParent();
        ecs::flushEntityEvents();
    }
}

TEST_F(LuaComponentTest, AFailingHandlerIsLoggedAndTheOthersRun) {
    support::LogCapture log;
    // Both entries listen for ATTACH and the broken one stands first, so "attach" in the journal
    // shows that its error did not stop the delivery.
    attachLua("kart", R"({"handlers": [{"ATTACH": "kart.onBroken"}, {"ATTACH": "kart.onAttach"}]})");
    EXPECT_EQ(calls(), "attach");
    int failures = 0;
    for (const lang::log::Event& record : log.records) {
        failures += record.priority == PRIORITY_ERROR && record.tag == "LuaSystem" &&
                    record.message.find("broken handler") != std::string::npos;
    }
    EXPECT_EQ(failures, 1);
}

TEST_F(LuaComponentTest, ScriptPropertiesBecomeTypedDynamicProperties) {
    support::LogCapture log;
    ecs::Lua* lua =
        attachLua("kart", R"({"handlers": [{"ATTACH": "kart.onAttach"}, {"START": "kart.onStart"}]})");
    std::vector<std::pair<std::string, std::string>> declared;
    for (const auto& [name, record] : lua->getDynamicProperties()) {
        declared.emplace_back(name, record.typeName);
    }
    // The vectors are compared in order, so this also fixes the sequence of the properties, which
    // is alphabetical by name.
    EXPECT_EQ(declared, (std::vector<std::pair<std::string, std::string>>{{"boosted", "bool"},
                                                                          {"grip", "float"},
                                                                          {"label", "std::string"},
                                                                          {"laps", "int"},
                                                                          {"target", "ecs::Entity*"},
                                                                          {"whole", "int"},
                                                                          {"wide", "float"}}))
        << "declared once although two entries meet them";
    EXPECT_EQ(lua->getProperty<int>("laps").get(), 3);
    EXPECT_EQ(lua->getProperty<float>("grip").get(), 0.5f);
    EXPECT_EQ(lua->getProperty<std::string>("label").get(), "fast");
    EXPECT_FALSE(lua->getProperty<bool>("boosted").get());
    EXPECT_EQ(lua->getProperty<ecs::Entity*>("target").get(), nullptr);
    EXPECT_EQ(lua->getProperty<int>("whole").get(), 7);
    // 1e10 is beyond 2147483647, the largest 32-bit int, so the property becomes a float, while
    // the 7 of `whole` fits and becomes an int.
    EXPECT_EQ(lua->getProperty<float>("wide").get(), 1e10f) << "too large for an int";

    std::vector<std::string> lines;
    for (const lang::log::Event& record : log.records) {
        // Info records with an empty tag are the ones that carry the declaration lines.
        if (record.priority == PRIORITY_INFO && record.tag.empty()) {
            lines.push_back(record.message);
        }
    }
    for (const char* line : {"Lua property<int>: laps = 3\n", "Lua property<float>: grip = 0.500000\n",
                             "Lua property<ecs::Entity>: target = \"ecs::Entity\"\n",
                             "Lua property<std::string>: label = \"fast\"\n",
                             "Lua property<bool>: boosted = 0\n", "Lua property<int>: whole = 7\n"}) {
        // `line` is compared with strings, so the match is by text. Exactly one hit each, although
        // two handler entries come across the same properties.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << line;
    }
}

TEST_F(LuaComponentTest, DeclaredPropertiesWriteToTheEntityTableWhileAttached) {
    ecs::Lua* lua = attachLua("kart", R"({"handlers": [{"ATTACH": "kart.onAttach"}]})");
    lua::LuaTable* table = lua->table();
    EXPECT_EQ(table->getNumber("laps"), 3.0f) << "the initial value, stored on declaration";
    lua->getProperty<int>("laps").set(4);
    lua->getProperty<float>("grip").set(0.75f);
    lua->getProperty<std::string>("label").set("slow");
    lua->getProperty<bool>("boosted").set(true);
    EXPECT_TRUE(table->isNumber("laps"));
    EXPECT_EQ(table->getNumber("laps"), 4.0f);
    EXPECT_EQ(table->getNumber("grip"), 0.75f);
    EXPECT_EQ(table->getString("label"), "slow");
    EXPECT_TRUE(table->getBoolean("boosted"));

    lua->getProperty<ecs::Entity*>("target").set(m_root.get());
    // Publishes the table while the component still has one. After the detach below `table()`
    // gives nothing, but the global still leads to the old table, where `laps` can be read as 4
    // after the property was set to 5.
    state().globals().setTable("params", *table);
    EXPECT_EQ(eval("type(params.target)"), "userdata");
    // Null takes the value away, so Lua sees nil and not a userdata that stands for no entity.
    lua->getProperty<ecs::Entity*>("target").set(nullptr);
    EXPECT_EQ(eval("params.target"), "nil");

    lang::Ptr<ecs::Entity> entity = lua->getEntity();
    entity->detachFromParent();
    ecs::flushEntityEvents();
    lua->getProperty<int>("laps").set(5);
    EXPECT_EQ(eval("params.laps"), "4") << "a detached component stores nothing";
}

TEST_F(LuaComponentTest, ARefreshMovesDelegatesToTheNewFunctions) {
    write("data/scripts/racer.lua", "function onUpdate(dt) table.insert(_G.calls, 'v1') end\n");
    ecs::Lua* lua = attachLua("racer", R"({"handlers": [{"UPDATE": "racer.onUpdate"}]})");
    luaSystem()->call(ecs::System::UPDATE_INPUT, 0.5f);
    write("data/scripts/racer.lua", "function onUpdate(dt) table.insert(_G.calls, 'v2') end\n");
    // The refresh puts a new `onUpdate` into the script's table. The next update adds a single
    // "v2", so the existing delegate was moved to the new function and no second one was added.
    lang::event::call(ecs::LuaSystem::REFRESH_SCRIPTS);
    luaSystem()->call(ecs::System::UPDATE_INPUT, 0.5f);
    EXPECT_EQ(calls(), "v1, v2");
    ASSERT_EQ(lua->delegates().size(), 1u);
    // The pushes below leave values on the Lua stack, and this guard restores it at the end of the
    // test.
    lua::LuaStackRestore restore(&state());
    lua->delegates()[0]->push();
    run("current = scripts.racer.onUpdate");
    state().globals().pushMember("current");
    // Index -2 is the delegate's function and -1 the script's current one. This relies on the
    // `run` in between leaving the stack as it found it. The raw comparison ignores metamethods,
    // so it tests for the very same function.
    EXPECT_TRUE(lua_rawequal(state().getState(), -1, -2));
}

TEST_F(LuaComponentTest, WithoutALuaSystemOnlyTheEventsAreDelivered) {
    // Drops the systems the fixture set up, the Lua system among them, so a new root has to be
    // made and announced by hand.
    ecs::host::reset();
    m_root = new ecs::Entity("root");
    ecs::host::detail::setRootEntity(m_root.get());
    int attached = 0;
    // A C++ listener stands in for the script handlers. It is declared before the entity and the
    // component, so it outlives both of them.
    struct Counter {
        int* count;
        void heard() { ++*count; }
    } counter{&attached};
    lang::Ptr<ecs::Entity> entity = new ecs::Entity("kart");
    lang::Ptr<ecs::Lua> lua = new ecs::Lua;
    lua->deserializeBase(support::parsed(KART_HANDLERS));
    lua->registerHandler(ecs::Lua::ATTACH, {&counter, &Counter::heard});
    entity->addComponent(lua.get());
    m_root->addChild(entity.get());
    ecs::flushEntityEvents();
    EXPECT_EQ(attached, 1);
    EXPECT_EQ(lua->table(), nullptr);
    EXPECT_EQ(lua->luaState(), nullptr);
}

TEST_F(LuaComponentTest, AComponentMadeUnderAnotherSystemTakesTheCurrentInterpreter) {
    lang::Ptr<ecs::Lua> lua = new ecs::Lua;
    lua::LuaState* first = lua->luaState();
    ASSERT_EQ(first, luaSystem()->luaState());
    // The data is read while the first interpreter is current, yet `speed` has to turn up in a
    // table of the second one.
    lua->deserializeBase(support::parsed(R"({"luaParams": {"speed": 3}})"));

    // Exchanges the interpreter while the component still exists. The checks below compare with
    // the current system and not with `first`, since a new interpreter could lie at the old
    // address.
    ecs::host::reset();
    addSystems();
    m_root = new ecs::Entity("root");
    ecs::host::detail::setRootEntity(m_root.get());
    lang::Ptr<ecs::Entity> entity = new ecs::Entity("kart");
    entity->addComponent(lua.get());
    m_root->addChild(entity.get());
    ecs::flushEntityEvents();
    EXPECT_EQ(lua->luaState(), luaSystem()->luaState());
    ASSERT_NE(lua->table(), nullptr);
    // A table belongs to the interpreter that made it, so it has to move together with the
    // component's own pointer.
    EXPECT_EQ(lua->table()->getLuaState(), luaSystem()->luaState());
    EXPECT_EQ(lua->table()->getNumber("speed"), 3.0f);
}

} // namespace
