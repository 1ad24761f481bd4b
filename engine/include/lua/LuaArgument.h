#pragma once

#include <lua/LuaState.h>
#include <lua/LuaTable.h>
#include <string>

namespace lua {

/// The conversion of a stack value to a native closure's argument of type A; both conversions are strict.
template <class A>
struct LuaArgument;

/// A string argument.
template <>
struct LuaArgument<std::string> {
    /// @throws lua::LuaException unless the value at `index` is a string.
    static std::string get(LuaState& state, int index) { return state.toString(index); }
};

/// A table argument.
template <>
struct LuaArgument<LuaTable> {
    /// @throws lua::LuaException unless the value at `index` is a table.
    static LuaTable get(LuaState& state, int index) { return state.toTable(index); }
};

} // namespace lua
