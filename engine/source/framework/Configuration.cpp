/*
 * Fills an App::Configuration from the Lua table of config.lua. Each key is read on its own:
 * expect() tests the type, and the field is written only when it fits, so a missing or mistyped
 * key leaves the field as it was. Numbers pass through truncate() before they become ints or
 * orientations. A wrong type costs a warning, and reading goes on with the next key.
 */
#include <framework/App.h>
#include <iterator>
#include <lang/Log.h>
#include <lua.hpp>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>
#include <optional>

namespace framework {

namespace {

// Names of the platform types 0 to 5, in order.
const char* const PLATFORM_NAMES[] = {"gles1", "gles2", "gl1", "gl2", "dx11", "xna"};

// A Lua number truncated toward zero, or nothing when no int holds it (NaN, infinities, out of range).
std::optional<int> truncate(float number) {
    // The upper bound is exclusive because a float cannot hold 2147483647, only 2147483648. NaN
    // fails both comparisons.
    if (number >= -2147483648.0f && number < 2147483648.0f) {
        return static_cast<int>(number);
    }
    return std::nullopt;
}

// Only the exact values match: 90.7 was truncated to 90 and gives 1, while -90, 450 and a missing
// number give 0.
OrientationType orientationFromDegrees(std::optional<int> degrees) {
    switch (degrees.value_or(0)) {
    case 270:
        return 3;
    case 180:
        return 2;
    case 90:
        return 1;
    default:
        return 0;
    }
}

/// Whether `key` holds a value of the type `needed` names (`holds` tells); when it holds another value, a
/// WARNING names the key and the type it needs. A missing key is no fault.
bool expect(const lua::LuaTable& table, const char* key, bool holds, const char* needed) {
    if (holds) {
        return true;
    }
    lua::LuaState* lua = table.getLuaState();
    if (!lua) {
        return false;
    }
    lua_State* state = lua->getState();
    // The pushed value is popped again at once, so the Lua stack is left as it was found. Only the
    // type code is kept, which is all lua_typename() needs.
    table.pushMember(key);
    const int type = lua_type(state, -1);
    lua_pop(state, 1);
    if (type != LUA_TNIL) {
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "config.lua: \"%s\" needs %s, not a %s; it is ignored", key, needed,
                       lua_typename(state, type));
    }
    return false;
}

void readString(const lua::LuaTable& table, const char* key, std::string& field) {
    if (expect(table, key, table.isString(key), "a string")) {
        field = table.getString(key);
    }
}

void readInt(const lua::LuaTable& table, const char* key, int& field) {
    if (expect(table, key, table.isNumber(key), "a number")) {
        // A number that no int holds keeps the field's value, without a warning, since its type
        // was right.
        field = truncate(table.getNumber(key)).value_or(field);
    }
}

void readBool(const lua::LuaTable& table, const char* key, bool& field) {
    if (expect(table, key, table.isBoolean(key), "a boolean (true or false)")) {
        field = table.getBoolean(key);
    }
}

void readOrientations(const lua::LuaTable& table, const char* key, std::vector<OrientationType>& field) {
    if (!expect(table, key, table.isTable(key), "a table of numbers (degrees)")) {
        return;
    }
    const lua::LuaTable list = table.getTable(key);
    // Lua lists count from 1, and the first entry that is no number ends the list: {0, "x", 90}
    // adds only the orientation for 0. Entries are appended to what the field already holds.
    for (int index = 1; list.isNumber(index); ++index) {
        field.push_back(orientationFromDegrees(truncate(list.getNumber(index))));
    }
}

void readPlatforms(const lua::LuaTable& table, const char* key, std::vector<PlatformType>& field) {
    if (!expect(table, key, table.isTable(key), "a table of strings, such as { \"gles2\" }")) {
        return;
    }
    const lua::LuaTable list = table.getTable(key);
    for (int index = 1; list.isString(index); ++index) {
        const std::string name = list.getString(index);
        // The position in PLATFORM_NAMES is the platform's value, so "gl2" adds 3. A name not
        // found there adds nothing, and the next entry is read.
        for (int platform = 0; platform < static_cast<int>(std::size(PLATFORM_NAMES)); ++platform) {
            if (name == PLATFORM_NAMES[platform]) {
                field.push_back(platform);
                break;
            }
        }
    }
}

} // namespace

void parseConfigFromLuaTable(App::Configuration& config, lua::LuaTable& table) {
    readString(table, "name", config.name);
    readInt(table, "width", config.width);
    readInt(table, "height", config.height);
    readInt(table, "bits", config.bits);
    readBool(table, "fullscreen", config.fullscreen);
    readBool(table, "showCursor", config.showCursor);
    readBool(table, "depthbuffer", config.depthbuffer);
    readBool(table, "stencilbuffer", config.stencilbuffer);
    readBool(table, "captureMouse", config.captureMouse);
    readInt(table, "iconResourceID", config.iconResourceID);
    readBool(table, "debugMemoryAllocs", config.debugMemoryAllocs);
    // Unlike the readInt() keys, a number that no int holds does not keep the earlier value here
    // but gives orientation 0.
    if (expect(table, "orientation", table.isNumber("orientation"), "a number (degrees)")) {
        config.orientation = orientationFromDegrees(truncate(table.getNumber("orientation")));
    }
    readOrientations(table, "autoOrientations", config.autoOrientations);
    readInt(table, "framerate", config.framerate);
    readString(table, "publisher", config.publisher);
    readString(table, "product", config.product);
    readString(table, "dllPath", config.dllPath);
    readPlatforms(table, "renderer", config.renderer);
    readBool(table, "singleton", config.singleton);
}

} // namespace framework
