#include <io/InputStream.h>
#include <lang/Format.h>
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
    return static_cast<float>(lua_tonumber(state, index));
}

} // namespace

LuaTable::LuaTable(LuaState* state) {
    if (!state)
        return;
    lua_newtable(state->getState());
    *this = LuaTable(state, FromTop{});
}

LuaTable::LuaTable(LuaState* state, FromTop)
    : m_state(state), m_ref(luaL_ref(state->getState(), LUA_REGISTRYINDEX)) {}

LuaTable::LuaTable(const LuaTable& other) : lang::Object(other), m_state(other.m_state) {
    if (other.hasTable()) {
        other.getRef();
        m_ref = luaL_ref(m_state->getState(), LUA_REGISTRYINDEX);
    }
}

LuaTable::LuaTable(LuaTable&& other) noexcept
    : m_state(std::exchange(other.m_state, nullptr)), m_ref(std::exchange(other.m_ref, -1)) {}

LuaTable& LuaTable::operator=(const LuaTable& other) {
    LuaTable copy(other);
    return *this = std::move(copy);
}

LuaTable& LuaTable::operator=(LuaTable&& other) noexcept {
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
    m_ref = -1;
}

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
    store(key, [value](lua_State* L) { LuaState::pushTable(L, value); });
}

void LuaTable::remove(const std::string& key) {
    store(key.c_str(), [](lua_State* L) { lua_pushnil(L); });
}

bool LuaTable::pushRaw(const char* key) const {
    if (!hasTable())
        return false;
    lua_State* L = m_state->getState();
    getRef();
    lua_pushstring(L, key);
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
    return pushRaw(key) && lua_toboolean(m_state->getState(), -1);
}

LuaTable LuaTable::getTable(const char* key) const {
    LuaStackRestore restore(m_state);
    const int type = pushRaw(key) ? lua_type(m_state->getState(), -1) : LUA_TNIL;
    if (type != LUA_TTABLE)
        throw LuaException(lang::Format("Tried to get value {0} from table, but type was {1} instead of {2}",
                                        key, LuaState::toString(static_cast<LuaState::Type>(type)),
                                        LuaState::toString(LuaState::TABLE)));
    return LuaTable(m_state, FromTop{});
}

bool LuaTable::isString(const char* key) const {
    LuaStackRestore restore(m_state);
    return pushRaw(key) && lua_isstring(m_state->getState(), -1);
}

bool LuaTable::isString(int index) const {
    LuaStackRestore restore(m_state);
    return pushRaw(index) && lua_isstring(m_state->getState(), -1);
}

bool LuaTable::isNumber(const char* key) const {
    LuaStackRestore restore(m_state);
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

void LuaTable::pushMember(const std::string& key) const {
    if (!m_state)
        return;
    lua_State* L = m_state->getState();
    if (!hasTable()) {
        lua_pushnil(L);
        return;
    }
    getRef();
    LuaState::pushString(L, key);
    lua_rawget(L, -2);
    lua_remove(L, -2);
}

void LuaTable::read(io::InputStream& in) {
    if (!hasTable())
        throw LuaException(lang::Format("Tried to run {0} in an empty table handle", in.toString()));
    m_state->compile(in, in.toString(), this);
}

void LuaTable::getRef() const {
    if (m_state)
        lua_rawgeti(m_state->getState(), LUA_REGISTRYINDEX, m_ref);
}

} // namespace lua
