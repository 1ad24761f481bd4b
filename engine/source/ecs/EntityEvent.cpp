#include <algorithm>
#include <ecs/Entity.h>
#include <ecs/EntityEvent.h>
#include <ecs/EntityHierarchyIterator.h>
#include <ecs/Tag.h>
#include <vector>

namespace ecs {
namespace {

using Tags = std::vector<lang::Identifier>;

/// The identifier of the empty text: the tag that selects every entity.
lang::Identifier everyEntity() {
    static const lang::Identifier identifier("");
    return identifier;
}

/// The tags an entity carries through those of its ecs::Tag components for which `counts` is true (attached
/// ones, or announced ones), once each and in component order; the first is the entity's tag. The empty tag
/// and the invalid identifier are left out: the empty tag's handlers hear of every entity anyway.
Tags tagsOf(const Entity* entity, bool (Component::*counts)() const) {
    Tags tags;
    for (const lang::Ptr<Component>& component : entity->components()) {
        if (component->type() != Tag::TYPE || !((*component).*counts)()) {
            continue;
        }
        const lang::Identifier tag = static_cast<const Tag&>(*component).tag();
        if (tag != lang::Identifier() && tag != everyEntity() &&
            std::find(tags.begin(), tags.end(), tag) == tags.end()) {
            tags.push_back(tag);
        }
    }
    return tags;
}

/// The tags of the entity that the handlers have heard of.
Tags announcedTags(const Entity* entity) {
    return tagsOf(entity, &Component::isAnnounced);
}

bool carries(const Entity* entity, const lang::Identifier& tag) {
    if (tag == lang::Identifier() || tag == everyEntity()) {
        return true;
    }
    const Tags tags = announcedTags(entity);
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

EntityEvent* firstEntityEvent(const Entity* entity) {
    return static_cast<EntityEvent*>(entity->findComponent(EntityEvent::TYPE));
}

/// The object a handler calls, to tell a handler from the component it would hear of.
const void* objectOf(const lang::DelegateMemento& handler) {
    struct Memento : lang::DelegateMemento {
        explicit Memento(const lang::DelegateMemento& memento) : lang::DelegateMemento(memento) {}
        const void* object() const { return m_object; }
    };
    return Memento(handler).object();
}

/// The attached entities of `root`'s subtree whose attach has been announced, in pre-order.
std::vector<Entity*> announcedEntities(Entity* root) {
    std::vector<Entity*> entities;
    for (EntityHierarchyIterator it(root); *it; ++it) {
        if ((*it)->isAttached() && (*it)->isAnnounced()) {
            entities.push_back(*it);
        }
    }
    return entities;
}

/// The handlers of `list` in registration order, over a copy, so that handlers may register and remove
/// handlers; one removed meanwhile is not called. `skip` is an object whose handlers are left out.
template <class Argument>
void run(const std::vector<lang::DelegateMemento>* list, Argument* argument, const void* skip = nullptr) {
    if (!list || list->empty()) {
        return;
    }
    const std::vector<lang::DelegateMemento> handlers = *list;
    for (const lang::DelegateMemento& handler : handlers) {
        if (skip && objectOf(handler) == skip) {
            continue;
        }
        if (std::find(list->begin(), list->end(), handler) != list->end()) {
            const lang::FastDelegate<void(Argument*)> call(handler);
            call(argument);
        }
    }
}

/// Calls `step` with the first ecs::EntityEvent of `entity` and of each of its ancestors, nearest first,
/// skipping those not attached when `liveOnly`.
template <class Step>
void walkUp(Entity* entity, bool liveOnly, const Step& step) {
    for (Entity* ancestor = entity; ancestor; ancestor = ancestor->parent()) {
        const lang::Ptr<EntityEvent> events = firstEntityEvent(ancestor);
        if (events && (!liveOnly || (events->entityAttached() && events->isAttached()))) {
            step(*events);
        }
    }
}

} // namespace

// The matching of handler lists, the same for both directions: callers pass the attach or the detach
// handlers.
struct EntityEvent::Lists {
    /// The list of `tag` in `handlers`, or null.
    static const HandlerList* find(const TagHandlers& handlers, const lang::Identifier& tag) {
        const auto found = handlers.find(tag);
        return found == handlers.end() ? nullptr : &found->second;
    }

    static const HandlerList* find(const Handlers& handlers, const lang::Identifier& type,
                                   const lang::Identifier& tag) {
        const auto found = handlers.components.find(type);
        return found == handlers.components.end() ? nullptr : find(found->second, tag);
    }

    /// The entity handlers of the empty tag and of `tags`.
    static void reportEntity(const Handlers& handlers, Entity* entity, const Tags& tags) {
        run(find(handlers.entities, everyEntity()), entity);
        for (const lang::Identifier& tag : tags) {
            run(find(handlers.entities, tag), entity);
        }
    }

    /// The component handlers of every type and of the component's type, under the empty tag (unless
    /// `tagsOnly`) and under `tags`. `skipSelf` leaves out handlers of the component itself.
    static void reportComponent(const Handlers& handlers, Component* component, const Tags& tags,
                                bool tagsOnly, bool skipSelf = false) {
        const lang::Identifier type = component->type();
        const void* skip = skipSelf ? static_cast<const void*>(component) : nullptr;
        const auto underTag = [&](const lang::Identifier& tag) {
            run(find(handlers, lang::Identifier(), tag), component, skip);
            run(find(handlers, type, tag), component, skip);
        };
        if (!tagsOnly) {
            underTag(everyEntity());
        }
        for (const lang::Identifier& tag : tags) {
            underTag(tag);
        }
    }
};

void EntityEvent::onAttach() {
    if (entityAttached()) {
        iterateAttachHandlers();
    }
}

void EntityEvent::registerAttachHandler(const EntityHandler& handler, const lang::Identifier& tag) {
    m_attach.entities[tag].push_back(handler);
    if (isLive()) {
        iterateAttachedEntities(tag, handler);
    }
}

void EntityEvent::registerAttachHandler(const ComponentHandler& handler, const lang::Identifier& tag,
                                        const lang::Identifier& componentType) {
    m_attach.components[componentType][tag].push_back(handler);
    if (isLive()) {
        iterateAttachedComponents(componentType, tag, handler);
    }
}

void EntityEvent::registerDetachHandler(const EntityHandler& handler, const lang::Identifier& tag) {
    m_detach.entities[tag].push_back(handler);
}

void EntityEvent::registerDetachHandler(const ComponentHandler& handler, const lang::Identifier& tag,
                                        const lang::Identifier& componentType) {
    m_detach.components[componentType][tag].push_back(handler);
}

namespace {

void erase(std::vector<lang::DelegateMemento>& list, const lang::DelegateMemento& handler) {
    list.erase(std::remove(list.begin(), list.end(), handler), list.end());
}

} // namespace

void EntityEvent::removeAttachHandler(const EntityHandler& handler, const lang::Identifier& tag) {
    erase(m_attach.entities[tag], handler);
}

void EntityEvent::removeAttachHandler(const ComponentHandler& handler, const lang::Identifier& tag,
                                      const lang::Identifier& componentType) {
    erase(m_attach.components[componentType][tag], handler);
}

void EntityEvent::removeDetachHandler(const EntityHandler& handler, const lang::Identifier& tag) {
    erase(m_detach.entities[tag], handler);
}

void EntityEvent::removeDetachHandler(const ComponentHandler& handler, const lang::Identifier& tag,
                                      const lang::Identifier& componentType) {
    erase(m_detach.components[componentType][tag], handler);
}

void EntityEvent::callEntityListenAttach(Entity* entity) {
    // Every attached component is announced in this step, so are its attached tags.
    const Tags tags = tagsOf(entity, &Component::isAttached);
    entity->m_announced = true;
    walkUp(entity, true, [&](EntityEvent& events) { Lists::reportEntity(events.m_attach, entity, tags); });
    for (std::size_t i = 0; i < entity->components().size(); ++i) {
        const lang::Ptr<Component> component = entity->components()[i];
        if (!component->isAttached()) {
            continue;
        }
        component->m_announced = true;
        const bool tagsOnly = component->type() == Tag::TYPE;
        walkUp(entity, true, [&](EntityEvent& events) {
            Lists::reportComponent(events.m_attach, component.get(), tags, tagsOnly);
        });
    }
}

void EntityEvent::callEntityListenDetach(Entity* entity) {
    const Tags tags = announcedTags(entity);
    for (std::size_t i = 0; i < entity->components().size(); ++i) {
        const lang::Ptr<Component> component = entity->components()[i];
        if (!component->isAnnounced()) {
            continue;
        }
        const bool tagsOnly = component->type() == Tag::TYPE;
        walkUp(entity, false, [&](EntityEvent& events) {
            Lists::reportComponent(events.m_detach, component.get(), tags, tagsOnly);
        });
        component->m_announced = false;
    }
    if (entity->m_announced) {
        walkUp(entity, false,
               [&](EntityEvent& events) { Lists::reportEntity(events.m_detach, entity, tags); });
        entity->m_announced = false;
    }
}

void EntityEvent::callEntityAttachedEvents(Entity* entity) {
    const Tags tags = announcedTags(entity);
    walkUp(entity, true, [&](EntityEvent& events) { Lists::reportEntity(events.m_attach, entity, tags); });
}

void EntityEvent::callEntityDetachedEvents(Entity* entity) {
    const Tags tags = announcedTags(entity);
    walkUp(entity, false, [&](EntityEvent& events) { Lists::reportEntity(events.m_detach, entity, tags); });
}

void EntityEvent::callComponentAttachedEvents(Component* component) {
    Entity* entity = component->getEntity();
    const Tags tags = announcedTags(entity);
    component->m_announced = true;
    walkUp(entity, true,
           [&](EntityEvent& events) { Lists::reportComponent(events.m_attach, component, tags, false); });
}

void EntityEvent::callComponentDetachedEvents(Component* component) {
    if (!component->m_announced) {
        return;
    }
    Entity* entity = component->getEntity();
    const Tags tags = announcedTags(entity);
    walkUp(entity, false,
           [&](EntityEvent& events) { Lists::reportComponent(events.m_detach, component, tags, false); });
    component->m_announced = false;
}

void EntityEvent::callTagAttachedEvents(Tag* tag) {
    Entity* entity = tag->getEntity();
    tag->m_announced = true;
    const lang::Identifier name = tag->tag();
    if (name == lang::Identifier()) {
        return; // no tag: no list to tell
    }
    const Tags tags{name};
    walkUp(entity, true, [&](EntityEvent& events) {
        run(Lists::find(events.m_attach.entities, name), entity);
        for (std::size_t i = 0; i < entity->components().size(); ++i) {
            const lang::Ptr<Component> component = entity->components()[i];
            if (component->isAnnounced()) {
                Lists::reportComponent(events.m_attach, component.get(), tags, true);
            }
        }
    });
}

void EntityEvent::callTagDetachedEvents(Tag* tag) {
    if (!tag->m_announced) {
        return;
    }
    Entity* entity = tag->getEntity();
    const lang::Identifier name = tag->tag();
    if (name != lang::Identifier()) {
        const Tags tags{name};
        walkUp(entity, false, [&](EntityEvent& events) {
            for (std::size_t i = 0; i < entity->components().size(); ++i) {
                const lang::Ptr<Component> component = entity->components()[i];
                if (component->isAnnounced()) {
                    Lists::reportComponent(events.m_detach, component.get(), tags, true);
                }
            }
            run(Lists::find(events.m_detach.entities, name), entity);
        });
    }
    tag->m_announced = false;
}

void EntityEvent::callComponentAttachedEvents(const lang::Identifier& componentType,
                                              const lang::Identifier& tag, Component* component) {
    run(Lists::find(m_attach, componentType, tag), component);
}

void EntityEvent::callComponentDetachedEvents(const lang::Identifier& componentType,
                                              const lang::Identifier& tag, Component* component) {
    run(Lists::find(m_detach, componentType, tag), component);
}

bool EntityEvent::isLive() const {
    return entityAttached() && isAttached();
}

void EntityEvent::iterateAttachedEntities(const lang::Identifier& tag, const EntityHandler& handler) {
    const lang::DelegateMemento memento = handler;
    for (Entity* entity : announcedEntities(getEntity())) {
        // A handler that removed itself meanwhile (its object may be gone) hears of no further entity.
        const HandlerList* list = Lists::find(m_attach.entities, tag);
        if (!list || std::find(list->begin(), list->end(), memento) == list->end()) {
            return;
        }
        if (carries(entity, tag)) {
            handler(entity);
        }
    }
}

void EntityEvent::iterateAttachedComponents(const lang::Identifier& componentType,
                                            const lang::Identifier& tag, const ComponentHandler& handler) {
    for (Entity* entity : announcedEntities(getEntity())) {
        if (!carries(entity, tag)) {
            continue;
        }
        const std::vector<lang::Ptr<Component>> components = entity->components();
        for (const lang::Ptr<Component>& component : components) {
            const bool typeMatches =
                componentType == lang::Identifier() || component->type() == componentType;
            if (typeMatches && component->isAnnounced() && objectOf(handler) != component.get()) {
                handler(component.get());
            }
        }
    }
}

void EntityEvent::iterateAttachHandlers() {
    for (Entity* entity : announcedEntities(getEntity())) {
        const Tags tags = announcedTags(entity);
        Lists::reportEntity(m_attach, entity, tags);
        const std::vector<lang::Ptr<Component>> components = entity->components();
        for (const lang::Ptr<Component>& component : components) {
            if (component->isAnnounced()) {
                Lists::reportComponent(m_attach, component.get(), tags, false, true);
            }
        }
    }
}

} // namespace ecs
