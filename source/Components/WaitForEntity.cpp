#include "Components/WaitForEntity.h"

#include <ecs/Entity.h>
#include <utility>

namespace dmma {

WaitForEntity::WaitForEntity(ecs::Entity* root, std::string name, Callback callback, bool registerNow)
    : m_name(std::move(name)), m_root(root), m_callback(std::move(callback)) {
    if (registerNow) {
        registerHandler();
    }
}

WaitForEntity::WaitForEntity(const WaitForEntity& other)
    : m_found(other.m_found), m_name(other.m_name), m_root(other.m_root), m_callback(other.m_callback) {
    if (other.m_registered) {
        registerHandler();
    }
}

WaitForEntity& WaitForEntity::operator=(const WaitForEntity& other) {
    if (this != &other) {
        removeHandler();
        m_found = other.m_found;
        m_name = other.m_name;
        m_root = other.m_root;
        m_callback = other.m_callback;
        if (other.m_registered) {
            registerHandler();
        }
    }
    return *this;
}

WaitForEntity::~WaitForEntity() {
    removeHandler();
}

Chain::Result WaitForEntity::operator()(float, int) {
    if (m_found) {
        return Chain::NEXT;
    }
    if (m_registered) {
        return Chain::WAIT;
    }
    const lang::Ptr<ecs::Entity> root = m_root.lock();
    if (!root) {
        return Chain::WAIT;
    }
    if (ecs::Entity* entity = root->findEntityByName(m_name)) {
        if (entity->isAttached()) {
            take(entity);
            return Chain::NEXT;
        }
    }
    registerHandler();
    return Chain::WAIT;
}

void WaitForEntity::entityAttached(ecs::Entity* entity) {
    // A registration replays the handler over every attached entity: only the first match counts.
    if (!m_registered || entity->name() != m_name) {
        return;
    }
    removeHandler();
    take(entity);
}

void WaitForEntity::registerHandler() {
    const lang::Ptr<ecs::Entity> root = m_root.lock();
    if (!root || m_registered) {
        return;
    }
    // Marked first: a root that is attached replays the handler at once, and a match clears the mark.
    m_registered = true;
    root->registerAttachHandler<ecs::Entity>({this, &WaitForEntity::entityAttached});
}

void WaitForEntity::removeHandler() {
    if (!m_registered) {
        return;
    }
    m_registered = false;
    if (const lang::Ptr<ecs::Entity> root = m_root.lock()) {
        root->removeAttachHandler<ecs::Entity>({this, &WaitForEntity::entityAttached});
    }
}

void WaitForEntity::take(ecs::Entity* entity) {
    m_found = true;
    // The callback may end the chain that holds this step: nothing of the step is touched after it.
    const Callback callback = m_callback;
    if (callback) {
        callback(entity);
    }
}

} // namespace dmma
