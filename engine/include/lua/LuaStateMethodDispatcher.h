#pragma once

#include <lua.hpp>
#include <lua/LuaFunctor.h>
#include <lua/LuaState.h>

namespace lua {

/// The native function of a closure that calls `int T::method(lua::LuaState*)`, which reads its arguments
/// from the stack, pushes its results and returns their number.
///
/// ```
/// lua::LuaFunctor functor(loader, &Loader::folderIndex);
/// meta.registerClosure("__index", &functor, lua::LuaStateMethodDispatcher<Loader>::dispatch);
/// ```
template <class T>
class LuaStateMethodDispatcher {
public:
    /// A lua_CFunction for lua::LuaObject::registerClosure. An exception of the member is thrown on to the
    /// engine code that called into Lua (see lua::LuaState::runNative).
    static int dispatch(lua_State* state) {
        return LuaState::runNative(state, [state] {
            LuaState* wrapper = nullptr;
            LuaFunctor functor;
            LuaState::getDispatchData(state, &wrapper, &functor);
            return (functor.target<T>()->*functor.method<int (T::*)(LuaState*)>())(wrapper);
        });
    }
};

} // namespace lua
