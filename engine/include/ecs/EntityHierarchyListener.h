#pragma once

namespace ecs {

class Entity;

/// Hears of every entity that enters or leaves the host's list of attached entities
/// (ecs::EntityHierarchyManager). Owned by whoever registers it,
/// which removes it before destroying it.
class EntityHierarchyListener {
public:
    /// `entity` was inserted into the list, at its place in pre-order.
    virtual void attachEntity(Entity* entity) = 0;
    /// `entity` was erased from the list.
    virtual void detachEntity(Entity* entity) = 0;
    virtual ~EntityHierarchyListener() = default;
};

} // namespace ecs
