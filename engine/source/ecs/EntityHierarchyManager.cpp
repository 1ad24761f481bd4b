#include <algorithm>
#include <ecs/Entity.h>
#include <ecs/EntityHierarchyListener.h>
#include <ecs/EntityHierarchyManager.h>

namespace ecs {
namespace {

/// The last entity, in pre-order, of `root`'s subtree.
Entity* lastInSubtree(Entity* root) {
    Entity* last = root;
    while (Entity* child = last->firstChild()) {
        while (child->nextSibling()) {
            child = child->nextSibling();
        }
        last = child;
    }
    return last;
}

} // namespace

void EntityHierarchyManager::attachEntity(Entity* entity) {
    if (positionOf(entity) != m_entities.size()) {
        return;
    }
    Entity* predecessor =
        entity->previousSibling() ? lastInSubtree(entity->previousSibling()) : entity->parent();
    std::size_t position = m_entities.size();
    if (predecessor) {
        const std::size_t found = positionOf(predecessor);
        if (found != m_entities.size()) {
            position = found + 1;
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
