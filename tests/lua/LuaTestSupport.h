#pragma once

#include <io/ByteArrayInputStream.h>
#include <lang/Ptr.h>
#include <lua/LuaState.h>
#include <string>

namespace lua::test {

/// Runs `code` as a chunk named `name` in the global environment of `state`.
inline void run(LuaState& state, const std::string& code, const std::string& name = "test") {
    io::ByteArrayInputStream in(code.data(), static_cast<int>(code.size()));
    state.compile(in, name, nullptr);
}

/// Runs `code` as a chunk named after the stream, with `table` as its environment.
inline void read(LuaTable& table, const std::string& code) {
    io::ByteArrayInputStream in(code.data(), static_cast<int>(code.size()));
    table.read(in);
}

} // namespace lua::test
