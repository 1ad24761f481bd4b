#include "Registration.h"

#include <ecs/Component.h>
#include <ecs/Entity.h>
#include <ecs/Host.h>
#include <ecs/System.h>
#include <lang/Log.h>

namespace ecs {

Component::Component() : m_id(createUID()) {
    detail::registerLibrary(); // before a constructor interns a system type's name
}

Component::~Component() = default;

util::JSON Component::serialize() const {
    return util::JSON();
}

void Component::deserialize(const util::JSON&) {}

void Component::onAttach() {}

void Component::onDetach() {}

void Component::onStart() {}

void Component::onStop() {}

lang::Identifier Component::type() const {
    static const lang::Identifier identifier("ecs::Component");
    return identifier;
}

void Component::initialize(Entity* entity) {
    m_entity = entity;
}

bool Component::entityAttached() const {
    return m_entity && m_entity->isAttached();
}

void Component::registerToSystem(const lang::Identifier& systemType) {
    m_systems.emplace(systemType, nullptr);
}

void Component::attachBase() {
    attachSystems();
    attach();
    onAttach();
}

void Component::attachSystems() {
    for (auto& [type, system] : m_systems) {
        system = host::getSystem(type);
        if (system) {
            system->add(this);
        } else {
            lang::log::log("Component", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                           "Failed to attach to system \"%s\"", type.text().c_str());
        }
    }
}

void Component::detachBase() {
    const lang::Ptr<Component> self(this); // a system may hold the last reference
    detach();
    for (auto& [type, system] : m_systems) {
        if (system) {
            system->remove(this);
            system = nullptr;
        }
    }
}

void Component::detachSystem(System* system, bool callRemove) {
    const lang::Ptr<Component> self(this);
    for (auto entry = m_systems.rbegin(); entry != m_systems.rend(); ++entry) {
        if (entry->second == system) {
            if (callRemove) {
                system->remove(this);
            }
            entry->second = nullptr;
        }
    }
}

void Component::deserializeBase(const util::JSON& data) {
    util::fromJSON(*this, data);
    deserialize(data);
}

void Component::startBase() {
    if (!m_started) {
        m_started = true;
        onStart();
    }
}

void Component::stopBase() {
    if (m_started) {
        m_started = false;
        onStop();
    }
}

} // namespace ecs
