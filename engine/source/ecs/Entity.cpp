/*
 * Keeps the entity tree and the component list of each entity. Children form a doubly linked row
 * in which m_firstChild and m_nextSibling hold the references, so the order of relinking matters.
 * Changes among detached entities take effect at once; those that touch an attached one are mostly
 * posted as entity events, with m_state recording what is already under way. Two values are cached
 * from the component list and must follow each change of it: m_transform, the first transform
 * component, and m_handledEvents, the union of the components' event bits.
 */
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <ecs/Bundle.h>
#include <ecs/Entity.h>
#include <ecs/EntityEvent.h>
#include <ecs/EntityHierarchyIterator.h>
#include <ecs/EntityLifecycle.h>
#include <ecs/Host.h>
#include <ecs/Renderable.h>
#include <ecs/Transform.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/Log.h>

namespace ecs {
namespace {

const math::Transform& identity() {
    // One lasting value, so that getTransform and getWorldTransform can return a reference even
    // where there is no transform component.
    static const math::Transform transform;
    return transform;
}

ecs::Transform* findTransform(const Entity* entity) {
    return static_cast<ecs::Transform*>(entity->findComponent(ecs::Transform::TYPE));
}

/// What follows a change of an entity's transform component: the world-transform pass and the cameras'
/// kept placements no longer know where the drawables below stand.
void placementChanged() {
    Transform::hierarchyChanged();
    // Camera::render keeps the address of each drawable's world transform between frames. Once a
    // transform component is dropped, that address would dangle if the cameras did not take it
    // again.
    Renderable::keptQuadChanged();
}

} // namespace

int createUID() {
    static std::atomic<int> counter{1};
    // Entities and components draw from this one counter, starting at 1. Relaxed order is enough
    // because only the uniqueness of the number counts, not its order relative to other memory.
    return counter.fetch_add(1, std::memory_order_relaxed);
}

Entity::Entity(const std::string& name) : m_name(name), m_id(createUID()) {
    // Entity is not of standard layout (lang::Object is polymorphic), but has no virtual base: its members'
    // offsets are fixed, and GCC and clang give them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    static_assert(offsetof(Entity, m_transform) > offsetof(Entity, m_components) &&
                      offsetof(Entity, m_handledEvents) + sizeof(m_handledEvents) -
                              offsetof(Entity, m_components) <=
                          PASS_MEMBERS_BYTES,
                  "the members a pass reads with the component list lie in PASS_MEMBERS_BYTES from it");
#pragma GCC diagnostic pop
}

Entity::~Entity() {
    releaseComponents();

    // The following siblings that only this entity holds are taken apart here rather than by recursion, so
    // that a long row of children cannot exhaust the stack. The order stays that of a recursive release:
    // every sibling's components first, then their children from the last sibling to the first.
    std::vector<lang::Ptr<Entity>> siblings;
    // An entity still has a next sibling here when its parent let go of the whole row;
    // doEntityDetach clears the link of one that was unlinked by itself.
    for (lang::Ptr<Entity> next = std::move(m_nextSibling); next;) {
        next->m_previousSibling = nullptr;
        if (next->referenceCount() > 1) {
            break; // it survives: held elsewhere, it keeps its own following siblings
        }
        // Taking the link out leaves this sibling without followers, so its own destructor finds
        // nothing to walk and the depth of the stack stays constant along the row.
        lang::Ptr<Entity> after = std::move(next->m_nextSibling);
        siblings.push_back(std::move(next));
        next = std::move(after);
    }
    for (const lang::Ptr<Entity>& sibling : siblings) {
        sibling->releaseComponents();
    }
    while (!siblings.empty()) {
        siblings.pop_back();
    }

    if (m_firstChild) {
        Transform::hierarchyChanged();
    }
    // A child held elsewhere outlives this entity, so its parent pointer must be cleared before
    // the row is released through m_firstChild.
    for (Entity* child = m_firstChild.get(); child; child = child->m_nextSibling.get()) {
        child->m_parent = nullptr;
    }
    m_lastChild = nullptr;
    m_firstChild = nullptr;
}

// True for an ancestor at any height, not just the direct parent. An entity is not its own
// ancestor, which is why refusesParent tests that case separately.
bool Entity::isParent(const Entity* entity) const {
    for (const Entity* ancestor = m_parent; ancestor; ancestor = ancestor->m_parent) {
        if (ancestor == entity) {
            return true;
        }
    }
    return false;
}

Entity* Entity::findEntityByName(const std::string& name) {
    for (EntityHierarchyIterator it(this); *it; ++it) {
        if ((*it)->m_name == name) {
            return *it;
        }
    }
    return nullptr;
}

// Compares the exact type, so a derived component is not found under its base's type. With several
// of one type the earliest added wins.
Component* Entity::findComponent(const lang::Identifier& type) const {
    for (const lang::Ptr<Component>& component : m_components) {
        if (component->type() == type) {
            return component.get();
        }
    }
    return nullptr;
}

void Entity::addComponent(Component* component) {
    if (!component) {
        return;
    }
    // The component must know its entity before anything is posted for it, and from then on
    // noteHandledEvent can add later bits to the entity's mask directly.
    component->initialize(this);
    m_components.emplace_back(component);
    m_handledEvents |= component->handledEvents();
    // Only the first transform component is cached; a second one waits in the list until
    // eraseComponent looks for a successor.
    if (!m_transform && component->type() == Transform::TYPE) {
        m_transform = static_cast<Transform*>(component);
        placementChanged();
    }
    if (isAttached()) {
        callAddEvents(component);
    }
}

Component* Entity::addComponent(const lang::Identifier& type) {
    const lang::Ptr<Component> component = host::getComponentFactory().create(type.text());
    if (!component) {
        throw lang::Exception(lang::Format("Failed to create component with type id {0}", type.text()));
    }
    // The list now holds a reference, so the plain pointer returned stays valid after the local
    // one goes, for as long as the entity keeps the component.
    addComponent(component.get());
    return component.get();
}

void Entity::removeComponent(Component* component) {
    // A pointer that is not in the list, null included, is ignored.
    if (std::find(m_components.begin(), m_components.end(), component) == m_components.end()) {
        return;
    }
    if (isAttached() || m_state == DETACHING || component->isAttached()) {
        // Whoever takes the component through stop and detach (its own steps, or a detaching entity's),
        // it leaves the list only in its detach step, so that it cannot stay in its systems. An attaching
        // entity has attached components only inside its attach step.
        callRemoveEvents(component);
    } else {
        eraseComponent(component);
    }
}

// Moves the entity under `parent`, in front of `before`, or to the end when that is null. A
// detached entity is relinked before the call returns; any other is only queued for the move, so
// its parent() is still the old one afterwards. A parent that is itself detaching is refused
// without a message.
void Entity::setParent(Entity* parent, Entity* before) {
    if (!parent) {
        detachFromParent();
        return;
    }
    if (parent->m_state == DETACHING) {
        return;
    }
    if (refusesParent(parent)) {
        return;
    }
    if (m_state == DETACHED) {
        const lang::Ptr<Entity> self(this); // unlinking may drop the last other reference
        doEntityDetach();
        doEntityAttach(parent, before);
        // Under a detached parent only the links change. Under any other, the whole subtree newly
        // joins and has to be attached.
        if (parent->m_state != DETACHED) {
            callAttachEvents();
        }
        return;
    }
    // A subtree already on its way out has had its stop and detach events posted, and needs only
    // the new move.
    if (m_state != DETACHING) {
        callDetachEvents();
    }
    // Posted to the same queue as the ENTITY_ON_DETACH events and after them. By the time it runs,
    // `before` may have moved elsewhere, which doEntityAttach checks.
    postEntityEvent(ENTITY_QUEUE_DETACH, detail::ENTITY_ATTACH, parent, this, before);
}

// Returns `child` even when setParent refused the move or only queued it, so the result does not
// tell whether it is linked yet.
Entity* Entity::addChild(Entity* child, Entity* before) {
    child->setParent(this, before);
    return child;
}

void Entity::detachFromParent() {
    if (m_state == DETACHED) {
        if (!m_parent) {
            return;
        }
        // Unlinking at once needs both sides detached; otherwise it is left to the posted event.
        if (m_parent->m_state == DETACHED) {
            doEntityDetach();
            return;
        }
    }
    postEntityEvent(ENTITY_QUEUE_DETACH, detail::ENTITY_DETACH, this);
}

void Entity::callAttachEvents() {
    // Each state is set before its event is posted, so setParent and detachFromParent no longer
    // treat these entities as detached while the events wait.
    for (EntityHierarchyIterator it(this); *it; ++it) {
        (*it)->m_state = ATTACHING;
        postEntityEvent(ENTITY_QUEUE_ATTACH, detail::ENTITY_ON_ATTACH, *it);
    }
}

void Entity::callDetachEvents() {
    // The subtree in reverse pre-order: from its last entity, each step goes to the last entity of the
    // previous sibling's subtree, or else up to the parent.
    Entity* entity = this;
    while (entity->m_lastChild) {
        entity = entity->m_lastChild;
    }
    for (;;) {
        // Entities already detaching are passed over, so no event is posted twice, but the walk
        // still goes through them.
        if (entity->m_state != DETACHING) {
            postEntityEvent(ENTITY_QUEUE_STOP, detail::ENTITY_ON_STOP, entity);
            postEntityEvent(ENTITY_QUEUE_LISTEN_DETACH, detail::ENTITY_LISTEN_DETACH, entity);
            postEntityEvent(ENTITY_QUEUE_DETACH, detail::ENTITY_ON_DETACH, entity);
            entity->m_state = DETACHING;
        }
        // Tested before moving on, since this entity's own siblings and parent lie outside the
        // subtree. For a root R with children A and B, where A has a child A1, the order is B, A1,
        // A, R.
        if (entity == this) {
            return;
        }
        if (entity->m_previousSibling) {
            entity = entity->m_previousSibling;
            while (entity->m_lastChild) {
                entity = entity->m_lastChild;
            }
        } else {
            entity = entity->m_parent;
        }
    }
}

void Entity::deserialize(const util::JSON& json, const std::function<void(Entity*)>& callback) {
    if (json.hasString("name")) {
        // Read first because the bundle component below copies the name.
        m_name = json.getString("name");
    }
    if (json.hasString("bundle")) {
        // Created with loading on, so the content is fetched in Bundle::onAttach and not here. It
        // goes in ahead of the listed components.
        const lang::Ptr<Bundle> bundle = new Bundle(true);
        bundle->setName(m_name);
        bundle->setFilename(json.getString("bundle"));
        bundle->setData(json.hasObject("data") ? json.get("data") : util::JSON());
        addComponent(bundle.get());
    }
    if (json.hasArray("comps")) {
        for (const util::JSON& element : json.getArray("comps")) {
            const std::string& type = element.getString("type");
            const lang::Ptr<Component> component = host::getComponentFactory().create(type);
            if (!component) {
                throw lang::Exception(lang::Format("Failed to find component: \"{0}\"", type));
            }
            if (element.has("data")) {
                // The data is read before the component joins the entity, so a later attach finds
                // its properties set. An unknown type throws, and what was added before it stays.
                component->deserializeBase(element.get("data"));
            }
            addComponent(component.get());
        }
    }
    if (json.hasArray("children")) {
        for (const util::JSON& element : json.getArray("children")) {
            const lang::Ptr<Entity> child = new Entity;
            // Linked before it is read, so the child's own content is built with its ancestors
            // already in reach.
            child->setParent(this, nullptr);
            child->deserialize(element, callback);
        }
    }
    // Called last, so the callback sees children before their parent, each with its content
    // complete.
    if (callback) {
        callback(this);
    }
}

void Entity::setTransform(const math::Transform& transform) {
    ecs::Transform* component = m_transform;
    if (!component) {
        component = new ecs::Transform;
        // The list takes ownership of the new component, and m_transform now points to it.
        addComponent(component);
    }
    component->setLocal(transform);
}

void Entity::setTranslation(const math::float2& translation) {
    // A copy, since the reference may be to the shared identity; the rest of the local transform
    // is kept.
    math::Transform transform = getTransform();
    transform.setTranslation(translation);
    setTransform(transform);
}

const math::Transform& Entity::getTransform() const {
    const ecs::Transform* component = m_transform;
    return component ? component->local() : identity();
}

const math::Transform& Entity::getWorldTransform() const {
    for (const Entity* entity = this; entity; entity = entity->m_parent) {
        // An entity without a transform component stands where its nearest ancestor with one
        // stands: if only the grandparent has one, its world transform is returned.
        if (const ecs::Transform* component = entity->m_transform) {
            return component->world();
        }
    }
    return identity();
}

EntityEvent& Entity::entityEvent() {
    if (Component* found = findComponent(EntityEvent::TYPE)) {
        return static_cast<EntityEvent&>(*found);
    }
    auto* created = new EntityEvent;
    addComponent(created);
    return *created;
}

// Expects the entity to be unlinked, as setParent ensures with doEntityDetach: the appending
// branch leaves m_nextSibling alone and relies on it being null.
void Entity::doEntityAttach(Entity* parent, Entity* before) {
    if (before && before->m_parent != parent) {
        before = nullptr; // no longer a child of `parent`: append
    }
    m_parent = parent;
    Transform::hierarchyChanged();
    if (before) {
        m_previousSibling = before->m_previousSibling;
        // Takes a reference to `before` prior to overwriting the link that held it, which may be
        // the only one; the other way round it could be destroyed in the middle of the insertion.
        m_nextSibling = before;
        if (m_previousSibling) {
            m_previousSibling->m_nextSibling = this;
        } else {
            parent->m_firstChild = this;
        }
        before->m_previousSibling = this;
        return;
    }
    if (Entity* last = parent->m_lastChild) {
        last->m_nextSibling = this;
        m_previousSibling = last;
    } else {
        parent->m_firstChild = this;
    }
    parent->m_lastChild = this;
}

void Entity::doEntityDetach() {
    if (!m_parent) {
        return;
    }
    // The link from the parent or previous sibling may be the last reference, and the fields are
    // still written after it is replaced.
    const lang::Ptr<Entity> self(this);
    Transform::hierarchyChanged();
    if (m_parent->m_lastChild == this) {
        m_parent->m_lastChild = m_previousSibling;
    }
    if (m_parent->m_firstChild == this) {
        m_parent->m_firstChild = m_nextSibling;
        if (m_nextSibling) {
            m_nextSibling->m_previousSibling = nullptr;
        }
    } else {
        if (m_nextSibling) {
            m_nextSibling->m_previousSibling = m_previousSibling;
        }
        // Not being the first child, this entity has a previous sibling. Taking B out of A, B, C
        // sets C's back link to A, then A's next link to C.
        m_previousSibling->m_nextSibling = m_nextSibling;
    }
    m_parent = nullptr;
    m_nextSibling = nullptr;
    m_previousSibling = nullptr;
}

void Entity::callAddEvents(Component* component) {
    const EntityEventQueue queue =
        component->type() == EntityEvent::TYPE ? ENTITY_QUEUE_HANDLERS : ENTITY_QUEUE_ATTACH;
    postEntityEvent(queue, detail::COMPONENT_ON_ATTACH, this, component);
}

void Entity::callRemoveEvents(Component* component) {
    // The same three queues as in callDetachEvents, for one component. It stays in the list until
    // its detach step.
    postEntityEvent(ENTITY_QUEUE_STOP, detail::COMPONENT_STOP, this, component);
    postEntityEvent(ENTITY_QUEUE_LISTEN_DETACH, detail::COMPONENT_LISTEN_DETACH, this, component);
    postEntityEvent(ENTITY_QUEUE_DETACH, detail::COMPONENT_ON_DETACH, this, component);
}

void Entity::eraseComponent(Component* component) {
    // Keeps the component alive through the updates below and accounts for one of the references
    // counted at the end.
    const lang::Ptr<Component> held(component);
    m_components.erase(std::remove(m_components.begin(), m_components.end(), component), m_components.end());
    if (component == m_transform) {
        m_transform = findTransform(this);
        placementChanged();
    }
    // Rebuilt from the remaining components because they may share bits: with masks 01 and 11,
    // removing the second must leave 01, while clearing its bits would leave 0.
    m_handledEvents = 0;
    for (const lang::Ptr<Component>& kept : m_components) {
        m_handledEvents |= kept->handledEvents();
    }
    // The entity is compared because the component may meanwhile have been initialized for another
    // one, whose pointer must not be wiped.
    if (held->referenceCount() > 1 && held->getEntity() == this) {
        held->initialize(nullptr); // it outlives its place here
    }
}

void Entity::releaseComponents() {
    // The list is emptied before any component is released, so a component's destructor that looks
    // back at this entity finds none of them.
    std::vector<lang::Ptr<Component>> components = std::move(m_components);
    m_components.clear();
    if (m_transform) {
        m_transform = nullptr;
        placementChanged();
    }
    m_handledEvents = 0;
    for (lang::Ptr<Component>& component : components) {
        if (component->referenceCount() > 1 && component->getEntity() == this) {
            component->initialize(nullptr); // it outlives this entity
        }
        component = nullptr;
    }
}

bool Entity::refusesParent(const Entity* parent) const {
    // With C under B under A, moving A under C is refused. It would close a loop, and upward walks
    // such as isParent would never reach a null parent.
    if (parent != this && !parent->isParent(this)) {
        return false;
    }
    lang::log::log("Entity", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                   "Cannot move entity \"%s\" under \"%s\", which is inside its own subtree", m_name.c_str(),
                   parent->m_name.c_str());
    return true;
}

} // namespace ecs
