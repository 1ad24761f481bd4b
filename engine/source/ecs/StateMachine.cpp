/*
 * Switches an entity between named states and gives each state that was added with a component
 * type a child entity of its own while it is active. setState drives the machine, whose enter and
 * exit listeners post events; the handlers of those events create and detach the child. State
 * changes also reach the entity as m_stateEvent, by way of observe and postObserve. Separately,
 * propagateUpdate carries update calls down the entity tree.
 */
#include <ecs/Entity.h>
#include <ecs/Host.h>
#include <ecs/StateMachine.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/Log.h>

namespace ecs {

// Numbered in this order.
const lang::event::Event<void(const std::string&)> StateMachine::SET_STATE;
// UPDATE is called on an entity to advance it, while PROPAGATE_UPDATE asks a machine to pass the
// time step to the entities below its own.
const lang::event::Event<void(float)> StateMachine::UPDATE;
const lang::event::Event<void(float)> StateMachine::PROPAGATE_UPDATE;

namespace {

const char* entityName(const Component& component) {
    return component.getEntity() ? component.getEntity()->name().c_str() : "";
}

} // namespace

StateMachine::StateMachine() {
    registerHandler(SET_STATE, {this, &StateMachine::setState});
    registerHandler(PROPAGATE_UPDATE, {this, &StateMachine::propagateUpdate});
    m_links.push_back(
        lang::event::listen(m_observeEvent, [this](const lang::Identifier& state, Change change) {
            postObserve(state, change);
        }));
}

StateMachine::~StateMachine() {
    // The listeners behind these links capture this, so they are dropped before the machine and
    // the other members go.
    m_links.clear();
    m_machine.reset();
}

util::JSON StateMachine::serialize() const {
    lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                   "StateMachine::serialize() not yet supported.");
    return util::JSON();
}

// Data without a "states" array adds nothing. When an element is empty and the exception is
// thrown, the states of the elements before it remain added.
void StateMachine::deserialize(const util::JSON& data) {
    if (!data.hasArray("states")) {
        return;
    }
    for (const util::JSON& element : data.getArray("states")) {
        const util::JSON::Members& members = element.getObject();
        if (members.empty()) {
            throw lang::Exception(lang::Format("StateMachine: a \"states\" element names no state"));
        }
        // Only the first member of an element is read: {"idle": "IdleView"} adds the state "idle"
        // with the component type "IdleView".
        const auto& [name, componentType] = *members.begin();
        addStateWithComponent(name, componentType.getString());
    }
}

lang::event::SourcedEvent<void()> StateMachine::sourced(const lang::event::SourcedEvent<void()>& event,
                                                        const lang::Identifier& state) {
    // The address of the state's text serves as the source, which tells apart the states that
    // share m_enterEvent and m_exitEvent.
    return lang::event::SourcedEvent<void()>(event, &state.text());
}

// The first state creates the machine and later ones are inserted into it, so the observer is
// registered just once.
void StateMachine::addState(const std::string& name) {
    const lang::Identifier state(name);
    if (m_machine) {
        m_machine->insertState(state);
        return;
    }
    m_machine = std::make_unique<Machine>(state);
    m_machine->registerObserver([this](const lang::Identifier& s, Change change) { observe(s, change); });
}

void StateMachine::addStateWithComponent(const std::string& name, const std::string& componentType) {
    const lang::Identifier state(name);
    if (m_machine && m_machine->hasState(state)) {
        // A second entry would make every entry of the state create one entity per listing.
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "Entity[%s].StateMachine::addStateWithComponent( %s ) - State already exists.",
                       entityName(*this), name.c_str());
        return;
    }
    // Must come before the listeners are registered, because it creates m_machine if this is the
    // first state.
    addState(name);
    const lang::event::SourcedEvent<void()> enter = sourced(m_enterEvent, state);
    const lang::event::SourcedEvent<void()> exit = sourced(m_exitEvent, state);
    // The callbacks hold their own copies of the sourced events and only post them; the entity
    // work is left to the listeners linked below.
    m_machine->registerListener(state, Machine::ENTER, [enter] { lang::event::post(enter); });
    m_machine->registerListener(state, Machine::EXIT, [exit] { lang::event::post(exit); });
    m_links.push_back(lang::event::listen(
        enter, [this, state, componentType] { createStateEntity(state, componentType); }));
    m_links.push_back(lang::event::listen(exit, [this, state] { destroyStateEntity(state); }));
}

void StateMachine::setState(const std::string& name) {
    if (!m_machine) {
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "Entity[%s].StateMachine::setState( %s ) - No states exist in machine.",
                       entityName(*this), name.c_str());
        return;
    }
    const lang::Identifier state(name);
    if (m_machine->setState(state)) {
        return;
    }
    // A refused change has two causes, told apart by the current state: asking for the active
    // state is only a warning, an unknown one an error.
    if (m_machine->currentState() == state) {
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "Entity[%s].StateMachine::setState( %s ) - State already active.", entityName(*this),
                       name.c_str());
    } else {
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "Entity[%s].StateMachine::setState( %s ) - Target state does not exist.",
                       entityName(*this), name.c_str());
    }
}

// Returns an empty string as long as no state has been added.
std::string StateMachine::currentState() const {
    return m_machine ? m_machine->currentState().text() : std::string();
}

void StateMachine::observe(const lang::Identifier& state, Change change) {
    lang::event::post(m_observeEvent, state, change);
}

// Tells the entity the state's name and the name of the change; without an entity the change goes
// unreported.
void StateMachine::postObserve(const lang::Identifier& state, Change change) {
    if (Entity* entity = getEntity()) {
        entity->call(m_stateEvent, state.text(), std::string(Machine::getEventName(change)));
    }
}

void StateMachine::createStateEntity(const lang::Identifier& state, const std::string& componentType) {
    Entity* machineEntity = getEntity();
    if (!machineEntity) {
        return;
    }
    // The component is made before the entity, so an unknown type leaves no empty child in the
    // tree.
    const lang::Ptr<Component> component = host::getComponentFactory().create(componentType);
    if (!component) {
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "Entity[%s].StateMachine::createStateEntity( %s ) - Failed to find component: \"%s\"",
                       machineEntity->name().c_str(), state.text().c_str(), componentType.c_str());
        return;
    }
    const lang::Ptr<Entity> entity = new Entity(state.text());
    machineEntity->addChild(entity.get());
    entity->addComponent(component.get());
    // Kept as a weak reference that destroyStateEntity must lock, so this map does not keep the
    // entity alive once it has been removed elsewhere.
    m_stateEntities[state] = entity.get();
}

void StateMachine::destroyStateEntity(const lang::Identifier& state) {
    const auto found = m_stateEntities.find(state);
    if (found == m_stateEntities.end()) {
        return;
    }
    // The lock gives null if the entity is already gone. The entry is erased in either case, and
    // the local pointer holds a living entity until it is detached.
    const lang::Ptr<Entity> entity = found->second.lock();
    m_stateEntities.erase(found);
    // Only the entity the state made, and only while it still hangs below this machine.
    if (entity && getEntity() && entity->parent() == getEntity()) {
        entity->detachFromParent();
    }
}

// Goes depth first: the descendants of a child are updated before the child itself. Direct
// children get UPDATE without a check for a machine of their own; that check starts one level
// further down, in propagateUpdateRecurse.
void StateMachine::propagateUpdate(float dt) {
    Entity* entity = getEntity();
    if (!entity) {
        return;
    }
    for (lang::Ptr<Entity> child = entity->firstChild(); child; child = child->nextSibling()) {
        propagateUpdateRecurse(child.get(), dt);
        child->call(UPDATE, dt);
    }
}

void StateMachine::propagateUpdateRecurse(Entity* entity, float dt) {
    for (lang::Ptr<Entity> child = entity->firstChild(); child; child = child->nextSibling()) {
        // A nested machine takes over its whole subtree through its own propagateUpdate.
        // Descending here as well would update those entities twice. The entity that carries it
        // gets no UPDATE from this branch.
        if (Component* machine = child->findComponent(TYPE)) {
            machine->call(PROPAGATE_UPDATE, dt);
        } else {
            propagateUpdateRecurse(child.get(), dt);
            child->call(UPDATE, dt);
        }
    }
}

} // namespace ecs
