/*
 * Turns a Lua error value into text by its exact type.
 */
#include "ErrorText.h"

#include <lang/String.h>

namespace lua::detail {

std::string errorText(lua_State* state, int index) {
    switch (lua_type(state, index)) {
    case LUA_TSTRING: {
        size_t length = 0;
        const char* text = lua_tolstring(state, index, &length);
        return std::string(text, length);
    }
    // lua_tolstring would convert the number in its stack slot into a new Lua string, so it is
    // formatted here.
    case LUA_TNUMBER:
        return lang::strprintf(LUA_NUMBER_FMT, lua_tonumber(state, index));
    default:
        return lang::strprintf("(error object is a %s value)", luaL_typename(state, index));
    }
}

} // namespace lua::detail
