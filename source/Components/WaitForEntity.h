#pragma once

#include "Components/Chain.h"

#include <functional>
#include <lang/WeakPtr.h>
#include <string>

namespace ecs {
class Entity;
}

namespace dmma {

/// A chain step that waits until an entity of a given name is attached below a root, then calls back with
/// it once: a screen that builds kart icons waits for them before it decorates them.
///
/// An entity that is attached already is found on the first call. Otherwise the step registers an attach
/// handler on the root (ecs::Entity::registerAttachHandler) and waits for the entity to attach; an entity of
/// that name that exists but is still attaching is not taken. Nothing times the wait out.
///
/// ```
/// chain.then(1, dmma::WaitForEntity(page, "kart03", [this](ecs::Entity* kart) { decorate(kart); }));
/// ```
///
/// A chain keeps its steps by value: a copy of a waiting step registers a handler of its own, and a step
/// removes its handler when it is destroyed, so no handler outlives its step. The root is not owned; a step
/// whose root has gone waits on and leaves nothing behind. Main thread only.
class WaitForEntity {
public:
    using Callback = std::function<void(ecs::Entity*)>;

    /// Waits for `name` below `root`; `callback` may be empty. With `registerNow`, the attach handler is
    /// registered at once, which may find the entity (and call back) during the construction.
    WaitForEntity(ecs::Entity* root, std::string name, Callback callback = {}, bool registerNow = false);
    WaitForEntity(const WaitForEntity& other);
    WaitForEntity& operator=(const WaitForEntity& other);
    ~WaitForEntity();

    /// The step: NEXT once the entity has been found, WAIT before.
    Chain::Result operator()(float dt, int ticks);

    /// Whether the entity has been seen attached.
    bool found() const { return m_found; }
    /// Whether an attach handler of this step is registered on the root.
    bool registered() const { return m_registered; }

private:
    /// The attach handler: takes the first entity of the wanted name.
    void entityAttached(ecs::Entity* entity);
    void registerHandler();
    void removeHandler();
    /// Notes the entity as found and calls back, as the last thing this step does.
    void take(ecs::Entity* entity);

    bool m_found = false;
    bool m_registered = false;
    std::string m_name;
    lang::WeakPtr<ecs::Entity> m_root;
    Callback m_callback;
};

} // namespace dmma
