#pragma once

#include <ecs/Component.h>
#include <cstddef>
#include <cstdint>
#include <ecs/EntityEvent.h>
#include <functional>
#include <lang/Event.h>
#include <lang/FastDelegate.h>
#include <lang/Identifier.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <string>
#include <util/JSON.h>
#include <vector>

namespace math {
struct Transform;
struct float2;
} // namespace math

namespace ecs {

class Transform;

/// The next value of the process-wide id counter, which entities and components share; the first is 1.
/// Any thread.
int createUID();

/// The node of every scene tree: a named object that owns a list of components and a list of children.
///
/// Ownership runs downwards: a parent holds its first child, each child its next sibling, the entity its
/// components; parent, last-child and previous-sibling links are plain back links. Whoever holds a tree's
/// root keeps the whole tree alive.
///
/// A tree is built detached, by code or from entity JSON (deserialize), and does nothing while detached.
/// Put under an attached parent (ultimately the host's root, ecs::host::detail::setRootEntity), each of
/// its entities and components goes through the lifecycle steps attach, listen-attach and start; taken
/// out, through stop, listen-detach and detach. The steps are not run on the spot: they are queued and run
/// by the next ecs::flushEntityEvents, once per frame, in a fixed order (see ecs/EntityEventQueue.h), so
/// a scene can be changed freely from inside handlers.
///
/// ```
/// lang::Ptr<ecs::Entity> page = new ecs::Entity("page");
/// page->deserialize(json);                      // builds the subtree; nothing runs yet
/// ecs::host::getEntityRoot()->addChild(page.get());
/// ecs::flushEntityEvents();                     // attach, listen-attach and start, parents first
/// page->detachFromParent();                     // stop, listen-detach and detach at the next flush
/// ```
///
/// Main thread only.
class Entity : public lang::Object {
public:
    /// The lifecycle states. "Attached" means ATTACHED or STARTED.
    enum State : int {
        DETACHED = 0,  ///< at construction; when its detach step ran
        ATTACHING = 1, ///< its attach step is queued
        ATTACHED = 2,  ///< its attach step ran; or it was stopped
        DETACHING = 3, ///< its stop, listen-detach and detach steps are queued
        STARTED = 4,   ///< its start step ran while attached
    };

    /// An empty, detached entity with a fresh id.
    explicit Entity(const std::string& name = std::string());
    /// Releases the components in list order, then the following siblings this entity alone holds, then
    /// the children. Components and entities that survive (held elsewhere) lose their links to it.
    ~Entity() override;

    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;

    const std::string& name() const { return m_name; }
    void setName(const std::string& name) { m_name = name; }
    int id() const { return m_id; }
    /// The order key in the host's pre-order list of attached entities (ecs::EntityHierarchyManager): of
    /// two attached entities, the one earlier in the list has the smaller key. Keys are not positions, and
    /// may change while the list changes, never their order. 0 while not listed.
    std::uint64_t hierarchyOrder() const { return m_hierarchyOrder; }
    /// One of State.
    int state() const { return m_state; }
    /// True when ATTACHED or STARTED: only then do added or removed components get lifecycle steps.
    bool isAttached() const { return m_state == ATTACHED || m_state == STARTED; }
    /// True from the entity's listen-attach step to its listen-detach step: the attach handlers have heard
    /// of it.
    bool isAnnounced() const { return m_announced; }

    Entity* parent() const { return m_parent; }
    Entity* firstChild() const { return m_firstChild.get(); }
    Entity* lastChild() const { return m_lastChild; }
    Entity* nextSibling() const { return m_nextSibling.get(); }
    Entity* previousSibling() const { return m_previousSibling; }
    const std::vector<lang::Ptr<Component>>& components() const { return m_components; }
    /// How many bytes from the address of components() on hold what a pass over the entities reads with
    /// the list: the transform component and the events the components handle. A pass may ask for them to
    /// be brought near with one look ahead; the members' order keeps them there.
    static constexpr std::size_t PASS_MEMBERS_BYTES = 40;

    /// True when `entity` is a proper ancestor of this one.
    bool isParent(const Entity* entity) const;
    /// The first entity of this subtree, in pre-order and this entity first, named exactly `name`; null
    /// when none is.
    Entity* findEntityByName(const std::string& name);
    /// The first component whose type() is `type`, or null.
    Component* findComponent(const lang::Identifier& type) const;

    /// Gives `component` this entity, appends it and, on an attached entity, queues its attach,
    /// listen-attach and start steps. A null component is ignored.
    void addComponent(Component* component);
    /// Creates a component with the host's component factory from the text of `type` and adds it.
    /// @return the new component, which this entity holds.
    /// @throws lang::Exception "Failed to create component with type id {0}" for a type never registered.
    Component* addComponent(const lang::Identifier& type);
    /// On an attached or detaching entity, or for a component that attached already, queues the
    /// component's stop, listen-detach and detach steps (it leaves the list, and every system it joined, by
    /// its detach step at the next flush); otherwise erases it from the list at once. A component of
    /// another entity is ignored.
    void removeComponent(Component* component);

    /// Links this entity under `parent`, as last child, or in front of `before` when that is a child of
    /// `parent`:
    /// - under a detaching parent nothing happens;
    /// - a detached entity is linked at once; under a parent that is not detached, the attach of its
    ///   subtree is queued;
    /// - an entity that is not detached gets the detach of its subtree queued (unless it is detaching
    ///   already) and then the move itself; at the flush its subtree detaches, is linked under `parent`
    ///   and, when `parent` is then attached or attaching, attaches again.
    /// A null parent is detachFromParent(). A parent inside this entity's own subtree logs a WARNING under
    /// the tag "Entity" and changes nothing.
    void setParent(Entity* parent, Entity* before = nullptr);
    /// `child->setParent(this, before)`.
    /// @return `child`.
    Entity* addChild(Entity* child, Entity* before = nullptr);
    /// Takes this entity out of its parent: an entity that is not detached, or whose parent is not,
    /// gets its detach queued (its subtree stops and detaches, and it is unlinked, at the next flush); a
    /// detached entity under a detached parent is unlinked at once. Does nothing without a parent.
    void detachFromParent();

    /// Queues the attach of this subtree: each entity, in pre-order, becomes ATTACHING and gets its attach
    /// step queued. The host calls it for the root it installs.
    void callAttachEvents();
    /// Queues the detach of this subtree, deepest and last entities first and this entity last: each
    /// entity not yet DETACHING gets its stop, listen-detach and detach steps queued and becomes
    /// DETACHING.
    void callDetachEvents();

    /// Fills this entity from entity JSON, members in this order:
    /// - "name" (a String) becomes the name;
    /// - "bundle" (a String) adds an ecs::Bundle that builds that bundle file into this entity when it
    ///   attaches, with "data" (an Object, else Null) as its overrides;
    /// - each element of "comps" (an Array) creates a component of its "type" with the host's factory,
    ///   fills it from its "data" when it has one (ecs::Component::deserializeBase) and adds it;
    /// - each element of "children" (an Array) is read into a new child, linked last;
    /// - then `callback`, when not empty, gets this entity: callbacks run children before parents.
    /// Other members are ignored. What was read before a failure stays in place.
    /// @throws lang::Exception "Failed to find component: "{0}"" for a type never registered.
    /// @throws util::JSON::JSONException for a "comps" element without a String "type", or a "data" of
    ///         the wrong form.
    void deserialize(const util::JSON& json, const std::function<void(Entity*)>& callback = {});

    /// Delivers `event` to every component: unless an event filter claims it (source type "ecs::Entity"),
    /// the components are visited in list order (components added meanwhile included), each running its
    /// handlers for the event from the last registered to the first.
    ///
    /// A handler must not destroy the component it runs on: on an attached entity removals wait for the
    /// flush anyway, but removing that component from a detached entity, or dropping the last reference to
    /// the entity, during the delivery is not allowed.
    template <class Sig, class... Args>
    void call(const lang::event::Event<Sig>& event, Args&&... args);

    /// Sets "local" of the first ecs::Transform, adding a new one first when there is none.
    void setTransform(const math::Transform& transform);
    /// Moves the entity within its parent: a copy of getTransform() with the 2D translation `translation`,
    /// applied with setTransform (the rest of the local transform is kept).
    void setTranslation(const math::float2& translation);
    /// "local" of the first ecs::Transform, or the identity.
    const math::Transform& getTransform() const;
    /// The first ecs::Transform of the entity, or null.
    Transform* transformComponent() const { return m_transform; }
    /// The world transform of the first ecs::Transform of this entity or, failing that, of its nearest
    /// ancestor that has one; the identity when none has.
    const math::Transform& getWorldTransform() const;

    /// Registers `handler` (T is ecs::Entity or ecs::Component) on this entity's first ecs::EntityEvent,
    /// added first when there is none, to hear of the entities, or the components of every type, that
    /// attach in this subtree and carry `tag` (every one for the empty tag). See ecs::EntityEvent.
    template <class T>
    void registerAttachHandler(const lang::FastDelegate<void(T*)>& handler, const std::string& tag = "") {
        entityEvent().registerAttachHandler(handler, lang::Identifier(tag));
    }
    /// As registerAttachHandler, for the entities or components that detach.
    template <class T>
    void registerDetachHandler(const lang::FastDelegate<void(T*)>& handler, const std::string& tag = "") {
        entityEvent().registerDetachHandler(handler, lang::Identifier(tag));
    }
    /// Erases every registration of `handler` under `tag` made by registerAttachHandler.
    template <class T>
    void removeAttachHandler(const lang::FastDelegate<void(T*)>& handler, const std::string& tag = "") {
        entityEvent().removeAttachHandler(handler, lang::Identifier(tag));
    }
    /// Erases every registration of `handler` under `tag` made by registerDetachHandler.
    template <class T>
    void removeDetachHandler(const lang::FastDelegate<void(T*)>& handler, const std::string& tag = "") {
        entityEvent().removeDetachHandler(handler, lang::Identifier(tag));
    }

private:
    friend class Component;
    friend class EntityEvent;
    friend class EntityHierarchyManager;
    friend void entityAttachFunc(Entity* parent, Entity* entity, Entity* before);
    friend void entityOnAttachFunc(Entity* entity);
    friend void entityOnStartFunc(Entity* entity);
    friend void entityOnStopFunc(Entity* entity);
    friend void entityOnDetachFunc(Entity* entity);
    friend void componentOnDetachFunc(Entity* entity, Component* component);

    /// The first ecs::EntityEvent, added when there is none.
    EntityEvent& entityEvent();
    /// Links this entity under `parent`, last or in front of `before` (when a child of `parent`).
    void doEntityAttach(Entity* parent, Entity* before);
    /// Unlinks this entity from its parent and siblings; may destroy it when nobody else holds it.
    void doEntityDetach();
    /// Queues the attach steps of a component added to this attached entity.
    void callAddEvents(Component* component);
    /// Queues the stop, listen-detach and detach steps of a component removed from this attached entity.
    void callRemoveEvents(Component* component);
    /// Erases every reference to `component` from the list; a surviving component forgets this entity.
    void eraseComponent(Component* component);
    /// Releases the components in list order; surviving ones forget this entity.
    void releaseComponents();
    /// True, after logging a WARNING under the tag "Entity", when `parent` lies in this entity's subtree.
    bool refusesParent(const Entity* parent) const;
    void setHierarchyOrder(std::uint64_t key) { m_hierarchyOrder = key; }

    std::string m_name;
    std::uint64_t m_hierarchyOrder = 0;
    int m_id;
    int m_state = DETACHED;
    bool m_announced = false;
    Entity* m_parent = nullptr;
    lang::Ptr<Entity> m_firstChild;
    Entity* m_lastChild = nullptr; // a back link, so that appending a child does not walk the row
    lang::Ptr<Entity> m_nextSibling;
    Entity* m_previousSibling = nullptr;
    std::vector<lang::Ptr<Component>> m_components;
    /// The first of m_components whose type is ecs::Transform's, kept as the list changes: the world
    /// transform is read for every drawable of every frame.
    Transform* m_transform = nullptr;
    /// The handledEvents() of the components, joined: an event none of them handles is not delivered
    /// component by component.
    std::uint64_t m_handledEvents = 0;
};

template <class Sig, class... Args>
void Entity::call(const lang::event::Event<Sig>& event, Args&&... args) {
    if ((m_handledEvents & Component::eventBit(event.id())) == 0) {
        return; // nobody here answers it
    }
    if (lang::event::filter(this, event.id(), "ecs::Entity")) {
        return;
    }
    for (std::size_t i = 0; i < m_components.size(); ++i) {
        m_components[i]->runHandlers(event, args...);
    }
}

} // namespace ecs
