#pragma once

#include <cstddef>
#include <lang/Object.h>
#include <lua.hpp>
#include <string>

namespace io {
class InputStream;
}

namespace lua {

class LuaState;

/// A handle on a Lua table, held by a reference in the interpreter's registry so that the table lives at
/// least as long as the handle.
///
/// Reads and writes are raw: metatables are never consulted. Reads never fail for a missing or wrongly typed
/// value (they give "", 0 or false), except getTable(), which throws. Apart from pushMember() and getRef(),
/// every operation leaves the interpreter stack as it found it.
///
/// Copying a handle shares the table, never its contents. Every handle must be destroyed before its
/// lua::LuaState.
///
/// ```
/// lua::LuaTable config(state);
/// config.read(stream);                       // the chunk's globals land in `config`
/// float fps = config.getNumber("framerate");
/// lua::LuaTable window = config.getTable("window");
/// ```
///
/// An empty handle (default-constructed, or made on a null state) reads as an empty table; writing to it or
/// running a chunk in it throws lua::LuaException.
class LuaTable : public lang::Object {
public:
    /// An empty handle.
    LuaTable() = default;

    /// A new empty table in `state`; an empty handle when `state` is null.
    explicit LuaTable(LuaState* state);

    /// A second handle on the same table.
    LuaTable(const LuaTable& other);

    /// Takes over the reference of `other`, which becomes an empty handle.
    LuaTable(LuaTable&& other) noexcept;

    /// Refers to the table of `other`: the new reference is taken before the old one is released.
    LuaTable& operator=(const LuaTable& other);

    /// Takes over the reference of `other`, which becomes an empty handle; the old reference is released.
    LuaTable& operator=(LuaTable&& other) noexcept;

    /// Releases the reference.
    ~LuaTable() override;

    /// Stores a string under `key`; embedded zero bytes are kept.
    void setString(const char* key, const std::string& value);

    /// Stores a number under `key`.
    void setNumber(const char* key, float value);

    /// Stores a boolean under `key`.
    void setBoolean(const char* key, bool value);

    /// Stores the table of `value` under `key`, or nil when `value` is an empty handle.
    void setTable(const std::string& key, const LuaTable& value);
    void setTable(const char* key, const LuaTable& value);

    /// Stores the table of `value` under `key`, or nil when `value` is null or an empty handle.
    void setTable(const char* key, const LuaTable* value);

    /// Stores nil under `key`.
    void remove(const std::string& key);

    /// The string under `key`; a number comes back as its text (printf's "%.9g" of the number as a float,
    /// so 3 gives "3"); any other value gives "".
    std::string getString(const char* key) const;
    std::string getString(int index) const;

    /// The number under `key`, as a float: numbers and numeric strings ("12", " 0x10 ") convert, anything
    /// else ("12abc", a table, nothing) gives 0.
    float getNumber(const char* key) const;
    float getNumber(int index) const;

    /// False for nil, a missing value and false; true for every other value, 0 included.
    bool getBoolean(const char* key) const;

    /// A new handle on the table under `key`.
    /// @throws lua::LuaException "Tried to get value x from table, but type was NIL instead of TABLE" when
    ///         the value is not a table.
    LuaTable getTable(const char* key) const;

    /// True for strings and numbers.
    bool isString(const char* key) const;
    bool isString(int index) const;

    /// True for numbers and numeric strings.
    bool isNumber(const char* key) const;
    bool isNumber(int index) const;

    /// True for a table.
    bool isTable(const char* key) const;

    /// True for true and false.
    bool isBoolean(const char* key) const;

    /// Pushes the value under `key` (nil when missing) and nothing else. With no state, pushes nothing.
    void pushMember(const std::string& key) const;

    /// Runs `in` as a chunk named after the stream (its toString()) whose environment is this table: the
    /// chunk's global assignments land here, and it sees no library unless this table provides it.
    /// @throws lua::LuaException for a compile or runtime error, as lua::LuaState::compile does.
    void read(io::InputStream& in);

    /// Pushes the table (nil for a handle without reference). With no state, pushes nothing.
    void getRef() const;

    /// The interpreter the table lives in; null for an empty handle.
    LuaState* getLuaState() const { return m_state; }

private:
    friend class LuaState;

    /// Takes over the value on top of `state`'s stack, popping it.
    struct FromTop {};
    LuaTable(LuaState* state, FromTop);

    /// Whether the handle refers to a table.
    bool hasTable() const { return m_state && m_ref >= 0; }

    /// Registers in the registry of a new interpreter the native function through which reads by key push
    /// their key.
    static void registerFieldReader(lua_State* state);

    /// Pushes the raw value under `key` and returns true; returns false, pushing nothing, for an empty
    /// handle. Other values may lie below the value; the caller restores the stack. Never throws: an error
    /// raised while the key is made (a script's finalizer that fails in a collector step) is logged.
    bool pushRaw(const char* key) const;
    bool pushRaw(const std::string& key) const;
    bool pushRaw(int index) const;

    /// pushRaw() for a table with a metatable or a key with zero bytes, whose key is pushed in a protected
    /// call.
    bool pushProtected(const char* key, size_t length) const;

    /// Stores the value that `push` pushes under `key`.
    template <class Push>
    void store(const char* key, Push push);

    /// Releases the registry reference; the handle refers to no table afterwards.
    void unref() noexcept;

    LuaState* m_state = nullptr;
    int m_ref = -1;
};

} // namespace lua
