/*
 * Gives an entity a Lua table of its own values and runs Lua functions on its attach, detach,
 * start, stop and update events. The JSON handed to deserialize is only stored; onAttach copies
 * its "luaParams" into the table and passes each "handlers" entry to the Lua global
 * registerHandlerInit. On the way, default values in a script's "properties" table become typed
 * properties, whose setters write later changes back to the table. Interpreter, table and
 * delegates belong together, so delegates are dropped before the table or interpreter is replaced
 * or released.
 */
#include <cmath>
#include <cstdio>
#include <ecs/Entity.h>
#include <ecs/Host.h>
#include <ecs/Lua.h>
#include <ecs/LuaDelegate.h>
#include <ecs/LuaSystem.h>
#include <exception>
#include <lang/Log.h>
#include <limits>
#include <lua/LuaException.h>
#include <lua/LuaStackRestore.h>

namespace ecs {

// Numbered in this order.
const lang::event::Event<void()> Lua::ATTACH;
const lang::event::Event<void()> Lua::DETACH;
const lang::event::Event<void()> Lua::START;
const lang::event::Event<void()> Lua::STOP;

namespace {

/// The interpreter's text of a number: "%.9g" of the number as a float.
std::string numberText(lua_Number number) {
    // Nine significant digits tell any two floats apart: 0.1 gives "0.100000001", while 3.0 gives
    // "3". declareProperty relies on that missing dot to choose an int.
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(static_cast<float>(number)));
    return text;
}

/// Whether a lookup in the value at `index` cannot raise for want of an "__index": a table, or a value
/// whose metatable has one.
bool indexable(lua_State* L, int index) {
    if (lua_istable(L, index)) {
        return true;
    }
    // Nothing is pushed when there is no metatable, so this return has nothing to pop. Otherwise
    // the metatable and its "__index" field are both popped below.
    if (!lua_getmetatable(L, index)) {
        return false;
    }
    lua_getfield(L, -1, "__index");
    const bool found = !lua_isnil(L, -1);
    lua_pop(L, 2);
    return found;
}

/// The block of an entity userdata of the binding type.
struct EntityBox {
    // A bare pointer: the box does not keep the entity alive.
    Entity* entity;
};

} // namespace

// The interpreter may not be available yet at this point. In that case m_state and m_table stay
// null, and onAttach asks again.
Lua::Lua() {
    registerToSystem(LuaSystem::TYPE);
    registerHandler(LuaSystem::METHOD_UPDATE_REGISTRY_REFS, {this, &Lua::updateRegistryRefs});
    registerHandler(ATTACH, {this, &Lua::onAttachEvent});
    registerHandler(DETACH, {this, &Lua::onDetachEvent});
    registerHandler(START, {this, &Lua::onStartEvent});
    registerHandler(STOP, {this, &Lua::onStopEvent});
    registerHandler(LuaSystem::UPDATE, {this, &Lua::onUpdateEvent});
    acquireLuaState();
}

Lua::~Lua() {
    // Delegates point back to this object and may be held elsewhere, so they must forget it before
    // it goes away.
    dropDelegates();
    m_table = nullptr;
    m_state = nullptr;
}

std::int32_t Lua::updateEventId() {
    return LuaSystem::UPDATE.id();
}

// Asks the Lua system for the current interpreter and makes a table if there is none. Without a
// system the answer stays null, which drops an interpreter held so far. Asking again while the
// interpreter is the same changes nothing.
void Lua::acquireLuaState() {
    lua::LuaState* state = nullptr;
    if (System* system = host::getSystem(LuaSystem::TYPE)) {
        system->call(LuaSystem::GET_LUA_STATE, &state);
    }
    if (state != m_state.get()) {
        // The table and the delegates live in the interpreter they were made in.
        dropDelegates();
        m_table = nullptr;
        m_state = state;
    }
    if (m_state && !m_table) {
        m_table = new lua::LuaTable(m_state.get());
    }
}

void Lua::deserialize(const util::JSON& data) {
    m_data = data;
}

// Starts from the loaded data and refreshes only the names already in "luaParams", reading each by
// the type it had in the JSON. Names that a script added to the table are therefore not saved.
util::JSON Lua::serialize() const {
    util::JSON json = m_data;
    if (!m_table || !json.hasObject("luaParams")) {
        return json;
    }
    for (auto&& [name, value] : json.getObject("luaParams")) {
        switch (value.getType()) {
        case util::JSON::TYPE_BOOL:
            value = m_table->getBoolean(name.c_str());
            break;
        case util::JSON::TYPE_NUMBER:
            value = static_cast<double>(m_table->getNumber(name.c_str()));
            break;
        case util::JSON::TYPE_STRING:
            value = m_table->getString(name.c_str());
            break;
        // Nulls, arrays and nested objects are not copied into the table by fillTable, so they
        // keep their loaded value.
        default:
            break;
        }
    }
    return json;
}

void Lua::onAttach() {
    acquireLuaState();
    if (m_state) {
        // A table filled by an earlier attach is replaced, so values that scripts left in it do
        // not leak into the new run. The old delegates go with it, since fillTable registers the
        // handlers again.
        if (m_tableDataSet) {
            dropDelegates();
            m_table = new lua::LuaTable(m_state.get());
        }
        fillTable();
    }
    // Raised after fillTable, so that functions run for this event find the parameters in place.
    call(ATTACH);
}

void Lua::onDetach() {
    // Must come first: runDelegates does nothing once m_state is null or the delegates are gone.
    call(DETACH);
    dropDelegates();
    m_table = nullptr;
    m_state = nullptr;
}

void Lua::onStart() {
    call(START);
}

void Lua::onStop() {
    call(STOP);
}

// Needs m_table and m_state to be set, which onAttach checks. Bad handler entries are logged and
// skipped without stopping the rest.
void Lua::fillTable() {
    if (m_data.hasObject("luaParams")) {
        for (const auto& [name, value] : m_data.getObject("luaParams")) {
            switch (value.getType()) {
            case util::JSON::TYPE_BOOL:
                m_table->setBoolean(name.c_str(), value.getBool());
                break;
            case util::JSON::TYPE_NUMBER:
                m_table->setNumber(name.c_str(), static_cast<float>(value.getDouble()));
                break;
            case util::JSON::TYPE_STRING:
                m_table->setString(name.c_str(), value.getString());
                break;
            default:
                break;
            }
        }
    }
    if (m_data.has("handlers")) {
        if (!m_data.hasArray("handlers")) {
            lang::log::log(
                "", nullptr, nullptr, 0, lang::log::PRIORITY_ERROR,
                "Lua in Entity:\"%s\": has invalid handler format. (should be an array of objects)\n",
                entityName().c_str());
        } else {
            for (const util::JSON& element : m_data.getArray("handlers")) {
                const util::JSON::Members& members = element.getObject();
                if (members.empty()) {
                    lang::log::log("", nullptr, nullptr, 0, lang::log::PRIORITY_ERROR,
                                   "Lua in Entity:\"%s\": a handler entry names no event.\n",
                                   entityName().c_str());
                    continue;
                }
                // Only the first member counts: {"k": "a.b.f"} registers the function at path
                // a.b.f for the event called k.
                const auto& [key, path] = *members.begin();
                registerLuaHandler(key, path.getString());
            }
        }
    }
    m_tableDataSet = true;
}

// Builds and runs registerHandlerInit(entity, Ecs[key], function), where the function is found by
// walking the dotted path down from the global "scripts". Early returns leave values on the stack
// and count on `restore` to remove them.
void Lua::registerLuaHandler(const std::string& key, const std::string& path) {
    lua_State* L = m_state->getState();
    lua::LuaStackRestore restore(L);
    std::string error;
    const auto failed = [&] {
        lang::log::log("", nullptr, nullptr, 0, lang::log::PRIORITY_ERROR,
                       "error: %s->while: %s::Lua: registerHandlerUsingLua(%s, %s)\n", error.c_str(),
                       entityName().c_str(), key.c_str(), path.c_str());
    };
    if (!lookup(LUA_GLOBALSINDEX, "registerHandlerInit", error)) {
        failed();
        return;
    }
    pushEntity(L, getEntity());
    if (!lookup(LUA_GLOBALSINDEX, "Ecs", error)) {
        failed();
        return;
    }
    if (!indexable(L, -1)) {
        lang::log::log("", nullptr, nullptr, 0, lang::log::PRIORITY_ERROR, "error finding table: %s\n",
                       "Ecs");
        return;
    }
    if (!lookup(-1, key.c_str(), error)) {
        failed();
        return;
    }
    // Removing the Ecs table leaves the function to call, the entity and the event value in a row,
    // as the call needs them. The index taken next is absolute and stays right while the walk
    // pushes tables above it.
    lua_remove(L, -2);
    const int eventValue = lua_gettop(L);

    if (!lookup(LUA_GLOBALSINDEX, "scripts", error)) {
        failed();
        return;
    }
    std::string last = path;
    // For "a.b.f" the first round pushes scripts.a and leaves "b.f" in `last`, the second pushes
    // a.b and leaves "f". A path without a dot skips the loop and is looked up in "scripts"
    // itself.
    for (std::string::size_type start = 0, dot; (dot = path.find('.', start)) != std::string::npos;
         start = dot + 1) {
        const std::string part = path.substr(start, dot - start);
        if (!lookup(-1, part.c_str(), error)) {
            failed(); // a script on the way failed to load
            return;
        }
        if (!lua_istable(L, -1)) {
            lang::log::log("", nullptr, nullptr, 0, lang::log::PRIORITY_ERROR, "error finding table: %s\n",
                           part.c_str());
            // A value that is no table but has an "__index" is logged, yet the walk goes on
            // through it.
            if (!indexable(L, -1)) {
                return;
            }
        }
        last = path.substr(dot + 1);
    }
    // declareProperties reads the table on top and leaves the stack as it was, so the lookup after
    // it still finds that table at -1.
    if (!declareProperties(error) || !lookup(-1, last.c_str(), error)) {
        failed();
        return;
    }
    if (!lua_isfunction(L, -1)) {
        lang::log::log("", nullptr, nullptr, 0, lang::log::PRIORITY_ERROR, "error: %s() is not a function.\n",
                       last.c_str());
    }
    // Drop the tables between the event value and the function.
    while (lua_gettop(L) > eventValue + 1) {
        lua_remove(L, eventValue + 1);
    }
    if (lua_pcall(L, 3, 0, 0) != 0) {
        // An error object can be a table or nil, for which lua_tostring returns null.
        const char* message = lua_tostring(L, -1);
        error = message ? message : "(error object is not a string)";
        failed();
    }
}

namespace {

/// t[k] for the table t and the key k it is called with: the lookup, run by Lua::lookup as a protected
/// call.
int getMember(lua_State* L) {
    // lua_gettable honours "__index", which may run script code and raise. Inside this function
    // such an error ends in the protected call rather than in the caller.
    lua_settop(L, 2);
    lua_gettable(L, 1);
    return 1;
}

} // namespace

// Pushes exactly one value and returns true, or leaves the stack as it was, sets `error` and
// returns false. A missing key is no failure: it pushes nil.
bool Lua::lookup(int index, const char* key, std::string& error) {
    lua_State* L = m_state->getState();
    // Made absolute before anything is pushed: with five values on the stack, -1 becomes 5 + -1 +
    // 1 = 5. Pseudo-indices such as LUA_GLOBALSINDEX lie at or below LUA_REGISTRYINDEX and are
    // kept as they are.
    const int table = index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(L) + index + 1;
    const int top = lua_gettop(L);
    lua_pushcfunction(L, &getMember);
    lua_pushvalue(L, table);
    lua_pushstring(L, key);
    try {
        m_state->call(2, 1);
        return true;
    } catch (const std::exception& e) {
        lua_settop(L, top);
        error = e.what();
        return false;
    }
}

// Expects the script's table on top of the stack. A script without a "properties" table is fine
// and declares nothing; false means that the lookup itself raised.
bool Lua::declareProperties(std::string& error) {
    lua_State* L = m_state->getState();
    lua::LuaStackRestore restore(L);
    if (!lookup(-1, "properties", error)) {
        return false;
    }
    if (!lua_istable(L, -1)) {
        return true;
    }
    const int properties = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, properties)) {
        const int type = lua_type(L, -2);
        if (type == LUA_TSTRING || type == LUA_TNUMBER) {
            lua_pushvalue(L, -2); // a copy, so that the traversal's key is never converted
            const std::string name = lua_tostring(L, -1);
            lua_pop(L, 1);
            const lang::PropertyObject::Table& dynamic = getDynamicProperties();
            // Several handlers can lead through the same script, so a name already declared is
            // left alone and keeps its current value.
            if (dynamic.find(name) == dynamic.end()) {
                declareProperty(name, lua_gettop(L));
            }
        }
        // Drops the value but keeps the key, which lua_next needs to find the next pair.
        lua_pop(L, 1);
    }
    return true;
}

// The default value decides the type. Tables, functions and other kinds of value match no branch
// and declare nothing.
void Lua::declareProperty(const std::string& name, int valueIndex) {
    lua_State* L = m_state->getState();
    const int type = lua_type(L, valueIndex);
    // lua_isnumber also accepts strings that read as numbers, so "12" becomes an int property here
    // and never reaches the string branch.
    if (lua_isnumber(L, valueIndex)) {
        const lua_Number number = lua_tonumber(L, valueIndex);
        // A string keeps its own spelling, so "3.0" has a dot and becomes a float, while the
        // number 3.0 prints as "3" and becomes an int.
        const std::string text = type == LUA_TNUMBER ? numberText(number) : lua_tostring(L, valueIndex);
        const double value = static_cast<float>(number);
        // A whole number that an int cannot hold keeps its value as a float.
        const bool fitsInt = std::isfinite(value) && std::trunc(value) >= std::numeric_limits<int>::min() &&
                             std::trunc(value) <= std::numeric_limits<int>::max();
        if (text.find('.') != std::string::npos || !fitsInt) {
            const float initial = static_cast<float>(number);
            declareTyped<float>(name, initial, &Lua::floatPropertySet);
            lang::log::log("", nullptr, nullptr, 0, lang::log::PRIORITY_INFO, "Lua property<%s>: %s = %f\n",
                           "float", name.c_str(), static_cast<double>(initial));
        } else {
            const int initial = static_cast<int>(value);
            declareTyped<int>(name, initial, &Lua::intPropertySet);
            lang::log::log("", nullptr, nullptr, 0, lang::log::PRIORITY_INFO, "Lua property<%s>: %s = %i\n",
                           "int", name.c_str(), initial);
        }
    } else if (type == LUA_TBOOLEAN) {
        const bool initial = lua_toboolean(L, valueIndex) != 0;
        declareTyped<bool>(name, initial, &Lua::boolPropertySet);
        lang::log::log("", nullptr, nullptr, 0, lang::log::PRIORITY_INFO, "Lua property<%s>: %s = %i\n",
                       "bool", name.c_str(), initial ? 1 : 0);
    } else if (type == LUA_TSTRING) {
        const std::string initial = lua_tostring(L, valueIndex);
        // This text is a marker for the type, not a default: the property starts out null.
        if (initial == "ecs::Entity") {
            declareTyped<Entity*>(name, nullptr, &Lua::entityPropertySet);
            lang::log::log("", nullptr, nullptr, 0, lang::log::PRIORITY_INFO,
                           "Lua property<%s>: %s = \"%s\"\n", "ecs::Entity", name.c_str(), "ecs::Entity");
        } else {
            declareTyped<std::string>(name, initial, &Lua::stringPropertySet);
            lang::log::log("", nullptr, nullptr, 0, lang::log::PRIORITY_INFO,
                           "Lua property<%s>: %s = \"%s\"\n", "std::string", name.c_str(), initial.c_str());
        }
    }
}

// Returns null without an interpreter, for an event other than the five handled here, or when the
// value is not a function. The returned delegate belongs to m_delegates, so the caller must not
// delete it.
LuaDelegate* Lua::subscribe(std::int32_t eventId, int functionIndex) {
    if (!m_state) {
        return nullptr;
    }
    const bool known = eventId == ATTACH.id() || eventId == DETACH.id() || eventId == START.id() ||
                       eventId == STOP.id() || eventId == updateEventId();
    lua_State* L = m_state->getState();
    if (!known || !lua_isfunction(L, functionIndex)) {
        return nullptr;
    }
    const int absolute = functionIndex > 0 || functionIndex <= LUA_REGISTRYINDEX
                             ? functionIndex
                             : lua_gettop(L) + functionIndex + 1;
    m_delegates.push_back(new LuaDelegate(this, eventId, absolute));
    return m_delegates.back().get();
}

// Passes a changed registry index on to the delegates, each of which gets both the old and the new
// number.
void Lua::updateRegistryRefs(int oldIndex, int newIndex) {
    for (const lang::Ptr<LuaDelegate>& delegate : m_delegates) {
        delegate->updateRegistryRef(oldIndex, newIndex);
    }
}

// `dt` is null for events without an argument; otherwise its value is passed to each function as
// the only one.
void Lua::runDelegates(std::int32_t eventId, const float* dt) {
    if (!m_state) {
        return;
    }
    // A copy: a function may subscribe further ones, or detach the entity.
    const std::vector<lang::Ptr<LuaDelegate>> delegates = m_delegates;
    // Held locally because a function that detaches the entity clears m_state while the loop still
    // needs the interpreter.
    const lang::Ptr<lua::LuaState> state = m_state;
    lua_State* L = state->getState();
    for (const lang::Ptr<LuaDelegate>& delegate : delegates) {
        // The copied list can still hold delegates that were dropped by a function run earlier in
        // this loop, so the owner is checked again each time.
        if (delegate->eventId() != eventId || delegate->lua() != this) {
            continue;
        }
        lua::LuaStackRestore restore(L);
        delegate->push();
        if (dt) {
            lua_pushnumber(L, static_cast<lua_Number>(*dt));
        }
        try {
            state->call(dt ? 1 : 0, 0);
        } catch (const lua::LuaException& e) {
            lang::log::log("LuaSystem", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                           "Lua handler of entity \"%s\" failed: %s", entityName().c_str(), e.what());
        }
    }
}

void Lua::dropDelegates() noexcept {
    for (const lang::Ptr<LuaDelegate>& delegate : m_delegates) {
        // Clearing the list alone is not enough, since the copy in runDelegates may keep a
        // delegate alive.
        delegate->forget();
    }
    m_delegates.clear();
}

// Setters receive the property but not its name, so the name is found by comparing addresses over
// the dynamic properties. The type name picks the matching getProperty call. The result is empty
// when none matches, and the setters then write nothing.
std::string Lua::dynamicName(const lang::PropertyBase& property) const {
    for (const auto& [name, record] : getDynamicProperties()) {
        const std::string type = record.typeName;
        const lang::PropertyBase* found = nullptr;
        if (type == lang::PropertyType<std::string>::name()) {
            found = &getProperty<std::string>(name);
        } else if (type == lang::PropertyType<float>::name()) {
            found = &getProperty<float>(name);
        } else if (type == lang::PropertyType<int>::name()) {
            found = &getProperty<int>(name);
        } else if (type == lang::PropertyType<bool>::name()) {
            found = &getProperty<bool>(name);
        } else if (type == lang::PropertyType<Entity*>::name()) {
            found = &getProperty<Entity*>(name);
        }
        if (found == &property) {
            return name;
        }
    }
    return std::string();
}

void Lua::stringPropertySet(lang::Property<std::string>& property, const std::string&) {
    if (m_table) {
        const std::string name = dynamicName(property);
        if (!name.empty()) {
            m_table->setString(name.c_str(), property.get());
        }
    }
}

void Lua::floatPropertySet(lang::Property<float>& property, const float&) {
    if (m_table) {
        const std::string name = dynamicName(property);
        if (!name.empty()) {
            m_table->setNumber(name.c_str(), property.get());
        }
    }
}

void Lua::intPropertySet(lang::Property<int>& property, const int&) {
    if (m_table) {
        const std::string name = dynamicName(property);
        if (!name.empty()) {
            // Goes through float, so whole numbers beyond 16777216 can be rounded: 16777217
            // arrives as 16777216.
            m_table->setNumber(name.c_str(), static_cast<float>(property.get()));
        }
    }
}

void Lua::boolPropertySet(lang::Property<bool>& property, const bool&) {
    if (m_table) {
        const std::string name = dynamicName(property);
        if (!name.empty()) {
            m_table->setBoolean(name.c_str(), property.get());
        }
    }
}

void Lua::entityPropertySet(lang::Property<Entity*>& property, Entity* const&) {
    if (!m_table) {
        return;
    }
    const std::string name = dynamicName(property);
    if (name.empty()) {
        return;
    }
    // m_state needs no check of its own: a table exists only while an interpreter is held.
    lua_State* L = m_state->getState();
    lua::LuaStackRestore restore(L);
    m_table->getRef();
    lua_pushlstring(L, name.data(), name.size());
    pushEntity(L, property.get());
    // The table is at -3, below key and value. A null entity was pushed as nil, which removes the
    // key from the table.
    lua_rawset(L, -3);
}

// Pushes exactly one value in every case: nil for null, a plain light userdata while the binding
// type has no metatable, otherwise a new box. Two pushes of one entity give two different
// userdata.
void Lua::pushEntity(lua_State* state, Entity* entity) {
    if (!entity) {
        lua_pushnil(state);
        return;
    }
    luaL_getmetatable(state, ENTITY_TYPE);
    if (!lua_istable(state, -1)) {
        lua_pop(state, 1);
        lua_pushlightuserdata(state, entity);
        return;
    }
    auto* box = static_cast<EntityBox*>(lua_newuserdata(state, sizeof(EntityBox)));
    box->entity = entity;
    // Moves the box below the metatable, so that lua_setmetatable pops the metatable and leaves
    // the box on top.
    lua_insert(state, -2);
    lua_setmetatable(state, -2);
}

std::string Lua::entityName() const {
    // Empty without an entity, so that log calls can use it at any time.
    return getEntity() ? getEntity()->name() : std::string();
}

} // namespace ecs
