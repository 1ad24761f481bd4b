#pragma once

#include <lua.hpp>

namespace lua {

class LuaState;

/// Puts the interpreter stack back to the height it had when the guard was made, however the scope ends.
///
/// ```
/// lua::LuaStackRestore restore(state);
/// table.getRef();                    // pushed values are dropped at the end of the scope
/// ```
class LuaStackRestore {
public:
    /// Remembers the stack height of `state`'s interpreter; a null state makes a guard that does nothing.
    explicit LuaStackRestore(const LuaState* state);

    /// Remembers the stack height of `state`, which may be null.
    explicit LuaStackRestore(lua_State* state);

    LuaStackRestore(const LuaStackRestore&) = delete;
    LuaStackRestore& operator=(const LuaStackRestore&) = delete;

    /// Sets the stack height back: values pushed since are dropped, values popped since come back as nil.
    ~LuaStackRestore();

private:
    lua_State* m_state;
    int m_top;
};

} // namespace lua
