/*
 * Checks the lists of entities that ecs::TagSystem keeps for each tag while tags join, change and
 * leave. The fixture attaches entities with ecs::Tag components under the scene's root and flushes
 * the entity events before a list is read, whereas setTag() on a joined tag shows in the lists
 * without a flush. A second fixture leaves the system out, to check a tag that found nothing to
 * join.
 */
#include "SceneSupport.h"

#include <ecs/Tag.h>
#include <ecs/TagSystem.h>
#include <ecs/Transform.h>
#include <support/LogCapture.h>

namespace {

using ecs::Entity;
using lang::Ptr;
using Entities = std::vector<Entity*>;

class TagSystemTest : public test::SceneTest {
protected:
    /// An attached entity named `name` with a tag component for each of `tags`.
    Ptr<Entity> attachedWith(const std::string& name, std::initializer_list<const char*> tags) {
        Ptr<Entity> entity = new Entity(name);
        for (const char* tag : tags) {
            // Components keep the order of the tags, so the index given to tagOf() is the position
            // in this list. Duplicates and null go through unchanged.
            entity->addComponent(new ecs::Tag(tag));
        }
        m_root->addChild(entity.get());
        ecs::flushEntityEvents();
        return entity;
    }

    static ecs::Tag& tagOf(Entity* entity, std::size_t index = 0) {
        // Neither the index nor the type is checked: the component there must exist and be a Tag.
        // Removing a component moves the later ones down by one.
        return static_cast<ecs::Tag&>(*entity->components()[index]);
    }
};

TEST_F(TagSystemTest, ChangingATagMovesTheEntityAtOnce) {
    const Ptr<Entity> e = attachedWith("e", {"a"});
    EXPECT_EQ(m_tagSystem->getEntities("a"), (Entities{e.get()}));

    // No flush follows: the lists must be right as soon as setTag() returns.
    tagOf(e.get()).setTag("b");
    EXPECT_TRUE(m_tagSystem->getEntities("a").empty());
    EXPECT_EQ(m_tagSystem->getEntities("b"), (Entities{e.get()}));

    e->detachFromParent();
    ecs::flushEntityEvents();
    EXPECT_TRUE(m_tagSystem->getEntities("b").empty());
    EXPECT_TRUE(m_tagSystem->components().empty());
}

TEST_F(TagSystemTest, ListsAnEntityOnceUnderEachTagItCarries) {
    const Ptr<Entity> e = attachedWith("e", {"a", "a", "b"});
    const Ptr<Entity> f = attachedWith("f", {"a"});
    EXPECT_EQ(m_tagSystem->getEntities("a"), (Entities{e.get(), f.get()}));
    EXPECT_EQ(m_tagSystem->getEntities("b"), (Entities{e.get()}));

    // Index 2 is "b", the one tag of its kind on this entity, so the entity leaves that list.
    e->removeComponent(e->components()[2].get());
    ecs::flushEntityEvents();
    EXPECT_EQ(m_tagSystem->getEntities("a"), (Entities{e.get(), f.get()})) << "e still carries a";
    EXPECT_TRUE(m_tagSystem->getEntities("b").empty());

    // One of the two "a" tags goes. The other moves to index 0, and changing it to "c" below
    // finally takes the entity out of the list for "a".
    e->removeComponent(e->components()[0].get());
    ecs::flushEntityEvents();
    EXPECT_EQ(m_tagSystem->getEntities("a"), (Entities{e.get(), f.get()})) << "and still does";
    tagOf(e.get()).setTag("c");
    EXPECT_EQ(m_tagSystem->getEntities("a"), (Entities{f.get()}));
    EXPECT_EQ(m_tagSystem->getEntities("c"), (Entities{e.get()}));
}

TEST_F(TagSystemTest, ListsKeepTheOrderOfArrivalWhateverLeaves) {
    // The Ptrs keep e2 alive after it is detached, so it can be added again at the end.
    std::vector<Ptr<Entity>> entities;
    for (const char* name : {"e0", "e1", "e2", "e3", "e4"}) {
        entities.push_back(attachedWith(name, {"x", "y"}));
    }
    const auto names = [this](const char* tag) {
        std::vector<std::string> listed;
        for (const Entity* entity : m_tagSystem->getEntities(tag)) {
            listed.push_back(entity->name());
        }
        return listed;
    };
    entities[2]->detachFromParent();
    // Index 1 is the "y" tag, so e0 leaves that list and stays in the one for "x".
    entities[0]->removeComponent(entities[0]->components()[1].get());
    ecs::flushEntityEvents();
    EXPECT_EQ(names("x"), (std::vector<std::string>{"e0", "e1", "e3", "e4"}));
    EXPECT_EQ(names("y"), (std::vector<std::string>{"e1", "e3", "e4"}));

    // Going from "x" to "z" and back counts as a new arrival, which puts e1 behind e4.
    tagOf(entities[1].get()).setTag("z");
    tagOf(entities[1].get()).setTag("x");
    // The "y" tag of e3 becomes a second "x". As e3 is listed there through its first tag, it
    // keeps its place and only leaves the list for "y".
    tagOf(entities[3].get(), 1).setTag("x");
    EXPECT_EQ(names("x"), (std::vector<std::string>{"e0", "e3", "e4", "e1"})) << "e3 stays where it was";
    EXPECT_EQ(names("y"), (std::vector<std::string>{"e1", "e4"}));
    EXPECT_TRUE(names("z").empty());

    m_root->addChild(entities[2].get());
    ecs::flushEntityEvents();
    EXPECT_EQ(names("x"), (std::vector<std::string>{"e0", "e3", "e4", "e1", "e2"}));
    EXPECT_EQ(names("y"), (std::vector<std::string>{"e1", "e4", "e2"}));
}

TEST_F(TagSystemTest, ListOfAnUnusedTagIsTheOneThatFillsLater) {
    // The reference is taken before an entity carries the tag and read again after other tags have
    // joined, so the system must hand out a list that stays in place.
    const Entities& heroes = m_tagSystem->getEntities("hero");
    EXPECT_TRUE(heroes.empty());
    const Ptr<Entity> untagged = attachedWith("untagged", {nullptr});
    const Ptr<Entity> hero = attachedWith("hero", {"hero"});
    EXPECT_EQ(heroes, (Entities{hero.get()}));
    EXPECT_EQ(m_tagSystem->components().size(), 2u) << "a tag component without a tag joins all the same";
}

TEST_F(TagSystemTest, OtherComponentTypesAreRefusedWithAWarning) {
    support::LogCapture log;
    const Ptr<ecs::Transform> transform = new ecs::Transform;
    // Calls the system directly, past the usual joining by attach. The later remove() warns too,
    // although the component was never taken in.
    m_tagSystem->add(transform.get());
    m_tagSystem->remove(transform.get());
    EXPECT_TRUE(m_tagSystem->components().empty());
    EXPECT_EQ(
        log.count(lang::log::PRIORITY_WARNING, "TagSystem",
                  "Trying to add Component type of ecs::Transform to TagSystem. Only Tags are supported"),
        1);
    EXPECT_EQ(
        log.count(
            lang::log::PRIORITY_WARNING, "TagSystem",
            "Trying to remove Component type of ecs::Transform from TagSystem. Only Tags are supported"),
        1);
}

// Leaves out the tag system, so a tag that attaches here logs a warning and stays unjoined.
class UnjoinedTagTest : public TagSystemTest {
protected:
    void addSystems() override {} // no tag system when the scene attaches
};

TEST_F(UnjoinedTagTest, TagThatNeverJoinedStaysOutOfALaterSystem) {
    support::LogCapture log;
    const Ptr<Entity> e = attachedWith("e", {"a"});
    EXPECT_EQ(
        log.count(lang::log::PRIORITY_WARNING, "Component", "Failed to attach to system \"ecs::TagSystem\""),
        1);

    // This system exists but the tag never joined it, so setTag() must not enter the entity here.
    const Ptr<ecs::TagSystem> late = new ecs::TagSystem;
    tagOf(e.get()).setTag("b");
    EXPECT_TRUE(late->getEntities("b").empty()) << "it would never leave the list when its entity goes";
    EXPECT_TRUE(late->components().empty());
}

} // namespace
