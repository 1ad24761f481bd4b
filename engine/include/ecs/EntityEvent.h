#pragma once

#include <ecs/Component.h>
#include <ecs/TypeIdentifier.h>
#include <lang/DelegateMemento.h>
#include <lang/FastDelegate.h>
#include <lang/Identifier.h>
#include <map>
#include <vector>

namespace ecs {

class Entity;
class Tag;

/// The component that holds the attach and detach handlers of a subtree: code that needs to know when an
/// entity, a tagged entity or a component of some type comes into or leaves the subtree of the entity
/// carrying it registers a handler here, usually through ecs::Entity::registerAttachHandler.
///
/// Handlers are selected by tag: an entity carries the tags of its ecs::Tag components; the empty tag (the
/// identifier of "") selects every entity. Component handlers are further selected by component type, the
/// invalid identifier (lang::Identifier()) meaning every type. Handlers of one list run in registration
/// order. The lifecycle steps of every entity and component report to the first ecs::EntityEvent of the
/// entity itself and of each of its ancestors, nearest first; attach handlers hear only while their
/// ecs::EntityEvent is attached. Each handler hears of an entity or component once per step.
///
/// Registering an attach handler on an attached ecs::EntityEvent also calls it at once for what is already
/// attached in the subtree; registering on a detached one only stores the handler, which hears of the
/// subtree when the ecs::EntityEvent attaches.
///
/// ```
/// root->registerAttachHandler<ecs::Entity>({this, &Screen::onSceneRoot}, "SceneRoot");
/// ```
///
/// Main thread only.
class EntityEvent : public Component {
public:
    static inline const TypeIdentifier TYPE{"ecs::EntityEvent"};

    using EntityHandler = lang::FastDelegate<void(Entity*)>;
    using ComponentHandler = lang::FastDelegate<void(Component*)>;

    lang::Identifier type() const override { return TYPE; }
    /// When the entity is attached (this component was added to an attached entity), calls every attach
    /// handler for what is already attached in the subtree.
    void onAttach() override;

    /// Appends `handler` to the entity attach handlers of `tag`; when attached, calls it at once with every
    /// attached entity of the subtree that carries `tag` (every one for the empty or invalid tag), in
    /// pre-order.
    void registerAttachHandler(const EntityHandler& handler, const lang::Identifier& tag);
    /// Appends `handler` to the component attach handlers of `componentType` (every type for the invalid
    /// identifier) and `tag`; when attached, calls it at once with every attached matching component of the
    /// attached entities of the subtree that carry `tag`, except a component that is the handler's object.
    void registerAttachHandler(const ComponentHandler& handler, const lang::Identifier& tag,
                               const lang::Identifier& componentType = lang::Identifier());
    /// Appends `handler` to the entity detach handlers of `tag`.
    void registerDetachHandler(const EntityHandler& handler, const lang::Identifier& tag);
    /// Appends `handler` to the component detach handlers of `componentType` and `tag`.
    void registerDetachHandler(const ComponentHandler& handler, const lang::Identifier& tag,
                               const lang::Identifier& componentType = lang::Identifier());
    /// Erases every registration equal to `handler` (same object, same function) from the list of `tag`.
    void removeAttachHandler(const EntityHandler& handler, const lang::Identifier& tag);
    void removeAttachHandler(const ComponentHandler& handler, const lang::Identifier& tag,
                             const lang::Identifier& componentType = lang::Identifier());
    void removeDetachHandler(const EntityHandler& handler, const lang::Identifier& tag);
    void removeDetachHandler(const ComponentHandler& handler, const lang::Identifier& tag,
                             const lang::Identifier& componentType = lang::Identifier());

    /// The whole-entity listen-attach step: on the entity and each ancestor, the entity attach handlers of
    /// the empty tag and of each tag the entity carries; then, for each attached component in list order,
    /// the component lists that match it (see callComponentAttachedEvents; an ecs::Tag component reaches
    /// only the lists of the tags). Each list hears of the entity, and of each component, once.
    static void callEntityListenAttach(Entity* entity);
    /// The whole-entity listen-detach step: the component lists first, then the entity lists, matched as in
    /// callEntityListenAttach, with the detach handlers.
    static void callEntityListenDetach(Entity* entity);

    /// On the entity and each ancestor: the entity attach handlers of the empty tag, then of each tag the
    /// entity carries.
    static void callEntityAttachedEvents(Entity* entity);
    /// As callEntityAttachedEvents, with the detach handlers.
    static void callEntityDetachedEvents(Entity* entity);
    /// On the component's entity and each ancestor: the component attach lists of every type and of the
    /// component's type under the empty tag, then, for each tag the entity carries, of every type and of
    /// the component's type under that tag.
    static void callComponentAttachedEvents(Component* component);
    /// As callComponentAttachedEvents, with the detach handlers.
    static void callComponentDetachedEvents(Component* component);
    /// A tag component attached: on its entity and each ancestor, the entity attach handlers of its tag
    /// with the entity, then, for each component of the entity, the component lists of every type and of
    /// the component's type under its tag.
    static void callTagAttachedEvents(Tag* tag);
    /// A tag component detached: the component lists first, then the entity lists, as in
    /// callTagAttachedEvents, with the detach handlers.
    static void callTagDetachedEvents(Tag* tag);

    /// Runs this component's attach handlers for components of `componentType` under `tag` with `component`.
    void callComponentAttachedEvents(const lang::Identifier& componentType, const lang::Identifier& tag,
                                     Component* component);
    /// Runs this component's detach handlers for components of `componentType` under `tag` with `component`.
    void callComponentDetachedEvents(const lang::Identifier& componentType, const lang::Identifier& tag,
                                     Component* component);

private:
    using HandlerList = std::vector<lang::DelegateMemento>;
    using TagHandlers = std::map<lang::Identifier, HandlerList>;
    using TypeHandlers = std::map<lang::Identifier, TagHandlers>;

    /// The handlers of one direction.
    struct Handlers {
        TagHandlers entities;
        TypeHandlers components;
    };
    struct Lists;

    /// True when the entity is attached and this component went through attach.
    bool isLive() const;
    void iterateAttachedEntities(const lang::Identifier& tag, const EntityHandler& handler);
    void iterateAttachedComponents(const lang::Identifier& componentType, const lang::Identifier& tag,
                                   const ComponentHandler& handler);
    void iterateAttachHandlers();

    Handlers m_attach;
    Handlers m_detach;
};

} // namespace ecs
