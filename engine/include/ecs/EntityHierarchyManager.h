#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ecs {

class Entity;
class EntityHierarchyListener;

/// The flat list of all attached entities, in pre-order of the scene tree, with the listeners that follow
/// it. Each listed entity carries an order key (ecs::Entity::hierarchyOrder) that ascends along the list:
/// keys leave gaps, so that an entity joining in the middle takes a key between its neighbours' and the
/// others keep theirs; only when a gap runs out are the keys of a few neighbours spread out again, which
/// keeps their relative order. The attach and detach steps of the entities keep it
/// (ecs::host::getEntityHierarchyManager). Main thread only.
class EntityHierarchyManager {
public:
    /// Inserts `entity` right after the nearest entity before it in pre-order of its tree that is listed
    /// (at the end when none is), so that the list stays in pre-order whatever order the attach steps
    /// run in; gives it an order key between its neighbours' and tells every listener, in registration
    /// order. An entity listed already is left alone.
    void attachEntity(Entity* entity);
    /// Erases `entity` and tells every listener. Nothing happens when it is not listed.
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
    /// A key for an entity about to be inserted at `position`, spreading out the keys around it first
    /// when its neighbours leave no room.
    std::uint64_t keyFor(std::size_t position);
    /// Spreads out the keys of a range of entities around `position` evenly, wide enough to leave a gap at
    /// `position`, and gives the key of that gap.
    std::uint64_t spreadAround(std::size_t position);
    /// Calls `call` with `entity` on every listener still registered when its turn comes.
    void notify(void (EntityHierarchyListener::*call)(Entity*), Entity* entity);

    std::vector<Entity*> m_entities;
    /// The order key of each of m_entities, ascending: searched without visiting the entities.
    std::vector<std::uint64_t> m_keys;
    /// The position of the latest insert or erase.
    std::size_t m_recent = 0;
    std::vector<EntityHierarchyListener*> m_listeners;
};

} // namespace ecs
