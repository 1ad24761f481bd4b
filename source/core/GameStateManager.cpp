/*
 * Queues moves between screens and carries them out once per update. Asking for a transition only
 * appends a destination to m_queuedTargets; update walks that list pairwise, and each move
 * compares two parent chains to decide which screens close and which open. The front of the list
 * is the target already applied, whose chain m_liveStates holds, root first.
 */
#include "core/GameStateManager.h"

#include <algorithm>
#include <cctype>
#include <ecs/Entity.h>
#include <lang/Log.h>

namespace {

std::function<void()>& pageDetachListener() {
    static std::function<void()> listener;
    return listener;
}

} // namespace

namespace gamestate::detail {

void announceOpened(const std::string& name) {
    lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO, "> %s", name.c_str());
    lang::analytics::log("page_viewed", {{"page", name}});
}

void announceClosed(const std::string& name) {
    lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO, "< %s", name.c_str());
}

std::string consistentTypename(const char* mangled) {
    const char* name = mangled;
    // A type name such as "9MainState" becomes "MainState"; one that starts with a letter comes
    // back unchanged.
    while (std::isdigit(static_cast<unsigned char>(*name))) {
        ++name;
    }
    return name;
}

} // namespace gamestate::detail

void detachEntity(ecs::Entity* entity) {
    entity->detachFromParent();
    if (pageDetachListener()) {
        pageDetachListener()();
    }
}

void setPageDetachListener(std::function<void()> listener) {
    pageDetachListener() = std::move(listener);
}

GameStateManager::GameStateManager() {
    Singleton<GameStateManager>::m_instance = this;
}

GameStateManager::~GameStateManager() {
    // The live screens close top first. They are the chain of the target the last update applied, not of
    // the last target asked for: a move still pending must not leave the screens it would close alive.
    if (!m_liveStates.empty()) {
        for (FactoryBase* factory : chainOf(m_queuedTargets.front())) {
            if (!m_liveStates.empty()) {
                m_liveStates.pop_back();
            }
            factory->destroy();
        }
    }
    m_liveStates.clear();
    for (auto factory = m_factories.rbegin(); factory != m_factories.rend(); ++factory) {
        delete *factory;
    }
    Singleton<GameStateManager>::m_instance = nullptr;
}

void GameStateManager::applyTransition(const std::string& event) {
    if (!m_queuedTargets.empty()) {
        applyTransitionHelper(event, m_queuedTargets.back());
    }
}

void GameStateManager::applyTransitionHelper(const std::string& event, FactoryBase* factory) {
    for (; factory; factory = factory->parent) {
        const auto edges = m_transitions.find(factory);
        if (edges == m_transitions.end()) {
            continue;
        }
        // The nearest screen wins: an edge found here hides a parent's edge for the same event.
        const auto edge = edges->second.find(event);
        if (edge != edges->second.end()) {
            m_queuedTargets.push_back(edge->second);
            return;
        }
    }
}

void GameStateManager::update(float dt) {
    if (m_queuedTargets.empty()) {
        return;
    }
    if (m_liveStates.empty()) {
        // Builds this one screen without its ancestors, so the first registered class has to be a
        // root for the live screens to match its chain.
        m_liveStates.push_back(m_queuedTargets.front()->create());
    }
    // Screens built or closed below may ask for further moves; those join this pass.
    for (std::size_t next = 1; next < m_queuedTargets.size(); ++next) {
        // Both pointers go by value and the list is indexed, so a screen that queues a move while
        // it is built may reallocate the vector.
        move(m_queuedTargets[next - 1], m_queuedTargets[next]);
    }
    FactoryBase* const current = m_queuedTargets.back();
    m_queuedTargets.assign(1, current);
    if (!m_liveStates.empty()) {
        // The list is already trimmed, so a move asked for in here waits for the next update.
        m_liveStates.back()->update(dt);
    }
}

std::vector<GameStateManager::FactoryBase*> GameStateManager::chainOf(FactoryBase* factory) {
    std::vector<FactoryBase*> chain;
    for (; factory; factory = factory->parent) {
        chain.push_back(factory);
    }
    return chain;
}

void GameStateManager::move(FactoryBase* from, FactoryBase* to) {
    std::vector<FactoryBase*> closing = chainOf(from);
    std::vector<FactoryBase*> opening = chainOf(to);
    // Drops the shared ancestors, root end first. From C on B on A to D on A, A stays alive, C and
    // B close, and D opens.
    while (!closing.empty() && !opening.empty() && closing.back() == opening.back()) {
        closing.pop_back();
        opening.pop_back();
    }
    if (closing.empty() && opening.empty()) {
        // A move to the screen on top builds it afresh.
        closing.push_back(from);
        opening.push_back(to);
    }
    for (FactoryBase* factory : closing) {
        if (!m_liveStates.empty()) {
            // Leaves the list before it is deleted, so that liveStates() does not show a dying
            // screen to its own destructor.
            m_liveStates.pop_back();
        }
        factory->destroy();
    }
    // The chain lists the child first; walking it backwards builds a parent before the screen on
    // top of it.
    for (auto factory = opening.rbegin(); factory != opening.rend(); ++factory) {
        m_liveStates.push_back((*factory)->create());
    }
}
