/*
 * Builds the Lua table that stands for a native object and stores native closures in it.
 */
#include <lua/LuaException.h>
#include <lua/LuaFunctor.h>
#include <lua/LuaObject.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>

namespace lua {

LuaObject::LuaObject(LuaState* state) : LuaTable(state) {
    if (!state)
        return;
    lua_State* L = state->getState();
    LuaStackRestore restore(L);
    getRef();
    // Slot 0 carries this object's address; "_G" and "this" let code that runs with the table as
    // its environment reach the globals and the table itself.
    lua_pushlightuserdata(L, this);
    lua_rawseti(L, -2, 0);
    lua_pushstring(L, "_G");
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_rawset(L, -3);
    lua_pushstring(L, "this");
    lua_pushvalue(L, -2);
    lua_rawset(L, -3);
}

void LuaObject::registerClosure(const char* name, const LuaFunctor* functor, lua_CFunction dispatch) {
    LuaState* state = getLuaState();
    if (!state)
        throw LuaException(lang::Format("Tried to register closure {0} on an empty table handle", name));
    LuaStackRestore restore(state);
    getRef();
    state->pushString(name);
    // The words become upvalues 1 to WORDS, from which LuaState::getDispatchData() rebuilds the
    // functor.
    for (void* word : functor->words())
        state->pushLightUserData(word);
    state->pushCClosure(dispatch, LuaFunctor::WORDS);
    state->setTable(-3);
}

} // namespace lua
