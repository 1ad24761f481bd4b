/*
 * Checks how the ecs::Animation component reads its document, binds targets to the entities below
 * it and plays actions. The fixture registers an AnimationSystem, and frame() calls that system's
 * logic update directly, which moves the playing actions on and writes their values to the bound
 * entities. Attach and detach make and remove the targets when the entity events are flushed, so
 * attach() always flushes. One document, moving "kart" in a straight line, serves all the tests.
 */
#include "ecs/SceneSupport.h"

#include <ecs/AnimationSystem.h>
#include <ecs/Entity.h>
#include <ecs/EntityEventQueue.h>
#include <ecs/Host.h>
#include <ecs/ResourceScope.h>
#include <ecs/animation/Animation.h>
#include <ecs/animation/AnimationJSON.h>
#include <ecs/animation/EntityTarget.h>
#include <gtest/gtest.h>
#include <lang/Ptr.h>
#include <math/Transform.h>
#include <string>
#include <util/JSON.h>

namespace {

using ecs::Animation;
using ecs::Entity;
using lang::Ptr;
using math::float2;
namespace animation = ecs::animation;

/// The action "drive": "kart" moves linearly from (0, 0) to (4, 8) in 2 seconds.
util::JSON driveDocument() {
    // A keyframe is the time followed by the value, so after 0.5 of the 2 seconds a quarter of the
    // way is done: (1, 2).
    util::JSON document;
    document.parse(R"({"version": "0.8", "actions": {"drive": {"clips": {"c": {"targets": {"kart": {
        "translation": {"type": "LinearFloat2", "keyframes": [[0, [0, 0]], [2, [4, 8]]]}}}}}}}})");
    return document;
}

float2 translationOf(const Entity* entity) {
    return entity->getTransform().getTranslation();
}

/// A scene with an animation system; "holder" carries the animation component above the animated entities.
class AnimationComponentTest : public test::SceneTest {
protected:
    void addSystems() override {
        SceneTest::addSystems();
        // The fixture keeps its own Ptr as well as registering the system, so that frame() can
        // call it without a lookup.
        m_system = new ecs::AnimationSystem;
        ecs::host::addSystem(ecs::AnimationSystem::TYPE, m_system.get());
    }

    /// A detached "holder" with a component that was given the drive document while detached.
    void build() {
        m_holder = new Entity("holder");
        m_animation = new Animation;
        // Deserializing comes before the component has an entity, so no resource scope can be
        // found above it and the document has to wait for the attach.
        m_animation->deserialize(driveDocument());
        m_holder->addComponent(m_animation.get());
    }

    void attach(Entity* entity, Entity* parent) {
        parent->addChild(entity);
        // The component learns of new entities in this flush; without it the targets would not be
        // bound yet.
        ecs::flushEntityEvents();
    }

    void frame(float dt) { m_system->call(ecs::System::UPDATE_LOGIC, dt); }

    const animation::EntityTarget* target(const std::string& name) const {
        // The result is null when no target has that name. The cast relies on the component making
        // its targets as EntityTarget.
        return static_cast<const animation::EntityTarget*>(m_animation->animations.findTarget(name));
    }

    Ptr<ecs::AnimationSystem> m_system;
    Ptr<Entity> m_holder;
    Ptr<Animation> m_animation;
};

TEST_F(AnimationComponentTest, ADocumentIsReadAtOnceUnderAScopeAndElseAtAttach) {
    // This tree is never attached to the scene, so a ResourceScope above the holder is enough for
    // reading at once.
    const Ptr<Entity> scoped = new Entity("scoped");
    scoped->addComponent(new ecs::ResourceScope);
    const Ptr<Entity> holder = new Entity("holder");
    scoped->addChild(holder.get());
    const Ptr<Animation> under = new Animation;
    // The component must sit under the scope before deserialize() is called, the reverse of the
    // order in build().
    holder->addComponent(under.get());
    under->deserialize(driveDocument());
    EXPECT_NE(under->animations.findAction("drive"), nullptr) << "read in deserialize";
    EXPECT_FALSE(animation::isResourcesAvailable()) << "no resolver is left behind";

    build();
    EXPECT_EQ(m_animation->animations.findAction("drive"), nullptr) << "kept for the attach";
    attach(m_holder.get(), m_root.get());
    EXPECT_NE(m_animation->animations.findAction("drive"), nullptr) << "read at attach";
    EXPECT_FALSE(animation::isResourcesAvailable());
}

TEST_F(AnimationComponentTest, EachFrameAdvancesAndWritesTheActions) {
    build();
    const Ptr<Entity> kart = new Entity("kart");
    m_holder->addChild(kart.get());
    attach(m_holder.get(), m_root.get());
    ASSERT_NE(m_animation->animations.playAction("drive", animation::PLAYBACK_TO_END), nullptr);
    frame(0.5f);
    // A quarter of the way from (0, 0) to (4, 8).
    EXPECT_EQ(translationOf(kart.get()), float2(1.0f, 2.0f));
    util::JSON written = m_animation->serialize();
    EXPECT_EQ(written["actions"]["drive"]["clips"]["c"]["targets"]["kart"]["translation"]["type"].getString(),
              "LinearFloat2");
}

TEST_F(AnimationComponentTest, EntitiesOfOneNameShareATargetBoundToTheLastAttached) {
    build();
    attach(m_holder.get(), m_root.get());
    const Ptr<Entity> first = new Entity("kart");
    const Ptr<Entity> second = new Entity("kart");
    const Ptr<Entity> unnamed = new Entity("");
    attach(first.get(), m_holder.get());
    attach(second.get(), m_holder.get());
    attach(unnamed.get(), m_holder.get());
    // The target list is counted by hand because findTarget() could not reveal a second target of
    // the same name.
    std::size_t named = 0;
    for (const auto& held : m_animation->animations.targets())
        named += held->name() == "kart";
    EXPECT_EQ(named, 1u);
    ASSERT_NE(target("kart"), nullptr);
    // The later attach takes the target over, so of the two entities only the second moves below.
    EXPECT_EQ(target("kart")->entity(), second.get());
    EXPECT_EQ(target(""), nullptr) << "an unnamed entity gets nothing";

    m_animation->animations.playAction("drive", animation::PLAYBACK_TO_END);
    frame(1.0f);
    EXPECT_EQ(translationOf(second.get()), float2(2.0f, 4.0f));
    EXPECT_EQ(translationOf(first.get()), float2(0.0f, 0.0f));
    EXPECT_EQ(translationOf(unnamed.get()), float2(0.0f, 0.0f));

    // The first entity is not the one bound, yet its going removes the shared target, since target
    // and entity are matched by name.
    first->detachFromParent();
    ecs::flushEntityEvents();
    EXPECT_EQ(target("kart"), nullptr) << "detaching either removes the target";
}

TEST_F(AnimationComponentTest, AttachingAgainRebuildsTheTargetsAndWritesWhatPlays) {
    build();
    const Ptr<Entity> kart = new Entity("kart");
    m_holder->addChild(kart.get());
    attach(m_holder.get(), m_root.get());
    // A looping action does not end by itself, so it is still active after the holder is detached
    // and attached again.
    m_animation->animations.playAction("drive", animation::PLAYBACK_LOOP);
    frame(1.0f);

    m_holder->detachFromParent();
    ecs::flushEntityEvents();
    // Detaching clears the targets but leaves the control playing, which is why the next attach
    // has something to write.
    EXPECT_TRUE(m_animation->animations.targets().empty());
    EXPECT_NE(m_animation->animations.findActiveControl("drive"), nullptr) << "the action still plays";

    // Moved off the path on purpose, so that the value checked below can come only from the
    // animation.
    kart->setTranslation({-1.0f, -1.0f});
    attach(m_holder.get(), m_root.get());
    ASSERT_NE(target("kart"), nullptr);
    EXPECT_EQ(target("kart")->entity(), kart.get());
    // No frame runs after the attach: at 1 of 2 seconds the position is half of (4, 8).
    EXPECT_EQ(translationOf(kart.get()), float2(2.0f, 4.0f)) << "the playing action is written at once";
}

} // namespace
