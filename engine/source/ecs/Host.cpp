#include "ComponentTypes.h"
#include "Registration.h"

#include <ecs/CameraManager.h>
#include <ecs/Entity.h>
#include <ecs/EntityEventQueue.h>
#include <ecs/Host.h>
#include <lang/Log.h>

namespace ecs::host {
namespace {

struct State {
    lang::Ptr<Entity> root;
    gr::Context* context = nullptr;
    SystemMap systems;
    EntityHierarchyManager hierarchy;
    CameraManager cameras;
};

/// The host's state, made at the first use of the host, after the library's registration. Never destroyed:
/// scene objects torn down after the process-wide tables they use would touch freed memory.
State& state() {
    ecs::detail::registerLibrary();
    static State* const instance = new State;
    return *instance;
}

/// Queues the detach of the installed root and drains the queues; the root stays installed.
void detachRoot(State& host) {
    if (host.root) {
        host.root->callDetachEvents();
        flushEntityEvents();
    }
}

} // namespace

Entity* getEntityRoot() {
    return state().root.get();
}

gr::Context* getContext() {
    return state().context;
}

void addSystem(const lang::Identifier& type, System* system) {
    if (!system) {
        return;
    }
    SystemMap& systems = state().systems;
    if (systems.count(type) != 0) {
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "System with a same name already exists, returning without modifying the existing "
                       "system");
        return;
    }
    systems.emplace(type, system);
}

System* getSystem(const lang::Identifier& type) {
    const SystemMap& systems = state().systems;
    const auto found = systems.find(type);
    return found == systems.end() ? nullptr : found->second.get();
}

const SystemMap& getSystems() {
    return state().systems;
}

ComponentFactory& getComponentFactory() {
    ecs::detail::registerLibrary();
    return ecs::detail::componentFactory();
}

EntityHierarchyManager& getEntityHierarchyManager() {
    return state().hierarchy;
}

CameraManager& getCameraManager() {
    return state().cameras;
}

std::map<int, int (*)(lua_State*)> getSwigInitFunctions() {
    return {};
}

void reset() {
    State& host = state();
    detachRoot(host);
    host.root = nullptr;
    SystemMap systems;
    systems.swap(host.systems); // destroyed with the map emptied
}

void detail::setRootEntity(Entity* root) {
    State& host = state();
    detachRoot(host);
    host.root = root;
    if (root) {
        root->callAttachEvents();
        flushEntityEvents();
    }
}

void detail::setContext(gr::Context* context) {
    state().context = context;
}

} // namespace ecs::host
