#include <algorithm>
#include <ecs/Entity.h>
#include <ecs/EntityHierarchyListener.h>
#include <ecs/EntityHierarchyManager.h>

namespace ecs {
namespace {

/// The last entity, in pre-order, of `root`'s subtree.
Entity* lastInSubtree(Entity* root) {
    Entity* last = root;
    while (Entity* child = last->lastChild()) {
        last = child;
    }
    return last;
}

/// The entity that comes right before `entity` in pre-order of its tree, or null for a root.
Entity* previousInPreOrder(Entity* entity) {
    return entity->previousSibling() ? lastInSubtree(entity->previousSibling()) : entity->parent();
}

} // namespace

void EntityHierarchyManager::attachEntity(Entity* entity) {
    if (positionOf(entity) != m_entities.size()) {
        return;
    }
    // The listed entities are in pre-order, so the entity goes right after the nearest one before it in
    // pre-order that is listed. Entities before it may still wait for their attach step when an attach
    // step linked them (a component building its subtree), so the walk skips those.
    std::size_t position = m_entities.size();
    for (Entity* predecessor = previousInPreOrder(entity); predecessor;
         predecessor = previousInPreOrder(predecessor)) {
        const std::size_t found = positionOf(predecessor);
        if (found != m_entities.size()) {
            position = found + 1;
            break;
        }
    }
    m_entities.insert(m_entities.begin() + static_cast<std::ptrdiff_t>(position), entity);
    renumberFrom(position);
    notify(&EntityHierarchyListener::attachEntity, entity);
}

void EntityHierarchyManager::detachEntity(Entity* entity) {
    const std::size_t position = positionOf(entity);
    if (position == m_entities.size()) {
        return;
    }
    m_entities.erase(m_entities.begin() + static_cast<std::ptrdiff_t>(position));
    renumberFrom(position);
    notify(&EntityHierarchyListener::detachEntity, entity);
}

void EntityHierarchyManager::addListener(EntityHierarchyListener* listener) {
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end()) {
        m_listeners.push_back(listener);
    }
}

void EntityHierarchyManager::removeListener(EntityHierarchyListener* listener) {
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

std::size_t EntityHierarchyManager::positionOf(const Entity* entity) const {
    const auto index = static_cast<std::size_t>(entity->hierarchyIndex());
    return index < m_entities.size() && m_entities[index] == entity ? index : m_entities.size();
}

void EntityHierarchyManager::notify(void (EntityHierarchyListener::*call)(Entity*), Entity* entity) {
    const std::vector<EntityHierarchyListener*> listeners = m_listeners;
    for (EntityHierarchyListener* listener : listeners) {
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end()) {
            (listener->*call)(entity);
        }
    }
}

void EntityHierarchyManager::renumberFrom(std::size_t position) {
    for (std::size_t i = position; i < m_entities.size(); ++i) {
        m_entities[i]->setHierarchyIndex(static_cast<int>(i));
    }
}

} // namespace ecs
