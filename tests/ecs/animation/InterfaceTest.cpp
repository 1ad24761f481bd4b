/*
 * Checks how an animation interface runs its actions: starting, ending, looping, restarting and
 * stopping them, and how clips and targets may change meanwhile. An action is registered with
 * addAction() and started by name with playAction(), which returns its control; update() then
 * moves the time and apply() writes the values into the entity. Starting, seeking, stopping and
 * reaching the end write by themselves, so the tests read the position after those without calling
 * apply(). Most curves make the position equal to the time, which lets a test read the time off
 * the entity. Times are multiples of 0.5, which floats hold exactly, so the checks can use ==.
 */
#include "support/LogCapture.h"

#include <ecs/Entity.h>
#include <ecs/animation/Clip.h>
#include <ecs/animation/Control.h>
#include <ecs/animation/EntityTarget.h>
#include <ecs/animation/Interface.h>
#include <ecs/animation/TimelineCurve.h>
#include <ecs/animation/TimelineDiscrete.h>
#include <gtest/gtest.h>
#include <lang/Log.h>
#include <lang/Ptr.h>
#include <math/Transform.h>
#include <string>
#include <vector>

namespace {

using ecs::animation::APPLY_FRAME;
using ecs::animation::APPLY_SEEK;
using ecs::animation::Clip;
using ecs::animation::Control;
using ecs::animation::EntityTarget;
using ecs::animation::Interface;
using ecs::animation::PLAYBACK_END;
using ecs::animation::PLAYBACK_LOOP;
using ecs::animation::PLAYBACK_TO_END;
using ecs::animation::PlaybackEvent;
using ecs::animation::PlaybackMode;
using ecs::animation::TimelineBase;
using ecs::animation::TimelineCurve;
using lang::Ptr;
using math::float2;

/// A linear "translation" curve from (0, 0) at 0 to (end, end) at `end`.
Ptr<TimelineBase> moveTo(float end, const std::string& usage = "translation") {
    Ptr<TimelineCurve<float2>> curve = TimelineCurve<float2>::make();
    curve->setUsage(usage);
    // With linear evaluation the value at time t is (t, t) up to `end`, and (end, end) is held
    // after that. For moveTo(2.0f), time 1.5 gives (1.5, 1.5).
    curve->setEvaluator(&TimelineCurve<float2>::getValueLinear);
    curve->addKeyframe({0.0f, {0.0f, 0.0f}, {}});
    curve->addKeyframe({end, {end, end}, {}});
    return curve;
}

/// A clip that gives `timeline` to the target "kart".
Ptr<Clip> kartClip(const Ptr<TimelineBase>& timeline) {
    // Callers pass the result on as a raw pointer from a temporary Ptr, so whatever plays the clip
    // later needs its own reference to it.
    Ptr<Clip> clip = new Clip("clip");
    clip->addTimeline("kart", timeline.get());
    return clip;
}

/// An interface animating an entity named "kart" with the default handlers.
class InterfaceTest : public testing::Test {
protected:
    InterfaceTest() {
        EntityTarget::setupDefaultApplyHandlers(m_handlers);
        m_target = new EntityTarget(m_kart.get(), &m_handlers);
        m_animations.addTarget(m_target.get());
    }

    // Reads the entity and not the control, so it shows what was really written.
    float2 translation() const { return m_kart->getTransform().getTranslation(); }

    Ptr<ecs::Entity> m_kart = new ecs::Entity("kart");
    // Declared before m_target, which points to this table, so that the table is destroyed last.
    std::vector<EntityTarget::ApplyHandler> m_handlers;
    Ptr<EntityTarget> m_target;
    Interface m_animations;
};

// The curve is 2.0 long and each update adds 0.5, so the end falls on the fourth update. Reporting
// the end and leaving the active controls are separate steps: the control is ENDED for one update
// and STOPPED at the next.
TEST_F(InterfaceTest, PlayingToTheEndReportsItOnceAndStopsAtTheNextUpdate) {
    m_animations.addAction("drive", kartClip(moveTo(2.0f)).get());
    Control* drive = m_animations.playAction("drive", PLAYBACK_TO_END);
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(drive->end(), 2.0f);
    for (int frame = 1; frame <= 3; ++frame) {
        m_animations.update(0.5f);
        m_animations.apply(APPLY_FRAME);
        EXPECT_EQ(drive->state(), Control::PLAYING_TO_END) << "frame " << frame;
    }
    EXPECT_EQ(translation(), float2(1.5f, 1.5f));

    // No apply() follows here, so the end value has to come from update() itself.
    m_animations.update(0.5f);
    EXPECT_EQ(drive->state(), Control::ENDED) << "the end is reached at the fourth update";
    EXPECT_EQ(translation(), float2(2.0f, 2.0f)) << "the end value is written when the end is reported";
    EXPECT_EQ(m_animations.activeControls().size(), 1u);

    m_animations.update(0.5f);
    EXPECT_TRUE(m_animations.activeControls().empty()) << "gone at the fifth";
    // The control has left the active list, yet its action still keeps it, so the pointer can be
    // read.
    EXPECT_EQ(drive->state(), Control::STOPPED);
    EXPECT_EQ(translation(), float2(2.0f, 2.0f)) << "the entity keeps what it got last";
}

TEST_F(InterfaceTest, ACallbackDecidesWhatHappensAtTheEnd) {
    m_animations.addAction("drive", kartClip(moveTo(2.0f)).get());
    Control* drive = m_animations.playAction("drive", PLAYBACK_TO_END);
    int ends = 0;
    // With a callback set, the control does not end by itself. Without one it would be ENDED at
    // the fourth update and gone at the fifth, as in the test above.
    drive->onPlaybackEvent = [&](PlaybackEvent event, Control* control) {
        EXPECT_EQ(event, PLAYBACK_END);
        EXPECT_EQ(control, drive);
        // Seeking on the first report alone gives both outcomes in one test: a rewind that runs
        // again, and an end that is left as it is.
        if (++ends == 1)
            control->seek(0.0f);
    };
    for (int frame = 0; frame < 4; ++frame)
        m_animations.update(0.5f);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(drive->time(), 0.0f) << "sought back to the start";
    EXPECT_EQ(translation(), float2(0.0f, 0.0f));

    for (int frame = 0; frame < 4; ++frame)
        m_animations.update(0.5f);
    EXPECT_EQ(ends, 2) << "it ran again";
    // These updates would push the time to 3.5, but it stays at 2.0 and the end is not reported
    // again. The control remains active until someone seeks or stops it.
    for (int frame = 0; frame < 3; ++frame)
        m_animations.update(0.5f);
    EXPECT_EQ(ends, 2) << "left at its end, it waits there";
    EXPECT_EQ(drive->state(), Control::PLAYING_TO_END);
    EXPECT_EQ(drive->time(), 2.0f);
}

// A restart has to reuse the control and drop its old states first. If it only added new ones, the
// control and the target's apply list would each show two states for a single timeline.
TEST_F(InterfaceTest, PlayingTwiceRestartsWithoutDuplicatingStates) {
    m_animations.addAction("drive", kartClip(moveTo(2.0f)).get());
    Control* drive = m_animations.playAction("drive", PLAYBACK_TO_END);
    m_animations.update(1.5f);
    m_animations.apply(APPLY_FRAME);
    EXPECT_EQ(m_animations.playAction("drive", PLAYBACK_TO_END), drive);
    EXPECT_EQ(drive->time(), 0.0f);
    EXPECT_EQ(translation(), float2(0.0f, 0.0f));
    ASSERT_NE(drive->getStates(m_target.get()), nullptr);
    EXPECT_EQ(drive->getStates(m_target.get())->size(), 1u);
    EXPECT_EQ(m_animations.activeControls().size(), 1u);
    ASSERT_EQ(m_target->applyCallbacks().size(), 1u);
    EXPECT_EQ(m_target->applyCallbacks()[0].states.size(), 1u);
}

// With no timelines the end is 0, so the first update already reaches it. This holds for
// PLAYBACK_LOOP too, which otherwise reports no end, so waiting for the callback of an empty
// action does not hang.
TEST_F(InterfaceTest, AnActionWithNothingToPlayEndsAtItsFirstUpdate) {
    struct Case {
        const char* what;
        bool withClip;
        PlaybackMode mode;
    };
    const Case cases[] = {{"no clips, to the end", false, PLAYBACK_TO_END},
                          {"no clips, without end", false, PLAYBACK_LOOP},
                          {"clip without timelines, to the end", true, PLAYBACK_TO_END},
                          {"clip without timelines, without end", true, PLAYBACK_LOOP}};
    for (const Case& c : cases) {
        // A new interface for each case keeps the control, its callback and the count of one case
        // out of the next.
        Interface animations;
        const Ptr<Clip> empty = new Clip("empty");
        // A null clip still registers the action, so playAction() finds a control for it.
        animations.addAction("wait", c.withClip ? empty.get() : nullptr);
        Control* wait = animations.playAction("wait", c.mode);
        int ends = 0;
        wait->onPlaybackEvent = [&](PlaybackEvent, Control*) { ++ends; };
        EXPECT_EQ(wait->end(), 0.0f) << c.what;
        animations.update(0.5f);
        EXPECT_EQ(ends, 1) << c.what;
        animations.update(0.5f);
        EXPECT_EQ(ends, 1) << c.what << ": reported once";
        EXPECT_EQ(wait->time(), 0.0f) << c.what;
    }
}

// The time does not wrap at the end of the curve: ten updates of 0.5 give 5.0 although the curve
// is 2.0 long. Code that needs a position within a loop cannot take it directly from time().
TEST_F(InterfaceTest, WithoutEndTheTimeGrowsAndNothingIsReported) {
    m_animations.addAction("drive", kartClip(moveTo(2.0f)).get());
    Control* drive = m_animations.playAction("drive", PLAYBACK_LOOP);
    bool ended = false;
    drive->onPlaybackEvent = [&](PlaybackEvent, Control*) { ended = true; };
    for (int frame = 0; frame < 10; ++frame)
        m_animations.update(0.5f);
    EXPECT_FALSE(ended);
    EXPECT_EQ(drive->time(), 5.0f);
    EXPECT_EQ(drive->state(), Control::PLAYING);
}

TEST_F(InterfaceTest, TheActionStartedLastWritesAndStoppingItHandsBack) {
    m_animations.addAction("near", kartClip(moveTo(1.0f)).get());
    m_animations.addAction("far", kartClip(moveTo(4.0f)).get());
    m_animations.playAction("near", PLAYBACK_LOOP);
    Control* far = m_animations.playAction("far", PLAYBACK_LOOP);
    // At time 2.0 the near curve is past its end and holds (1, 1) while the far one is at (2, 2),
    // so the position tells which action wrote it.
    m_animations.update(2.0f);
    m_animations.apply(APPLY_FRAME);
    EXPECT_EQ(translation(), float2(2.0f, 2.0f)) << "the far action, started last, writes";

    m_animations.stopControl(far);
    EXPECT_EQ(translation(), float2(1.0f, 1.0f)) << "the near action is written again at once";
    EXPECT_EQ(far->getStates(m_target.get()), nullptr) << "the stopped control let go of its states";
    m_animations.stopControl(far); // not active: nothing
    EXPECT_EQ(m_animations.activeControls().size(), 1u);
}

// An unregistered name gives null, unlike a registered action without clips, which gives a
// control. Callers have to check before they use the result.
TEST_F(InterfaceTest, AnUnknownActionPlaysNothing) {
    EXPECT_EQ(m_animations.playAction("missing", PLAYBACK_TO_END), nullptr);
    EXPECT_TRUE(m_animations.activeControls().empty());
}

TEST_F(InterfaceTest, AddingALongerClipWhilePlayingStretchesTheEnd) {
    Control* drive = m_animations.addAction("drive", kartClip(moveTo(1.0f)).get());
    m_animations.playAction("drive", PLAYBACK_TO_END);
    drive->addClip(kartClip(moveTo(3.0f, "scale")).get());
    EXPECT_EQ(drive->end(), 3.0f);
    // Unlike addClip(), which keeps the existing clips, this replaces both of them on the same
    // control.
    m_animations.addAction("drive", kartClip(moveTo(0.5f)).get());
    EXPECT_EQ(drive->clips().size(), 1u) << "adding the action again replaces its clips";
}

TEST_F(InterfaceTest, ASecondTimelineOfOneUsageIsRefused) {
    support::LogCapture log;
    const Ptr<Clip> clip = kartClip(moveTo(1.0f));
    const Ptr<TimelineBase> second = moveTo(2.0f);
    // The clip already has a "translation" timeline for "kart", so the first one stays. The end
    // remains 1.0, which shows that the refused timeline does not stretch the clip either.
    clip->addTimeline("kart", second.get());
    EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, "",
                        "Clip::add() - Error: Only one instance of usage allowed for each target."),
              1);
    EXPECT_EQ(clip->findTargetTimelines("kart")->size(), 1u);
    EXPECT_EQ(clip->getEnd(), 1.0f);
    EXPECT_EQ(clip->findTargetTimelines("other"), nullptr);
}

TEST_F(InterfaceTest, TargetsAddedOrRemovedWhilePlayingJoinAndLeaveTheActiveControls) {
    m_animations.addAction("drive", kartClip(moveTo(2.0f)).get());
    Control* drive = m_animations.playAction("drive", PLAYBACK_LOOP);
    m_animations.update(1.0f);
    m_animations.apply(APPLY_FRAME);

    // Shares the name "kart" because timelines find their targets by name, which is how it joins
    // the running action.
    const Ptr<ecs::Entity> second = new ecs::Entity("kart");
    const Ptr<EntityTarget> late = new EntityTarget(second.get(), &m_handlers);
    m_animations.addTarget(late.get());
    // Adding the same target twice is on purpose: it must be listed once.
    m_animations.addTarget(late.get());
    EXPECT_EQ(m_animations.targets().size(), 2u);
    EXPECT_EQ(second->getTransform().getTranslation(), float2(1.0f, 1.0f)) << "written when it joins";

    // Removal clears the target's apply list at once, while the control keeps the states it made.
    // Clearing that list is what stops the writing.
    m_animations.removeTarget(m_target.get());
    EXPECT_EQ(m_animations.targets().size(), 1u);
    EXPECT_TRUE(m_target->applyCallbacks().empty());
    EXPECT_NE(drive->getStates(m_target.get()), nullptr) << "kept by the control until it stops";
    m_animations.update(1.0f);
    m_animations.apply(APPLY_FRAME);
    EXPECT_EQ(translation(), float2(1.0f, 1.0f)) << "a removed target is no longer written";
    EXPECT_EQ(second->getTransform().getTranslation(), float2(2.0f, 2.0f));
    // Both targets had this name, so the lookup has to skip the removed one.
    EXPECT_EQ(m_animations.findTarget("kart"), late.get());

    m_animations.removeAllTargets();
    EXPECT_TRUE(m_animations.targets().empty());
    EXPECT_TRUE(late->applyCallbacks().empty());
}

// Does without the fixture, since the interface must be destroyed while the target and the control
// live on.
TEST(InterfaceLifetimeTest, ATargetThatOutlivesItsInterfaceHoldsNoStates) {
    std::vector<EntityTarget::ApplyHandler> handlers;
    EntityTarget::setupDefaultApplyHandlers(handlers);
    const Ptr<ecs::Entity> kart = new ecs::Entity("kart");
    const Ptr<EntityTarget> target = new EntityTarget(kart.get(), &handlers);
    // Holds a reference, because a raw pointer would dangle once the interface releases its
    // actions at the end of the block.
    Ptr<Control> kept;
    {
        Interface animations;
        animations.addTarget(target.get());
        animations.addAction("drive", kartClip(moveTo(2.0f)).get());
        kept = animations.playAction("drive", PLAYBACK_LOOP);
    }
    EXPECT_TRUE(target->applyCallbacks().empty());
    target->apply(APPLY_FRAME); // reads no deleted state
    // The control points back to its interface, so that link has to be cleared on destruction
    // before seek() can be called on it.
    EXPECT_EQ(kept->owner(), nullptr);
    kept->seek(1.0f); // reaches no deleted interface
}

} // namespace
