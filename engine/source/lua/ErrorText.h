#pragma once

#include <lua.hpp>
#include <string>

namespace lua::detail {

/// The error value at `index` as text: a string as it is, a number as Lua prints it, any other value
/// described ("(error object is a table value)"). It makes no Lua value, so it never runs the collector and
/// can be called where a collector step, whose finalizers may raise, must not happen.
std::string errorText(lua_State* state, int index);

} // namespace lua::detail
