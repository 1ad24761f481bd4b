#include "Libraries.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>

// The engine's `os` table: the four time functions of the Lua 5.1 reference manual and nothing that reaches
// the file system, the environment or other programs.

namespace lua::detail {
namespace {

/// `value` truncated towards zero and clamped to the range of Integer; NaN gives 0.
template <class Integer>
Integer clampToInteger(lua_Number value) {
    constexpr lua_Number lowest = static_cast<lua_Number>(std::numeric_limits<Integer>::min());
    constexpr lua_Number highest = -lowest; // 2^(bits-1): the first value above the range
    if (std::isnan(value))
        return 0;
    if (value < lowest)
        return std::numeric_limits<Integer>::min();
    if (value >= highest)
        return std::numeric_limits<Integer>::max();
    return static_cast<Integer>(value);
}

/// The time argument at `index`, or the current time when it is absent or nil.
std::time_t timeArgument(lua_State* state, int index) {
    if (lua_isnoneornil(state, index))
        return std::time(nullptr);
    return clampToInteger<std::time_t>(luaL_checknumber(state, index));
}

void setField(lua_State* state, const char* key, int value) {
    lua_pushinteger(state, value);
    lua_setfield(state, -2, key);
}

/// Stores the daylight-saving flag, unless the C library does not know it (a negative flag).
void setFlag(lua_State* state, const char* key, int value) {
    if (value < 0)
        return;
    lua_pushboolean(state, value);
    lua_setfield(state, -2, key);
}

/// The date field `key` of the table at stack position 1, or `fallback`; a negative fallback makes the
/// field required. Fractions are dropped.
lua_Number dateField(lua_State* state, const char* key, lua_Number fallback) {
    lua_getfield(state, 1, key);
    lua_Number value = fallback;
    if (lua_isnumber(state, -1))
        value = std::trunc(lua_tonumber(state, -1));
    else if (fallback < 0)
        return luaL_error(state, "field '%s' missing in date table", key);
    lua_pop(state, 1);
    return value;
}

/// The flag `key` of the table at stack position 1: -1 when absent, else 0 or 1.
int dateFlag(lua_State* state, const char* key) {
    lua_getfield(state, 1, key);
    const int flag = lua_isnil(state, -1) ? -1 : lua_toboolean(state, -1);
    lua_pop(state, 1);
    return flag;
}

/// Stores the whole number `value` in `field` when it fits an int; false when it does not (NaN included).
bool fitField(int& field, lua_Number value) {
    if (!(value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()))
        return false;
    field = static_cast<int>(value);
    return true;
}

/// Appends the conversion "%c" of `fields` (c = `conversion`) to `buffer`.
void addConversion(luaL_Buffer* buffer, char conversion, const std::tm& fields) {
    const char format[] = {'%', conversion, '\0'};
    char text[200];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral" // one conversion, as the script wrote it
    const size_t length = std::strftime(text, sizeof text, format, &fields);
#pragma GCC diagnostic pop
    luaL_addlstring(buffer, text, length);
}

/// os.clock(): processor time used by the program, in seconds.
int os_clock(lua_State* state) {
    lua_pushnumber(state, static_cast<lua_Number>(static_cast<unsigned long>(std::clock())) * 0.000001);
    return 1;
}

/// os.date([format [, time]]): the time as text or, for "*t", as a table; a leading "!" means UTC.
int os_date(lua_State* state) {
    const char* format = luaL_optstring(state, 1, "%c");
    const std::time_t time = timeArgument(state, 2);
    std::tm fields{};
    bool known;
    if (*format == '!') {
        known = gmtime_r(&time, &fields) != nullptr;
        ++format;
    } else {
        known = localtime_r(&time, &fields) != nullptr;
    }
    if (!known) {
        lua_pushnil(state);
    } else if (std::strcmp(format, "*t") == 0) {
        lua_createtable(state, 0, 9);
        setField(state, "sec", fields.tm_sec);
        setField(state, "min", fields.tm_min);
        setField(state, "hour", fields.tm_hour);
        setField(state, "day", fields.tm_mday);
        setField(state, "month", fields.tm_mon + 1);
        setField(state, "year", fields.tm_year + 1900);
        setField(state, "wday", fields.tm_wday + 1);
        setField(state, "yday", fields.tm_yday + 1);
        setFlag(state, "isdst", fields.tm_isdst);
    } else {
        luaL_Buffer buffer;
        luaL_buffinit(state, &buffer);
        for (; *format; ++format) {
            if (*format != '%' || format[1] == '\0') {
                luaL_addchar(&buffer, *format);
            } else {
                ++format;
                addConversion(&buffer, *format, fields);
            }
        }
        luaL_pushresult(&buffer);
    }
    return 1;
}

/// os.difftime(t2 [, t1]): t2 - t1 in seconds.
int os_difftime(lua_State* state) {
    const std::time_t later = clampToInteger<std::time_t>(luaL_checknumber(state, 1));
    const std::time_t earlier = clampToInteger<std::time_t>(luaL_optnumber(state, 2, 0));
    lua_pushnumber(state, std::difftime(later, earlier));
    return 1;
}

/// os.time([table]): the current time, or the local time the table describes; nil when the time cannot
/// be represented.
int os_time(lua_State* state) {
    std::time_t time;
    if (lua_isnoneornil(state, 1)) {
        time = std::time(nullptr);
    } else {
        luaL_checktype(state, 1, LUA_TTABLE);
        lua_settop(state, 1);
        std::tm fields{};
        const bool fits = fitField(fields.tm_sec, dateField(state, "sec", 0)) &&
                          fitField(fields.tm_min, dateField(state, "min", 0)) &&
                          fitField(fields.tm_hour, dateField(state, "hour", 12)) &&
                          fitField(fields.tm_mday, dateField(state, "day", -1)) &&
                          fitField(fields.tm_mon, dateField(state, "month", -1) - 1) &&
                          fitField(fields.tm_year, dateField(state, "year", -1) - 1900);
        fields.tm_isdst = dateFlag(state, "isdst");
        time = fits ? std::mktime(&fields) : static_cast<std::time_t>(-1);
    }
    if (time == static_cast<std::time_t>(-1))
        lua_pushnil(state);
    else
        lua_pushnumber(state, static_cast<lua_Number>(time));
    return 1;
}

} // namespace

/// The functions of the engine's `os` table, in order.
const luaL_Reg syslib[] = {
    {"clock", os_clock}, {"date", os_date}, {"difftime", os_difftime}, {"time", os_time}, {nullptr, nullptr},
};

int luaopen_os(lua_State* state) {
    luaL_register(state, LUA_OSLIBNAME, syslib);
    return 1;
}

} // namespace lua::detail
