#pragma once

#include <lua.hpp>
#include <lua/LuaTable.h>

namespace lua {

class LuaFunctor;

/// A Lua table made for an engine object, through which scripts call the object's member functions.
///
/// The table holds the object as light userdata under the integer key 0, the global table under "_G",
/// itself under "this", and one native closure per registered name.
///
/// ```
/// class Loader : public lua::LuaObject {
///     bool refresh(lua::LuaTable script);
/// };
/// lua::LuaFunctor functor(loader, &Loader::refresh);
/// loader->registerClosure("refreshScript", &functor,
///                         lua::LuaRawMethodDispatcher<Loader, bool (Loader::*)(lua::LuaTable)>::dispatch);
/// ```
class LuaObject : public LuaTable {
public:
    /// A new table in `state` for this object.
    explicit LuaObject(LuaState* state);

    /// Stores under `name` a native closure of `dispatch` that carries the words of `functor` as its three
    /// light-userdata upvalues. The store goes through lua::LuaState::setTable, so a "__newindex"
    /// metamethod applies.
    /// @throws lua::LuaException for an empty handle.
    void registerClosure(const char* name, const LuaFunctor* functor, lua_CFunction dispatch);
};

} // namespace lua
