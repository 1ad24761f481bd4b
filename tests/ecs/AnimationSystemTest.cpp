/*
 * Checks that a logic update of the animation system reaches its joined components in joining
 * order, and that attaching and detaching an entity makes its components join and leave. A small
 * component writes its steps to the shared journal, and the tests compare the journal with the
 * expected sequence. The first test adds components to the system directly; the second goes
 * through a scene, where the queued entity events must be flushed before a pass sees the change.
 */
#include "SceneSupport.h"

#include <ecs/AnimationSystem.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using ecs::AnimationSystem;
using lang::Ptr;
using test::journal;
using Journal = std::vector<std::string>;

/// Joins the animation system and writes each step it gets to the journal: "<label> <dt>".
class Animated : public ecs::Component {
public:
    explicit Animated(std::string label, AnimationSystem* joinOnStep = nullptr, Animated* joiner = nullptr)
        : m_label(std::move(label)), m_system(joinOnStep), m_joiner(joiner) {
        registerToSystem(AnimationSystem::TYPE);
        registerHandler(AnimationSystem::UPDATE, {this, &Animated::step});
    }

private:
    void step(float dt) {
        journal().push_back(m_label + " " + std::to_string(dt));
        if (m_system) {
            m_system->add(m_joiner);
            // Cleared after the first step, so the joiner is added once however many passes
            // follow.
            m_system = nullptr;
        }
    }

    std::string m_label;
    AnimationSystem* m_system;
    Animated* m_joiner;
};

TEST(AnimationSystemTest, TheLogicPassStepsEachJoinedComponentInJoiningOrder) {
    journal().clear();
    const Ptr<AnimationSystem> system = new AnimationSystem;
    system->call(ecs::System::UPDATE_LOGIC, 0.25f);
    EXPECT_TRUE(journal().empty());

    const Ptr<Animated> late = new Animated("late");
    const Ptr<Animated> first = new Animated("first", system.get(), late.get());
    const Ptr<Animated> second = new Animated("second");
    system->add(first.get());
    system->add(second.get());
    system->call(ecs::System::UPDATE_LOGIC, 0.25f);
    // "late" was added while "first" was being stepped, behind "second" in the list, so it comes
    // last in the same pass.
    EXPECT_EQ(journal(), (Journal{"first 0.250000", "second 0.250000", "late 0.250000"}))
        << "a component that joins during the pass is stepped in it";
    journal().clear();
    system->remove(first.get());
    system->remove(second.get());
    // "late" has to be removed too, since the step of "first" joined it.
    system->remove(late.get());
}

class AnimationSystemSceneTest : public test::SceneTest {
protected:
    void addSystems() override {
        SceneTest::addSystems();
        m_animations = new AnimationSystem;
        ecs::host::addSystem(AnimationSystem::TYPE, m_animations.get());
    }

    Ptr<AnimationSystem> m_animations;
};

TEST_F(AnimationSystemSceneTest, ComponentsAreSteppedWhileAttached) {
    const Ptr<ecs::Entity> entity = new ecs::Entity("kart");
    entity->addComponent(new Animated("wheel"));
    m_root->addChild(entity.get());
    ecs::flushEntityEvents();
    m_animations->call(ecs::System::UPDATE_LOGIC, 0.5f);
    entity->detachFromParent();
    // Without this flush the second pass would run before the queued detach was handled. The
    // journal must still hold the single step of the first pass.
    ecs::flushEntityEvents();
    m_animations->call(ecs::System::UPDATE_LOGIC, 0.5f);
    EXPECT_EQ(journal(), (Journal{"wheel 0.500000"}));
}

} // namespace
