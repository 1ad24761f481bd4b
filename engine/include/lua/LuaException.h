#pragma once

#include <lang/Exception.h>

namespace lua {

/// The exception of every failure of the lua library: an interpreter that cannot be made, a chunk that does
/// not compile, a script error and a value of the wrong type.
///
/// A script error carries the Lua message followed by the call stack at the failure:
/// "level.lua:3: attempt to call a nil value\nCall stack:\nlevel.lua(3)\n(end)\n".
class LuaException : public lang::Exception {
public:
    using lang::Exception::Exception;
};

} // namespace lua
