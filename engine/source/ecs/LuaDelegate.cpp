/*
 * Keeps one Lua function reachable from C++ through a reference in the Lua registry, and pushes it
 * on request. The reference is taken on construction and given back by forget(), which the
 * destructor runs as well; updateRegistryRef() moves it when a reloaded script replaces the
 * function.
 */
#include <ecs/Lua.h>
#include <ecs/LuaDelegate.h>
#include <lua/LuaStackRestore.h>

namespace ecs {

namespace {

lua_State* interpreterOf(const Lua* lua) {
    return lua && lua->luaState() ? lua->luaState()->getState() : nullptr;
}

} // namespace

LuaDelegate::LuaDelegate(Lua* lua, std::int32_t eventId, int functionIndex)
    : m_lua(lua), m_ref(LUA_NOREF), m_event(eventId) {
    if (lua_State* L = interpreterOf(lua)) {
        lua_pushvalue(L, functionIndex);
        m_ref = luaL_ref(L, LUA_REGISTRYINDEX);
    }
}

LuaDelegate::~LuaDelegate() {
    forget();
}

void LuaDelegate::forget() noexcept {
    if (lua_State* L = interpreterOf(m_lua)) {
        luaL_unref(L, LUA_REGISTRYINDEX, m_ref);
    }
    // Cleared together with the pointer, so a second forget() finds no interpreter and releases
    // nothing twice.
    m_ref = LUA_NOREF;
    m_lua = nullptr;
}

void LuaDelegate::push() const {
    if (lua_State* L = interpreterOf(m_lua)) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, m_ref);
    }
}

void LuaDelegate::updateRegistryRef(int oldIndex, int newIndex) {
    lua_State* L = interpreterOf(m_lua);
    if (!L) {
        return;
    }
    lua::LuaStackRestore restore(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_ref);
    if (lua_equal(L, -1, oldIndex)) {
        luaL_unref(L, LUA_REGISTRYINDEX, m_ref);
        lua_pushvalue(L, newIndex);
        m_ref = luaL_ref(L, LUA_REGISTRYINDEX);
    }
}

} // namespace ecs
