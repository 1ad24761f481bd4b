/*
 * Records the height of a Lua stack and sets it back on destruction, also when an exception leaves
 * the scope.
 */
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>

namespace lua {

LuaStackRestore::LuaStackRestore(const LuaState* state)
    : LuaStackRestore(state ? state->getState() : nullptr) {}

LuaStackRestore::LuaStackRestore(lua_State* state) : m_state(state), m_top(state ? lua_gettop(state) : 0) {}

LuaStackRestore::~LuaStackRestore() {
    if (m_state)
        lua_settop(m_state, m_top);
}

} // namespace lua
