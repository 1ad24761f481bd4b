#pragma once

// A scene with a Lua system over a copy of the fixture bundle tests/data/ecs/lua, whose binding.lua defines
// the script side of a small test binding: `Ecs` and `registerHandlerInit`, which subscribes handlers through
// the native function `subscribe(entity, eventName, function)`.

#include "SceneSupport.h"
#include "io/TestFiles.h"

#include <ecs/Entity.h>
#include <ecs/EntityEventQueue.h>
#include <ecs/Host.h>
#include <ecs/Lua.h>
#include <ecs/LuaDelegate.h>
#include <ecs/LuaSystem.h>
#include <filesystem>
#include <io/ByteArrayInputStream.h>
#include <io/DirectoryRoots.h>
#include <io/FileInputStream.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>
#include <string>
#include <support/JSONText.h>

namespace test {

/// The events the binding knows, by the names `Ecs` maps them to.
inline std::int32_t bindingEventId(const std::string& name) {
    if (name == "ATTACH")
        return ecs::Lua::ATTACH.id();
    if (name == "DETACH")
        return ecs::Lua::DETACH.id();
    if (name == "START")
        return ecs::Lua::START.id();
    if (name == "STOP")
        return ecs::Lua::STOP.id();
    if (name == "UPDATE")
        return ecs::LuaSystem::UPDATE.id();
    return 0;
}

/// subscribe(entity, eventName, function) → whether a delegate was made.
inline int subscribeNative(lua_State* L) {
    auto* entity = static_cast<ecs::Entity*>(lua_touserdata(L, 1));
    const char* name = lua_tostring(L, 2);
    auto* lua = entity ? static_cast<ecs::Lua*>(entity->findComponent(ecs::Lua::TYPE)) : nullptr;
    lua_pushboolean(L, lua && name && lua->subscribe(bindingEventId(name), 3) != nullptr);
    return 1;
}

class LuaSceneTest : public SceneTest {
protected:
    void SetUp() override {
        std::filesystem::copy(ZELMAR_TEST_DATA_DIR "/ecs/lua", m_folder.path(),
                              std::filesystem::copy_options::recursive);
        m_previousBundle = io::detail::bundlePath();
        io::detail::setBundlePath(m_folder.path() + "/");
        SceneTest::SetUp();
        lua::LuaState* state = luaSystem()->luaState();
        lua_register(state->getState(), "subscribe", &subscribeNative);
        io::FileInputStream binding(m_folder / "binding.lua");
        state->compile(binding, "binding.lua", nullptr);
        run("calls = {}");
    }

    void TearDown() override {
        SceneTest::TearDown();
        io::detail::setBundlePath(m_previousBundle);
    }

    void addSystems() override {
        SceneTest::addSystems();
        ecs::host::addSystem(ecs::LuaSystem::TYPE, new ecs::LuaSystem);
    }

    static ecs::LuaSystem* luaSystem() {
        return static_cast<ecs::LuaSystem*>(ecs::host::getSystem(ecs::LuaSystem::TYPE));
    }
    static lua::LuaState& state() { return *luaSystem()->luaState(); }

    /// Runs `code` in the global environment.
    static void run(const std::string& code) {
        io::ByteArrayInputStream chunk(code.data(), static_cast<int>(code.size()));
        state().compile(chunk, "test", nullptr);
    }

    /// tostring(`expression`), evaluated in the global environment.
    static std::string eval(const std::string& expression) {
        run("result = tostring(" + expression + ")");
        return state().globals().getString("result");
    }

    /// Rewrites the bundle file `name`.
    void write(const std::string& name, const std::string& text) {
        io::test::writeFile(m_folder / name, text);
    }

    /// A started entity named `name` under the root with an ecs::Lua component of scene data `data`.
    ecs::Lua* attachLua(const std::string& name, const std::string& data) {
        lang::Ptr<ecs::Entity> entity = new ecs::Entity(name);
        ecs::Component* component = entity->addComponent(ecs::Lua::TYPE);
        component->deserializeBase(support::parsed(data));
        m_root->addChild(entity.get());
        ecs::flushEntityEvents();
        return static_cast<ecs::Lua*>(component);
    }

    io::test::TemporaryFolder m_folder;

private:
    std::string m_previousBundle;
};

} // namespace test
