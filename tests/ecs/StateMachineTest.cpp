/*
 * Drives ecs::StateMachine and checks what its entity hears, which child entities it holds and
 * what it logs. The tests mostly build a detached entity from JSON, add it to the scene's root and
 * run frames. In a frame, lang::event::process(0) carries out the queued state changes, and
 * ecs::flushEntityEvents() then delivers the attach and detach effects of the entities involved.
 * Listeners, update recorders and probes write to one shared journal, so a test clears it before
 * the step whose order it compares.
 */
#include "SceneSupport.h"

#include <ecs/CppComponent.h>
#include <ecs/StateMachine.h>
#include <gtest/gtest.h>
#include <lang/EventQueue.h>
#include <lang/Exception.h>
#include <string>
#include <support/JSONText.h>
#include <support/LogCapture.h>
#include <util/JSON.h>
#include <vector>

namespace {

using ecs::Entity;
using ecs::StateMachine;
using lang::Ptr;
using support::parsed;
using test::journal;
using Journal = std::vector<std::string>;

/// Writes what the components of a machine's entity hear to the journal: "<state> <change>".
class StateListener : public ecs::Component {
public:
    // The handler is bound to the event this particular machine returns from stateEvent(), so the
    // machine must exist before its listener, and a listener stays silent when another machine
    // changes state.
    explicit StateListener(const StateMachine& machine) {
        registerHandler(machine.stateEvent(), {this, &StateListener::heard});
    }

private:
    // The change is ENTER or EXIT here, so leaving S1 is written as "S1 EXIT".
    void heard(const std::string& state, const std::string& change) {
        journal().push_back(state + " " + change);
    }
};

/// Writes each update it gets to the journal: "update <entity> <dt>".
class Updated : public ecs::CppComponent {
public:
    // std::to_string prints a float with six decimals, so a dt of 0.5 is expected as "0.500000".
    void onUpdate(float dt) override {
        journal().push_back("update " + getEntity()->name() + " " + std::to_string(dt));
    }
};

class StateMachineTest : public test::SceneTest {
protected:
    /// A detached entity named `name` with a machine read from `states` (the "states" array as JSON text)
    /// and a listener of that machine.
    static Ptr<Entity> machineEntity(const std::string& name, const std::string& states) {
        // The Ptr keeps the entity alive while it has no parent to hold it.
        const Ptr<Entity> entity = new Entity;
        // Both arguments are pasted in unescaped: the name must hold no quote or backslash, and
        // the states must be one complete JSON value. The name "machine" with states "[]" ends up
        // as an entity whose single component has the data {"states":[]}.
        entity->deserialize(parsed(R"({"name":")" + name +
                                   R"(","comps":[{"type":"ecs::StateMachine","data":{"states":)" + states +
                                   "}}]}"));
        // The listener can be added only now, as deserialize() creates the machine it needs. It
        // still comes before the first event processing, so the ENTER of the initial state is
        // heard.
        entity->addComponent(new StateListener(machineOf(entity.get())));
        return entity;
    }

    static StateMachine& machineOf(Entity* entity) {
        // The lookup result is dereferenced unchecked, so the entity must carry a StateMachine;
        // looking it up by that type is what makes the cast valid.
        return static_cast<StateMachine&>(*entity->findComponent(StateMachine::TYPE));
    }

    /// The names of the children of `entity`.
    static Journal children(const Entity* entity) {
        // Lists direct children in sibling order and does not descend, so an S1 made by the
        // machine can be told from an S1 deeper in the subtree.
        Journal names;
        for (const Entity* child = entity->firstChild(); child; child = child->nextSibling()) {
            names.push_back(child->name());
        }
        return names;
    }

    /// One event processing, then the entity-event flush.
    static void frame() {
        // The order matters: processing makes and drops the state entities, and the flush then
        // reports their attach and detach. With the two swapped, those reports would be a frame
        // late.
        lang::event::process(0);
        ecs::flushEntityEvents();
    }

    // S1 is listed first, which makes it the state a machine starts in.
    static constexpr const char* TWO_STATES = R"([{"S1":"test::Probe"},{"S2":"test::Probe"}])";
};

TEST_F(StateMachineTest, EachStateHoldsItsOwnChildEntityAndTheMachineEntityHearsTheChanges) {
    const Ptr<Entity> entity = machineEntity("machine", TWO_STATES);
    m_root->addChild(entity.get());
    ecs::flushEntityEvents();
    // The first state is already current here, though its ENTER is heard only in the frame below.
    EXPECT_EQ(machineOf(entity.get()).currentState(), "S1");
    journal().clear();

    frame();
    EXPECT_EQ(children(entity.get()), (Journal{"S1"}));
    EXPECT_EQ(journal(), (Journal{"S1 ENTER", "attach S1", "start S1"}));
    journal().clear();

    entity->call(StateMachine::SET_STATE, std::string("S2"));
    EXPECT_EQ(machineOf(entity.get()).currentState(), "S2") << "the state changes at once";
    EXPECT_EQ(children(entity.get()), (Journal{"S1"})) << "the entities follow in the next processing";
    frame();
    EXPECT_EQ(children(entity.get()), (Journal{"S2"}));
    // Both changes are heard first; then the new entity attaches and starts before the old one
    // stops and detaches.
    EXPECT_EQ(journal(), (Journal{"S1 EXIT", "S2 ENTER", "attach S2", "start S2", "stop S1", "detach S1"}));
}

TEST_F(StateMachineTest, SettingAStateThatCannotBeEnteredLogsAndPostsNothing) {
    // The rows cover three refusals: a machine without states, the state that is already current,
    // and a name not in the list. Asking for the current state is only a warning.
    const struct {
        const char* states;
        const char* target;
        int priority;
        const char* message;
    } cases[] = {
        {"[]", "S1", lang::log::PRIORITY_ERROR,
         "Entity[machine].StateMachine::setState( S1 ) - No states exist in machine."},
        {TWO_STATES, "S1", lang::log::PRIORITY_WARNING,
         "Entity[machine].StateMachine::setState( S1 ) - State already active."},
        {TWO_STATES, "S3", lang::log::PRIORITY_ERROR,
         "Entity[machine].StateMachine::setState( S3 ) - Target state does not exist."},
    };
    for (const auto& c : cases) {
        const Ptr<Entity> entity = machineEntity("machine", c.states);
        m_root->addChild(entity.get());
        // Two frames bring the machine to rest with its initial entity made, so the due count of
        // zero below shows that the refused setState() queued nothing.
        frame();
        frame();
        const Journal before = children(entity.get());

        support::LogCapture log;
        machineOf(entity.get()).setState(c.target);
        EXPECT_EQ(log.count(c.priority, "", c.message), 1) << c.message;
        EXPECT_EQ(lang::event::dueCount(), 0u) << c.message;
        EXPECT_EQ(children(entity.get()), before) << c.message;
        // Empties the root again before the next row adds a machine of the same name.
        entity->detachFromParent();
        ecs::flushEntityEvents();
    }
}

TEST_F(StateMachineTest, LeavingAStateDetachesOnlyTheEntityItMade) {
    // The machine's own entity, or an entity elsewhere in its subtree, may carry the state's name.
    for (const char* machineName : {"S1", "machine"}) {
        // With the name "S1", a search by name that began at the machine's own entity would pick
        // that entity.
        const Ptr<Entity> entity = machineEntity(machineName, TWO_STATES);
        const Ptr<Entity> panel = new Entity("panel");
        // This S1 comes before the machine's own S1 in a depth-first walk, so a search through the
        // subtree would detach the wrong one.
        panel->addChild(new Entity("S1"));
        entity->addChild(panel.get());
        m_root->addChild(entity.get());
        frame();
        frame();
        ASSERT_EQ(children(entity.get()), (Journal{"panel", "S1"})) << machineName;

        machineOf(entity.get()).setState("S2");
        frame();
        // Had the machine's own entity been taken for the state's, it would have lost its parent
        // here.
        EXPECT_EQ(entity->parent(), m_root.get()) << machineName;
        EXPECT_TRUE(entity->isAttached()) << machineName;
        EXPECT_EQ(children(entity.get()), (Journal{"panel", "S2"})) << machineName;
        EXPECT_EQ(children(panel.get()), (Journal{"S1"})) << machineName;
        entity->detachFromParent();
        ecs::flushEntityEvents();
    }
}

TEST_F(StateMachineTest, AStateOfAnUnknownComponentTypeLogsAnErrorAndMakesNoEntity) {
    const Ptr<Entity> entity = machineEntity("machine", R"([{"S1":"test::Nothing"},{"S2":"test::Probe"}])");
    m_root->addChild(entity.get());
    ecs::flushEntityEvents();
    // The capture starts after the states were read: the component type is looked up when the
    // state's entity is made, so the error falls in the frame.
    support::LogCapture log;
    frame();
    EXPECT_TRUE(children(entity.get()).empty());
    EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, "",
                        "Entity[machine].StateMachine::createStateEntity( S1 ) - Failed to find component: "
                        "\"test::Nothing\""),
              1);

    machineOf(entity.get()).setState("S2");
    frame();
    EXPECT_EQ(children(entity.get()), (Journal{"S2"})) << "leaving the state that made nothing is harmless";
}

TEST_F(StateMachineTest, AStatesElementNamesItsStateByItsFirstKeyInByteOrder) {
    // "b" is written first, yet "a" names the state. The other key is dropped, as the refused
    // change to "b" shows below.
    const Ptr<Entity> entity = machineEntity("machine", R"([{"b":"test::Probe","a":"test::Probe"}])");
    m_root->addChild(entity.get());
    frame();
    frame();
    EXPECT_EQ(machineOf(entity.get()).currentState(), "a");
    EXPECT_EQ(children(entity.get()), (Journal{"a"}));

    support::LogCapture log;
    machineOf(entity.get()).setState("b");
    EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, "",
                        "Entity[machine].StateMachine::setState( b ) - Target state does not exist."),
              1);
}

TEST_F(StateMachineTest, MalformedStatesAreReportedAsErrors) {
    const struct {
        const char* data;
        const char* message;
    } cases[] = {
        {R"({"states":["S1"]})", "Expected type: Object, got: String"},
        {R"({"states":[{"S1":3}]})", "Expected type: String, got: Number"},
        {R"({"states":[{}]})", "StateMachine: a \"states\" element names no state"},
    };
    for (const auto& c : cases) {
        // A fresh machine for each row keeps states read before a failure out of the next one.
        StateMachine machine;
        try {
            machine.deserialize(parsed(c.data));
            ADD_FAILURE() << c.data << " was accepted";
        } catch (const lang::Exception& e) {
            EXPECT_STREQ(e.what(), c.message) << c.data;
        }
    }
    // Unlike a malformed element, a "states" of the wrong type does not throw; the machine just
    // stays without a state.
    StateMachine machine;
    machine.deserialize(parsed(R"({"states":{"S1":"test::Probe"}})"));
    EXPECT_EQ(machine.currentState(), "") << "a \"states\" that is not an Array adds nothing";
    // The event queue is global, so whatever is still queued is dropped before another test
    // processes it.
    lang::event::clearEvents();
}

TEST_F(StateMachineTest, AStateListedTwiceIsRefusedTheSecondTime) {
    // The capture must be open before the entity is built, as the duplicate is refused during
    // deserialization. The brackets in the message are empty because the machine cannot name its
    // entity yet at that point.
    support::LogCapture log;
    const Ptr<Entity> entity = machineEntity("machine", R"([{"S1":"test::Probe"},{"S1":"test::Probe"}])");
    EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, "",
                        "Entity[].StateMachine::addStateWithComponent( S1 ) - State already exists."),
              1);
    m_root->addChild(entity.get());
    frame();
    frame();
    EXPECT_EQ(children(entity.get()), (Journal{"S1"}));
}

TEST_F(StateMachineTest, MachinesWithStatesOfTheSameNameChangeOnTheirOwn) {
    const Ptr<Entity> first = machineEntity("first", TWO_STATES);
    const Ptr<Entity> second = machineEntity("second", TWO_STATES);
    m_root->addChild(first.get());
    m_root->addChild(second.get());
    frame();
    frame();
    journal().clear();

    machineOf(first.get()).setState("S2");
    frame();
    EXPECT_EQ(children(first.get()), (Journal{"S2"}));
    EXPECT_EQ(children(second.get()), (Journal{"S1"}));
    // Both listeners write to the same journal, so a single set of lines shows that the second
    // machine's listener heard nothing.
    EXPECT_EQ(journal(), (Journal{"S1 EXIT", "S2 ENTER", "attach S2", "start S2", "stop S1", "detach S1"}));
}

TEST_F(StateMachineTest, PropagatedUpdatesReachTheSubtreeBottomUpAndNestedMachinesRunTheirOwn) {
    const Ptr<Entity> entity = new Entity("machine");
    entity->addComponent(new StateMachine);
    Entity* state = entity->addChild(new Entity("state"));
    state->addComponent(new Updated);
    state->addChild(new Entity("leaf"))->addComponent(new Updated);
    Entity* nested = state->addChild(new Entity("nested"));
    nested->addComponent(new StateMachine);
    nested->addComponent(new Updated);
    nested->addChild(new Entity("inner"))->addComponent(new Updated);
    entity->addChild(new Entity("sibling"))->addComponent(new Updated);

    // The tree is never attached and the machine has no states: passing updates down needs
    // neither.
    entity->call(StateMachine::PROPAGATE_UPDATE, 0.5f);
    // Children come before their parent: leaf, inner, then state, and last its sibling. The entity
    // "nested" carries an Updated too but writes nothing, because it holds a machine; the entity
    // below it is still reached.
    EXPECT_EQ(journal(), (Journal{"update leaf 0.500000", "update inner 0.500000", "update state 0.500000",
                                  "update sibling 0.500000"}));
}

TEST_F(StateMachineTest, ChangesStillQueuedWhenTheMachineGoesReachNobody) {
    {
        const Ptr<Entity> entity = machineEntity("machine", TWO_STATES);
        // The block ends right after the change is queued, so the machine and its listener go
        // while their events wait.
        machineOf(entity.get()).setState("S2");
    }
    // Shows that events really were waiting; otherwise the empty journal below would prove
    // nothing.
    EXPECT_GT(lang::event::dueCount(), 0u);
    lang::event::process(0);
    EXPECT_TRUE(journal().empty());
}

TEST_F(StateMachineTest, SerializingIsNotSupported) {
    support::LogCapture log;
    // The result is a null JSON and a warning, not an exception, so a caller gets no states to
    // save.
    EXPECT_TRUE(StateMachine().serialize().isNull());
    EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "", "StateMachine::serialize() not yet supported."), 1);
}

} // namespace
