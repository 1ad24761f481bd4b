#pragma once

#include <array>
#include <lua.hpp>

namespace lua {

/// One library that a new interpreter opens: its opener is called with the name as its argument.
struct LuaLibrary {
    const char* name;
    lua_CFunction open;
};

/// The libraries of every new interpreter, in the order they are opened: the base library (which also makes
/// the coroutine table) under the empty name, "table", "string", "math" and the engine's own "os". The io,
/// package and debug libraries are never opened.
extern const std::array<LuaLibrary, 5> libsToOpen;

namespace detail {

/// Registers the engine's `os` table (clock, date, difftime, time) as the global "os" and returns it.
int luaopen_os(lua_State* state);

} // namespace detail
} // namespace lua
