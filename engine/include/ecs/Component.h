#pragma once

#include <cstddef>
#include <cstdint>
#include <ecs/KeptPlace.h>
#include <lang/DelegateMemento.h>
#include <lang/Event.h>
#include <lang/FastDelegate.h>
#include <lang/Identifier.h>
#include <lang/Object.h>
#include <map>
#include <util/JSON.h>
#include <util/JSONPropertyObject.h>
#include <vector>

namespace ecs {

class Entity;
class System;

/// The base of every unit of behaviour or data that hangs on an ecs::Entity.
///
/// A component is built detached, usually by type name from scene data (ecs::host::getComponentFactory),
/// filled from its JSON "data" (deserializeBase) and added to an entity. From then on its entity's
/// lifecycle steps drive it (see ecs::Entity): while its entity is attached it joins the systems it named
/// with registerToSystem, its properties are attached and onAttach runs; later onStart, onStop and
/// onDetach.
///
/// Components talk to each other through events delivered to an entity (ecs::Entity::call) or to one
/// component (call). A component registers its handlers, normally in its constructor; a query passes a
/// pointer that an answering handler fills:
///
/// ```
/// class Box : public ecs::Component {
/// public:
///     static inline const ecs::TypeIdentifier TYPE{"game::Box"};
///     static inline const lang::event::Event<void(float*)> GET_WIDTH;
///
///     Box() {
///         registerToSystem(ecs::TagSystem::TYPE);
///         registerHandler(GET_WIDTH, {this, &Box::width});
///     }
///     lang::Identifier type() const override { return TYPE; }
///
/// private:
///     void width(float* answer) { *answer = 40; }
/// };
///
/// float width = 0;
/// entity->call(Box::GET_WIDTH, &width);
/// ```
///
/// Held through lang::Ptr<ecs::Component>. Main thread only.
class Component : public util::JSONPropertyObject, public lang::Object {
public:
    /// Detached, on no entity, with a fresh id from ecs::createUID.
    Component();
    ~Component() override;

    /// The component's state as JSON; null here.
    virtual util::JSON serialize() const;
    /// Reads what the properties do not cover from a "data" value; nothing here.
    virtual void deserialize(const util::JSON& data);
    /// Runs when the component attached (after it joined its systems and its properties were attached).
    virtual void onAttach();
    /// Runs when the component detaches.
    virtual void onDetach();
    /// Runs after every attach and listen-attach step of the flush in which the component attached.
    virtual void onStart();
    /// Runs before the component detaches.
    virtual void onStop();
    /// The type identifier; every concrete component returns its static TYPE. "ecs::Component" here.
    virtual lang::Identifier type() const;

    /// Records the entity that holds the component (ecs::Entity::addComponent calls it).
    void initialize(Entity* entity);
    /// The entity that holds the component, or null.
    Entity* getEntity() const { return m_entity; }
    /// True when the entity is attached or started.
    bool entityAttached() const;
    /// The id drawn from ecs::createUID.
    int id() const { return m_id; }

    /// Names a system type to join while attached, unless it is named already. Joining happens in type
    /// identifier order, whatever the order of these calls.
    void registerToSystem(const lang::Identifier& systemType);
    /// The system types named, each with the system joined, or null while not joined.
    const std::map<lang::Identifier, System*>& systems() const { return m_systems; }

    /// Joins the systems (attachSystems), attaches the properties and calls onAttach. When one of these
    /// throws, the properties are detached again and the systems left before the exception propagates.
    void attachBase();
    /// Looks up each named system type in the host, in identifier order, and joins the system found. A type
    /// the host has no system for logs the WARNING "Failed to attach to system "%s"" under the tag
    /// "Component" and stays unjoined until the next attach.
    void attachSystems();
    /// Detaches the properties, then leaves every joined system (its remove, then the entry is cleared).
    /// The systems are left also when detaching the properties throws; the exception then propagates.
    void detachBase();
    /// Clears every entry that holds `system`, from the last to the first, calling its remove first when
    /// `callRemove` is set.
    void detachSystem(System* system, bool callRemove);
    /// Fills the properties from `data` (util::fromJSON), then calls deserialize. An entry of
    /// "DynamicProperties" named like a property of the class table is not created: it logs the ERROR
    /// "Refusing dynamic property "%s" of component %s: the class has a property of that name" under the
    /// tag "Component" with the name and the type's text, and the class property keeps its value.
    /// @throws util::JSON::JSONException when `data` is not an Object or a member has the wrong form.
    void deserializeBase(const util::JSON& data);

    /// Calls onStart and enters the started state, unless the component is started already.
    void startBase();
    /// Calls onStop when the component started, and leaves the started state.
    void stopBase();
    /// True between startBase and stopBase.
    bool isStarted() const { return m_started; }
    /// True from the component's listen-attach step (its own or its entity's) to its listen-detach step:
    /// the attach handlers have heard of it.
    bool isAnnounced() const { return m_announced; }

    /// Appends `handler` to this component's handlers for `event`. Handlers are never removed; they live
    /// as long as the component.
    template <class Sig>
    void registerHandler(const lang::event::Event<Sig>& event,
                         const lang::FastDelegate<typename lang::event::Event<Sig>::Signature>& handler) {
        m_handlers[event.id()].push_back(handler);
        noteHandledEvent(event.id());
    }

    /// The events this component has handlers for, as a set of bits: bit (id mod 64) of each. A clear bit
    /// says at once that no handler waits for an event; a set one may stand for another event too.
    std::uint64_t handledEvents() const { return m_handledEvents; }
    /// The bit of the event numbered `id` in handledEvents().
    static constexpr std::uint64_t eventBit(std::int32_t id) {
        return std::uint64_t{1} << (static_cast<std::uint32_t>(id) & 63u);
    }

    /// Delivers `event` to this component only: unless an event filter claims it (source type
    /// "ecs::Component"), runs its handlers for the event from the last registered to the first.
    template <class Sig, class... Args>
    void call(const lang::event::Event<Sig>& event, Args&&... args) {
        if (lang::event::filter(this, event.id(), "ecs::Component")) {
            return;
        }
        runHandlers(event, args...);
    }

    /// Runs this component's handlers for `event` from the last registered to the first, over the list as
    /// it stands now (handlers registered meanwhile wait for the next delivery); no filter is asked.
    template <class Sig, class... Args>
    void runHandlers(const lang::event::Event<Sig>& event, Args&... args) {
        if ((m_handledEvents & eventBit(event.id())) == 0) {
            return;
        }
        const auto found = m_handlers.find(event.id());
        if (found == m_handlers.end()) {
            return;
        }
        const std::vector<lang::DelegateMemento>& handlers = found->second;
        for (std::size_t i = handlers.size(); i-- > 0;) {
            const lang::FastDelegate<Sig> handler(handlers[i]); // a copy: the list may grow meanwhile
            handler(args...);
        }
    }

private:
    friend class EntityEvent;
    friend class System;

    /// Leaves every joined system: its remove, then the entry is cleared.
    void leaveSystems();
    /// Adds the event numbered `id` to handledEvents(), here and in the entity's.
    void noteHandledEvent(std::int32_t id);

    Entity* m_entity = nullptr;
    int m_id;
    bool m_started = false;
    bool m_announced = false;
    std::map<lang::Identifier, System*> m_systems;
    std::map<int, std::vector<lang::DelegateMemento>> m_handlers;
    std::uint64_t m_handledEvents = 0;
    /// The component's position in the list of the one system that keeps it here; see ecs::System.
    KeptPlace<System, std::uint32_t> m_systemPlace;
};

} // namespace ecs
