/*
 * Checks what the default apply handlers write from timelines into an entity's transform and
 * sprite component, and what happens when a handler refuses a timeline or none is found. The
 * helpers build timelines with one keyframe, play() puts them into a clip for "kart" and starts
 * it, and starting already writes the values at time 0, so many tests read the entity straight
 * after play(). Tests that need a later time call update() to move it and then apply() to write.
 * Refusals show up as log lines, so those tests create their LogCapture before they play.
 */
#include "support/LogCapture.h"

#include <cmath>
#include <cstdint>
#include <ecs/Entity.h>
#include <ecs/Sprite.h>
#include <ecs/animation/Clip.h>
#include <ecs/animation/Control.h>
#include <ecs/animation/EntityTarget.h>
#include <ecs/animation/Interface.h>
#include <ecs/animation/TimelineCurve.h>
#include <ecs/animation/TimelineDiscrete.h>
#include <game/Sprite.h>
#include <gtest/gtest.h>
#include <lang/Log.h>
#include <lang/Ptr.h>
#include <math/Transform.h>
#include <string>
#include <vector>

namespace {

using ecs::animation::APPLY_FRAME;
using ecs::animation::APPLY_SEEK;
using ecs::animation::ApplyEvent;
using ecs::animation::Clip;
using ecs::animation::Control;
using ecs::animation::EntityTarget;
using ecs::animation::Interface;
using ecs::animation::PLAYBACK_TO_END;
using ecs::animation::StateBase;
using ecs::animation::TimelineBase;
using ecs::animation::TimelineCurve;
using ecs::animation::TimelineDiscrete;
using lang::Ptr;
using math::float2;

// The cosine of this float is not exactly zero, so turned axes are compared through expectNear()
// and not with ==.
constexpr float QUARTER_TURN = 1.57079632679f;

/// A timeline of `usage` holding `value` from time 0 on.
template <class T>
Ptr<TimelineBase> constantCurve(const std::string& usage, const T& value) {
    Ptr<TimelineCurve<T>> curve = TimelineCurve<T>::make();
    curve->setUsage(usage);
    // With a single keyframe there is nothing to interpolate, so no evaluator is chosen here.
    curve->addKeyframe({0.0f, value, T{}});
    return curve;
}

// The discrete counterpart, for values that have no in-between such as sprite pointers and
// strings. It also serves to hand a usage a type that its handler does not take.
template <class T>
Ptr<TimelineBase> constantSteps(const std::string& usage, const T& value) {
    Ptr<TimelineDiscrete<T>> steps = TimelineDiscrete<T>::make();
    steps->setUsage(usage);
    steps->addKeyframe({0.0f, value});
    return steps;
}

// The length of a matrix column is the scale along that axis and its direction is the rotation. A
// quarter turn with scale (2, 3) gives (0, 2) for column 0 and (-3, 0) for column 1.
float2 axisOf(const math::Transform& transform, int column) {
    return {transform.matrix(0, column), transform.matrix(1, column)};
}

void expectNear(const float2& actual, const float2& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
}

/// An entity "kart" with a sprite, animated through an interface with the default handlers.
class EntityTargetTest : public testing::Test {
protected:
    EntityTargetTest() {
        EntityTarget::setupDefaultApplyHandlers(m_handlers);
        m_kart->addComponent(m_sprite.get());
        m_target = new EntityTarget(m_kart.get(), &m_handlers);
        m_animations.addTarget(m_target.get());
    }

    /// Plays an action named `name` of the given timelines for "kart", started now.
    Control* play(const std::vector<Ptr<TimelineBase>>& timelines, const std::string& name = "action") {
        const Ptr<Clip> clip = new Clip;
        for (const Ptr<TimelineBase>& timeline : timelines)
            clip->addTimeline("kart", timeline.get());
        // Adding under a name already in use replaces the old clips, so repeated calls with the
        // default name play one set of timelines at a time. Another name leaves the earlier action
        // active, and the one started last writes.
        m_animations.addAction(name, clip.get());
        return m_animations.playAction(name, PLAYBACK_TO_END);
    }

    // Builds on a fresh transform, so nothing that an earlier play() wrote carries over into the
    // next case.
    void setTransform(float angle, const float2& scale) {
        math::Transform transform;
        transform.setRotation(angle);
        transform.setScale(scale);
        m_kart->setTransform(transform);
    }

    Ptr<ecs::Entity> m_kart = new ecs::Entity("kart");
    Ptr<ecs::Sprite> m_sprite = new ecs::Sprite;
    // The target points to this table, so it is declared before m_target and m_animations and
    // destroyed after them.
    std::vector<EntityTarget::ApplyHandler> m_handlers;
    Ptr<EntityTarget> m_target;
    Interface m_animations;
};

// The value is clamped to 0..1, multiplied by 255 and cut off: 0.5 gives 127.5 and so 127, while
// 2.0 ends at 255. NaN has its own case because it fails ordinary comparisons and could slip
// through a clamp.
TEST_F(EntityTargetTest, AlphaReplacesOnlyTheAlphaByte) {
    struct Case {
        float alpha;
        std::uint32_t byte;
    };
    for (const Case c : {Case{0.5f, 127}, Case{-1.0f, 0}, Case{2.0f, 255}, Case{1.0f, 255}, Case{NAN, 0}}) {
        // Alpha 0x80 is 128, which no case expects, so a handler that writes nothing fails them
        // all.
        m_sprite->setColor(0x80123456u);
        play({constantCurve("alpha", c.alpha)});
        EXPECT_EQ(m_sprite->color(), (c.byte << 24) | 0x123456u) << "alpha " << c.alpha;
    }
}

// The matrix holds rotation and scale together, so writing one means recovering the other from the
// axes: their lengths for a rotation, their directions for a scale.
TEST_F(EntityTargetTest, RotationKeepsTheScaleAndScaleKeepsTheRotation) {
    setTransform(0.0f, {2.0f, 2.0f});
    play({constantCurve("rotation", QUARTER_TURN)});
    expectNear(axisOf(m_kart->getTransform(), 0), {0.0f, 2.0f}, "x axis turned onto y, length 2 kept");
    expectNear(axisOf(m_kart->getTransform(), 1), {-2.0f, 0.0f}, "y axis");

    setTransform(QUARTER_TURN, {1.0f, 1.0f});
    play({constantCurve("scale", float2(2.0f, 3.0f))});
    expectNear(axisOf(m_kart->getTransform(), 0), {0.0f, 2.0f}, "rotation kept, length 2");
    expectNear(axisOf(m_kart->getTransform(), 1), {-3.0f, 0.0f}, "rotation kept, length 3");
}

TEST_F(EntityTargetTest, RotationAndScaleInOnePassBothHoldInEitherOrder) {
    for (bool rotationFirst : {true, false}) {
        // Resets the result of the first order, which would otherwise let the second pass without
        // writing.
        setTransform(0.0f, {1.0f, 1.0f});
        const Ptr<TimelineBase> rotation = constantCurve("rotation", QUARTER_TURN);
        const Ptr<TimelineBase> scale = constantCurve("scale", float2(2.0f, 3.0f));
        play(rotationFirst ? std::vector<Ptr<TimelineBase>>{rotation, scale}
                           : std::vector<Ptr<TimelineBase>>{scale, rotation},
             rotationFirst ? "rotation first" : "scale first");
        expectNear(axisOf(m_kart->getTransform(), 0), {0.0f, 2.0f},
                   rotationFirst ? "rotation first" : "scale first");
        expectNear(axisOf(m_kart->getTransform(), 1), {-3.0f, 0.0f},
                   rotationFirst ? "rotation first" : "scale first");
    }
}

// At scale zero both axes are (0, 0) and the quarter turn can no longer be read from the matrix.
// Growing again therefore falls back to the unrotated axes instead of dividing by a zero length.
TEST_F(EntityTargetTest, AScaleThatStartsAtZeroGrows) {
    setTransform(QUARTER_TURN, {1.0f, 1.0f});
    Ptr<TimelineCurve<float2>> grow = TimelineCurve<float2>::make();
    grow->setUsage("scale");
    // Linear evaluation makes the value halfway between 0 and 2 exactly 1, which the checks at
    // time 0.5 rely on.
    grow->setEvaluator(&TimelineCurve<float2>::getValueLinear);
    grow->addKeyframe({0.0f, {0.0f, 0.0f}, {}});
    grow->addKeyframe({1.0f, {2.0f, 2.0f}, {}});
    play({grow});
    expectNear(axisOf(m_kart->getTransform(), 0), {0.0f, 0.0f}, "scaled to nothing");
    m_animations.update(0.5f);
    m_animations.apply(APPLY_FRAME);
    expectNear(axisOf(m_kart->getTransform(), 0), {1.0f, 0.0f}, "x axis back, unrotated");
    expectNear(axisOf(m_kart->getTransform(), 1), {0.0f, 1.0f}, "y axis back, unrotated");

    // One axis at zero takes its direction from the other.
    math::Transform flat;
    flat.setRotation(QUARTER_TURN);
    // The x axis becomes (0, 0) while the y axis stays (-1, 0). Turning y back by a quarter gives
    // the direction (0, 1) for x, and scale 2 makes it (0, 2).
    flat.setScale({0.0f, 1.0f});
    m_kart->setTransform(flat);
    play({constantCurve("scale", float2(2.0f, 3.0f))}, "from one axis");
    expectNear(axisOf(m_kart->getTransform(), 0), {0.0f, 2.0f}, "x axis from the rotated y axis");
    expectNear(axisOf(m_kart->getTransform(), 1), {-3.0f, 0.0f}, "y axis");
}

TEST_F(EntityTargetTest, TranslationReplacesXAndYAndKeepsZ) {
    math::Transform placed;
    // Row 2 of column 3 is the z translation, which a two-component curve has no value for.
    placed.matrix(2, 3) = 7.0f;
    m_kart->setTransform(placed);
    play({constantCurve("translation", float2(3.0f, 4.0f))});
    EXPECT_EQ(m_kart->getTransform().getTranslation(), float2(3.0f, 4.0f));
    EXPECT_EQ(m_kart->getTransform().matrix(2, 3), 7.0f);
}

TEST_F(EntityTargetTest, SpriteShowsTheKeyframesSprite) {
    const Ptr<game::Sprite> flag =
        new game::Sprite(nullptr, "flag", 0, 0, 4, 4, 0, 0, game::Sprite::ROTATION_NONE);
    play({constantSteps<game::Sprite*>("sprite", flag.get())});
    // Compares addresses: the component has to show this very sprite object.
    EXPECT_EQ(m_sprite->getSprite(), flag.get());
}

TEST_F(EntityTargetTest, ATimelineOfTheWrongTypeForItsUsageWritesNothing) {
    support::LogCapture log;
    m_sprite->setColor(0xFF000000u);
    const math::Transform before = m_kart->getTransform();
    // Each usage here has a default handler, so it is the value type alone that prevents the
    // write.
    play({constantSteps<int>("sprite", 3), constantSteps<int>("alpha", 0), constantCurve("translation", 5.0f),
          constantSteps<std::string>("rotation", "x")});
    EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "animation",
                        "Usage 'sprite' of timeline type 'DiscreteInt' is no longer supported\n"),
              1)
        << "written once, at the start";
    EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "animation",
                        "Usage 'translation' of timeline type 'CurveFloat' is not supported\n"),
              1);
    EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "animation",
                        "Usage 'alpha' of timeline type 'DiscreteInt' is not supported\n"),
              1);
    // An int 0 taken as alpha would have cleared the top byte, so the opaque colour proves that it
    // was refused.
    EXPECT_EQ(m_sprite->color(), 0xFF000000u);
    EXPECT_EQ(m_kart->getTransform(), before);
}

TEST_F(EntityTargetTest, AnEventTimelineIsKeptButNeverCalled) {
    support::LogCapture log;
    const Ptr<TimelineDiscrete<std::string>> events = TimelineDiscrete<std::string>::make();
    events->setUsage("event");
    events->addKeyframe({0.0f, "boom"});
    events->addKeyframe({1.0f, "bang"});
    Control* fire = play({events}, "fireworks");
    const std::string warning =
        "EntityTarget::handleApplyEvent() - Usage 'event' of action 'fireworks' is not applied.\n";
    // The number of warnings at the start is left open, so the later checks compare against this
    // count.
    const int atStart = log.count(lang::log::PRIORITY_WARNING, "animation", warning);
    EXPECT_GE(atStart, 1);
    EXPECT_EQ(log.records.size(), static_cast<std::size_t>(atStart)) << "nothing but the warning";

    m_animations.update(0.5f);
    m_animations.apply(APPLY_FRAME);
    EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "animation", warning), atStart)
        << "no new keyframe, no apply";
    // This step reaches time 1.0, where the second keyframe lies, so the timeline is applied
    // again.
    m_animations.update(0.5f);
    m_animations.apply(APPLY_FRAME);
    EXPECT_GT(log.count(lang::log::PRIORITY_WARNING, "animation", warning), atStart) << "each apply warns";
    EXPECT_EQ(fire->getStates(m_target.get())->size(), 1u) << "the timeline plays, it is only not applied";
}

TEST_F(EntityTargetTest, AUsageWithoutHandlerIsNotPlayed) {
    support::LogCapture log;
    Control* wobble = play({constantCurve("wobble", 1.0f)}, "wobbly");
    EXPECT_EQ(
        log.count(lang::log::PRIORITY_WARNING, "",
                  "EntityTarget::findApplyHandler( 'wobble' ) - No apply handler found for usage 'wobble'."),
        1);
    EXPECT_EQ(
        log.count(lang::log::PRIORITY_WARNING, "animation",
                  "EntityTarget::startControl( 'wobbly' ) - No ApplyDelegate found for usage 'wobble'."),
        1);
    // The control itself exists, but its only timeline was dropped, so it holds no states for the
    // target.
    EXPECT_EQ(wobble->getStates(m_target.get()), nullptr);
    EXPECT_TRUE(m_target->applyCallbacks().empty());
}

TEST_F(EntityTargetTest, OwnHandlersComeBeforeTheSharedTable) {
    static int calls;
    // The counter is static because a lambda must capture nothing to convert to a plain function
    // pointer. It is reset here since it would keep its value if the test ran again in the same
    // process.
    calls = 0;
    void (*count)(ApplyEvent, ecs::Entity*, StateBase*) = [](ApplyEvent, ecs::Entity*, StateBase*) {
        ++calls;
    };
    // Has to come before play(), because handlers are looked up when the control starts. The
    // default handler would turn the colour into 0x00000000, so an unchanged colour shows that it
    // was not called as well.
    m_target->addApplyHandler({"alpha", count});
    m_sprite->setColor(0xFF000000u);
    play({constantCurve("alpha", 0.0f)});
    EXPECT_GT(calls, 0);
    EXPECT_EQ(m_sprite->color(), 0xFF000000u);
}

TEST_F(EntityTargetTest, RebindingWritesIntoTheNewEntityAndAnUnboundTargetWritesNothing) {
    play({constantCurve("translation", float2(3.0f, 4.0f))});
    const Ptr<ecs::Entity> other = new ecs::Entity("bus");
    // The name changes to "bus" although the clip addresses "kart": the running states stay with
    // the target, and the new entity is written at once without an apply().
    m_target->setEntity(other.get());
    EXPECT_EQ(m_target->name(), "bus");
    EXPECT_EQ(other->getTransform().getTranslation(), float2(3.0f, 4.0f));

    // Unbinding keeps the last name, as there is no entity to take a new one from.
    m_target->setEntity(nullptr);
    EXPECT_EQ(m_target->entity(), nullptr);
    m_animations.apply(APPLY_SEEK); // writes nowhere
    EXPECT_EQ(m_target->name(), "bus");
}

} // namespace
