/*
 * Checks who is told when entities and components attach or detach below an entity with handlers,
 * and in which order the hierarchy manager lists the attached entities. Registering a handler
 * gives the entity an ecs::EntityEvent component if it has none; once that component is attached,
 * a new handler hears at once of what is already there, otherwise at the next flush. Several tests
 * therefore register an unrelated handler and flush first, to get the immediate replay. The ears
 * collect strings in call order, so one comparison covers handler, subject and sequence. The last
 * tests build trees in awkward orders and expect a pre-order list with ascending keys.
 */
#include "SceneSupport.h"

#include <ecs/EntityEvent.h>
#include <ecs/EntityHierarchyListener.h>
#include <ecs/EntityHierarchyManager.h>
#include <ecs/Tag.h>
#include <ecs/Transform.h>

namespace {

using ecs::Entity;
using lang::Ptr;
using Journal = std::vector<std::string>;

/// Writes what its handlers hear, each handler under its own name.
class Ear {
public:
    void entity(Entity* entity) { heard.push_back("entity " + entity->name()); }
    void tagged(Entity* entity) { heard.push_back("tagged " + entity->name()); }
    void gone(Entity* entity) { heard.push_back("gone " + entity->name()); }
    void component(ecs::Component* component) { heard.push_back(describe("component", component)); }
    void taggedComponent(ecs::Component* component) {
        heard.push_back(describe("taggedComponent", component));
    }
    void goneComponent(ecs::Component* component) { heard.push_back(describe("goneComponent", component)); }

    Journal heard;

private:
    // Joins handler, type and entity name, as in "component ecs::Transform on x", so a journal
    // tells apart two handlers called for the same component.
    static std::string describe(const std::string& handler, ecs::Component* component) {
        return handler + " " + component->type().text() + " on " + component->getEntity()->name();
    }
};

class EntityEventTest : public test::SceneTest {
protected:
    /// An entity named `name` tagged `tag`, with a transform.
    static Ptr<Entity> tagged(const std::string& name, const char* tag) {
        Ptr<Entity> entity = new Entity(name);
        // The tag goes on before the transform, and the expected journals rely on that order.
        entity->addComponent(new ecs::Tag(tag));
        entity->addComponent(new ecs::Transform);
        return entity;
    }

    /// Adds `entity` under `parent` and flushes.
    static void attach(Entity* parent, Entity* entity) {
        parent->addChild(entity);
        ecs::flushEntityEvents();
    }

    Ear m_ear;
};

TEST_F(EntityEventTest, HandlerForTheSceneRootTagRunsOnceForTheTaggedEntityAlreadyAttached) {
    // Matches no entity in this test; it is there to give the root its ecs::EntityEvent, so that
    // the later registration replays inside the call.
    m_root->registerAttachHandler<Entity>({&m_ear, &Ear::entity}, "Other");
    ecs::flushEntityEvents(); // the root now carries an attached ecs::EntityEvent
    const Ptr<Entity> app = tagged("app", "SceneRoot");
    attach(m_root.get(), app.get());
    app->addChild(tagged("page", "Page").get());
    ecs::flushEntityEvents();

    m_root->registerAttachHandler<Entity>({&m_ear, &Ear::tagged}, "SceneRoot");
    EXPECT_EQ(m_ear.heard, (Journal{"tagged app"})) << "at registration, with the tagged entity only";
    ecs::flushEntityEvents();
    // The flush brings no repeat, and the page below app stays unheard because its tag differs.
    EXPECT_EQ(m_ear.heard, (Journal{"tagged app"}));
}

TEST_F(EntityEventTest, HandlerOnAnEntityWithoutHandlersHearsOnceAtTheNextFlush) {
    const Ptr<Entity> app = tagged("app", "SceneRoot");
    attach(m_root.get(), app.get());

    // Unlike in the test above, no earlier registration has put an ecs::EntityEvent on the root,
    // so nothing can replay inside this call.
    m_root->registerAttachHandler<Entity>({&m_ear, &Ear::tagged}, "SceneRoot");
    EXPECT_TRUE(m_ear.heard.empty()) << "its new ecs::EntityEvent attaches at the flush";
    ecs::flushEntityEvents();
    EXPECT_EQ(m_ear.heard, (Journal{"tagged app"}));
}

TEST_F(EntityEventTest, EmptyTagHandlerHearsTheWholeAttachedSubtreeRootFirst) {
    const Ptr<Entity> a = new Entity("a");
    // addChild returns the child, so the chained call puts a11 below a1, while a2 becomes the
    // second child of a.
    a->addChild(new Entity("a1"))->addChild(new Entity("a11"));
    a->addChild(new Entity("a2"));
    // Registered ahead of the attach so that a's ecs::EntityEvent attaches along with it and the
    // next registration replays at once.
    a->registerAttachHandler<Entity>({&m_ear, &Ear::gone}, "unused");
    attach(m_root.get(), a.get());

    a->registerAttachHandler<Entity>({&m_ear, &Ear::entity});
    EXPECT_EQ(m_ear.heard, (Journal{"entity a", "entity a1", "entity a11", "entity a2"}));
}

TEST_F(EntityEventTest, TaggedEntityIsHeardOncePerStepByEveryMatchingHandler) {
    m_root->registerAttachHandler<Entity>({&m_ear, &Ear::entity});
    m_root->registerAttachHandler<Entity>({&m_ear, &Ear::tagged}, "T");
    m_root->registerAttachHandler<ecs::Component>({&m_ear, &Ear::component});
    m_root->registerAttachHandler<ecs::Component>({&m_ear, &Ear::taggedComponent}, "T");
    m_root->registerDetachHandler<Entity>({&m_ear, &Ear::gone}, "T");
    m_root->registerDetachHandler<ecs::Component>({&m_ear, &Ear::goneComponent}, "T");
    ecs::flushEntityEvents();
    // Drops what the flush replayed for the root and its own components.
    m_ear.heard.clear();

    const Ptr<Entity> x = tagged("x", "T");
    attach(m_root.get(), x.get());
    // The entity is announced before its components, these follow in the order they were added,
    // and for each the handlers run in registration order. The handler without a tag has no line
    // for ecs::Tag.
    EXPECT_EQ(m_ear.heard, (Journal{"entity x", "tagged x", "taggedComponent ecs::Tag on x",
                                    "component ecs::Transform on x", "taggedComponent ecs::Transform on x"}));

    m_ear.heard.clear();
    x->detachFromParent();
    ecs::flushEntityEvents();
    // On the way out the components are announced first and the entity last, while the components
    // keep their order.
    EXPECT_EQ(m_ear.heard,
              (Journal{"goneComponent ecs::Tag on x", "goneComponent ecs::Transform on x", "gone x"}));
}

TEST_F(EntityEventTest, TagAddedOrRemovedLaterIsHeardWithTheEntityAndItsComponents) {
    const Ptr<Entity> y = new Entity("y");
    y->addComponent(new ecs::Transform);
    attach(m_root.get(), y.get());
    m_root->registerAttachHandler<Entity>({&m_ear, &Ear::tagged}, "T");
    m_root->registerAttachHandler<ecs::Component>({&m_ear, &Ear::taggedComponent}, "T");
    m_root->registerDetachHandler<Entity>({&m_ear, &Ear::gone}, "T");
    m_root->registerDetachHandler<ecs::Component>({&m_ear, &Ear::goneComponent}, "T");
    ecs::flushEntityEvents();
    // Nothing carries the tag yet, so the replay at the flush finds no match.
    EXPECT_TRUE(m_ear.heard.empty());

    auto* tag = new ecs::Tag("T");
    y->addComponent(tag);
    ecs::flushEntityEvents();
    // The late tag is announced as if y had just attached: first the entity, then the transform it
    // already had, then the tag itself.
    EXPECT_EQ(m_ear.heard,
              (Journal{"tagged y", "taggedComponent ecs::Transform on y", "taggedComponent ecs::Tag on y"}));

    m_ear.heard.clear();
    y->removeComponent(tag);
    ecs::flushEntityEvents();
    // Taking the tag off counts as leaving for the tag's handlers, although y and its transform
    // stay attached. The tag itself is still announced, with its entity.
    EXPECT_EQ(m_ear.heard,
              (Journal{"goneComponent ecs::Transform on y", "goneComponent ecs::Tag on y", "gone y"}));
}

TEST_F(EntityEventTest, TypedComponentHandlerHearsOnlyItsType) {
    m_root->registerAttachHandler<Entity>({&m_ear, &Ear::entity}, "none");
    ecs::flushEntityEvents();
    // The lookup result is dereferenced unchecked; the registration above is what guarantees that
    // the component exists.
    auto& events = static_cast<ecs::EntityEvent&>(*m_root->findComponent(ecs::EntityEvent::TYPE));
    events.registerAttachHandler(ecs::EntityEvent::ComponentHandler(&m_ear, &Ear::component),
                                 lang::Identifier(""), ecs::Transform::TYPE);
    attach(m_root.get(), tagged("x", "T").get());
    EXPECT_EQ(m_ear.heard, (Journal{"component ecs::Transform on x"}));
}

TEST_F(EntityEventTest, RemovingAHandlerRemovesEveryRegistrationOfIt) {
    const ecs::EntityEvent::EntityHandler handler(&m_ear, &Ear::entity);
    m_root->registerAttachHandler<Entity>(handler);
    m_root->registerAttachHandler<Entity>(handler);
    m_root->registerAttachHandler<Entity>({&m_ear, &Ear::tagged});
    // One call takes out both registrations of the handler. Ear::tagged belongs to the same object
    // but is another method, so it stays.
    m_root->removeAttachHandler<Entity>(handler);
    ecs::flushEntityEvents();
    attach(m_root.get(), new Entity("x"));
    // Ear::tagged was registered without a tag here, so it also hears of the untagged root, in the
    // replay at the flush.
    EXPECT_EQ(m_ear.heard, (Journal{"tagged root", "tagged x"}));
}

/// A component that listens for the components of its subtree, and removes another handler when it hears.
class Watcher : public ecs::Component {
public:
    void heard(ecs::Component* component) {
        seen.push_back(component->type().text());
        if (m_victim) {
            // Runs while handlers are being notified, so the notifying code has to cope with a
            // removal in the middle of its walk. A handler rebuilt from the same object and method
            // is enough to match the registered one.
            getEntity()->removeAttachHandler<ecs::Component>({m_victim, &Ear::component});
        }
    }
    void spareNone(Ear* victim) { m_victim = victim; }

    Journal seen;

private:
    Ear* m_victim = nullptr;
};

TEST_F(EntityEventTest, ReplayLeavesOutTheHandlersOwnComponent) {
    const Ptr<Entity> x = tagged("x", "T");
    auto* watcher = new Watcher;
    x->addComponent(watcher);
    attach(m_root.get(), x.get());

    // Registers on the watcher's own entity, so the replay covers the very component that owns the
    // handler.
    x->registerAttachHandler<ecs::Component>({watcher, &Watcher::heard});
    ecs::flushEntityEvents();
    EXPECT_EQ(watcher->seen, (Journal{"ecs::Tag", "ecs::Transform", "ecs::EntityEvent"}))
        << "the watcher itself is left out; the handler component is heard at its own listen step";
}

TEST_F(EntityEventTest, HandlerRemovedByAnEarlierOneIsNotCalled) {
    auto* watcher = new Watcher;
    m_root->addComponent(watcher);
    ecs::flushEntityEvents();
    watcher->spareNone(&m_ear);
    // Registered ahead of the ear, so for a given component the watcher is called first and can
    // remove the ear before its turn.
    m_root->registerAttachHandler<ecs::Component>({watcher, &Watcher::heard});
    m_root->registerAttachHandler<ecs::Component>({&m_ear, &Ear::component});
    ecs::flushEntityEvents();
    m_ear.heard.clear();
    watcher->seen.clear();

    attach(m_root.get(), tagged("x", "T").get());
    EXPECT_EQ(watcher->seen, (Journal{"ecs::Transform"})) << "tag components reach only the lists of tags";
    EXPECT_TRUE(m_ear.heard.empty());
}

/// An entity handler that removes itself, and then goes away, on the first entity it hears of.
class OneShotEar {
public:
    explicit OneShotEar(Entity* root) : m_root(root) {}
    void heard(Entity* entity) {
        // The order matters: the name is recorded and the registration taken out while the object
        // still exists, and after `delete this` no member may be touched. The object must
        // therefore come from `new`.
        names->push_back(entity->name());
        m_root->removeAttachHandler<Entity>({this, &OneShotEar::heard});
        delete this;
    }
    Journal* names = nullptr;

private:
    Entity* m_root;
};

TEST_F(EntityEventTest, AHandlerThatRemovesItselfDuringTheReplayHearsOfNoFurtherEntity) {
    attach(m_root.get(), new Entity("a"));
    attach(m_root.get(), new Entity("b"));
    // Gives the root an attached ecs::EntityEvent, so that the one-shot handler gets its replay
    // inside the registering call.
    m_root->registerAttachHandler<Entity>({&m_ear, &Ear::entity});
    ecs::flushEntityEvents();
    Journal names;
    auto* ear = new OneShotEar(m_root.get());
    // Must be set before registering, because the replay writes through this pointer right away.
    ear->names = &names;
    m_root->registerAttachHandler<Entity>({ear, &OneShotEar::heard});
    // The replay still had a and b ahead of it; one more call would have reached the deleted
    // object.
    EXPECT_EQ(names, Journal{"root"});
}

/// Writes the entities the hierarchy manager reports.
class HierarchyEar : public ecs::EntityHierarchyListener {
public:
    void attachEntity(Entity* entity) override { heard.push_back("+" + entity->name()); }
    void detachEntity(Entity* entity) override { heard.push_back("-" + entity->name()); }
    Journal heard;
};

/// The names of the hierarchy manager's list, checking that the order keys ascend along it.
Journal listed() {
    Journal names;
    const std::vector<Entity*>& entities = ecs::host::getEntityHierarchyManager().entities();
    for (std::size_t i = 0; i < entities.size(); ++i) {
        if (i > 0) {
            // The comparison is strict, so two entities sharing a key fail as well as two in the
            // wrong order.
            EXPECT_LT(entities[i - 1]->hierarchyOrder(), entities[i]->hierarchyOrder())
                << entities[i]->name();
        }
        names.push_back(entities[i]->name());
    }
    return names;
}

TEST_F(EntityEventTest, HierarchyListStaysInPreOrderWhenInsertingBesideADeepSubtree) {
    HierarchyEar ear;
    ecs::host::getEntityHierarchyManager().addListener(&ear);
    const Ptr<Entity> a = new Entity("a");
    a->addChild(new Entity("a1"))->addChild(new Entity("a11"))->addChild(new Entity("a111"));
    const Ptr<Entity> c = new Entity("c");
    m_root->addChild(a.get());
    m_root->addChild(c.get());
    ecs::flushEntityEvents();
    EXPECT_EQ(listed(), (Journal{"root", "a", "a1", "a11", "a111", "c"}));

    // The second argument is the sibling to insert in front of. In the list b belongs behind a111,
    // the last entity of a's subtree, not directly behind a.
    m_root->addChild(new Entity("b"), c.get());
    ecs::flushEntityEvents();
    EXPECT_EQ(listed(), (Journal{"root", "a", "a1", "a11", "a111", "b", "c"}));

    a->detachFromParent();
    ecs::flushEntityEvents();
    // The manager was given a pointer to this local, so it must be taken off before the test
    // returns.
    ecs::host::getEntityHierarchyManager().removeListener(&ear);
    EXPECT_EQ(listed(), (Journal{"root", "b", "c"}));
    // A subtree joins from the top down and leaves from the bottom up, so a111 goes first and a
    // last. The root has no line because it was listed before the ear was added.
    EXPECT_EQ(ear.heard, (Journal{"+a", "+a1", "+a11", "+a111", "+c", "+b", "-a111", "-a11", "-a1", "-a"}));
}

TEST_F(EntityEventTest, HierarchyListStaysInPreOrderThroughManyInsertionsAtOnePlace) {
    // Each new entity goes right after "a", in front of the one before it: the gap between two listed
    // neighbours halves every time, until the keys around must be spread out.
    const Ptr<Entity> a = new Entity("a");
    const Ptr<Entity> c = new Entity("c");
    m_root->addChild(a.get());
    m_root->addChild(c.get());
    ecs::flushEntityEvents();
    Journal expected{"root", "a", "c"};
    Entity* front = c.get();
    for (int i = 0; i < 100; ++i) {
        const std::string name = "x" + std::to_string(i);
        // Becomes the sibling that the next entity is put in front of, which keeps the insertions
        // at one place.
        front = m_root->addChild(new Entity(name), front);
        // Index 2 is the place right behind "root" and "a", so the newest name pushes the earlier
        // ones back.
        expected.insert(expected.begin() + 2, name);
        // The first 70 join one flush each, the rest ten to a flush.
        if (i < 70 || i % 10 == 9) {
            ecs::flushEntityEvents();
        }
    }
    ecs::flushEntityEvents();
    EXPECT_EQ(listed(), expected);

    // By now this is x99, the entity right behind "a", so the expected list loses its index 2.
    front->detachFromParent();
    ecs::flushEntityEvents();
    expected.erase(expected.begin() + 2);
    EXPECT_EQ(listed(), expected);
}

/// Links its prepared children under its entity when it attaches, as a component that builds a subtree
/// from data does.
class SubtreeBuilder : public ecs::Component {
public:
    explicit SubtreeBuilder(std::vector<Ptr<Entity>> children) : m_children(std::move(children)) {}
    void onAttach() override {
        for (const Ptr<Entity>& child : m_children) {
            // Linking from within the attach step queues the child's own attach, so it gets listed
            // later than entities that were already waiting.
            getEntity()->addChild(child.get());
        }
        // Lets go of the builder's references once the tree has the children, and makes a second
        // attach add nothing.
        m_children.clear();
    }

private:
    std::vector<Ptr<Entity>> m_children;
};

/// An entity named `name` whose attach step links `children` under it.
Ptr<Entity> growing(const std::string& name, std::vector<Ptr<Entity>> children) {
    Ptr<Entity> entity = new Entity(name);
    // The children stay inside the builder until the attach step, so the tree shows the entity as
    // a leaf before the flush.
    entity->addComponent(new SubtreeBuilder(std::move(children)));
    return entity;
}

TEST_F(EntityEventTest, HierarchyListStaysInPreOrderWhenAttachStepsAddChildren) {
    // page -> [p -> [a -> [a1], b], q], where p's attach adds a and b, and a's attach adds a1: q attaches
    // before a and b are listed.
    const Ptr<Entity> page = new Entity("page");
    page->addChild(growing("p", {growing("a", {new Entity("a1")}), new Entity("b")}).get());
    page->addChild(new Entity("q"));
    attach(m_root.get(), page.get());
    // Although q was listed early, a, a1 and b must end up in front of it, because p comes before
    // q.
    EXPECT_EQ(listed(), (Journal{"root", "page", "p", "a", "a1", "b", "q"}));

    // The same in front of a listed sibling, under a parent that is not the last one listed.
    m_root->addChild(new Entity("tail"));
    ecs::flushEntityEvents();
    // Now r itself goes in front of q, and its descendants arrive step by step: c and d from r's
    // attach, then c1 and c2 from c's. They have to land between r and q, with "tail" still behind
    // the whole page.
    page->addChild(growing("r", {growing("c", {new Entity("c1"), new Entity("c2")}), new Entity("d")}).get(),
                   page->findEntityByName("q"));
    ecs::flushEntityEvents();
    EXPECT_EQ(listed(),
              (Journal{"root", "page", "p", "a", "a1", "b", "r", "c", "c1", "c2", "d", "q", "tail"}));
}

} // namespace
