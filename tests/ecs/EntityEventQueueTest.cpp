/*
 * Checks how flushEntityEvents drains the entity queues: attach steps settle before any start,
 * starts run before stops and detaches, and endless cascades are cut off with the rest kept for
 * the next flush. Small components queue more work or throw while the queues are being drained,
 * and the probes among them write their steps to a shared journal. Tree changes take effect at a
 * flush, so a test edits the tree, flushes, then compares the journal, the entity states and the
 * captured log. The static switches of the helpers outlive a test and must be put back by the test
 * that changes them.
 */
#include "SceneSupport.h"

#include <algorithm>
#include <ecs/App.h>
#include <ecs/EntityEvent.h>
#include <ecs/EntityHierarchyManager.h>
#include <lang/EventQueue.h>
#include <stdexcept>
#include <support/LogCapture.h>

namespace {

using ecs::Entity;
using lang::Ptr;
using test::journal;
using Journal = std::vector<std::string>;

/// While `generations` is above its depth, its onAttach hangs a new entity with a grower below its own.
class Grower : public test::Probe {
public:
    // Depth counts from 1, so the chain ends up `generations` entities long: with 3, g1 adds g2,
    // g2 adds g3, and g3 finds 3 < 3 false and adds none.
    explicit Grower(int depth = 1) : m_depth(depth) {}
    void onAttach() override {
        if (m_depth < generations) {
            auto* child = new Entity("g" + std::to_string(m_depth + 1));
            // The grower goes on before the child is linked, so the child's own attach step
            // already has it to run.
            child->addComponent(new Grower(m_depth + 1));
            getEntity()->addChild(child);
        }
    }
    void onStart() override { write("start"); }

    // Read at attach time, so a test can end a cascade between two flushes by setting it to 0.
    static inline int generations = 0;

private:
    int m_depth;
};

/// Moves its entity to the other of two parents each time it starts, while `enabled`.
class Wanderer : public ecs::Component {
public:
    Wanderer(Entity* first, Entity* second) : m_first(first), m_second(second) {}
    void onStart() override {
        if (enabled) {
            // A move made from within a start step queues new work for the running flush, which
            // ends in another start and so in another move.
            getEntity()->setParent(getEntity()->parent() == m_first ? m_second : m_first);
        }
    }
    static inline bool enabled = true;

private:
    // Raw pointers: the test's own Ptr variables keep both parents alive.
    Entity* m_first;
    Entity* m_second;
};

/// Throws from onAttach.
/// A probe that throws from the step named by `failing`, after writing it to the journal.
class Faulty : public test::Probe {
public:
    enum Failing { ON_ATTACH, ON_START };
    explicit Faulty(Failing failing = ON_ATTACH) : m_failing(failing) {}

    void onAttach() override {
        // Written before the throw, so a failing step still shows in the expected order.
        write("attach");
        if (m_failing == ON_ATTACH) {
            throw std::runtime_error("broken");
        }
    }
    void onStart() override {
        write("start");
        if (m_failing == ON_START) {
            throw std::runtime_error("broken");
        }
    }

private:
    Failing m_failing;
};

// Casts each index to the enum, which relies on the queues being numbered from 0 without gaps up
// to ENTITY_QUEUE_COUNT.
bool queuesEmpty() {
    for (int queue = 0; queue < ecs::ENTITY_QUEUE_COUNT; ++queue) {
        if (ecs::detail::entityEventQueue(static_cast<ecs::EntityEventQueue>(queue)).hasCalls()) {
            return false;
        }
    }
    return true;
}

using EntityEventQueueTest = test::SceneTest;

TEST_F(EntityEventQueueTest, AttachesAddedDuringAttachRunInTheSameDrainBeforeAnyStart) {
    Grower::generations = 3;
    const Ptr<Entity> g1 = new Entity("g1");
    g1->addComponent(new Grower);
    m_root->addChild(g1.get());
    ecs::flushEntityEvents();
    // Static state: left at 3, it would carry over into the next test that uses a grower.
    Grower::generations = 0;

    EXPECT_EQ(journal(), (Journal{"start g1", "start g2", "start g3"}));
    EXPECT_EQ(g1->firstChild()->firstChild()->state(), Entity::STARTED);
    EXPECT_TRUE(queuesEmpty());
}

TEST_F(EntityEventQueueTest, NewEntityStartsBeforeTheRemovedOneStops) {
    const Ptr<Entity> old = probed("old");
    m_root->addChild(old.get());
    ecs::flushEntityEvents();
    journal().clear();

    old->detachFromParent();
    // The removal was requested first, yet the new entity's two steps are expected ahead of it:
    // the order comes from the queues, not from the order of these calls.
    m_root->addChild(probed("new").get());
    ecs::flushEntityEvents();

    EXPECT_EQ(journal(), (Journal{"attach new", "start new", "stop old", "detach old"}));
}

TEST_F(EntityEventQueueTest, ElevenPassesWarnOnceAndRunToTheEnd) {
    support::LogCapture log;
    // Each entity is created by the attach step of the one above it, so one attaches per pass: 11
    // generations take 11 passes, one more than the 10 in the warning.
    Grower::generations = 11;
    const Ptr<Entity> g1 = new Entity("g1");
    g1->addComponent(new Grower);
    m_root->addChild(g1.get());
    ecs::flushEntityEvents();
    Grower::generations = 0;

    EXPECT_EQ(journal().size(), 11u);
    EXPECT_EQ(journal().back(), "start g11");
    EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "flushEvents",
                        "Attach/Detach event queue flush depth exceeded 10"),
              1);
    EXPECT_TRUE(queuesEmpty());
}

TEST_F(EntityEventQueueTest, EndlessCascadeInOneQueueStopsAndWaitsForTheNextFlush) {
    support::LogCapture log;
    // Far above the 100 passes allowed, so the cascade is still going when the flush gives up: g1
    // to g100 are attached, and the attach of g101 is the one call left waiting.
    Grower::generations = 1000000;
    const Ptr<Entity> g1 = new Entity("g1");
    g1->addComponent(new Grower);
    m_root->addChild(g1.get());
    ecs::flushEntityEvents();

    const std::string error =
        "Attach/Detach event queue still queues calls after 100 passes; 1 calls wait for "
        "the next flush";
    EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, "flushEvents", error), 1);
    EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "flushEvents",
                        "Attach/Detach event queue flush depth exceeded 10"),
              1);
    EXPECT_TRUE(journal().empty()) << "nothing starts while the attach queue does not settle";
    EXPECT_FALSE(queuesEmpty());

    Grower::generations = 0; // the cascade ends: the next flush finishes the work
    ecs::flushEntityEvents();
    // The 100 entities attached earlier plus g101, whose attach step now adds nothing; with the
    // attach queue settled, all of them start.
    EXPECT_EQ(journal().size(), 101u);
    EXPECT_TRUE(queuesEmpty());
}

TEST_F(EntityEventQueueTest, EndlessCascadeAcrossQueuesStopsAfterTheRoundLimit) {
    support::LogCapture log;
    const Ptr<Entity> left = new Entity("left");
    const Ptr<Entity> right = new Entity("right");
    m_root->addChild(left.get());
    m_root->addChild(right.get());
    const Ptr<Entity> wanderer = new Entity("wanderer");
    wanderer->addComponent(new Wanderer(left.get(), right.get()));
    left->addChild(wanderer.get());
    ecs::flushEntityEvents();

    // No single queue feeds itself here: a start leads to a move, and the move to a later start.
    // It is the rounds over the queues that do not end, hence the round message instead of the
    // pass message.
    EXPECT_EQ(
        log.count(lang::log::PRIORITY_ERROR, "flushEvents",
                  "Attach/Detach events still queue more after 100 rounds; they wait for the next flush"),
        1);
    EXPECT_FALSE(queuesEmpty());

    Wanderer::enabled = false;
    ecs::flushEntityEvents();
    Wanderer::enabled = true;
    EXPECT_TRUE(queuesEmpty());
    EXPECT_EQ(wanderer->state(), Entity::STARTED);
}

TEST_F(EntityEventQueueTest, StepThatThrowsLeavesTheRestForTheNextFlush) {
    const Ptr<Entity> bad = new Entity("bad");
    bad->addComponent(new Faulty(Faulty::ON_START));
    m_root->addChild(bad.get());
    m_root->addChild(probed("good").get());

    // A throwing start leaves flushEntityEvents, unlike a throwing attach in the next test. Both
    // attaches are done by then, and the start of "good" is still queued.
    EXPECT_THROW(ecs::flushEntityEvents(), std::runtime_error);
    EXPECT_EQ(journal(), (Journal{"attach bad", "attach good", "start bad"}));
    ecs::flushEntityEvents();
    EXPECT_EQ(journal(), (Journal{"attach bad", "attach good", "start bad", "start good"}))
        << "the step that threw is not run again";
    EXPECT_TRUE(queuesEmpty());
}

TEST_F(EntityEventQueueTest, AnEntityThatFailsToAttachStaysDetachedAndTheFlushGoesOn) {
    const Ptr<Entity> bad = new Entity("bad");
    bad->addComponent(new test::Probe("before"));
    auto* const faulty = new Faulty;
    bad->addComponent(faulty);
    // Hangs below the failing entity to show that the failure keeps the subtree out too: the child
    // gets no journal line in this flush and is not listed.
    Entity* const child = bad->addChild(probed("child").get());
    m_root->addChild(bad.get());
    m_root->addChild(probed("good").get());

    support::LogCapture log;
    ASSERT_NO_THROW(ecs::flushEntityEvents());
    EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, "Entity",
                        "Entity \"bad\" could not attach and stays detached: broken"),
              1);
    // The component that had attached before the failure is detached again. The faulty one has no
    // detach line, since its own attach did not complete.
    EXPECT_EQ(journal(), (Journal{"attach bad.before", "attach bad", "detach bad.before", "attach good",
                                  "start good"}));
    EXPECT_TRUE(queuesEmpty());
    const std::vector<Entity*>& listed = ecs::host::getEntityHierarchyManager().entities();
    for (Entity* entity : {bad.get(), child}) {
        EXPECT_EQ(entity->state(), Entity::DETACHED) << entity->name();
        EXPECT_EQ(std::count(listed.begin(), listed.end(), entity), 0) << entity->name();
    }
    for (const lang::Ptr<ecs::Component>& component : bad->components()) {
        EXPECT_FALSE(component->isAttached());
        EXPECT_TRUE(component->systems().empty() || component->systems().begin()->second == nullptr);
    }
    EXPECT_EQ(bad->parent(), m_root.get()) << "it stays in place, to be tried again";

    // Taken out and put back, it tries again, this time with success.
    bad->detachFromParent();
    ecs::flushEntityEvents();
    // Removed while the entity is out of the tree, so the second attempt no longer meets the
    // component that throws.
    bad->removeComponent(faulty);
    journal().clear();
    m_root->addChild(bad.get());
    ecs::flushEntityEvents();
    EXPECT_EQ(journal(), (Journal{"attach bad.before", "attach child", "start bad.before", "start child"}));
    EXPECT_EQ(bad->state(), Entity::STARTED);
    EXPECT_EQ(child->state(), Entity::STARTED);
}

TEST_F(EntityEventQueueTest, HandlerComponentListensBeforeStartsAndTheDrainEndsEmpty) {
    std::vector<std::string> heard;
    struct Ear {
        std::vector<std::string>* heard;
        void component(ecs::Component* component) {
            heard->push_back(component->type().text() + " on " + component->getEntity()->name());
        }
    } ear{&heard};
    m_root->addChild(probed("a").get());
    // Puts an ecs::EntityEvent on the root, which has to attach at the flush as well; that is why
    // the handler hears of it, after the probe.
    m_root->registerAttachHandler<ecs::Component>({&ear, &Ear::component});
    ecs::flushEntityEvents();

    EXPECT_EQ(heard, (Journal{"test::Probe on a", "ecs::EntityEvent on root"}));
    EXPECT_EQ(journal(), (Journal{"attach a", "start a"}));
    EXPECT_TRUE(queuesEmpty());
}

TEST_F(EntityEventQueueTest, FrameFlushRunsTenDeferredDrainsWithoutAgeingAndThenTheEntityQueues) {
    support::LogCapture log;
    int runs = 0;
    // Queues itself again on each run, so the deferred queue never runs empty and the flush has to
    // stop at its limit of 10 drains; two flushes give 20 runs.
    std::function<void()> again = [&runs, &again] {
        ++runs;
        lang::event::detail::addQueue(0, again);
    };
    lang::event::detail::addQueue(0, again);
    bool delayed = false;
    lang::event::detail::addQueue(1.0f, [&delayed] { delayed = true; });
    const Ptr<Entity> a = probed("a");
    m_root->addChild(a.get());

    ecs::App::flushEvents(0.6f);
    // The two steps add up to 1.2, past the delay of 1.0, so `delayed` would be true if the flush
    // counted time.
    ecs::App::flushEvents(0.6f);

    EXPECT_EQ(runs, 20);
    EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "App::updateApp", "Event queue flush depth exceeded 10"),
              2);
    EXPECT_FALSE(delayed) << "the flush ages no delayed call";
    EXPECT_EQ(a->state(), Entity::STARTED);
    // Drops the calls still queued. They hold references to `runs`, `again` and `delayed`, which
    // are gone once the test returns.
    lang::event::clearEvents();
}

} // namespace
