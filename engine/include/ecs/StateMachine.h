#pragma once

#include <ecs/Component.h>
#include <ecs/TypeIdentifier.h>
#include <game/ExclusiveStateMachine.h>
#include <lang/Event.h>
#include <lang/EventLink.h>
#include <lang/Identifier.h>
#include <lang/Ptr.h>
#include <lang/SourcedEvent.h>
#include <lang/WeakPtr.h>
#include <map>
#include <memory>
#include <string>
#include <util/JSON.h>
#include <vector>

namespace ecs {

class Entity;

/// A component whose states each hold a child entity: exactly one state is current, and the current state's
/// entity, named after the state, hangs below the machine's entity with a component of the state's type.
///
/// The state changes at once (setState, or SET_STATE delivered to the entity); its effects follow in the
/// next lang::event::process: the old state's entity is detached, the components of the machine's entity
/// hear (old state, "EXIT") and (new state, "ENTER") through stateEvent(), and the new state's entity is
/// created. The first state added is current from the start; its entity comes in the first processing.
///
/// Scene data: {"states": [{"Closed": "game::ClosedPanel"}, {"Open": "game::OpenPanel"}]}, each element
/// naming one state by its first key in byte order, with the component type of its entity; the first
/// element's state is the initial one.
///
/// ```
/// lang::Ptr<ecs::Entity> console = new ecs::Entity("console");
/// console->deserialize(json);                                      // "Closed" is current
/// ...
/// console->call(ecs::StateMachine::SET_STATE, std::string("Open")); // "Open" is current
/// lang::event::process(0);                                         // child "Closed" detaches, "Open"
/// appears
/// ```
///
/// A machine can pass a frame step down its subtree (PROPAGATE_UPDATE), which reaches the components of the
/// state entities as UPDATE. Main thread only.
class StateMachine : public Component {
public:
    static inline const TypeIdentifier TYPE{"ecs::StateMachine"};

    using Machine = game::ExclusiveStateMachine<lang::Identifier>;
    /// What the components of the machine's entity hear: the state's name and "ENTER" or "EXIT".
    using StateEvent = lang::event::Event<void(const std::string& state, const std::string& change)>;

    /// Delivered to an entity: its machines change to the named state (setState).
    static const lang::event::Event<void(const std::string&)> SET_STATE;
    /// Delivered with ecs::Entity::call to the entities below a machine, with the frame's seconds.
    static const lang::event::Event<void(float)> UPDATE;
    /// Delivered to a machine: it passes UPDATE down its subtree (propagateUpdate).
    static const lang::event::Event<void(float)> PROPAGATE_UPDATE;

    /// No states. Handles SET_STATE and PROPAGATE_UPDATE.
    StateMachine();
    /// Ends its subscriptions, then drops the machine: what the current state's exit still posts reaches
    /// nobody, so the current state's entity goes with the machine's entity.
    ~StateMachine() override;

    lang::Identifier type() const override { return TYPE; }

    /// Logs the WARNING "StateMachine::serialize() not yet supported." (empty tag) and returns null.
    util::JSON serialize() const override;
    /// Adds a state with a component for each element of "states", when that is an Array.
    /// @throws util::JSON::JSONException for an element that is not an Object, or whose first member is
    ///         not a String; lang::Exception for an element with no member.
    void deserialize(const util::JSON& data) override;

    /// Adds a state with no entity. The first state added becomes current, and the machine's entity hears
    /// (name, "ENTER") in the next processing.
    void addState(const std::string& name);
    /// Adds a state whose entry creates its entity, a last child of the machine's entity named `name` with a
    /// component of `componentType`, and whose exit detaches that entity; both in the next processing after
    /// the change. A state that exists already logs an ERROR and is left as it is.
    void addStateWithComponent(const std::string& name, const std::string& componentType);

    /// Makes `name` the current state. Without states, logs the ERROR "Entity[%s].StateMachine::setState(
    /// %s ) - No states exist in machine."; for the current state the WARNING "... - State already
    /// active."; for an unknown state the ERROR "... - Target state does not exist." (all with an empty tag,
    /// the entity's name and `name`) and nothing changes.
    void setState(const std::string& name);

    /// The current state's name; empty without states.
    std::string currentState() const;

    /// For each child of the machine's entity, in order: passes the step down the child's subtree, then
    /// delivers UPDATE to the child. Below, an entity with a machine gets PROPAGATE_UPDATE on that machine
    /// only; any other entity gets UPDATE after its own descendants.
    void propagateUpdate(float dt);

    /// The event through which the components of the machine's entity hear the state changes; each machine
    /// has its own.
    const StateEvent& stateEvent() const { return m_stateEvent; }

private:
    using Change = Machine::Event;

    void observe(const lang::Identifier& state, Change change);
    void postObserve(const lang::Identifier& state, Change change);
    void createStateEntity(const lang::Identifier& state, const std::string& componentType);
    void destroyStateEntity(const lang::Identifier& state);
    void propagateUpdateRecurse(Entity* entity, float dt);
    /// The enter or exit event of one state: the machine's event with the state's interned name as source.
    static lang::event::SourcedEvent<void()> sourced(const lang::event::SourcedEvent<void()>& event,
                                                     const lang::Identifier& state);

    lang::event::SourcedEvent<void()> m_enterEvent;
    lang::event::SourcedEvent<void()> m_exitEvent;
    StateEvent m_stateEvent;
    lang::event::Event<void(const lang::Identifier&, Change)> m_observeEvent;
    std::unique_ptr<Machine> m_machine;
    /// The entity each state's entry created, while it lives.
    std::map<lang::Identifier, lang::WeakPtr<Entity>> m_stateEntities;
    std::vector<lang::Ptr<lang::event::Link>> m_links;
};

} // namespace ecs
