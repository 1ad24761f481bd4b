#pragma once

#include <cstddef>
#include <vector>

namespace ecs {

class Entity;
class EntityHierarchyListener;

/// The flat list of all attached entities, in pre-order of the scene tree, with the listeners that follow
/// it. Each listed entity's hierarchy index is its position in the list. The attach and detach steps of
/// the entities keep it (ecs::host::getEntityHierarchyManager). Main thread only.
class EntityHierarchyManager {
public:
    /// Inserts `entity` right after the nearest entity before it in pre-order of its tree that is listed
    /// (at the end when none is), so that the list stays in pre-order whatever order the attach steps
    /// run in; rewrites the hierarchy indexes from there on and tells every listener, in registration
    /// order. An entity listed already is left alone.
    void attachEntity(Entity* entity);
    /// Erases `entity`, rewrites the hierarchy indexes after it and tells every listener. Nothing happens
    /// when it is not listed.
    void detachEntity(Entity* entity);
    /// The attached entities in pre-order.
    const std::vector<Entity*>& entities() const { return m_entities; }

    /// Adds `listener` at the end of the listener list, unless it is there already.
    void addListener(EntityHierarchyListener* listener);
    /// Removes `listener`; it hears nothing more, also from a notification under way.
    void removeListener(EntityHierarchyListener* listener);

private:
    /// The position of `entity` in the list, or the list's size when it is not listed.
    std::size_t positionOf(const Entity* entity) const;
    void renumberFrom(std::size_t position);
    /// Calls `call` with `entity` on every listener still registered when its turn comes.
    void notify(void (EntityHierarchyListener::*call)(Entity*), Entity* entity);

    std::vector<Entity*> m_entities;
    std::vector<EntityHierarchyListener*> m_listeners;
};

} // namespace ecs
