#include <algorithm>
#include <array>
#include <cstddef>
#include <ecs/Component.h>
#include <ecs/Entity.h>
#include <ecs/EntityEvent.h>
#include <ecs/EntityHierarchyIterator.h>
#include <ecs/EntityLifecycle.h>
#include <ecs/Host.h>
#include <ecs/Tag.h>
#include <exception>
#include <lang/Log.h>
#include <string>
#include <vector>

namespace ecs {

namespace detail {

// Numbered in this order.
const lang::event::Event<void(Entity*, Entity*, Entity*)> ENTITY_ATTACH;
const lang::event::Event<void(Entity*)> ENTITY_DETACH;
const lang::event::Event<void(Entity*)> ENTITY_ON_ATTACH;
const lang::event::Event<void(Entity*)> ENTITY_ON_DETACH;
const lang::event::Event<void(Entity*)> ENTITY_LISTEN_ATTACH;
const lang::event::Event<void(Entity*)> ENTITY_LISTEN_DETACH;
const lang::event::Event<void(Entity*)> ENTITY_ON_START;
const lang::event::Event<void(Entity*)> ENTITY_ON_STOP;
const lang::event::Event<void(Entity*, Component*)> COMPONENT_ON_ATTACH;
const lang::event::Event<void(Entity*, Component*)> COMPONENT_ON_DETACH;
const lang::event::Event<void(Entity*, Component*)> COMPONENT_LISTEN_ATTACH;
const lang::event::Event<void(Entity*, Component*)> COMPONENT_LISTEN_DETACH;
const lang::event::Event<void(Entity*, Component*)> COMPONENT_START;
const lang::event::Event<void(Entity*, Component*)> COMPONENT_STOP;

void listenToLifecycleSteps() {
    // The subscriptions last until the process exits; the event tables they live in were made by these
    // very calls, so they are destroyed after the links.
    static const std::vector<lang::Ptr<lang::event::Link>> links{
        lang::event::listen(ENTITY_ATTACH, &entityAttachFunc),
        lang::event::listen(ENTITY_DETACH, &entityDetachFunc),
        lang::event::listen(ENTITY_ON_ATTACH, &entityOnAttachFunc),
        lang::event::listen(ENTITY_ON_DETACH, &entityOnDetachFunc),
        lang::event::listen(ENTITY_LISTEN_ATTACH, &entityListenAttachFunc),
        lang::event::listen(ENTITY_LISTEN_DETACH, &entityListenDetachFunc),
        lang::event::listen(ENTITY_ON_START, &entityOnStartFunc),
        lang::event::listen(ENTITY_ON_STOP, &entityOnStopFunc),
        lang::event::listen(COMPONENT_ON_ATTACH, &componentOnAttachFunc),
        lang::event::listen(COMPONENT_ON_DETACH, &componentOnDetachFunc),
        lang::event::listen(COMPONENT_LISTEN_ATTACH, &componentListenAttachFunc),
        lang::event::listen(COMPONENT_LISTEN_DETACH, &componentListenDetachFunc),
        lang::event::listen(COMPONENT_START, &componentStartFunc),
        lang::event::listen(COMPONENT_STOP, &componentStopFunc),
    };
    static_cast<void>(links);
}

} // namespace detail

namespace {

/// The components of an entity as a step begins, each held until the step ends, so that the step goes over
/// those present at its start even when a component's code changes the entity's list. The few components
/// of a usual entity are held without a heap block.
class ComponentSnapshot {
public:
    explicit ComponentSnapshot(const std::vector<lang::Ptr<Component>>& components)
        : m_size(components.size()) {
        if (m_size <= INLINE) {
            std::copy(components.begin(), components.end(), m_inline.begin());
        } else {
            m_spilled = components;
        }
    }
    ComponentSnapshot(const ComponentSnapshot&) = delete;
    ComponentSnapshot& operator=(const ComponentSnapshot&) = delete;

    const lang::Ptr<Component>* begin() const {
        return m_size <= INLINE ? m_inline.data() : m_spilled.data();
    }
    const lang::Ptr<Component>* end() const { return begin() + m_size; }

private:
    static constexpr std::size_t INLINE = 6;

    std::size_t m_size;
    std::array<lang::Ptr<Component>, INLINE> m_inline;
    std::vector<lang::Ptr<Component>> m_spilled;
};

bool isTag(const Component* component) {
    return component->type() == Tag::TYPE;
}

/// Runs `part` of a step; when it throws, keeps the exception in `failure` unless one is kept already.
template <class Part>
void attempt(std::exception_ptr& failure, const Part& part) {
    try {
        part();
    } catch (...) {
        if (!failure) {
            failure = std::current_exception();
        }
    }
}

/// The text of the exception under way.
std::string describeCurrentException() {
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

/// Undoes the attach of `entity` after its component `failed` could not attach: the components attached
/// before it detach again and the entity leaves the attached list.
void abandonAttach(Entity* entity, std::size_t failed, const std::string& reason) {
    lang::log::log("Entity", __FILE__, "attach", __LINE__, lang::log::PRIORITY_ERROR,
                   "Entity \"%s\" could not attach and stays detached: %s", entity->name().c_str(),
                   reason.c_str());
    const std::vector<lang::Ptr<Component>> components = entity->components();
    for (std::size_t i = std::min(failed, components.size()); i-- > 0;) {
        const lang::Ptr<Component>& component = components[i];
        if (!component->isAttached()) {
            continue;
        }
        try {
            component->detachBase();
            component->onDetach();
        } catch (...) {
            lang::log::log("Entity", __FILE__, "attach", __LINE__, lang::log::PRIORITY_ERROR,
                           "Component %s of entity \"%s\" failed to detach: %s",
                           component->type().text().c_str(), entity->name().c_str(),
                           describeCurrentException().c_str());
        }
    }
    host::getEntityHierarchyManager().detachEntity(entity);
}

} // namespace

void entityAttachFunc(Entity* parent, Entity* entity, Entity* before) {
    entity->doEntityDetach(); // still linked when it left a subtree that is detaching as a whole
    if (entity->refusesParent(parent)) {
        return;
    }
    entity->doEntityAttach(parent, before);
    if (parent->state() != Entity::DETACHED && parent->state() != Entity::DETACHING) {
        entity->callAttachEvents();
    }
}

void entityDetachFunc(Entity* entity) {
    if (entity->state() != Entity::DETACHING) {
        entity->callDetachEvents();
    }
}

void entityOnAttachFunc(Entity* entity) {
    // Detached: its attach was given up, or it left the tree before its turn. On its way out of a scene
    // being taken down: it would only load what is dropped right after.
    if (entity->m_state == Entity::DETACHED ||
        (entity->m_state == Entity::DETACHING && host::detail::tearingDown())) {
        return;
    }
    host::getEntityHierarchyManager().attachEntity(entity);
    std::size_t i = 0;
    try {
        for (; i < entity->components().size(); ++i) {
            const lang::Ptr<Component> component = entity->components()[i];
            component->attachBase();
        }
    } catch (...) {
        // Bad scene data (a missing bundle, sheet or font) fails this entity alone: the flush goes on.
        abandonAttach(entity, i, describeCurrentException());
        // Detached, with the rest of its subtree whose attach steps still wait: a later attach of the
        // entity tries again.
        for (EntityHierarchyIterator it(entity); *it; ++it) {
            if (*it == entity || (*it)->m_state == Entity::ATTACHING) {
                (*it)->m_state = Entity::DETACHED;
            }
        }
        return;
    }
    if (entity->m_state == Entity::ATTACHING) {
        entity->m_state = Entity::ATTACHED;
    }
    postEntityEvent(ENTITY_QUEUE_LISTEN_ATTACH, detail::ENTITY_LISTEN_ATTACH, entity);
}

void entityListenAttachFunc(Entity* entity) {
    EntityEvent::callEntityListenAttach(entity);
    postEntityEvent(ENTITY_QUEUE_START, detail::ENTITY_ON_START, entity);
}

void entityOnStartFunc(Entity* entity) {
    const ComponentSnapshot components(entity->components());
    for (const lang::Ptr<Component>& component : components) {
        if (component->isAttached()) {
            component->startBase();
        }
    }
    if (entity->m_state == Entity::ATTACHED) {
        entity->m_state = Entity::STARTED;
    }
}

void entityOnStopFunc(Entity* entity) {
    const ComponentSnapshot components(entity->components());
    for (const lang::Ptr<Component>& component : components) {
        component->stopBase();
    }
    if (entity->m_state == Entity::STARTED) {
        entity->m_state = Entity::ATTACHED;
    }
}

void entityListenDetachFunc(Entity* entity) {
    EntityEvent::callEntityListenDetach(entity);
}

void entityOnDetachFunc(Entity* entity) {
    // A component that fails to detach does not keep the others, or the entity, half attached: the step
    // completes and the first failure surfaces at its end.
    std::exception_ptr failure;
    const ComponentSnapshot components(entity->components());
    for (const lang::Ptr<Component>& component : components) {
        if (component->isAttached()) {
            attempt(failure, [&component] { component->detachBase(); });
            attempt(failure, [&component] { component->onDetach(); });
        }
    }
    host::getEntityHierarchyManager().detachEntity(entity);
    entity->m_state = Entity::DETACHED;
    if (entity->parent() && entity->parent()->state() != Entity::DETACHING) {
        entity->doEntityDetach();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void componentOnAttachFunc(Entity* entity, Component* component) {
    try {
        component->attachBase();
    } catch (...) {
        lang::log::log("Entity", __FILE__, "attach", __LINE__, lang::log::PRIORITY_ERROR,
                       "Component %s of entity \"%s\" could not attach and stays detached: %s",
                       component->type().text().c_str(), entity->name().c_str(),
                       describeCurrentException().c_str());
        return;
    }
    postEntityEvent(ENTITY_QUEUE_LISTEN_ATTACH, detail::COMPONENT_LISTEN_ATTACH, entity, component);
}

void componentListenAttachFunc(Entity* entity, Component* component) {
    if (isTag(component)) {
        EntityEvent::callTagAttachedEvents(static_cast<Tag*>(component));
    } else {
        EntityEvent::callComponentAttachedEvents(component);
    }
    postEntityEvent(ENTITY_QUEUE_START, detail::COMPONENT_START, entity, component);
}

void componentStartFunc(Entity*, Component* component) {
    if (component->isAttached()) {
        component->startBase();
    }
}

void componentStopFunc(Entity*, Component* component) {
    component->stopBase();
}

void componentListenDetachFunc(Entity*, Component* component) {
    if (isTag(component)) {
        EntityEvent::callTagDetachedEvents(static_cast<Tag*>(component));
    } else {
        EntityEvent::callComponentDetachedEvents(component);
    }
}

void componentOnDetachFunc(Entity* entity, Component* component) {
    std::exception_ptr failure;
    if (component->isAttached()) {
        attempt(failure, [component] { component->onDetach(); });
        attempt(failure, [component] { component->detachBase(); });
    }
    entity->eraseComponent(component);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace ecs
