#pragma once

#include <ecs/System.h>
#include <ecs/TypeIdentifier.h>
#include <lang/Event.h>
#include <lang/EventLink.h>
#include <lang/Ptr.h>
#include <lua/LuaObject.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>
#include <map>
#include <string>
#include <util/JSON.h>

namespace ecs {

/// Owns the scene interpreter and its script loader, which makes the bundle's folder "data/scripts"
/// reachable from Lua as the global table `scripts`: `scripts.ui.menu` loads "data/scripts/ui/menu.lua" on
/// its first use into a table of its own, whose global assignments stay in that table.
///
/// Inside a script, names it has not set come from the loader (`print`, which logs one INFO line, and
/// `refreshScript(table)`, which reloads a script in place) and then from the global table.
///
/// The ecs::Lua components join the system: they ask it for the interpreter (GET_LUA_STATE), receive
/// UPDATE with the frame's seconds in each input pass, and move their subscribed functions when a reload
/// replaces them (METHOD_UPDATE_REGISTRY_REFS). REFRESH_SCRIPTS, as a global event or delivered to the
/// system, reloads every loaded script.
///
/// Scene data creates it as "ecs::LuaSystem" among a resource scope's systems. Main thread only.
class LuaSystem : public System {
public:
    static inline const TypeIdentifier TYPE{"ecs::LuaSystem"};

    /// Delivered to each joined component in each input pass, with the frame's seconds.
    static const lang::event::Event<void(float)> UPDATE;
    /// Reloads every loaded script (refreshLuaScripts), as a global event or delivered to the system.
    static const lang::event::Event<void()> REFRESH_SCRIPTS;
    /// Delivered to the system: it stores its interpreter in the pointer.
    static const lang::event::Event<void(lua::LuaState**)> GET_LUA_STATE;
    /// Delivered to the system during a reload with the absolute stack positions of a replaced function
    /// and of its replacement; passed on to each joined component.
    static const lang::event::Event<void(int, int)> METHOD_UPDATE_REGISTRY_REFS;

    class LuaLoader;

    /// Creates the interpreter and the loader (the global `scripts`), runs the script-binding initialisers
    /// of the host, and subscribes to the passes and events above.
    LuaSystem();
    /// Ends the global subscription, then drops the loader and then the interpreter.
    ~LuaSystem() override;

    lang::Identifier type() const override { return TYPE; }

    /// Delivers UPDATE with `dt` to each joined component, in joining order.
    void update(float dt);
    /// Reloads every script loaded through a folder, in ascending order of file path.
    /// @throws lua::LuaException for a script that no longer compiles or runs; scripts reloaded before it
    ///         keep their new contents, the failing one its old contents.
    void refreshLuaScripts();
    /// Stores the interpreter in `*out`.
    void getLuaState(lua::LuaState** out);
    /// Delivers METHOD_UPDATE_REGISTRY_REFS to each joined component, in joining order.
    void updateRegistryRefs(int oldIndex, int newIndex);

    /// {"folder": "scripts"}.
    util::JSON serialize() const override;
    /// Reads nothing: the folder is always "scripts".
    void deserialize(const util::JSON& data) override;

    /// The interpreter.
    lua::LuaState* luaState() const { return m_state.get(); }
    /// The script loader.
    LuaLoader* loader() const { return m_loader.get(); }

private:
    std::string m_folder;
    lang::Ptr<lua::LuaState> m_state;
    lang::Ptr<LuaLoader> m_loader;
    lang::Ptr<lang::event::Link> m_refreshLink;
};

/// Loads the scripts of one bundle folder into an interpreter, lazily, through folder tables.
///
/// A folder table has "_path" (its path in the bundle) and, as a metatable, an "__index" that loads a
/// member it lacks: the script file "<_path>/<name>.lua" into a new script table, else the subfolder
/// "<_path>/<name>" as a new folder table, else nothing (nil). A name holding "/", "\" or "..", or any
/// other name whose path would leave the root folder, gives nil and a WARNING (tag "LuaSystem").
///
/// A script table has "_path" (its file) and runs its file with itself as its environment; names it lacks
/// come from the loader table ("print", "refreshScript", "_G", "this") and then from the global table.
class LuaSystem::LuaLoader : public lua::LuaObject {
public:
    /// Builds the loader table on `state` and the root folder table, stored as the global named `folder`,
    /// with the path "data/<folder>".
    LuaLoader(LuaSystem* system, lua::LuaState* state, std::string folder);
    ~LuaLoader() override;

    /// Creates a folder table in `parent` under `name`, with the path "<parent._path>/<name>", or
    /// "data/<name>" when `parent` has no string "_path".
    void initLuaFolder(lua::LuaTable& parent, const std::string& name);

    /// The "__index" of the folder tables (folder table and key on the stack); returns the number of Lua
    /// results, 0 or 1.
    /// @throws lua::LuaException for a number key, or for a script that does not compile or run.
    int folderIndex(lua::LuaState* state);

    /// Runs the bundle file `path` in `table`, which becomes a script table.
    /// @return false, changing nothing, for an empty file or one that cannot be read (an ERROR "Trying to
    ///         read: %s, file system error." under the tag "LuaSystem").
    /// @throws lua::LuaException for a script that does not compile or run.
    bool readLuaFile(const std::string& path, lua::LuaTable& table);

    /// Reloads the script of `table` (its "_path") into a new table and copies that into `table`, which
    /// keeps its identity. A path outside the root folder is refused (WARNING, false).
    /// @return false, changing nothing, when the file is empty or unreadable.
    /// @throws lua::LuaException for a script that does not compile or run; `table` is then unchanged.
    bool refreshScript(lua::LuaTable table);

    /// Stores every member of `from` in `to` (raw); a Lua function that replaces one first moves the
    /// delegates of the old function to it (METHOD_UPDATE_REGISTRY_REFS to the system). Members only `to`
    /// has stay.
    void copyTableContents(const lua::LuaTable& from, lua::LuaTable& to);

    /// Logs `text` at INFO, empty tag, as "%s\n".
    void print(std::string text);

    /// The script tables loaded through a folder, by file path.
    const std::map<std::string, lua::LuaTable>& files() const { return m_files; }

private:
    /// Whether `path`, folded, lies inside the root folder.
    bool insideRoot(const std::string& path) const;

    std::map<std::string, lua::LuaTable> m_files;
    LuaSystem* m_system;
    std::string m_folder;
};

} // namespace ecs
