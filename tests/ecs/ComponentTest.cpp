/*
 * Tests the bond between components and the systems they join. A component names its systems by
 * identifier, joins them ahead of its own attach step and leaves them between stop and detach,
 * while a system holds its members in joining order and allows duplicates. Fixture tests drive
 * this through queued entity events and flushEntityEvents; the SystemMembership tests call the
 * systems directly. Further tests cover clashing property names, detach steps that throw and the
 * update event. Several helpers write to one shared journal, which tests clear where older entries
 * would get in the way.
 */
#include "SceneSupport.h"

#include <ecs/CppComponent.h>
#include <ecs/EntityHierarchyManager.h>
#include <ecs/StateMachine.h>
#include <ecs/System.h>
#include <ecs/Tag.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/PropertyObject.h>
#include <support/JSONText.h>
#include <support/LogCapture.h>

/// A property value whose detach can be made to fail.
struct Brittle {
    bool breaks = false;
    friend bool operator==(const Brittle& a, const Brittle& b) { return a.breaks == b.breaks; }
};

template <>
struct lang::PropertyType<Brittle> {
    // The same string under which FailingTag registers the handlers for this type.
    static const char* name() { return "test::Brittle"; }
};

namespace {

using ecs::Entity;
using lang::Ptr;
using test::journal;
using Journal = std::vector<std::string>;

// Interned here, in this order, before anything else names them.
const lang::Identifier EARLY("test::EarlySystem");
// The join-order test expects EARLY to sort ahead of this one.
const lang::Identifier LATE("test::LateSystem");
const lang::Identifier MISSING("test::MissingSystem");

/// Writes the components that join and leave it.
class RecordingSystem : public ecs::System {
public:
    explicit RecordingSystem(std::string name) : m_name(std::move(name)) {}
    // Writes the entry before passing the component on, and casts it without a check, so only
    // probes may join this system.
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
    // Registering here just notes the identifiers; the systems are looked up and joined when the
    // component attaches.
    explicit Joiner(std::initializer_list<lang::Identifier> systems) {
        for (const lang::Identifier& system : systems) {
            registerToSystem(system);
        }
    }
};

class ComponentSystemsTest : public test::SceneTest {
protected:
    // LATE is added first on purpose, so that the order in which the host received the systems
    // cannot explain the expected joining order.
    void addSystems() override {
        m_early = new RecordingSystem("early");
        m_late = new RecordingSystem("late");
        ecs::host::addSystem(LATE, m_late.get());
        ecs::host::addSystem(EARLY, m_early.get());
    }

    Ptr<RecordingSystem> m_early;
    Ptr<RecordingSystem> m_late;
};

// Both the host and the joiner are given LATE first, and still "early" comes first when joining
// and when leaving. Joining precedes the component's own attach, and leaving comes after stop but
// before detach, so a component is a member during its attach, start and stop steps.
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
    // The entry stays in the map with a null system, so at() still finds it after the detach.
    EXPECT_EQ(joiner->systems().at(EARLY), nullptr);
    EXPECT_TRUE(m_late->components().empty());
}

// A missing system costs one warning and stops nothing else: EARLY is still joined and left. The
// detach adds neither a second warning nor an attempt to leave the system that was not found.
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

// Uses bare components without entities. LATE is not in the host, so "second" joins EARLY alone
// and the system ends up with two members.
TEST(SystemMembership, DestroyingASystemClearsTheEntriesOfItsComponents) {
    ecs::host::reset();
    Ptr<RecordingSystem> system = new RecordingSystem("s");
    const Ptr<Joiner> first = new Joiner({EARLY});
    const Ptr<Joiner> second = new Joiner({EARLY, LATE});
    ecs::host::addSystem(EARLY, system.get());
    first->attachSystems();
    second->attachSystems();
    // The host holds the system as well and must let go first; only then does clearing the local
    // pointer destroy it.
    ecs::host::reset();
    journal().clear();

    support::LogCapture log;
    system = nullptr;
    EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "System",
                        "Destructing system with 2 attached components, detaching..."),
              1);
    EXPECT_EQ(first->systems().at(EARLY), nullptr);
    EXPECT_EQ(second->systems().at(EARLY), nullptr);
    // The destructor clears the components' entries itself instead of going through remove, so the
    // override of RecordingSystem writes nothing.
    EXPECT_TRUE(journal().empty()) << "remove is not called";
}

// Follows the member list: taking c, a and e out of a to e leaves b, d, and removing e again
// changes nothing. Adding a and b gives b, d, a, b; removing b drops both of its places and leaves
// d, a. Swapping a for c ends with d, c. A probe outside any entity shows "?" in front of its
// label.
TEST(SystemMembership, KeepsJoiningOrderThroughRemovalsAnywhere) {
    const Ptr<ecs::System> system = new ecs::System;
    std::vector<Ptr<test::Probe>> probes;
    for (const char* label : {"a", "b", "c", "d", "e"}) {
        probes.push_back(new test::Probe(label));
        system->add(probes.back().get());
    }
    const auto joined = [&system] {
        Journal labels;
        for (const Ptr<ecs::Component>& component : system->components()) {
            labels.push_back(static_cast<test::Probe&>(*component).where());
        }
        return labels;
    };
    system->remove(probes[2].get());
    system->remove(probes[0].get());
    system->remove(probes[4].get());
    system->remove(probes[4].get());
    EXPECT_EQ(joined(), (Journal{"?.b", "?.d"}));

    system->add(probes[0].get());
    system->add(probes[1].get());
    EXPECT_EQ(joined(), (Journal{"?.b", "?.d", "?.a", "?.b"}));
    system->remove(probes[1].get());
    EXPECT_EQ(joined(), (Journal{"?.d", "?.a"}));
    system->remove(probes[0].get());
    system->add(probes[2].get());
    EXPECT_EQ(joined(), (Journal{"?.d", "?.c"}));
}

// Membership is a list rather than a set: two adds give two places, and a single remove clears
// both.
TEST(SystemMembership, AddedTwiceIsHeldTwiceAndRemovedAtOnce) {
    const Ptr<ecs::System> system = new ecs::System;
    const Ptr<test::Probe> probe = new test::Probe;
    system->add(probe.get());
    system->add(probe.get());
    EXPECT_EQ(system->components().size(), 2u);
    system->remove(probe.get());
    EXPECT_TRUE(system->components().empty());
}

// Both systems hold the same components at different positions, so removing from one must not
// disturb the places kept for the other. After the second half's adds, p is held twice by "first"
// and once by "second"; leaving "second" has to leave both places in "first" alone.
TEST(SystemMembership, AComponentInSeveralSystemsJoinsAndLeavesEachAlone) {
    const Ptr<ecs::System> first = new ecs::System;
    const Ptr<ecs::System> second = new ecs::System;
    const Ptr<test::Probe> p = new test::Probe("p");
    const Ptr<test::Probe> q = new test::Probe("q");
    const auto joined = [](const ecs::System& system) {
        Journal labels;
        for (const Ptr<ecs::Component>& component : system.components()) {
            labels.push_back(static_cast<test::Probe&>(*component).where());
        }
        return labels;
    };
    first->add(p.get());
    second->add(p.get());
    first->add(q.get());
    second->add(q.get());
    first->remove(p.get());
    EXPECT_EQ(joined(*first), (Journal{"?.q"}));
    EXPECT_EQ(joined(*second), (Journal{"?.p", "?.q"}));

    second->remove(q.get());
    first->add(p.get());
    first->add(p.get());
    EXPECT_EQ(joined(*first), (Journal{"?.q", "?.p", "?.p"}));
    second->remove(p.get());
    EXPECT_TRUE(joined(*second).empty());
    first->remove(p.get());
    EXPECT_EQ(joined(*first), (Journal{"?.q"}));

    {
        // A system that goes away while holding q lets q's place go with it.
        const support::LogCapture log;
        first->remove(q.get());
        const Ptr<ecs::System> passing = new ecs::System;
        passing->add(q.get());
    }
    second->add(q.get());
    second->add(p.get());
    second->remove(q.get());
    EXPECT_EQ(joined(*second), (Journal{"?.p"}));
    EXPECT_TRUE(joined(*first).empty());
}

/// The event a WalkingSystem delivers to its components one by one.
const lang::event::Event<void()> WALK;

/// A system that delivers WALK to each joined component.
class WalkingSystem : public ecs::System {
public:
    void walk() { callEach(WALK); }
};

/// A probe that writes its label when WALK reaches it and then makes `leaving` leave `system`.
class Walker : public test::Probe {
public:
    // The system is kept by reference and must outlive the walk. "leaving" is a plain pointer that
    // owns nothing; null means that this walker removes no one.
    Walker(std::string label, WalkingSystem& system) : Probe(std::move(label)), m_system(system) {
        registerHandler(WALK, {this, &Walker::walked});
    }
    Walker* leaving = nullptr;

private:
    void walked() {
        journal().push_back(where());
        if (leaving) {
            m_system.remove(leaving);
        }
    }
    WalkingSystem& m_system;
};

// The list changes in the middle of a walk. When b removes itself, c moves up one place and must
// not be skipped. When b removes c, c loses its turn. When c removes a, which was already visited,
// the places shift again, and d must still get its turn without c being visited twice.
TEST(SystemMembership, AWalkReachesEveryComponentStillJoinedWhenItsTurnComes) {
    const struct {
        const char* name;
        int walker;  // who makes another leave
        int leaving; // who leaves
        Journal walked;
        Journal joinedAfter;
    } cases[] = {
        {"one leaves by itself", 1, 1, {"?.a", "?.b", "?.c", "?.d"}, {"?.a", "?.c", "?.d"}},
        {"a later one is made to leave", 1, 2, {"?.a", "?.b", "?.d"}, {"?.a", "?.b", "?.d"}},
        {"an earlier one is made to leave", 2, 0, {"?.a", "?.b", "?.c", "?.d"}, {"?.b", "?.c", "?.d"}},
    };
    for (const auto& c : cases) {
        const Ptr<WalkingSystem> system = new WalkingSystem;
        std::vector<Ptr<Walker>> walkers;
        for (const char* label : {"a", "b", "c", "d"}) {
            walkers.push_back(new Walker(label, *system));
            system->add(walkers.back().get());
        }
        walkers[static_cast<std::size_t>(c.walker)]->leaving =
            walkers[static_cast<std::size_t>(c.leaving)].get();
        journal().clear();
        system->walk();
        EXPECT_EQ(journal(), c.walked) << c.name;
        Journal joined;
        for (const Ptr<ecs::Component>& component : system->components()) {
            joined.push_back(static_cast<test::Probe&>(*component).where());
        }
        EXPECT_EQ(joined, c.joinedAfter) << c.name;
        walkers.clear();
        journal().clear();
    }
}

using DynamicPropertyTest = test::SceneTest;

TEST_F(DynamicPropertyTest, NamedLikeAClassPropertyIsRefusedAndTheClassPropertyKept) {
    // Of another type, it makes every attach and detach of the tag throw; of the same type, it can never be
    // read and its attach runs the class property's handler a second time.
    for (const char* clash :
         {R"({"type": "float", "data": 1})", R"({"type": "lang::Identifier", "data": "x"})"}) {
        SCOPED_TRACE(clash);
        support::LogCapture log;
        const Ptr<Entity> e = new Entity;
        // The clashing "tag" entry is put in next to a harmless "speed", so the test also shows
        // that refusing one entry does not drop its neighbour.
        e->deserialize(support::parsed(R"({"name": "e", "comps": [{"type": "ecs::Tag", "data": {"tag": "hero",
            "DynamicProperties": {"speed": {"type": "float", "data": 2}, "tag": )" +
                                       std::string(clash) + "}}}]}"));
        const auto& tag = static_cast<ecs::Tag&>(*e->components().at(0));
        EXPECT_EQ(
            log.count(lang::log::PRIORITY_ERROR, "Component",
                      "Refusing dynamic property \"tag\" of component ecs::Tag: the class has a property "
                      "of that name"),
            1);
        EXPECT_EQ(tag.tag(), lang::Identifier("hero"));
        EXPECT_EQ(tag.getDynamicProperties().count("tag"), 0u);
        EXPECT_EQ(tag.getProperty<float>("speed").get(), 2.0f) << "the other entries are read";

        m_root->addChild(e.get());
        EXPECT_NO_THROW(ecs::flushEntityEvents());
        // The system files the entity under "hero", the value of the class property, even where
        // the refused entry carried the value "x".
        EXPECT_EQ(m_tagSystem->getEntities("hero"), std::vector<Entity*>{e.get()});
        e->detachFromParent();
        EXPECT_NO_THROW(ecs::flushEntityEvents());
        EXPECT_TRUE(m_tagSystem->components().empty());
    }
}

/// A tag whose detach fails, in its onDetach or when its properties detach.
class FailingTag : public ecs::Tag {
    ZELMAR_PROPERTY_TABLE(ecs::Tag)
public:
    enum Failure { ON_DETACH, PROPERTY_DETACH };

    FailingTag(const char* tag, Failure failure) : Tag(tag), m_failure(failure) {
        // A static local is initialised once, so the handlers for the type are registered by the
        // first FailingTag constructed, before its property is registered, and later ones skip the
        // step.
        static const bool handlers = [] {
            lang::detail::registerPropertyType("test::Brittle",
                                               {&lang::detail::attachProperty<Brittle>, &detachBrittle,
                                                &lang::detail::deleteProperty<Brittle>});
            return true;
        }();
        static_cast<void>(handlers);
        registerProperty("brittle", m_brittle);
        // The brittle property breaks just in the PROPERTY_DETACH mode, so a tag has one point of
        // failure and not two.
        m_brittle.set(Brittle{failure == PROPERTY_DETACH});
    }

    void onDetach() override {
        if (m_failure == ON_DETACH) {
            throw lang::Exception(lang::Format("onDetach failed"));
        }
    }

private:
    // Detaches the property first and throws afterwards, so the error comes from a property that
    // has already let go.
    static void detachBrittle(lang::PropertyObject& object, const std::string& name) {
        lang::Property<Brittle>& property = object.getProperty<Brittle>(name);
        property.detach();
        if (property.get().breaks) {
            throw lang::Exception(lang::Format("property detach failed"));
        }
    }

    Failure m_failure;
    lang::Property<Brittle> m_brittle;
};

using FailingDetachTest = test::SceneTest;

// Crosses the two failure points with the two ways to go, the whole entity leaving or one
// component being removed. In all four cases the error must surface from the flush, but only after
// the component has left its system and the step is complete.
TEST_F(FailingDetachTest, LeavesTheSystemsAndFinishesTheStepBeforeTheErrorSurfaces) {
    const struct {
        const char* name;
        FailingTag::Failure failure;
        bool wholeEntity;
    } cases[] = {
        {"onDetach throws as the entity detaches", FailingTag::ON_DETACH, true},
        {"onDetach throws as the component is removed", FailingTag::ON_DETACH, false},
        {"a property's detach throws as the entity detaches", FailingTag::PROPERTY_DETACH, true},
        {"a property's detach throws as the component is removed", FailingTag::PROPERTY_DETACH, false},
    };
    // A reference to the manager's own list, so the count below sees the state after the flushes
    // and not a copy from before.
    const auto& listed = ecs::host::getEntityHierarchyManager().entities();
    for (const auto& detach : cases) {
        SCOPED_TRACE(detach.name);
        const Ptr<Entity> e = new Entity("e");
        const Ptr<FailingTag> failing = new FailingTag("bad", detach.failure);
        e->addComponent(failing.get());
        // Added behind the failing tag, to show that an error in one component does not keep the
        // next from being handled.
        e->addComponent(new ecs::Tag("good"));
        m_root->addChild(e.get());
        ecs::flushEntityEvents();

        if (detach.wholeEntity) {
            e->detachFromParent();
        } else {
            e->removeComponent(failing.get());
        }
        EXPECT_THROW(ecs::flushEntityEvents(), lang::Exception);
        ecs::flushEntityEvents(); // what was queued behind the failed step

        EXPECT_EQ(failing->systems().at(ecs::TagSystem::TYPE), nullptr);
        EXPECT_TRUE(m_tagSystem->getEntities("bad").empty());
        // When the entity leaves, the component still belongs to it; when the component is
        // removed, the link must be cleared although its detach threw.
        EXPECT_EQ(failing->getEntity(), detach.wholeEntity ? e.get() : nullptr);
        if (detach.wholeEntity) {
            EXPECT_EQ(e->state(), Entity::DETACHED);
            EXPECT_EQ(e->parent(), nullptr);
            EXPECT_TRUE(m_tagSystem->components().empty()) << "the other components left too";
            EXPECT_EQ(std::count(listed.begin(), listed.end(), e.get()), 0);
        } else {
            EXPECT_EQ(e->components().size(), 1u);
            EXPECT_EQ(m_tagSystem->getEntities("good"), std::vector<Entity*>{e.get()});
            // In the removal cases the entity is still attached, so it is taken out here before
            // the next case adds a new one.
            e->detachFromParent();
            ecs::flushEntityEvents();
        }
    }
}

/// Counts its updates.
class Ticker : public ecs::CppComponent {
public:
    void onUpdate(float dt) override { seconds += dt; }
    float seconds = 0;
};

// The logic update of 1.0 must not reach onUpdate, while the two state machine updates add up to
// 0.25 + 0.5 = 0.75. These values are exact in binary, so comparing floats for equality works.
TEST(CppComponentUpdate, RunsOnlyOnTheStateMachineUpdate) {
    const Ptr<Entity> entity = new Entity;
    auto* ticker = new Ticker;
    // The entity owns the component from here on, so the plain pointer stays valid as long as the
    // entity lives.
    entity->addComponent(ticker);
    entity->call(ecs::System::UPDATE_LOGIC, 1.0f);
    entity->call(ecs::StateMachine::UPDATE, 0.25f);
    entity->call(ecs::StateMachine::UPDATE, 0.5f);
    EXPECT_EQ(ticker->seconds, 0.75f);
}

} // namespace
