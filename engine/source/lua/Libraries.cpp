/*
 * Defines the list that the LuaState constructor walks, calling each opener with its name.
 */
#include "Libraries.h"

namespace lua {

const std::array<LuaLibrary, 5> libsToOpen = {{
    {"", luaopen_base},
    {LUA_TABLIBNAME, luaopen_table},
    {LUA_STRLIBNAME, luaopen_string},
    {LUA_MATHLIBNAME, luaopen_math},
    {LUA_OSLIBNAME, detail::luaopen_os},
}};

} // namespace lua
