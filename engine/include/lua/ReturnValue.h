#pragma once

#include <lua/LuaArgument.h>
#include <lua/LuaState.h>
#include <type_traits>

namespace lua {

/// Calls a one-argument member function for a native closure and hands its result R back to Lua.
template <class R>
struct ReturnValue;

/// A bool result becomes one Lua result.
template <>
struct ReturnValue<bool> {
    /// Converts stack position 1 to A, calls the member and pushes its result. @return 1, the result count.
    template <class T, class A>
    static int callMethod(LuaState* state, T* object, bool (T::*method)(A)) {
        state->pushBoolean((object->*method)(LuaArgument<std::decay_t<A>>::get(*state, 1)));
        return 1;
    }
};

/// A void member gives no Lua result.
template <>
struct ReturnValue<void> {
    /// Converts stack position 1 to A and calls the member. @return 0, the result count.
    template <class T, class A>
    static int callMethod(LuaState* state, T* object, void (T::*method)(A)) {
        (object->*method)(LuaArgument<std::decay_t<A>>::get(*state, 1));
        return 0;
    }
};

} // namespace lua
