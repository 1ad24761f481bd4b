#include <algorithm>
#include <ecs/Entity.h>
#include <limits>
#include <ecs/EntityHierarchyListener.h>
#include <ecs/EntityHierarchyManager.h>

namespace ecs {
namespace {

/// The step between the keys of entities that join one after another: small against the key range, so
/// that a run of entities joining at one place, as a subtree does, fits between two neighbours, and large
/// enough for many more to join between those.
constexpr std::uint64_t KEY_STEP = std::uint64_t{1} << 32;
/// The least gap that spreading out leaves between neighbouring keys.
constexpr std::uint64_t MIN_SPREAD_GAP = std::uint64_t{1} << 20;
constexpr std::uint64_t MAX_KEY = std::numeric_limits<std::uint64_t>::max();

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
    const std::uint64_t key = keyFor(position);
    m_entities.insert(m_entities.begin() + static_cast<std::ptrdiff_t>(position), entity);
    m_keys.insert(m_keys.begin() + static_cast<std::ptrdiff_t>(position), key);
    entity->setHierarchyOrder(key);
    m_recent = position;
    notify(&EntityHierarchyListener::attachEntity, entity);
}

void EntityHierarchyManager::detachEntity(Entity* entity) {
    const std::size_t position = positionOf(entity);
    if (position == m_entities.size()) {
        return;
    }
    m_entities.erase(m_entities.begin() + static_cast<std::ptrdiff_t>(position));
    m_keys.erase(m_keys.begin() + static_cast<std::ptrdiff_t>(position));
    entity->setHierarchyOrder(0);
    m_recent = position;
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
    const std::size_t size = m_entities.size();
    if (entity->hierarchyOrder() == 0) {
        return size; // never listed, or left
    }
    // A subtree joins or leaves one entity after another, next to the one before: try there first.
    for (const std::size_t guess : {m_recent, m_recent - 1, size - 1}) {
        if (guess < size && m_entities[guess] == entity) {
            return guess;
        }
    }
    const auto found = std::lower_bound(m_keys.begin(), m_keys.end(), entity->hierarchyOrder());
    const auto position = static_cast<std::size_t>(found - m_keys.begin());
    return position < m_entities.size() && m_entities[position] == entity ? position : m_entities.size();
}

std::uint64_t EntityHierarchyManager::keyFor(std::size_t position) {
    // Key 0 stays free, so that an entity never listed (order 0) is found nowhere.
    const std::uint64_t low = position > 0 ? m_keys[position - 1] : 0;
    const std::uint64_t high = position < m_keys.size() ? m_keys[position] : MAX_KEY;
    if (high - low >= 2) {
        return low + std::min(KEY_STEP, (high - low) / 2);
    }
    return spreadAround(position);
}

std::uint64_t EntityHierarchyManager::spreadAround(std::size_t position) {
    // The range grows on both sides, doubling, until its keys and the one to come fit with gaps of at
    // least MIN_SPREAD_GAP; the whole list always does while it holds fewer than 2^43 entities.
    const std::size_t size = m_keys.size();
    for (std::size_t reach = 1;; reach *= 2) {
        const std::size_t first = position > reach ? position - reach : 0;
        const std::size_t last = std::min(size, position + reach); // one past the range
        const std::uint64_t low = first > 0 ? m_keys[first - 1] : 0;
        const std::uint64_t high = last < size ? m_keys[last] : MAX_KEY;
        const std::uint64_t slots = last - first + 2; // the range's keys, the new one, and the gap to `high`
        const std::uint64_t gap = (high - low) / slots;
        if (gap < MIN_SPREAD_GAP && (first > 0 || last < size)) {
            continue;
        }
        std::uint64_t key = low;
        std::uint64_t inserted = 0;
        for (std::size_t i = first; i < last; ++i) {
            key += gap;
            if (i == position) {
                inserted = key;
                key += gap;
            }
            m_keys[i] = key;
            m_entities[i]->setHierarchyOrder(key);
        }
        return position == last ? key + gap : inserted;
    }
}

void EntityHierarchyManager::notify(void (EntityHierarchyListener::*call)(Entity*), Entity* entity) {
    const std::vector<EntityHierarchyListener*> listeners = m_listeners;
    for (EntityHierarchyListener* listener : listeners) {
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end()) {
            (listener->*call)(entity);
        }
    }
}

} // namespace ecs
