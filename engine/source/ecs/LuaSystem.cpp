/*
 * Owns one Lua state and a loader that shows the script folder to Lua as nested tables, filled on
 * first access. folderIndex() serves that access, with readLuaFile() for a file and
 * initLuaFolder() for a directory. Loaded files are kept by path, so a refresh can read them again
 * and copy the result into the tables already in use. During the copy, replaced functions are
 * announced so that registry references can move to the new ones.
 */
#include <ecs/Host.h>
#include <ecs/LuaSystem.h>
#include <io/BundleFileSystem.h>
#include <io/BundleInputStream.h>
#include <io/IOException.h>
#include <io/PathName.h>
#include <lang/Log.h>
#include <lua/LuaFunctor.h>
#include <lua/LuaRawMethodDispatcher.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaStateMethodDispatcher.h>
#include <utility>
#include <vector>

namespace ecs {

// Numbered in this order.
const lang::event::Event<void(float)> LuaSystem::UPDATE;
const lang::event::Event<void()> LuaSystem::REFRESH_SCRIPTS;
const lang::event::Event<void(lua::LuaState**)> LuaSystem::GET_LUA_STATE;
const lang::event::Event<void(int, int)> LuaSystem::METHOD_UPDATE_REGISTRY_REFS;

LuaSystem::LuaSystem() : m_folder("scripts"), m_state(new lua::LuaState) {
    m_loader = new LuaLoader(this, m_state.get(), m_folder);
    for (const auto& [order, initialise] : host::getSwigInitFunctions()) {
        static_cast<void>(order);
        lua::LuaStackRestore restore(m_state.get());
        lua_pushcfunction(m_state->getState(), initialise);
        m_state->call(0, 0);
    }
    registerHandler(UPDATE_INPUT, {this, &LuaSystem::update});
    registerHandler(REFRESH_SCRIPTS, {this, &LuaSystem::refreshLuaScripts});
    registerHandler(GET_LUA_STATE, {this, &LuaSystem::getLuaState});
    registerHandler(METHOD_UPDATE_REGISTRY_REFS, {this, &LuaSystem::updateRegistryRefs});
    m_refreshLink = lang::event::listen(REFRESH_SCRIPTS, [this] { refreshLuaScripts(); });
}

LuaSystem::~LuaSystem() {
    // The link goes first, as its lambda holds this; the loader goes before the state, to which it
    // was given a raw pointer.
    m_refreshLink = nullptr;
    m_loader = nullptr;
    m_state = nullptr;
}

void LuaSystem::update(float dt) {
    callEach(UPDATE, dt);
}

void LuaSystem::refreshLuaScripts() {
    // A snapshot: reloading a script may load others.
    std::vector<lua::LuaTable> tables;
    for (const auto& [path, table] : m_loader->files()) {
        static_cast<void>(path);
        tables.push_back(table);
    }
    for (const lua::LuaTable& table : tables) {
        m_loader->refreshScript(table);
    }
}

void LuaSystem::getLuaState(lua::LuaState** out) {
    if (out) {
        *out = m_state.get();
    }
}

void LuaSystem::updateRegistryRefs(int oldIndex, int newIndex) {
    callEach(METHOD_UPDATE_REGISTRY_REFS, oldIndex, newIndex);
}

util::JSON LuaSystem::serialize() const {
    util::JSON json = util::JSON(util::JSON::Members{});
    json["folder"] = m_folder;
    return json;
}

void LuaSystem::deserialize(const util::JSON&) {}

// The loader.

namespace {

const char* const TAG = "LuaSystem";

/// Whether `name` is one plain name inside its folder: no separator, no "..", no zero byte, not "." or "".
bool plainName(const std::string& name) {
    // The length 3 keeps the zero byte in the set; built from the bare literal, the set would end
    // after the backslash.
    return !name.empty() && name != "." && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos &&
           name.find("..") == std::string::npos;
}

void setMetatable(const lua::LuaTable& table, const lua::LuaTable& metatable) {
    lua_State* L = table.getLuaState()->getState();
    lua::LuaStackRestore restore(L);
    table.getRef();
    metatable.getRef();
    lua_setmetatable(L, -2);
}

} // namespace

LuaSystem::LuaLoader::LuaLoader(LuaSystem* system, lua::LuaState* state, std::string folder)
    : lua::LuaObject(state), m_system(system), m_folder(std::move(folder)) {
    const lua::LuaFunctor print(this, &LuaLoader::print);
    registerClosure("print", &print,
                    lua::LuaRawMethodDispatcher<LuaLoader, void (LuaLoader::*)(std::string)>::dispatch);
    const lua::LuaFunctor refresh(this, &LuaLoader::refreshScript);
    registerClosure("refreshScript", &refresh,
                    lua::LuaRawMethodDispatcher<LuaLoader, bool (LuaLoader::*)(lua::LuaTable)>::dispatch);
    // Names the loader lacks are sought in _G. Script tables fall back to the loader, so they
    // reach print and refreshScript here before the globals.
    setTable("__index", getTable("_G"));
    setMetatable(*this, *this);
    initLuaFolder(state->globals(), m_folder);
}

LuaSystem::LuaLoader::~LuaLoader() = default;

// Makes the table of one folder and stores it in parent under name. A parent with a string _path
// is a script folder itself, and the new path extends it; otherwise the path starts at "data",
// which gives "data/scripts" for the folder "scripts".
void LuaSystem::LuaLoader::initLuaFolder(lua::LuaTable& parent, const std::string& name) {
    lua::LuaState* state = getLuaState();
    lua::LuaTable folder(state);
    const bool nested = [&] {
        lua::LuaStackRestore restore(state);
        parent.pushMember("_path");
        return lua_type(state->getState(), -1) == LUA_TSTRING;
    }();
    const io::PathName path =
        nested ? io::PathName(parent.getString("_path"), name) : io::PathName("data", name);
    folder.setString("_path", path.path());
    parent.setTable(name, folder);
    lua::LuaObject metatable(state);
    const lua::LuaFunctor index(this, &LuaLoader::folderIndex);
    metatable.registerClosure("__index", &index, lua::LuaStateMethodDispatcher<LuaLoader>::dispatch);
    setMetatable(folder, metatable);
}

// Answers a read of a name the folder table lacks, with the table at index 1 and the key on top.
// Returning 0 gives the script nil; returning 1 hands over the value on top. What is found is
// stored in the folder, so the same string key isn't looked up on disk again. With both "ui.lua"
// and a folder "ui", the file wins.
int LuaSystem::LuaLoader::folderIndex(lua::LuaState* state) {
    lua_State* L = state->getState();
    if (lua_gettop(L) < 2) {
        return 0;
    }
    const int keyType = lua_type(L, -1);
    if ((keyType != LUA_TSTRING && keyType != LUA_TNUMBER) || lua_type(L, 1) != LUA_TTABLE) {
        return 0;
    }
    const std::string key = state->toString(-1);
    lua::LuaTable folder = state->toTable(1);
    std::string folderPath;
    {
        lua::LuaStackRestore restore(L);
        folder.pushMember("_path");
        if (lua_type(L, -1) == LUA_TSTRING) {
            folderPath = folder.getString("_path");
        }
    }
    const std::string full = io::PathName(folderPath, key).path();
    if (!plainName(key) || !insideRoot(full)) {
        lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "Refusing script name \"%s\" in \"%s\": it must name one file or folder inside \"%s\"",
                       key.c_str(), folderPath.c_str(), io::PathName("data", m_folder).path());
        return 0;
    }
    const std::string file = full + ".lua";
    if (io::BundleFileSystem::exists(file) && io::BundleFileSystem::isFile(file)) {
        lua::LuaTable script(state);
        // Stored before the file is read, so a script that reaches its own name while loading gets
        // this table and doesn't start a second load. A failed read takes it out again.
        folder.setTable(key, script);
        if (!readLuaFile(file, script)) {
            folder.remove(key);
            return 0;
        }
        m_files[file] = script;
        script.getRef();
        return 1;
    }
    if (io::BundleFileSystem::exists(full) && io::BundleFileSystem::isDirectory(full)) {
        initLuaFolder(folder, key);
        folder.pushMember(key);
        return 1;
    }
    return 0;
}

bool LuaSystem::LuaLoader::readLuaFile(const std::string& path, lua::LuaTable& table) {
    try {
        io::BundleInputStream in(path);
        // An empty file counts as a failed read and leaves the table untouched.
        if (in.available() <= 0) {
            return false;
        }
        // The table becomes its own metatable, which sends missing names to the loader. This has
        // to stand before the read, so that the script finds its globals while it loads.
        table.setTable("__index", static_cast<const lua::LuaTable&>(*this));
        setMetatable(table, table);
        table.setString("_path", path);
        table.read(in);
        return true;
    } catch (const io::IOException&) {
        lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "Trying to read: %s, file system error.", path.c_str());
        return false;
    }
}

bool LuaSystem::LuaLoader::refreshScript(lua::LuaTable table) {
    const std::string path = table.getString("_path");
    if (!insideRoot(path)) {
        lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "Refusing to reload \"%s\": it is no script inside \"%s\"", path.c_str(),
                       io::PathName("data", m_folder).path());
        return false;
    }
    // Read into a new table, so a failure leaves the running script as it was. The contents then
    // go into the old table, because others may hold it; keys the new version no longer sets stay
    // there.
    lua::LuaTable fresh(getLuaState());
    if (!readLuaFile(path, fresh)) {
        return false;
    }
    copyTableContents(fresh, table);
    return true;
}

void LuaSystem::LuaLoader::copyTableContents(const lua::LuaTable& from, lua::LuaTable& to) {
    lua_State* L = getLuaState()->getState();
    lua::LuaStackRestore restore(L);
    to.getRef();
    const int target = lua_gettop(L);
    from.getRef();
    const int source = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, source)) {
        // key at -2, value at -1
        if (lua_isfunction(L, -1) && !lua_iscfunction(L, -1)) {
            // Fetches what the target holds under the same key, without metamethods. References
            // are moved only from one Lua function to another; C functions are left out.
            lua_pushvalue(L, -2);
            lua_rawget(L, target);
            if (lua_isfunction(L, -1) && !lua_iscfunction(L, -1)) {
                const int oldIndex = lua_gettop(L);
                // The stack ends in key, new function, old function, so the old one is on top and
                // the new one just below. Both positions are absolute and stay right when a
                // receiver pushes values of its own.
                m_system->call(METHOD_UPDATE_REGISTRY_REFS, oldIndex, oldIndex - 1);
            }
            lua_pop(L, 1);
        }
        // Copies are pushed because lua_rawset pops its key and value, while lua_next needs the
        // original key on the stack to go on.
        lua_pushvalue(L, -2);
        lua_pushvalue(L, -2);
        lua_rawset(L, target);
        lua_pop(L, 1);
    }
}

void LuaSystem::LuaLoader::print(std::string text) {
    lang::log::log("", nullptr, nullptr, 0, lang::log::PRIORITY_INFO, "%s\n", text.c_str());
}

bool LuaSystem::LuaLoader::insideRoot(const std::string& path) const {
    // The closing slash makes the test stop at a folder boundary: with the root "data/scripts/",
    // "data/scripts/a.lua" passes and "data/scripts2/a.lua" doesn't.
    const std::string root = std::string(io::PathName("data", m_folder).path()) + "/";
    const std::string folded = io::PathName(path).path();
    return folded.compare(0, root.size(), root) == 0 && folded.find("..") == std::string::npos;
}

} // namespace ecs
