#include "SceneSupport.h"

#include <ecs/CppComponent.h>
#include <ecs/StateMachine.h>
#include <ecs/System.h>
#include <support/LogCapture.h>

namespace {

using ecs::Entity;
using lang::Ptr;
using test::journal;
using Journal = std::vector<std::string>;

// Interned here, in this order, before anything else names them.
const lang::Identifier EARLY("test::EarlySystem");
const lang::Identifier LATE("test::LateSystem");
const lang::Identifier MISSING("test::MissingSystem");

/// Writes the components that join and leave it.
class RecordingSystem : public ecs::System {
public:
    explicit RecordingSystem(std::string name) : m_name(std::move(name)) {}
    void add(ecs::Component* component) override {
        journal().push_back(m_name + " add " + static_cast<test::Probe*>(component)->where());
        System::add(component);
    }
    void remove(ecs::Component* component) override {
        journal().push_back(m_name + " remove " + static_cast<test::Probe*>(component)->where());
        System::remove(component);
    }

private:
    std::string m_name;
};

/// A probe that joins the systems it is given, in the order given.
class Joiner : public test::Probe {
public:
    explicit Joiner(std::initializer_list<lang::Identifier> systems) {
        for (const lang::Identifier& system : systems) {
            registerToSystem(system);
        }
    }
};

class ComponentSystemsTest : public test::SceneTest {
protected:
    void addSystems() override {
        m_early = new RecordingSystem("early");
        m_late = new RecordingSystem("late");
        ecs::host::addSystem(LATE, m_late.get());
        ecs::host::addSystem(EARLY, m_early.get());
    }

    Ptr<RecordingSystem> m_early;
    Ptr<RecordingSystem> m_late;
};

TEST_F(ComponentSystemsTest, JoinsSystemsInIdentifierOrderAndLeavesThemOnDetach) {
    const Ptr<Entity> a = new Entity("a");
    const Ptr<Joiner> joiner = new Joiner({LATE, EARLY});
    a->addComponent(joiner.get());
    m_root->addChild(a.get());
    ecs::flushEntityEvents();

    EXPECT_EQ(journal(), (Journal{"early add a", "late add a", "attach a", "start a"}));
    EXPECT_EQ(joiner->systems().at(EARLY), m_early.get());
    EXPECT_EQ(m_late->components().size(), 1u);

    journal().clear();
    a->detachFromParent();
    ecs::flushEntityEvents();
    EXPECT_EQ(journal(), (Journal{"stop a", "early remove a", "late remove a", "detach a"}));
    EXPECT_EQ(joiner->systems().at(EARLY), nullptr);
    EXPECT_TRUE(m_late->components().empty());
}

TEST_F(ComponentSystemsTest, MissingSystemIsWarnedAboutAndNeverRemovedFrom) {
    support::LogCapture log;
    const Ptr<Entity> a = new Entity("a");
    a->addComponent(new Joiner({MISSING, EARLY}));
    m_root->addChild(a.get());
    ecs::flushEntityEvents();
    a->detachFromParent();
    ecs::flushEntityEvents();

    EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "Component",
                        "Failed to attach to system \"test::MissingSystem\""),
              1);
    EXPECT_EQ(journal(),
              (Journal{"early add a", "attach a", "start a", "stop a", "early remove a", "detach a"}));
}

TEST(SystemMembership, DestroyingASystemClearsTheEntriesOfItsComponents) {
    ecs::host::reset();
    Ptr<RecordingSystem> system = new RecordingSystem("s");
    const Ptr<Joiner> first = new Joiner({EARLY});
    const Ptr<Joiner> second = new Joiner({EARLY, LATE});
    ecs::host::addSystem(EARLY, system.get());
    first->attachSystems();
    second->attachSystems();
    ecs::host::reset();
    journal().clear();

    support::LogCapture log;
    system = nullptr;
    EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "System",
                        "Destructing system with 2 attached components, detaching..."),
              1);
    EXPECT_EQ(first->systems().at(EARLY), nullptr);
    EXPECT_EQ(second->systems().at(EARLY), nullptr);
    EXPECT_TRUE(journal().empty()) << "remove is not called";
}

TEST(SystemMembership, AddedTwiceIsHeldTwiceAndRemovedAtOnce) {
    const Ptr<ecs::System> system = new ecs::System;
    const Ptr<test::Probe> probe = new test::Probe;
    system->add(probe.get());
    system->add(probe.get());
    EXPECT_EQ(system->components().size(), 2u);
    system->remove(probe.get());
    EXPECT_TRUE(system->components().empty());
}

/// Counts its updates.
class Ticker : public ecs::CppComponent {
public:
    void onUpdate(float dt) override { seconds += dt; }
    float seconds = 0;
};

TEST(CppComponentUpdate, RunsOnlyOnTheStateMachineUpdate) {
    const Ptr<Entity> entity = new Entity;
    auto* ticker = new Ticker;
    entity->addComponent(ticker);
    entity->call(ecs::System::UPDATE_LOGIC, 1.0f);
    entity->call(ecs::StateMachine::UPDATE, 0.25f);
    entity->call(ecs::StateMachine::UPDATE, 0.5f);
    EXPECT_EQ(ticker->seconds, 0.75f);
}

} // namespace
