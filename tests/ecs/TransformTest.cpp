/*
 * Checks two duties of ecs::Transform: announcing depth changes and computing world transforms.
 * The fixture records each transform announced by the depth event, and the tests compare that
 * record after a change. For the world transforms they move entities, run updateWorldTransforms()
 * and read both the results and the number of transforms the pass computed. World values are those
 * of the last pass, so a pass must run before they are read.
 */
#include "SceneSupport.h"

#include <cstddef>
#include <ecs/EntityEventQueue.h>
#include <ecs/Transform.h>
#include <functional>
#include <lang/Event.h>

namespace {

using ecs::Entity;
using lang::Ptr;

math::Transform translated(float x, float y, float z = 0) {
    math::Transform transform;
    transform.matrix.setTranslation({x, y, z});
    return transform;
}

class TransformTest : public test::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // The listener is not tied to one transform, so comparing the record with a single pointer
        // also shows that no other transform spoke.
        m_link = lang::event::listen(ecs::Transform::EVENT_TRANSFORM_Z_CHANGED,
                                     [this](ecs::Transform* transform) { m_changed.push_back(transform); });
    }

    Ptr<lang::event::Link> m_link;
    std::vector<ecs::Transform*> m_changed;
};

TEST_F(TransformTest, DepthEventOnAttachAndOnlyWhenZChanges) {
    const Ptr<Entity> e = new Entity;
    auto* transform = new ecs::Transform;
    e->addComponent(transform);
    // Sets z to 5 before the attach, so (3, 4, 5) later leaves the depth as it is and (3, 4, 6)
    // changes it.
    transform->setLocal(translated(0, 0, 5));
    EXPECT_TRUE(m_changed.empty()) << "a detached transform is quiet";

    m_root->addChild(e.get());
    ecs::flushEntityEvents();
    EXPECT_EQ(m_changed, (std::vector<ecs::Transform*>{transform})) << "attaching always announces";

    m_changed.clear();
    transform->setLocal(translated(3, 4, 5));
    EXPECT_TRUE(m_changed.empty()) << "x and y only";
    transform->setLocal(translated(3, 4, 6));
    EXPECT_EQ(m_changed, (std::vector<ecs::Transform*>{transform}));
}

// On an attached tree, a pass computes again only the subtrees of the transforms moved since the last pass,
// unless the tree's links or transform components changed or the last pass started elsewhere.
TEST_F(TransformTest, APassComputesOnlyWhatMovedSinceTheLastOne) {
    Entity* parent = m_root->addChild(new Entity("parent"));
    parent->setTransform(translated(10, 0));
    const Ptr<Entity> child = parent->addChild(new Entity("child")); // held while detached below
    child->setTransform(translated(1, 2));
    Entity* other = m_root->addChild(new Entity("other"));
    other->setTransform(translated(0, 5));
    ecs::flushEntityEvents();
    ecs::Transform::updateWorldTransforms(m_root.get());
    // The three are parent, child and other; the root has no transform and is not counted.
    ASSERT_EQ(ecs::Transform::lastPassComputed(), 3u);

    // The rows run in order on one tree, each starting from what the one before left behind, so
    // they cannot be reordered freely. The number is how many transforms the pass computes.
    const struct {
        const char* what;
        std::function<void()> change;
        std::size_t computed;
    } cases[] = {
        {"nothing changed", [] {}, 0},
        {"a leaf moved", [&] { child->setTransform(translated(2, 2)); }, 1},
        {"a parent moved: its subtree", [&] { parent->setTransform(translated(20, 0)); }, 2},
        {"the last pass started elsewhere: the whole tree",
         [&] { ecs::Transform::updateWorldTransforms(other); }, 3},
        {"an entity linked: the whole tree",
         [&] {
             // The new entity has no transform, so the count stays at 3, but the new link makes
             // the pass go over the whole tree.
             m_root->addChild(new Entity("plain"));
             ecs::flushEntityEvents();
         },
         3},
        {"a transform removed: the whole tree",
         [&] {
             // Only parent and other still have a transform, hence 2. The child then takes the
             // parent's world transform as its own.
             child->removeComponent(child->transformComponent());
             ecs::flushEntityEvents();
         },
         2},
        {"a transform given: the whole tree", [&] { child->setTransform(translated(3, 3)); }, 3},
        {"moved between detach and attach: the whole tree",
         [&] {
             child->detachFromParent();
             ecs::flushEntityEvents();
             // Moved while outside the tree, the child must still come out right once it is linked
             // again.
             child->setTransform(translated(4, 4));
             parent->addChild(child.get());
             ecs::flushEntityEvents();
         },
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        ecs::Transform::updateWorldTransforms(m_root.get());
        EXPECT_EQ(ecs::Transform::lastPassComputed(), c.computed);
        // Adding translations is enough because the parent neither scales nor rotates: a parent at
        // (20, 0) and a child at (2, 2) give (22, 2).
        EXPECT_EQ(child->getWorldTransform().matrix.getTranslation(),
                  parent->getTransform().matrix.getTranslation() +
                      child->getTransform().matrix.getTranslation());
        // Also holds when the pass skipped this entity, so skipped transforms must keep their
        // earlier result.
        EXPECT_EQ(other->getWorldTransform().matrix.getTranslation(), (math::float3{0, 5, 0}));
    }
}

// Uses no scene: the pass works on a detached tree as well.
TEST(TransformPass, WorldIsParentWorldTimesLocalAndPassesThroughPlainEntities) {
    const Ptr<Entity> root = new Entity("root");
    root->setTransform(translated(10, 0));
    Entity* plain = root->addChild(new Entity("plain"));
    Entity* leaf = plain->addChild(new Entity("leaf"));
    math::Transform scaled = translated(1, 2);
    // Scaling leaves the translation at (1, 2), and it will act on what lies below the leaf.
    scaled.setScale({2, 2});
    leaf->setTransform(scaled);
    Entity* below = leaf->addChild(new Entity("below"));
    below->setTransform(translated(1, 1, 3));

    EXPECT_EQ(below->getWorldTransform(), math::Transform()) << "identity before the first pass";
    ecs::Transform::updateWorldTransforms(root.get());

    EXPECT_EQ(plain->getWorldTransform().matrix, root->getWorldTransform().matrix);
    EXPECT_EQ(leaf->getWorldTransform().matrix.getTranslation(), (math::float3{11, 2, 0}));
    // The leaf is at (10 + 1, 0 + 2) = (11, 2) and scales by 2, so (1, 1) below it lands at (11 +
    // 2, 2 + 2) = (13, 4). The scale has no part in z, which stays 3.
    EXPECT_EQ(below->getWorldTransform().matrix.getTranslation(), (math::float3{13, 4, 3}));
    EXPECT_EQ(below->getWorldTransform().mode, math::Transform::MODE_3D);
    EXPECT_EQ(plain->getTransform(), math::Transform()) << "no transform of its own";

    const Ptr<Entity> lone = new Entity;
    EXPECT_EQ(lone->getWorldTransform(), math::Transform());
}

} // namespace
