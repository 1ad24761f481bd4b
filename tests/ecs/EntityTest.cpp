/*
 * Exercises entity trees from three sides: how their links change, when lifecycle steps run, and
 * how events reach components. Requests on an attached tree only queue, and
 * ecs::flushEntityEvents() carries them out, so the lifecycle tests alternate request, flush and a
 * look at journal(). The probes, listeners and small helper components write to that one shared
 * list, so a test clears it before the part it wants to measure. The EntityTree, EntityCall and
 * EntityTransform tests use entities that hang on no root; there links and components change at
 * once and no flush is needed.
 */
#include "SceneSupport.h"

#include <ecs/EntityHierarchyIterator.h>
#include <ecs/Tag.h>
#include <ecs/Transform.h>
#include <lang/Exception.h>
#include <lang/FastDelegate.h>
#include <support/ExceptionMessage.h>
#include <support/JSONText.h>
#include <support/LogCapture.h>
#include <util/JSON.h>

namespace {

using ecs::Entity;
using lang::Ptr;
using support::parsed;
using test::journal;
using test::Probe;

/// The names of `root`'s subtree in pre-order.
std::vector<std::string> namesOf(Entity* root) {
    std::vector<std::string> names;
    // The walk ends when the iterator yields null, so a null root gives an empty list and needs no
    // check of its own.
    for (ecs::EntityHierarchyIterator it(root); *it; ++it) {
        names.push_back((*it)->name());
    }
    return names;
}

/// The names of `parent`'s children, following the next links and checking the back links on the way.
std::vector<std::string> childrenOf(Entity* parent) {
    std::vector<std::string> names;
    // Holds the child visited before the current one. It starts as null because a first child must
    // have no previous sibling, and it ends as the child that lastChild() has to name, or null for
    // a parent without children.
    Entity* previous = nullptr;
    for (Entity* child = parent->firstChild(); child; child = child->nextSibling()) {
        EXPECT_EQ(child->parent(), parent) << child->name();
        EXPECT_EQ(child->previousSibling(), previous) << child->name();
        names.push_back(child->name());
        previous = child;
    }
    EXPECT_EQ(parent->lastChild(), previous);
    return names;
}

/// A probe that also reports the listen-attach and listen-detach steps of the entities below the root.
class EntityLifecycleTest : public test::SceneTest {
protected:
    // The handlers sit on the root, so they hear entities attached anywhere below it. The flush
    // and the clear come last, so that nothing caused by the set-up itself shows up in a test's
    // journal.
    void SetUp() override {
        SceneTest::SetUp();
        m_root->registerAttachHandler<Entity>({this, &EntityLifecycleTest::heardAttach});
        m_root->registerDetachHandler<Entity>({this, &EntityLifecycleTest::heardDetach});
        ecs::flushEntityEvents();
        journal().clear();
    }

public:
    void heardAttach(Entity* entity) { journal().push_back("listen " + entity->name()); }
    void heardDetach(Entity* entity) { journal().push_back("unlisten " + entity->name()); }
    void heardComponent(ecs::Component* component) {
        journal().push_back("heard " + component->getEntity()->name());
    }
    // Reads the entity through the component, so it works only while the link between them still
    // stands. The removal test relies on that: "left a" is written before getEntity() becomes
    // null.
    void heardComponentLeave(ecs::Component* component) {
        journal().push_back("left " + component->getEntity()->name());
    }
};

using Journal = std::vector<std::string>;

TEST_F(EntityLifecycleTest, TreeReadFromJsonAttachesParentsFirstInOneFlush) {
    const Ptr<Entity> a = new Entity;
    Journal read;
    // The callback runs once for each entity read, after that entity's own components were added.
    // That is why a's Transform is at index 0 and its Probe comes second.
    a->deserialize(parsed(R"({"name": "a", "comps": [{"type": "ecs::Transform"}],
                              "children": [{"name": "b"}, {"name": "c"}]})"),
                   [&read](Entity* entity) {
                       read.push_back(entity->name());
                       entity->addComponent(new Probe);
                   });
    ecs::flushEntityEvents();

    // The callback reports children before their parent, the reverse of the attach order checked
    // further down.
    EXPECT_EQ(read, (Journal{"b", "c", "a"}));
    EXPECT_EQ(childrenOf(a.get()), (Journal{"b", "c"}));
    ASSERT_EQ(a->components().size(), 2u);
    EXPECT_EQ(a->components()[0]->type(), ecs::Transform::TYPE);
    EXPECT_TRUE(journal().empty()) << "a detached tree gets no lifecycle call";
    EXPECT_EQ(a->state(), Entity::DETACHED);

    // The root is attached, so adding a only queues the steps for the whole subtree; both its
    // links and its journal can be looked at before the flush.
    m_root->addChild(a.get());
    EXPECT_TRUE(journal().empty()) << "the steps wait for the flush";
    ecs::flushEntityEvents();

    // The steps run in three passes over the tree, each with parents first: attach for all, then
    // listen for all, then start for all. When "start a" runs, b and c are therefore already
    // attached and announced.
    EXPECT_EQ(journal(), (Journal{"attach a", "attach b", "attach c", "listen a", "listen b", "listen c",
                                  "start a", "start b", "start c"}));
    for (Entity* entity : {a.get(), a->findEntityByName("b"), a->findEntityByName("c")}) {
        EXPECT_EQ(entity->state(), Entity::STARTED) << entity->name();
    }
    EXPECT_TRUE(a->components()[0]->isAttached());
}

TEST_F(EntityLifecycleTest, DetachRunsStopListenDetachAndDetachDeepestFirst) {
    const Ptr<Entity> a = probed("a");
    a->addChild(probed("b").get());
    m_root->addChild(a.get());
    ecs::flushEntityEvents();
    journal().clear();

    a->detachFromParent();
    EXPECT_EQ(a->state(), Entity::STARTED) << "the request waits for the flush";
    ecs::flushEntityEvents();

    // The mirror image of attaching: three passes again, now with children before parents. Both
    // stops come before the first unlisten, so during its stop a component still finds the whole
    // subtree attached.
    EXPECT_EQ(journal(), (Journal{"stop b", "stop a", "unlisten b", "unlisten a", "detach b", "detach a"}));
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(a->firstChild()->parent(), a.get()) << "only the subtree's root is unlinked";
    EXPECT_EQ(a->state(), Entity::DETACHED);
    EXPECT_EQ(a->firstChild()->state(), Entity::DETACHED);
}

TEST_F(EntityLifecycleTest, DetachVisitsBranchesInReversePreOrder) {
    const Ptr<Entity> a = probed("a");
    // Builds a(b(c), d(e, f)). Its pre-order is a b c d e f, and each detach pass must run through
    // exactly the reverse, f e d c b a. That is stricter than children before parents, which would
    // also allow c b f e d a.
    a->addChild(probed("b").get())->addChild(probed("c").get());
    Entity* d = a->addChild(probed("d").get());
    d->addChild(probed("e").get());
    d->addChild(probed("f").get());
    m_root->addChild(a.get());
    // A sibling of a that stays behind. No line with g may turn up in the journal when a leaves.
    m_root->addChild(probed("g").get());
    ecs::flushEntityEvents();
    journal().clear();

    a->detachFromParent();
    ecs::flushEntityEvents();
    EXPECT_EQ(journal(), (Journal{"stop f", "stop e", "stop d", "stop c", "stop b", "stop a", "unlisten f",
                                  "unlisten e", "unlisten d", "unlisten c", "unlisten b", "unlisten a",
                                  "detach f", "detach e", "detach d", "detach c", "detach b", "detach a"}));
}

TEST_F(EntityLifecycleTest, ComponentAddedToStartedEntityAttachesAtNextFlush) {
    // This entity has no probe, so the journal later holds only what the added component and its
    // handlers write.
    const Ptr<Entity> a = new Entity("a");
    m_root->addChild(a.get());
    ecs::flushEntityEvents();
    // Registered once a is attached, so these handlers hear of components rather than entities.
    // The flush and the clear that follow leave an empty journal for the probe's arrival.
    m_root->registerAttachHandler<ecs::Component>({this, &EntityLifecycleTest::heardComponent});
    m_root->registerDetachHandler<ecs::Component>({this, &EntityLifecycleTest::heardComponentLeave});
    ecs::flushEntityEvents();
    journal().clear();

    // The test's own Ptr keeps the probe alive after its removal, so that getEntity() can still be
    // asked at the end.
    const Ptr<Probe> probe = new Probe;
    a->addComponent(probe.get());
    EXPECT_TRUE(journal().empty());
    ecs::flushEntityEvents();
    // A late component goes through the same three steps as a whole entity: attach, then the
    // handlers on the root, then start. There is no "listen a", because the entity itself was
    // attached long before.
    EXPECT_EQ(journal(), (Journal{"attach a", "heard a", "start a"}));

    journal().clear();
    a->removeComponent(probe.get());
    EXPECT_EQ(a->components().size(), 1u) << "it stays until its detach step";
    ecs::flushEntityEvents();
    EXPECT_EQ(journal(), (Journal{"stop a", "left a", "detach a"}));
    EXPECT_TRUE(a->components().empty());
    EXPECT_EQ(probe->getEntity(), nullptr);
}

TEST_F(EntityLifecycleTest, MovingAnAttachedEntityDetachesAndAttachesItInOneFlush) {
    const Ptr<Entity> from = probed("from");
    const Ptr<Entity> to = probed("to");
    const Ptr<Entity> moved = probed("moved");
    moved->addChild(probed("child").get());
    m_root->addChild(from.get());
    m_root->addChild(to.get());
    from->addChild(moved.get());
    ecs::flushEntityEvents();
    journal().clear();

    // Between two attached parents, one request stands for a full detach and a full attach. The
    // old links stay readable until the flush.
    moved->setParent(to.get());
    EXPECT_EQ(moved->parent(), from.get()) << "the move waits for the flush";
    ecs::flushEntityEvents();

    // The six detaching steps finish for the whole subtree, deepest first, before the first
    // attaching step, which goes parents first. A component thus sees a complete end of its old
    // life before the new one begins.
    EXPECT_EQ(journal(), (Journal{"stop child", "stop moved", "unlisten child", "unlisten moved",
                                  "detach child", "detach moved", "attach moved", "attach child",
                                  "listen moved", "listen child", "start moved", "start child"}));
    EXPECT_EQ(from->firstChild(), nullptr);
    EXPECT_EQ(childrenOf(to.get()), (Journal{"moved"}));
    EXPECT_EQ(moved->state(), Entity::STARTED);
}

TEST_F(EntityLifecycleTest, SubtreeMovedUnderDetachedParentStaysDetached) {
    const Ptr<Entity> moved = probed("moved");
    moved->addChild(probed("child").get());
    m_root->addChild(moved.get());
    const Ptr<Entity> shelf = probed("shelf");
    ecs::flushEntityEvents();
    journal().clear();

    // The new parent is itself detached, so the flush runs only the detaching half. The old parent
    // is attached, though, so the change of links still has to wait for that flush.
    moved->setParent(shelf.get());
    ecs::flushEntityEvents();

    EXPECT_EQ(journal(), (Journal{"stop child", "stop moved", "unlisten child", "unlisten moved",
                                  "detach child", "detach moved"}));
    EXPECT_EQ(moved->parent(), shelf.get());
    EXPECT_EQ(moved->state(), Entity::DETACHED);
    EXPECT_EQ(moved->firstChild()->state(), Entity::DETACHED);

    journal().clear();
    // Attaching the shelf later takes the moved subtree along as if it had been built there:
    // shelf, moved, child in each of the three passes.
    m_root->addChild(shelf.get());
    ecs::flushEntityEvents();
    EXPECT_EQ(journal(),
              (Journal{"attach shelf", "attach moved", "attach child", "listen shelf", "listen moved",
                       "listen child", "start shelf", "start moved", "start child"}));
}

TEST_F(EntityLifecycleTest, MovingOutOfADetachingSubtreeUnlinksFromTheOldParent) {
    const Ptr<Entity> from = probed("from");
    const Ptr<Entity> moved = probed("moved");
    from->addChild(moved.get());
    m_root->addChild(from.get());
    ecs::flushEntityEvents();

    // Two requests overlap before a single flush: from leaves with everything below it, while
    // moved, which is below it, asks for the root. The later request decides where moved ends up,
    // so it must be unlinked from from and started again, not stay behind in the detached subtree.
    from->detachFromParent();
    moved->setParent(m_root.get());
    ecs::flushEntityEvents();

    EXPECT_EQ(from->firstChild(), nullptr);
    EXPECT_EQ(moved->parent(), m_root.get());
    EXPECT_EQ(moved->state(), Entity::STARTED);
    EXPECT_EQ(from->state(), Entity::DETACHED);
}

TEST_F(EntityLifecycleTest, DetachingTwiceQueuesTheStepsOnce) {
    const Ptr<Entity> a = probed("a");
    m_root->addChild(a.get());
    ecs::flushEntityEvents();
    journal().clear();

    a->detachFromParent();
    // The first request is still pending here, since nothing was flushed. A second set of steps
    // would call the probe's stop and detach on a component that has already left.
    a->detachFromParent();
    ecs::flushEntityEvents();
    EXPECT_EQ(journal(), (Journal{"stop a", "unlisten a", "detach a"}));
}

TEST_F(EntityLifecycleTest, UnknownComponentTypeThrowsAndKeepsWhatWasRead) {
    const Ptr<Entity> a = new Entity;
    const std::string message = support::messageOf<lang::Exception>([&a] {
        // Reading goes entry by entry and takes nothing back. The name and the Transform read
        // before the unknown type stay, while the Tag listed after it is not reached, which leaves
        // one component.
        a->deserialize(
            parsed(R"({"name": "a", "comps": [{"type": "ecs::Transform"}, {"type": "test::Nothing"},
                                  {"type": "ecs::Tag"}]})"));
    });
    EXPECT_EQ(message, "Failed to find component: \"test::Nothing\"");
    EXPECT_EQ(a->name(), "a");
    ASSERT_EQ(a->components().size(), 1u);
    EXPECT_EQ(a->components()[0]->type(), ecs::Transform::TYPE);

    // Adding by type identifier fails with its own message, different from the one for scene data.
    EXPECT_EQ(
        support::messageOf<lang::Exception>([&a] { a->addComponent(lang::Identifier("test::Nothing")); }),
        "Failed to create component with type id test::Nothing");
}

TEST_F(EntityLifecycleTest, MalformedComponentEntriesThrowJsonErrors) {
    const Ptr<Entity> a = new Entity;
    // One defect per text: an entry without a type, a type that is a number, an entry that is no
    // object, and data given as an array. All four must surface as the JSON exception type, not as
    // the one for unknown components.
    for (const char* text : {R"({"comps": [{"data": {}}]})", R"({"comps": [{"type": 3}]})",
                             R"({"comps": [7]})", R"({"comps": [{"type": "ecs::Tag", "data": [1]}]})"}) {
        EXPECT_THROW(a->deserialize(parsed(text)), util::JSON::JSONException) << text;
    }
}

TEST_F(EntityLifecycleTest, ComponentDataFillsPropertiesBeforeTheComponentIsAdded) {
    const Ptr<Entity> a = new Entity;
    // The key "other" belongs to nothing the entity reads; it must be passed over without an
    // error.
    a->deserialize(parsed(R"({"comps": [{"type": "ecs::Tag", "data": {"tag": "hero"}}], "other": 1})"));
    ASSERT_EQ(a->components().size(), 1u);
    EXPECT_EQ(static_cast<ecs::Tag&>(*a->components()[0]).tag(), lang::Identifier("hero"));
    EXPECT_EQ(a->components()[0]->getEntity(), a.get());
}

/// A tag that writes its lifecycle calls to the journal as "<call> <entity name>.tag".
class JournalTag : public ecs::Tag {
public:
    explicit JournalTag(const char* tag) : Tag(tag) {}
    void onAttach() override { write("attach"); }
    void onStart() override { write("start"); }
    void onStop() override { write("stop"); }
    void onDetach() override { write("detach"); }

private:
    void write(const std::string& call) const {
        // The "?" stands in when the tag has no entity. A call made too late then shows as a wrong
        // journal line, such as "detach ?.tag", and does not dereference null.
        journal().push_back(call + " " + (getEntity() ? getEntity()->name() : "?") + ".tag");
    }
};

/// Removes a component of its entity when it attaches or when it stops.
class Remover : public ecs::Component {
public:
    void onAttach() override {
        // Runs in the middle of the entity's own attach step, so the entity has to cope with a
        // change to its components while it is going through them.
        if (removeOnAttach) {
            getEntity()->removeComponent(removeOnAttach);
        }
    }
    void onStop() override {
        if (removeOnStop) {
            getEntity()->removeComponent(removeOnStop);
        }
    }
    // Neither pointer owns its target. The test holds the tag in a Ptr of its own, so the target
    // is still valid when one of these calls comes.
    ecs::Component* removeOnAttach = nullptr;
    ecs::Component* removeOnStop = nullptr;
};

std::vector<std::string> namesOf(const std::vector<Entity*>& entities) {
    std::vector<std::string> names;
    for (const Entity* entity : entities) {
        names.push_back(entity->name());
    }
    return names;
}

using ComponentRemovalTest = test::SceneTest;

TEST_F(ComponentRemovalTest, LeavesItsSystemsInEveryState) {
    enum When { ATTACHED, WHILE_DETACHING, WHILE_MOVING, IN_ATTACH_STEP, WHILE_ATTACHING, DETACHED };
    // A tag that attached must get each of the four calls exactly once, however its removal is
    // timed. A tag removed before its attach step ran must get none, not even a detach.
    const Journal lived{"attach e.tag", "start e.tag", "stop e.tag", "detach e.tag"};
    const struct {
        When when;
        const char* name;
        Journal calls;
    } cases[] = {
        {ATTACHED, "attached", lived},
        {WHILE_DETACHING, "from a sibling's stop while the entity detaches", lived},
        {WHILE_MOVING, "after a move was requested", lived},
        {IN_ATTACH_STEP, "from a sibling's attach after it attached", lived},
        {WHILE_ATTACHING, "before the attach step ran", {}},
        {DETACHED, "detached", {}},
    };
    const Ptr<Entity> shelf = new Entity("shelf");
    m_root->addChild(shelf.get());
    ecs::flushEntityEvents();

    for (const auto& removal : cases) {
        SCOPED_TRACE(removal.name);
        journal().clear();
        // Not const, unlike the tag, because the entity is let go at the end of each round, before
        // the checks.
        Ptr<Entity> e = new Entity("e");
        const Ptr<ecs::Tag> tag = new JournalTag("gone");
        // The tag goes in ahead of the remover, so it has already attached when the remover's
        // onAttach asks for its removal.
        e->addComponent(tag.get());
        auto* remover = new Remover;
        e->addComponent(remover);

        switch (removal.when) {
        case ATTACHED:
            m_root->addChild(e.get());
            ecs::flushEntityEvents();
            e->removeComponent(tag.get());
            break;
        // Nothing is removed here yet. The flush after the switch stops the entity, and the
        // remover's onStop then asks for the tag's removal while the detach is already under way.
        // The tag must not be stopped or detached a second time.
        case WHILE_DETACHING:
            remover->removeOnStop = tag.get();
            m_root->addChild(e.get());
            ecs::flushEntityEvents();
            e->detachFromParent();
            break;
        // The move is requested but not flushed, so the removal meets an entity with both a detach
        // and an attach ahead. The tag has to leave with the first and stay out of the second.
        case WHILE_MOVING:
            m_root->addChild(e.get());
            ecs::flushEntityEvents();
            e->setParent(shelf.get());
            e->removeComponent(tag.get());
            break;
        // The removal comes from inside the flush after the switch. The expected calls still
        // include the start: a tag that has attached completes its whole life, even if its removal
        // was asked for before it started.
        case IN_ATTACH_STEP:
            remover->removeOnAttach = tag.get();
            m_root->addChild(e.get());
            break;
        // The attach is queued when the tag is removed, and no step has run yet. The tag must be
        // dropped from what is pending, so that the coming flush does not attach a component that
        // has left.
        case WHILE_ATTACHING:
            m_root->addChild(e.get());
            e->removeComponent(tag.get());
            break;
        case DETACHED:
            e->removeComponent(tag.get());
            m_root->addChild(e.get());
            break;
        }
        // The first flush carries out whatever the case left queued. The second takes the entity
        // off the tree, so that each case starts from the same scene with only the shelf in it.
        ecs::flushEntityEvents();
        e->detachFromParent();
        ecs::flushEntityEvents();
        // The one component left is the remover.
        EXPECT_EQ(e->components().size(), 1u);
        e = nullptr;

        EXPECT_EQ(journal(), removal.calls);
        EXPECT_EQ(tag->getEntity(), nullptr);
        EXPECT_FALSE(tag->isAttached());
        // The tag still lists the system it wants to join, but the entry must be null again. A
        // pointer left here would lead to a system that no longer knows the tag.
        EXPECT_EQ(tag->systems().at(ecs::TagSystem::TYPE), nullptr);
        EXPECT_TRUE(m_tagSystem->components().empty());
        EXPECT_TRUE(namesOf(m_tagSystem->getEntities("gone")).empty()) << "no entity outlives its place here";
    }
}

TEST(EntityTree, AddChildLinksLastOrInFrontOfASibling) {
    const Ptr<Entity> parent = new Entity("p");
    // addChild returns the child it was given, which makes it usable as the `before` of a later
    // call. The row grows as b, then b d, then a b d, then a b c d.
    Entity* b = parent->addChild(new Entity("b"));
    parent->addChild(new Entity("d"));
    parent->addChild(new Entity("a"), b);
    parent->addChild(new Entity("c"), parent->findEntityByName("d"));
    EXPECT_EQ(childrenOf(parent.get()), (std::vector<std::string>{"a", "b", "c", "d"}));

    const Ptr<Entity> stranger = new Entity("stranger");
    parent->addChild(new Entity("e"), stranger.get());
    EXPECT_EQ(childrenOf(parent.get()), (std::vector<std::string>{"a", "b", "c", "d", "e"}))
        << "a `before` that is no child of the parent appends";
}

TEST(EntityTree, AppendingAfterUnlinkingFollowsTheLastChild) {
    const Ptr<Entity> parent = new Entity("p");
    Entity* a = parent->addChild(new Entity("a"));
    parent->addChild(new Entity("b"));
    const Ptr<Entity> c = parent->addChild(new Entity("c"));
    // Takes away the last child. If lastChild() still named c, the next append would hang d behind
    // an entity that is no longer in the row.
    c->detachFromParent();
    parent->addChild(new Entity("d"));
    EXPECT_EQ(childrenOf(parent.get()), (std::vector<std::string>{"a", "b", "d"}));

    // The test holds no Ptr to a, so the raw pointer must not be used after this line. The row is
    // now b d, and c returns in front of b.
    a->detachFromParent();
    parent->addChild(c.get(), parent->findEntityByName("b"));
    EXPECT_EQ(childrenOf(parent.get()), (std::vector<std::string>{"c", "b", "d"}));

    // Each turn removes the first child, so the loop also checks that firstChild() moves on. Once
    // the row is empty, the last link has to be null as well, or the append that follows would go
    // astray.
    while (parent->firstChild()) {
        parent->firstChild()->detachFromParent();
    }
    EXPECT_EQ(parent->lastChild(), nullptr);
    parent->addChild(new Entity("e"));
    EXPECT_EQ(childrenOf(parent.get()), (std::vector<std::string>{"e"}));
}

TEST(EntityTree, DetachedEntityMovesBetweenDetachedParentsAtOnce) {
    const Ptr<Entity> first = new Entity("first");
    const Ptr<Entity> second = new Entity("second");
    first->addChild(new Entity("x"));
    Entity* moved = first->addChild(new Entity("moved"));
    first->addChild(new Entity("y"));

    // The entity leaves the middle of a row, so x and y must be joined to each other in both
    // directions; childrenOf() checks the back links too.
    second->addChild(moved);
    EXPECT_EQ(childrenOf(first.get()), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(childrenOf(second.get()), (std::vector<std::string>{"moved"}));

    moved->setParent(nullptr);
    EXPECT_EQ(second->firstChild(), nullptr) << "a null parent detaches";
}

TEST(EntityTree, ParentInsideOwnSubtreeIsRefused) {
    support::LogCapture log;
    const Ptr<Entity> a = new Entity("a");
    Entity* b = a->addChild(new Entity("b"));
    // Would make a ring of a and b, and a walk up or down the tree would no longer end. The
    // request is refused with a warning and the tree stays as it was.
    a->setParent(b);
    a->setParent(a.get());
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(childrenOf(a.get()), (std::vector<std::string>{"b"}));
    // The count is 1 although two moves were refused, because the message names the target: the
    // attempt to put a under itself does not match "under \"b\"".
    EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "Entity",
                        "Cannot move entity \"a\" under \"b\", which is inside its own subtree"),
              1);
}

TEST(EntityTree, FindsByNameInPreOrderStartingWithItself) {
    const Ptr<Entity> a = new Entity("x");
    Entity* b = a->addChild(new Entity("b"));
    Entity* deep = b->addChild(new Entity("twin"));
    a->addChild(new Entity("twin"));
    EXPECT_EQ(a->findEntityByName("x"), a.get());
    // Two entities are called twin. Pre-order goes down through b before it reaches a's second
    // child, so the deeper one is found first.
    EXPECT_EQ(a->findEntityByName("twin"), deep);
    // Only whole names match; a prefix finds nothing.
    EXPECT_EQ(a->findEntityByName("tw"), nullptr);
    EXPECT_EQ(b->findEntityByName("b"), b);
    // isParent() asks whether its argument is an ancestor at some distance: a is two levels above
    // deep. An entity does not count as its own parent.
    EXPECT_TRUE(deep->isParent(a.get()));
    EXPECT_FALSE(a->isParent(deep));
    EXPECT_FALSE(a->isParent(a.get()));
}

TEST(EntityTree, IteratorWalksOnlyTheSubtreeInPreOrder) {
    const Ptr<Entity> root = new Entity("root");
    Entity* a = root->addChild(new Entity("a"));
    a->addChild(new Entity("a1"))->addChild(new Entity("a11"));
    a->addChild(new Entity("a2"));
    Entity* b = root->addChild(new Entity("b"));
    root->addChild(new Entity("c"));

    EXPECT_EQ(namesOf(root.get()), (std::vector<std::string>{"root", "a", "a1", "a11", "a2", "b", "c"}));
    // Coming back up from a2, the walk must stop at a, where it started, and not go on to a's
    // sibling b. The leaf checks the same for a start without children.
    EXPECT_EQ(namesOf(a), (std::vector<std::string>{"a", "a1", "a11", "a2"}));
    EXPECT_EQ(namesOf(b), (std::vector<std::string>{"b"})) << "a leaf visits itself only";
    EXPECT_TRUE(namesOf(nullptr).empty());
}

/// A component that writes its destruction to the journal.
class Mortal : public ecs::Component {
public:
    explicit Mortal(std::string name) : m_name(std::move(name)) {}
    // The name is the component's own copy, so the line can be written even when the entity is
    // already on its way out.
    ~Mortal() override { journal().push_back("gone " + m_name); }

private:
    std::string m_name;
};

TEST(EntityTree, DestructionReleasesComponentsThenSiblingsThenChildren) {
    journal().clear();
    {
        const Ptr<Entity> p = new Entity("p");
        p->addComponent(new Mortal("p1"));
        p->addComponent(new Mortal("p2"));
        Entity* e = p->addChild(new Entity("e"));
        e->addComponent(new Mortal("e"));
        e->addChild(new Entity("c"))->addComponent(new Mortal("c"));
        Entity* s = p->addChild(new Entity("s"));
        s->addComponent(new Mortal("s"));
        s->addChild(new Entity("s1"))->addComponent(new Mortal("s1"));
    }
    // The order shows how the release spreads. The parent lets go of p1 and p2, then of e. There
    // e's component goes first, then its next sibling s with everything below, which gives s and
    // s1, and last e's own child c.
    EXPECT_EQ(journal(),
              (std::vector<std::string>{"gone p1", "gone p2", "gone e", "gone s", "gone s1", "gone c"}));
    journal().clear();
}

TEST(EntityTree, LongRowOfChildrenIsDestroyedWithoutDeepRecursion) {
    Ptr<Entity> parent = new Entity("p");
    for (int i = 0; i < 100000; ++i) {
        parent->addChild(new Entity, parent->firstChild()); // in front: no walk along the row
    }
    parent = nullptr; // would exhaust the stack if each sibling released the next
    // There is nothing to compare; the test passes by getting this far without running out of
    // stack.
    SUCCEED();
}

TEST(EntityTree, SurvivorsForgetTheDestroyedEntity) {
    const Ptr<ecs::Component> kept = new Probe;
    Ptr<Entity> child;
    {
        const Ptr<Entity> parent = new Entity("p");
        parent->addComponent(kept.get());
        // The test takes a hold on c but none on d. When the parent goes, d lives on only through
        // c's link to its next sibling, which the checks below follow.
        child = parent->addChild(new Entity("c"));
        parent->addChild(new Entity("d"));
    }
    EXPECT_EQ(kept->getEntity(), nullptr);
    EXPECT_EQ(child->parent(), nullptr);
    ASSERT_NE(child->nextSibling(), nullptr) << "a survivor keeps the siblings it holds";
    EXPECT_EQ(child->nextSibling()->parent(), nullptr);
}

/// Records the order of its handlers' calls.
class Listener : public ecs::Component {
public:
    static inline const lang::event::Event<void(std::vector<std::string>&)> QUERY;

    Listener(std::string name, Entity* grow = nullptr) : m_name(std::move(name)), m_grow(grow) {
        // Both handlers go to the same event on the same component, so their order among
        // themselves can be seen: the one registered last answers first.
        registerHandler(QUERY, {this, &Listener::first});
        registerHandler(QUERY, {this, &Listener::second});
    }

private:
    void first(std::vector<std::string>& calls) { calls.push_back(m_name + ".first"); }
    void second(std::vector<std::string>& calls) {
        calls.push_back(m_name + ".second");
        // Adds a component to the entity in the middle of the call that is visiting its
        // components. The pointer is cleared afterwards, so further calls do not add more.
        if (m_grow) {
            m_grow->addComponent(new Listener("added"));
            m_grow = nullptr;
        }
    }

    std::string m_name;
    Entity* m_grow;
};

TEST(EntityCall, VisitsComponentsInOrderAndHandlersNewestFirst) {
    const Ptr<Entity> entity = new Entity;
    entity->addComponent(new Listener("a", entity.get()));
    entity->addComponent(new Probe);
    entity->addComponent(new Listener("b"));

    std::vector<std::string> calls;
    entity->call(Listener::QUERY, calls);
    // Traced: a.second runs first and appends "added", then a.first. The Probe has no handler for
    // the event and is passed over, b follows, and the newcomer at the end is still reached by the
    // same call. The walk must therefore survive a list that grows under it.
    EXPECT_EQ(calls, (std::vector<std::string>{"a.second", "a.first", "b.second", "b.first", "added.second",
                                               "added.first"}));

    calls.clear();
    // A call on a component stays with that component's handlers; b and "added" are silent.
    entity->components()[0]->call(Listener::QUERY, calls);
    EXPECT_EQ(calls, (std::vector<std::string>{"a.second", "a.first"}));
}

/// A component that takes up a handler of Listener::QUERY only when asked, after it joined an entity.
class LateListener : public ecs::Component {
public:
    void listen() { registerHandler(Listener::QUERY, {this, &LateListener::answer}); }

private:
    void answer(std::vector<std::string>& calls) { calls.push_back("late"); }
};

TEST(EntityCall, ReachesWhatHandlesTheEventWhenEverItsHandlerCame) {
    const Ptr<Entity> entity = new Entity;
    auto* late = new LateListener;
    entity->addComponent(late);
    std::vector<std::string> calls;
    entity->call(Listener::QUERY, calls);
    EXPECT_TRUE(calls.empty());

    // The component is already on the entity when its handler arrives, and an earlier call has
    // found nobody. The entity must not hold on to that earlier answer.
    late->listen();
    entity->call(Listener::QUERY, calls);
    EXPECT_EQ(calls, std::vector<std::string>{"late"}) << "a handler registered after joining";

    const Ptr<ecs::Component> listener = new Listener("a");
    entity->addComponent(listener.get());
    // One of two components that handle the event leaves. The entity must go on passing the event
    // to the other. The raw pointer late is not used after this, as only the entity held it.
    entity->removeComponent(late);
    calls.clear();
    entity->call(Listener::QUERY, calls);
    EXPECT_EQ(calls, (std::vector<std::string>{"a.second", "a.first"})) << "the one left still hears it";
}

TEST(EntityCall, ClaimedByAFilterReachesNobody) {
    const Ptr<Entity> entity = new Entity;
    entity->addComponent(new Listener("a"));
    // Returning true claims the event, and the call ends before a handler runs. That holds for
    // calls through the entity and for calls on the component itself.
    lang::event::setFilter(17, [](std::uint64_t, std::int32_t id, const char* type) {
        return id == Listener::QUERY.id() && type != nullptr;
    });
    std::vector<std::string> calls;
    entity->call(Listener::QUERY, calls);
    entity->components()[0]->call(Listener::QUERY, calls);
    // The filter is registered outside the entity and would outlive it, so it is taken out under
    // the same key before the test ends; otherwise QUERY would stay mute for later tests.
    lang::event::removeFilter(17);
    EXPECT_TRUE(calls.empty());
}

TEST(EntityTransform, SetTransformAddsATransformOnce) {
    const Ptr<Entity> entity = new Entity;
    // Without a Transform component, the entity answers with a default transform and does not add
    // one by being asked. The first set adds the component, and the second must reuse it, so the
    // count stays at 1.
    EXPECT_EQ(entity->getTransform(), math::Transform());
    math::Transform moved;
    moved.setTranslation({3, 4});
    entity->setTransform(moved);
    moved.setTranslation({5, 6});
    entity->setTransform(moved);
    ASSERT_EQ(entity->components().size(), 1u);
    EXPECT_EQ(entity->getTransform(), moved);
}

TEST(EntityTransform, SetTranslationKeepsTheRestOfTheLocalTransform) {
    const Ptr<Entity> entity = new Entity;
    entity->setTranslation({1, 2});
    ASSERT_EQ(entity->components().size(), 1u) << "a transform is added when there is none";
    EXPECT_EQ(entity->getTransform().getTranslation(), math::float2(1, 2));

    math::Transform turned;
    turned.setRotation(0.5f);
    turned.setScale({2, 3});
    // A two-component translation must leave this entry alone, along with rotation and scale.
    // Rebuilding the matrix from x and y alone would reset the depth to 0.
    turned.matrix(2, 3) = 4; // depth
    entity->setTransform(turned);
    entity->setTranslation({5, 6});
    math::Transform expected = turned;
    expected.setTranslation({5, 6});
    EXPECT_EQ(entity->getTransform(), expected);
    EXPECT_EQ(entity->components().size(), 1u);
}

} // namespace
