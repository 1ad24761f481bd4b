/*
 * Records in a journal what a state machine calls and in which order. Listeners belong to one
 * state and one event, while the single observer hears of every change. Registering is itself an
 * event when it concerns the current state: a new ENTER listener or observer is called at once,
 * and a replaced one is told of the exit first. The tests compare whole journals, so an extra or
 * misplaced call fails them.
 */
#include <game/ExclusiveStateMachine.h>
#include <gtest/gtest.h>
#include <string>
#include <support/LogCapture.h>
#include <vector>

namespace {

using Machine = game::ExclusiveStateMachine<std::string>;
using Journal = std::vector<std::string>;

/// A machine with states "a" (current), "b" and "c", whose callbacks and observer write to a journal.
class ExclusiveStateMachineTest : public testing::Test {
protected:
    void SetUp() override {
        m_machine.insertState("b");
        m_machine.insertState("c");
        // "a" gets no ENTER listener here, so a test can register one and see it run at once.
        for (const char* state : {"a", "b", "c"}) {
            m_machine.registerListener(state, Machine::EXIT, note(std::string("exit ") + state));
        }
        for (const char* state : {"b", "c"}) {
            m_machine.registerListener(state, Machine::ENTER, note(std::string("enter ") + state));
        }
        m_machine.registerObserver(observer("observer"));
        // Registering the observer has already reported the entry into "a"; clearing lets each
        // test start with an empty journal.
        m_journal.clear();
    }

    Machine::Callback note(const std::string& entry) {
        // The entry is captured by value, since the argument may be a temporary that is gone when
        // the callback runs.
        return [this, entry] { m_journal.push_back(entry); };
    }

    Machine::Observer observer(const std::string& name) {
        return [this, name](const std::string& state, Machine::Event event) {
            m_journal.push_back(name + " " + state + " " + Machine::getEventName(event));
        };
    }

    // Must stay declared before the machine. Members are destroyed in reverse order, and the
    // machine's destructor still runs callbacks that write to this journal.
    Journal m_journal;
    Machine m_machine{"a"};
};

// The order is mirrored: on leaving, the state's own listener runs before the observer, and on
// entering, after it.
TEST_F(ExclusiveStateMachineTest, AChangeLeavesTheOldStateThenEntersTheNewOne) {
    EXPECT_TRUE(m_machine.setState("b"));
    EXPECT_EQ(m_machine.currentState(), "b");
    EXPECT_EQ(m_journal, (Journal{"exit a", "observer a EXIT", "observer b ENTER", "enter b"}));
}

TEST_F(ExclusiveStateMachineTest, TheCurrentOrAnUnknownStateChangesNothing) {
    for (const char* state : {"a", "z"}) {
        EXPECT_FALSE(m_machine.setState(state)) << state;
        EXPECT_EQ(m_machine.currentState(), "a");
        EXPECT_TRUE(m_journal.empty()) << state;
    }
}

TEST_F(ExclusiveStateMachineTest, InsertingAKnownStateKeepsItsRecord) {
    Machine::State& record = m_machine.insertState("b");
    // The ENTER listener set in SetUp is still there, so the second insert returned the existing
    // record instead of a fresh one.
    EXPECT_TRUE(static_cast<bool>(record.enter));
    EXPECT_EQ(m_machine.states().size(), 3u);
}

TEST_F(ExclusiveStateMachineTest, ANewObserverReplacesTheOldOne) {
    m_machine.registerObserver(observer("second"));
    m_machine.setState("c");
    EXPECT_EQ(m_journal, (Journal{"observer a EXIT", "second a ENTER", "exit a", "second a EXIT",
                                  "second c ENTER", "enter c"}));
}

// Only "a" is current, so the listener for "b" waits for the change and the one for the unknown
// "z" is never called. The new EXIT listener does not run on registration, but the one it replaces
// does.
TEST_F(ExclusiveStateMachineTest, ListenersOfTheCurrentStateRunWhenTheyAreRegistered) {
    m_machine.registerListener("a", Machine::ENTER, note("enter a"));
    m_machine.registerListener("a", Machine::EXIT, note("new exit a"));
    m_machine.registerListener("b", Machine::ENTER, note("new enter b"));
    m_machine.registerListener("z", Machine::ENTER, note("enter z"));
    EXPECT_EQ(m_journal, (Journal{"enter a", "exit a"})) << "the replaced exit runs first";
    m_machine.setState("b");
    EXPECT_EQ(m_journal.back(), "new enter b");
    EXPECT_EQ(m_journal[2], "new exit a");
}

TEST_F(ExclusiveStateMachineTest, ACallbackMayReplaceItselfWhileItRuns) {
    // "b" is already current when this callback runs, so the listener it registers is called at
    // once and writes its entry first. The push after that still uses the captured pointer, so the
    // running callback has to outlive its own replacement.
    m_machine.registerListener("b", Machine::ENTER, [this] {
        m_machine.registerListener("b", Machine::ENTER, note("later enter b"));
        m_journal.push_back("first enter b");
    });
    m_journal.clear();
    m_machine.setState("b");
    EXPECT_EQ(m_journal,
              (Journal{"exit a", "observer a EXIT", "observer b ENTER", "later enter b", "first enter b"}));
}

TEST_F(ExclusiveStateMachineTest, DestroyingTheMachineLeavesTheCurrentState) {
    // Declared outside the block so that it outlives the machine, whose destructor writes the last
    // two entries. The first comes from registering the observer.
    Journal journal;
    {
        Machine machine("x");
        machine.registerListener("x", Machine::EXIT, [&journal] { journal.push_back("exit x"); });
        machine.registerObserver([&journal](const std::string& state, Machine::Event event) {
            journal.push_back(state + " " + Machine::getEventName(event));
        });
    }
    EXPECT_EQ(journal, (Journal{"x ENTER", "exit x", "x EXIT"}));
}

TEST(ExclusiveStateMachineEventNames, AnyOtherValueLogsAnErrorAndFails) {
    EXPECT_STREQ(Machine::getEventName(Machine::ENTER), "ENTER");
    EXPECT_STREQ(Machine::getEventName(Machine::EXIT), "EXIT");
    // The capture has to exist before the failing call below, whose message it counts.
    support::LogCapture log;
    EXPECT_STREQ(Machine::getEventName(static_cast<Machine::Event>(7)), "<fail>");
    EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, "",
                        "ExclusiveStateMachine::getEventName( 7 ) - Given value is not enumerated. (Or this "
                        "function is not up to date)"),
              1);
}

} // namespace
