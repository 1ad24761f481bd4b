#pragma once

#include <lua.hpp>
#include <lua/LuaFunctor.h>
#include <lua/LuaState.h>
#include <lua/ReturnValue.h>

namespace lua {

/// The native function of a closure that calls a member `R T::method(A)` with stack position 1 as its
/// argument: A is std::string or lua::LuaTable (strict conversions), R is bool (one Lua result) or void.
template <class T, class Method>
class LuaRawMethodDispatcher;

template <class T, class R, class A>
class LuaRawMethodDispatcher<T, R (T::*)(A)> {
public:
    /// A lua_CFunction for lua::LuaObject::registerClosure. A wrongly typed argument, like an exception of
    /// the member, is thrown on to the engine code that called into Lua (see lua::LuaState::runNative).
    static int dispatch(lua_State* state) {
        return LuaState::runNative(state, [state] {
            LuaState* wrapper = nullptr;
            LuaFunctor functor;
            LuaState::getDispatchData(state, &wrapper, &functor);
            return ReturnValue<R>::template callMethod<T, A>(wrapper, functor.target<T>(),
                                                             functor.method<R (T::*)(A)>());
        });
    }
};

} // namespace lua
