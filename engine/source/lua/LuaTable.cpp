/*
 * Handles to Lua tables that are held in the registry under an integer reference, which keeps the
 * collector from freeing them. A copy makes a reference of its own, a move takes the other's over,
 * and the destructor gives it back, so the LuaState must outlive its handles. Writes go through
 * store(). Reads push the raw value with pushRaw() and convert it under a LuaStackRestore, which
 * removes whatever the push left on the stack.
 */
#include "ErrorText.h"

#include <cstring>
#include <io/InputStream.h>
#include <lang/Format.h>
#include <lang/Log.h>
#include <lang/String.h>
#include <lua/LuaException.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>
#include <utility>

namespace lua {

namespace {

/// A string as it is, a number as "%.9g" of its float value, anything else as "".
std::string text(lua_State* state, int index) {
    switch (lua_type(state, index)) {
    case LUA_TNUMBER:
        // The value is narrowed to float before it is printed, so 0.1 gives "0.100000001" and 3
        // gives "3".
        return lang::strprintf("%.9g", static_cast<double>(static_cast<float>(lua_tonumber(state, index))));
    case LUA_TSTRING: {
        size_t length = 0;
        const char* chars = lua_tolstring(state, index, &length);
        return std::string(chars, length);
    }
    default:
        return std::string();
    }
}

float number(lua_State* state, int index) {
    // lua_tonumber also converts numeric strings such as "12", and gives 0 for what it cannot
    // convert.
    return static_cast<float>(lua_tonumber(state, index));
}

/// The registry key of the native function behind reads by key.
char fieldReaderKey;

/// A key as the field reader receives it.
struct FieldKey {
    const char* text;
    size_t length;
};

/// The field reader: the raw value of the table at 1 under the FieldKey at 2 (light userdata).
int readField(lua_State* state) {
    // The pointer leads to a local of pushProtected(), which lives until the protected call
    // returns.
    const auto* key = static_cast<const FieldKey*>(lua_touserdata(state, 2));
    lua_pushlstring(state, key->text, key->length);
    lua_rawget(state, 1);
    return 1;
}

} // namespace

LuaTable::LuaTable(LuaState* state) {
    if (!state)
        return;
    // The new table is on top of the stack, from where the FromTop constructor takes it into the
    // registry.
    lua_newtable(state->getState());
    *this = LuaTable(state, FromTop{});
}

// luaL_ref pops the top value and returns its reference; a nil there gives LUA_REFNIL, which is
// -1, the mark of a handle without a table.
LuaTable::LuaTable(LuaState* state, FromTop)
    : m_state(state), m_ref(luaL_ref(state->getState(), LUA_REGISTRYINDEX)) {}

LuaTable::LuaTable(const LuaTable& other) : lang::Object(other), m_state(other.m_state) {
    if (other.hasTable()) {
        // Pushing the table and referencing it anew gives two handles to one Lua table, each with
        // its own reference to release.
        other.getRef();
        m_ref = luaL_ref(m_state->getState(), LUA_REGISTRYINDEX);
    }
}

LuaTable::LuaTable(LuaTable&& other) noexcept
    : m_state(std::exchange(other.m_state, nullptr)), m_ref(std::exchange(other.m_ref, -1)) {}

LuaTable& LuaTable::operator=(const LuaTable& other) {
    // The copy takes its reference before the old one is released, so assigning a handle to itself
    // keeps the table.
    LuaTable copy(other);
    return *this = std::move(copy);
}

LuaTable& LuaTable::operator=(LuaTable&& other) noexcept {
    // Without this test a self-move would release the reference and then keep using its number.
    if (this != &other) {
        unref();
        m_state = std::exchange(other.m_state, nullptr);
        m_ref = std::exchange(other.m_ref, -1);
    }
    return *this;
}

LuaTable::~LuaTable() {
    unref();
}

void LuaTable::unref() noexcept {
    if (m_state && m_ref >= 0)
        luaL_unref(m_state->getState(), LUA_REGISTRYINDEX, m_ref);
    // With the reference cleared, a second call releases nothing.
    m_ref = -1;
}

// The common body of the setters: push must leave exactly one value, because lua_rawset at -3
// expects the table below the key and the value. The write is raw, so no __newindex metamethod
// runs.
template <class Push>
void LuaTable::store(const char* key, Push push) {
    if (!hasTable())
        throw LuaException(lang::Format("Tried to set value {0} in an empty table handle", key));
    lua_State* L = m_state->getState();
    LuaStackRestore restore(L);
    getRef();
    lua_pushstring(L, key);
    push(L);
    lua_rawset(L, -3);
}

void LuaTable::setString(const char* key, const std::string& value) {
    store(key, [&value](lua_State* L) { LuaState::pushString(L, value); });
}

void LuaTable::setNumber(const char* key, float value) {
    store(key, [value](lua_State* L) { lua_pushnumber(L, static_cast<lua_Number>(value)); });
}

void LuaTable::setBoolean(const char* key, bool value) {
    store(key, [value](lua_State* L) { lua_pushboolean(L, value); });
}

void LuaTable::setTable(const std::string& key, const LuaTable& value) {
    setTable(key.c_str(), &value);
}

void LuaTable::setTable(const char* key, const LuaTable& value) {
    setTable(key, &value);
}

void LuaTable::setTable(const char* key, const LuaTable* value) {
    // A null pointer or an empty handle is pushed as nil, which removes the key.
    store(key, [value](lua_State* L) { LuaState::pushTable(L, value); });
}

void LuaTable::remove(const std::string& key) {
    // Storing nil is how Lua deletes a key; a key that is not there is no error.
    store(key.c_str(), [](lua_State* L) { lua_pushnil(L); });
}

// Must run before the first read that reaches pushProtected(), which fetches readField under this
// key; the LuaState constructor calls it before it opens the libraries.
void LuaTable::registerFieldReader(lua_State* state) {
    lua_pushlightuserdata(state, &fieldReaderKey);
    lua_pushcfunction(state, readField);
    lua_rawset(state, LUA_REGISTRYINDEX);
}

// On true the value is on top of the stack, nil for a missing key, and the table may still lie
// below it. On false nothing was pushed.
bool LuaTable::pushRaw(const char* key) const {
    if (!hasTable())
        return false;
    // lua_pushstring lets the collector take a step, and a script's finalizer may raise in it. lua_getfield
    // makes its key without a step, and reads raw from a table that has no metatable.
    lua_State* L = m_state->getState();
    getRef();
    if (!lua_getmetatable(L, -1)) {
        lua_getfield(L, -1, key);
        return true;
    }
    lua_pop(L, 2); // the table and its metatable
    return pushProtected(key, std::strlen(key));
}

bool LuaTable::pushRaw(const std::string& key) const {
    // The C-string overload would cut a key at its first zero byte, so such a key is passed on
    // with its length.
    if (key.find('\0') == std::string::npos)
        return pushRaw(key.c_str());
    return hasTable() && pushProtected(key.data(), key.size());
}

bool LuaTable::pushProtected(const char* key, size_t length) const {
    // The key is pushed by a protected call, whose error is logged instead of thrown out of a read.
    lua_State* L = m_state->getState();
    FieldKey field{key, length};
    // The stack is built as lua_pcall wants it: the function, then the table as argument 1 and the
    // key as argument 2.
    lua_pushlightuserdata(L, &fieldReaderKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    getRef();
    lua_pushlightuserdata(L, &field);
    if (lua_pcall(L, 2, 1, 0) == 0)
        return true;
    lang::log::log("Lua", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                   "Lua error while reading table key \"%s\": %s", std::string(key, length).c_str(),
                   detail::errorText(L, -1).c_str());
    lua_pop(L, 1);
    // A finalizer that failed leaves the collector's threshold raised, so this push takes no step. A read
    // whose protected call failed only because C calls are nested as deep as Lua allows also ends here.
    getRef();
    lua_pushlstring(L, key, length);
    lua_rawget(L, -2);
    return true;
}

bool LuaTable::pushRaw(int index) const {
    if (!hasTable())
        return false;
    getRef();
    lua_rawgeti(m_state->getState(), -1, index);
    return true;
}

std::string LuaTable::getString(const char* key) const {
    LuaStackRestore restore(m_state);
    return pushRaw(key) ? text(m_state->getState(), -1) : std::string();
}

std::string LuaTable::getString(int index) const {
    LuaStackRestore restore(m_state);
    return pushRaw(index) ? text(m_state->getState(), -1) : std::string();
}

float LuaTable::getNumber(const char* key) const {
    LuaStackRestore restore(m_state);
    return pushRaw(key) ? number(m_state->getState(), -1) : 0.0f;
}

float LuaTable::getNumber(int index) const {
    LuaStackRestore restore(m_state);
    return pushRaw(index) ? number(m_state->getState(), -1) : 0.0f;
}

bool LuaTable::getBoolean(const char* key) const {
    LuaStackRestore restore(m_state);
    // Lua counts only nil and false as false, so a stored 0 or empty string reads as true.
    return pushRaw(key) && lua_toboolean(m_state->getState(), -1);
}

LuaTable LuaTable::getTable(const char* key) const {
    LuaStackRestore restore(m_state);
    // An empty handle counts as nil and so ends in the same exception as a missing key.
    const int type = pushRaw(key) ? lua_type(m_state->getState(), -1) : LUA_TNIL;
    if (type != LUA_TTABLE)
        throw LuaException(lang::Format("Tried to get value {0} from table, but type was {1} instead of {2}",
                                        key, LuaState::toString(static_cast<LuaState::Type>(type)),
                                        LuaState::toString(LuaState::TABLE)));
    // The result takes its reference from the top of the stack before restore resets the height.
    return LuaTable(m_state, FromTop{});
}

bool LuaTable::isString(const char* key) const {
    LuaStackRestore restore(m_state);
    // lua_isstring accepts numbers too, matching getString(), which turns them into text.
    return pushRaw(key) && lua_isstring(m_state->getState(), -1);
}

bool LuaTable::isString(int index) const {
    LuaStackRestore restore(m_state);
    return pushRaw(index) && lua_isstring(m_state->getState(), -1);
}

bool LuaTable::isNumber(const char* key) const {
    LuaStackRestore restore(m_state);
    // lua_isnumber also accepts a string that converts to a number, such as "12".
    return pushRaw(key) && lua_isnumber(m_state->getState(), -1);
}

bool LuaTable::isNumber(int index) const {
    LuaStackRestore restore(m_state);
    return pushRaw(index) && lua_isnumber(m_state->getState(), -1);
}

bool LuaTable::isTable(const char* key) const {
    LuaStackRestore restore(m_state);
    return pushRaw(key) && lua_type(m_state->getState(), -1) == LUA_TTABLE;
}

bool LuaTable::isBoolean(const char* key) const {
    LuaStackRestore restore(m_state);
    return pushRaw(key) && lua_type(m_state->getState(), -1) == LUA_TBOOLEAN;
}

// Leaves exactly one value on the stack, nil for an empty handle or a missing key, but pushes
// nothing when there is no LuaState.
void LuaTable::pushMember(const std::string& key) const {
    if (!m_state)
        return;
    lua_State* L = m_state->getState();
    const int top = lua_gettop(L);
    if (!pushRaw(key))
        lua_pushnil(L);
    // From a top of 3, pushRaw() may leave the table at 4 and the value at 5; the value then
    // replaces the table and the top becomes 4.
    if (lua_gettop(L) > top + 1) {
        lua_replace(L, top + 1);
        lua_settop(L, top + 1);
    }
}

void LuaTable::read(io::InputStream& in) {
    if (!hasTable())
        throw LuaException(lang::Format("Tried to run {0} in an empty table handle", in.toString()));
    // The chunk is compiled and run at once with this table as its environment, so the globals it
    // sets land here.
    m_state->compile(in, in.toString(), this);
}

// Pushes one value if there is a LuaState and nothing otherwise; the caller must remove it again.
void LuaTable::getRef() const {
    if (m_state)
        lua_rawgeti(m_state->getState(), LUA_REGISTRYINDEX, m_ref);
}

} // namespace lua
