#pragma once

#include <cstdint>
#include <ecs/Component.h>
#include <ecs/TypeIdentifier.h>
#include <lang/Event.h>
#include <lang/Property.h>
#include <lang/PropertyType.h>
#include <lang/Ptr.h>
#include <lua.hpp>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>
#include <string>
#include <util/JSON.h>
#include <vector>

namespace ecs {
class Entity;
class LuaDelegate;
} // namespace ecs

/// Entities as property values, which scripts declare on ecs::Lua components; they have no JSON form.
template <>
struct lang::PropertyType<ecs::Entity*> {
    static const char* name() { return "ecs::Entity*"; }
};

namespace ecs {

/// Binds an entity to the scene interpreter of the ecs::LuaSystem: while attached, the component owns a
/// table of its own in that interpreter (the entity table), filled from "luaParams", and registers the
/// script functions named in "handlers" through the script-defined global `registerHandlerInit`.
///
/// Scene data ("data" of the component):
///
/// ```
/// {"luaParams": {"speed": 3, "name": "kart", "boost": true},
///  "handlers": [{"ATTACH": "ui.menu.onAttach"}, {"UPDATE": "ui.menu.onUpdate"}]}
/// ```
///
/// For each handler entry, at every attach, the component calls
/// `registerHandlerInit(entity, Ecs[event], scripts.ui.menu.onAttach)`: `Ecs` and `registerHandlerInit`
/// belong to the script binding, not to the engine; the binding subscribes the function with subscribe().
/// The "properties" table of the script that holds a handler declares typed dynamic properties of the
/// component; setting one stores the value in the entity table under its name.
///
/// The lifecycle calls deliver ATTACH, START, STOP and DETACH to the component's own handlers, and the
/// subscribed script functions run for them and for ecs::LuaSystem::UPDATE. Without a Lua system in the
/// host the component has no interpreter and no table, and only delivers its events.
///
/// Main thread only.
class Lua : public Component {
public:
    static inline const TypeIdentifier TYPE{"ecs::Lua"};

    static const lang::event::Event<void()> ATTACH;
    static const lang::event::Event<void()> DETACH;
    static const lang::event::Event<void()> START;
    static const lang::event::Event<void()> STOP;

    /// The binding type name under which entities reach scripts.
    static constexpr const char* ENTITY_TYPE = "ecs::Entity*";

    /// Joins ecs::LuaSystem when attached and takes the interpreter of the host's Lua system, if any.
    Lua();
    /// Releases the delegates and the table before the interpreter.
    ~Lua() override;

    lang::Identifier type() const override { return TYPE; }

    /// The scene data as read, with each boolean, number or string member of "luaParams" replaced by the
    /// entity table's current value under its name (the stored type decides how it is read). Without an
    /// entity table, the scene data as read.
    util::JSON serialize() const override;
    /// Keeps a copy of `data`.
    void deserialize(const util::JSON& data) override;

    /// Takes the interpreter again, starts from a fresh entity table when the last one was filled, fills it
    /// and registers the handlers; then delivers ATTACH.
    void onAttach() override;
    /// Delivers DETACH, then drops the delegates, the entity table and the interpreter.
    void onDetach() override;
    /// Delivers START.
    void onStart() override;
    /// Delivers STOP.
    void onStop() override;

    /// The entity table; null while detached or without a Lua system.
    lua::LuaTable* table() const { return m_table.get(); }

    /// The interpreter; null without a Lua system.
    lua::LuaState* luaState() const { return m_state.get(); }

    /// Subscribes the function at stack position `functionIndex` of the interpreter to the event numbered
    /// `eventId`: one of ATTACH, DETACH, START, STOP (called without arguments) or ecs::LuaSystem::UPDATE
    /// (called with the frame's seconds). Script bindings call it from `registerHandlerInit`.
    /// @return the new delegate, or null without an interpreter, for another event or for a value that is
    ///         not a function.
    LuaDelegate* subscribe(std::int32_t eventId, int functionIndex);

    /// The subscribed script functions, in subscription order.
    const std::vector<lang::Ptr<LuaDelegate>>& delegates() const { return m_delegates; }

    /// Moves every delegate on the function at stack position `oldIndex` to the one at `newIndex` (both
    /// absolute). The Lua system delivers it as ecs::LuaSystem::METHOD_UPDATE_REGISTRY_REFS.
    void updateRegistryRefs(int oldIndex, int newIndex);

    /// Pushes `entity` as scripts see it: nil for null; a userdata holding the pointer with the metatable
    /// registered as ENTITY_TYPE (luaL_newmetatable) when a binding registered one; else a light userdata.
    static void pushEntity(lua_State* state, Entity* entity);

    /// Change handlers of the dynamic properties that scripts declare: each stores the new value in the
    /// entity table under the property's name, when there is an entity table.
    void stringPropertySet(lang::Property<std::string>& property, const std::string& previous);
    void floatPropertySet(lang::Property<float>& property, const float& previous);
    void intPropertySet(lang::Property<int>& property, const int& previous);
    void boolPropertySet(lang::Property<bool>& property, const bool& previous);
    void entityPropertySet(lang::Property<Entity*>& property, Entity* const& previous);

private:
    void acquireLuaState();
    void fillTable();
    void registerLuaHandler(const std::string& key, const std::string& path);
    /// Pushes the member `key` of the value at `index`, looked up through metatables (which may load a
    /// script) in a protected call. @return false, with the error text in `error` and nothing pushed, when
    /// the lookup raised an error.
    bool lookup(int index, const char* key, std::string& error);
    /// @return false, with the error text in `error`, when looking up "properties" raised an error.
    bool declareProperties(std::string& error);
    void declareProperty(const std::string& name, int valueIndex);
    template <class T>
    void declareTyped(const std::string& name, const T& initial,
                      void (Lua::*handler)(lang::Property<T>&, const T&)) {
        registerProperty<T>(name, initial, typename lang::Property<T>::Handler(this, handler), true);
    }
    void dropDelegates() noexcept;
    void runDelegates(std::int32_t eventId, const float* dt);
    void onAttachEvent() { runDelegates(ATTACH.id(), nullptr); }
    void onDetachEvent() { runDelegates(DETACH.id(), nullptr); }
    void onStartEvent() { runDelegates(START.id(), nullptr); }
    void onStopEvent() { runDelegates(STOP.id(), nullptr); }
    void onUpdateEvent(float dt) { runDelegates(updateEventId(), &dt); }
    static std::int32_t updateEventId();
    /// The name of the dynamic property at `property`, or empty.
    std::string dynamicName(const lang::PropertyBase& property) const;
    std::string entityName() const;

    lang::Ptr<lua::LuaState> m_state;
    lang::Ptr<lua::LuaTable> m_table;
    std::vector<lang::Ptr<LuaDelegate>> m_delegates;
    bool m_tableDataSet = false;
    util::JSON m_data;
};

} // namespace ecs
