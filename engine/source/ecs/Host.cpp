#include "ComponentTypes.h"
#include "Registration.h"

#include <ecs/CameraManager.h>
#include <ecs/Entity.h>
#include <ecs/EntityEventQueue.h>
#include <ecs/Host.h>
#include <atomic>
#include <exception>
#include <lang/Log.h>
#include <mutex>
#include <vector>

namespace ecs::host {
namespace {

struct State {
    lang::Ptr<Entity> root;
    gr::Context* context = nullptr;
    SystemMap systems;
    EntityHierarchyManager hierarchy;
    CameraManager cameras;
    bool tearingDown = false;
};

/// The host's state, made at the first use of the host, after the library's registration. Never destroyed:
/// scene objects torn down after the process-wide tables they use would touch freed memory.
State& state() {
    ecs::detail::registerLibrary();
    static State* const instance = new State;
    return *instance;
}

/// The component registrations of other libraries that have not run yet.
struct LateRegistrations {
    std::recursive_mutex mutex; // held while one runs: another thread waits for the types it registers
    std::vector<void (*)()> pending;
    std::atomic<bool> any{false};
};

/// Made at first use and never destroyed: libraries add to it during static initialisation.
LateRegistrations& lateRegistrations() {
    static LateRegistrations* const registrations = new LateRegistrations;
    return *registrations;
}

void runLateRegistrations() {
    LateRegistrations& registrations = lateRegistrations();
    if (!registrations.any.load()) {
        return;
    }
    const std::lock_guard<std::recursive_mutex> lock(registrations.mutex);
    // Each leaves the list before it runs, so that its own use of the factory does not run it again.
    while (!registrations.pending.empty()) {
        void (*const registration)() = registrations.pending.front();
        registrations.pending.erase(registrations.pending.begin());
        registration();
    }
    registrations.any = false;
}

/// Drains passes that may throw: a step that throws is logged and the drain goes on after it, for at most
/// `limit` failures.
void drainLogged(int limit) {
    for (int failures = 0;; ++failures) {
        try {
            flushEntityEvents();
            return;
        } catch (const std::exception& e) {
            lang::log::log("host", __FILE__, "reset", __LINE__, lang::log::PRIORITY_ERROR,
                           "A step failed while the scene was taken down: %s", e.what());
        } catch (...) {
            lang::log::log("host", __FILE__, "reset", __LINE__, lang::log::PRIORITY_ERROR,
                           "A step failed while the scene was taken down");
        }
        if (failures == limit) {
            lang::log::log("host", __FILE__, "reset", __LINE__, lang::log::PRIORITY_ERROR,
                           "Giving up the scene teardown after %d failed steps", limit);
            return;
        }
    }
}

/// Queues the detach of the installed root and drains the queues; the root stays installed.
void detachRoot(State& host) {
    if (!host.root) {
        return;
    }
    struct TearingDown {
        explicit TearingDown(State& s) : state(s) { state.tearingDown = true; }
        ~TearingDown() { state.tearingDown = false; }
        State& state;
    } const guard(host);
    host.root->callDetachEvents();
    drainLogged(10000);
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
    runLateRegistrations();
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

bool detail::tearingDown() {
    return state().tearingDown;
}

void detail::addComponentRegistration(void (*registration)()) {
    LateRegistrations& registrations = lateRegistrations();
    const std::lock_guard<std::recursive_mutex> lock(registrations.mutex);
    registrations.pending.push_back(registration);
    registrations.any = true;
}

} // namespace ecs::host
