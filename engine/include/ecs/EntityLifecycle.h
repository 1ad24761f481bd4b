#pragma once

#include <cstddef>
#include <ecs/EntityEventQueue.h>
#include <lang/Event.h>
#include <lang/Ptr.h>
#include <tuple>
#include <type_traits>
#include <utility>

/// The fourteen lifecycle steps of entities and components. Each step is an event, delivered with
/// lang::event::call when its queue runs it (so that event filters see it), and carried out by the step
/// function of the same name that listens to it.
namespace ecs {

class Component;
class Entity;

namespace detail {

extern const lang::event::Event<void(Entity*, Entity*, Entity*)> ENTITY_ATTACH; ///< parent, entity, before
extern const lang::event::Event<void(Entity*)> ENTITY_DETACH;
extern const lang::event::Event<void(Entity*)> ENTITY_ON_ATTACH;
extern const lang::event::Event<void(Entity*)> ENTITY_ON_DETACH;
extern const lang::event::Event<void(Entity*)> ENTITY_LISTEN_ATTACH;
extern const lang::event::Event<void(Entity*)> ENTITY_LISTEN_DETACH;
extern const lang::event::Event<void(Entity*)> ENTITY_ON_START;
extern const lang::event::Event<void(Entity*)> ENTITY_ON_STOP;
extern const lang::event::Event<void(Entity*, Component*)> COMPONENT_ON_ATTACH;
extern const lang::event::Event<void(Entity*, Component*)> COMPONENT_ON_DETACH;
extern const lang::event::Event<void(Entity*, Component*)> COMPONENT_LISTEN_ATTACH;
extern const lang::event::Event<void(Entity*, Component*)> COMPONENT_LISTEN_DETACH;
extern const lang::event::Event<void(Entity*, Component*)> COMPONENT_START;
extern const lang::event::Event<void(Entity*, Component*)> COMPONENT_STOP;

/// Subscribes the step functions to their events, once per process however often it runs; the queues do it
/// when they are first used.
void listenToLifecycleSteps();

} // namespace detail

/// Queue 3. Moves the entity: unlinks it from where it is, links it under `parent` (in front of `before`
/// when that is still a child of `parent`) and, when `parent` is attaching, attached or started, queues the
/// attach of its subtree; under any other parent the subtree stays detached. A parent inside the entity's
/// subtree logs a WARNING under the tag "Entity" and leaves it unlinked.
void entityAttachFunc(Entity* parent, Entity* entity, Entity* before);
/// Queue 3. Unless the entity is detaching, queues the detach of its subtree.
void entityDetachFunc(Entity* entity);
/// Queue 0. Lists the entity in the hierarchy manager, runs attachBase of every component (components added
/// meanwhile included), makes an attaching entity attached and queues its listen-attach step.
void entityOnAttachFunc(Entity* entity);
/// Queue 3. Every attached component present when the step begins leaves its systems and properties
/// (detachBase) and gets onDetach; the entity leaves the hierarchy manager and becomes detached, and is
/// unlinked from a parent that is not detaching. When a component's part throws, the step still completes
/// and then rethrows the first exception.
void entityOnDetachFunc(Entity* entity);
/// Queue 1. ecs::EntityEvent::callEntityListenAttach, then queues the entity's start step.
void entityListenAttachFunc(Entity* entity);
/// Queue 4. ecs::EntityEvent::callEntityListenDetach.
void entityListenDetachFunc(Entity* entity);
/// Queue 2. Starts every attached component present when the step begins; an attached entity becomes
/// started.
void entityOnStartFunc(Entity* entity);
/// Queue 5. Stops every started component present when the step begins; a started entity becomes attached.
void entityOnStopFunc(Entity* entity);
/// Queue 0, or 6 for an ecs::EntityEvent. The component's attachBase, then queues its listen-attach step.
void componentOnAttachFunc(Entity* entity, Component* component);
/// Queue 3. The attached component's onDetach and detachBase; then it leaves the entity's list. When
/// either throws, the rest still runs and the first exception is rethrown at the end.
void componentOnDetachFunc(Entity* entity, Component* component);
/// Queue 1. ecs::EntityEvent::callTagAttachedEvents for an ecs::Tag, callComponentAttachedEvents for any
/// other; then queues the component's start step.
void componentListenAttachFunc(Entity* entity, Component* component);
/// Queue 4. ecs::EntityEvent::callTagDetachedEvents for an ecs::Tag, callComponentDetachedEvents for any
/// other.
void componentListenDetachFunc(Entity* entity, Component* component);
/// Queue 2. The component's startBase.
void componentStartFunc(Entity* entity, Component* component);
/// Queue 5. The component's stopBase.
void componentStopFunc(Entity* entity, Component* component);

namespace detail {

/// Delivers the event `subject` with the held arguments, turned back into their types A.
template <class Event, class... A, std::size_t... I>
void deliverHeld(const void* subject, lang::Object* const* held, std::index_sequence<I...>) {
    lang::event::call(*static_cast<const Event*>(subject), static_cast<A*>(held[I])...);
}

template <class Event, class... A>
void deliverHeld(const void* subject, lang::Object* const* held) {
    deliverHeld<Event, A...>(subject, held, std::index_sequence_for<A...>());
}

} // namespace detail

/// Appends to `queue` a call that delivers `event` (one of the step events above, which live as long as
/// the process) with `args` (entities and components), holding a reference to each argument until the
/// call has run.
template <class... P, class... A>
void postEntityEvent(EntityEventQueue queue, const lang::event::Event<void(P...)>& event, A*... args) {
    static_assert(sizeof...(A) <= EntityEventCall::MAX_HELD, "a step holds at most three objects");
    using First = std::tuple_element_t<0, std::tuple<A...>>;
    addQueue(queue, EntityEventCall(&detail::deliverHeld<lang::event::Event<void(P...)>, A...>, &event,
                                    {static_cast<lang::Object*>(args)...}, std::is_same_v<First, Entity>));
}

} // namespace ecs
