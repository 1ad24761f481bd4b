#include "Registration.h"

#include <ecs/Component.h>
#include <ecs/Entity.h>
#include <ecs/Host.h>
#include <ecs/System.h>
#include <lang/Log.h>
#include <string>
#include <vector>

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

void Component::noteHandledEvent(std::int32_t id) {
    m_handledEvents |= eventBit(id);
    if (m_entity) {
        m_entity->m_handledEvents |= m_handledEvents;
    }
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
    try {
        attachSystems();
        attach();
        onAttach();
    } catch (...) {
        // Left as before the attempt, so that the next attach starts afresh.
        if (isAttached()) {
            try {
                detach();
            } catch (...) {
                // the first failure is the one to report
            }
        }
        leaveSystems();
        throw;
    }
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
    try {
        detach();
    } catch (...) {
        leaveSystems(); // a system must not keep a component whose entity may be gone
        throw;
    }
    leaveSystems();
}

void Component::leaveSystems() {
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
    const util::JSON* dynamic =
        data.isObject() && data.hasObject("DynamicProperties") ? &data.get("DynamicProperties") : nullptr;
    std::vector<std::string> refused;
    if (dynamic) {
        const lang::PropertyObject::Table& properties = getProperties();
        for (const auto& [name, entry] : dynamic->getObject()) {
            if (properties.find(name) != properties.end()) {
                refused.push_back(name);
            }
        }
    }
    if (refused.empty()) {
        util::fromJSON(*this, data);
    } else {
        // A dynamic property under the name of a class property could never be reached: attaching and
        // detaching it would reach the class property in its place, and throw when the types differ.
        util::JSON kept = data;
        for (const std::string& name : refused) {
            lang::log::log(
                "Component", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                "Refusing dynamic property \"%s\" of component %s: the class has a property of that "
                "name",
                name.c_str(), type().text().c_str());
            kept["DynamicProperties"].remove(name);
        }
        util::fromJSON(*this, kept);
    }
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
