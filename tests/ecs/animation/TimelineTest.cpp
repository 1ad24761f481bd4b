/*
 * Checks what keyframe timelines return for a time, both curves that interpolate and discrete ones
 * that hold a value until the next keyframe. A time outside the keyframes is first mapped by the
 * before or after behaviour; the mapped time selects a keyframe index, and a curve then blends
 * across that segment by a fraction. States created from a timeline keep their own time, value and
 * delta, and consult the timeline again when they are moved. Small helpers build the common
 * timelines, and the final test compares the index search on random keyframes with a plain scan.
 */
#include <ecs/animation/TimelineCurve.h>
#include <ecs/animation/TimelineDiscrete.h>
#include <game/Sprite.h>
#include <gtest/gtest.h>
#include <lang/Ptr.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using ecs::animation::CLAMP;
using ecs::animation::createTimeline;
using ecs::animation::Iteration;
using ecs::animation::PlaybackBehavior;
using ecs::animation::REPEAT;
using ecs::animation::REPEATMIRROR;
using ecs::animation::TimelineBase;
using ecs::animation::TimelineCurve;
using ecs::animation::TimelineDiscrete;
using lang::Ptr;
using math::float2;

using FloatCurve = TimelineCurve<float>;
using Float2Curve = TimelineCurve<float2>;
using StringSteps = TimelineDiscrete<std::string>;

/// Keyframes 0 -> 10 and 1 -> 20 with zero tangents, CLAMP on both sides.
Ptr<FloatCurve> tenToTwenty(bool linear) {
    // With zero tangents the two evaluators agree at 0, 0.5 and 1 but differ between: at 0.25
    // linear gives 12.5 and Hermite 10 + 10 x 0.15625 = 11.5625. A test that must tell them apart
    // has to sample away from the midpoint.
    Ptr<FloatCurve> curve = FloatCurve::make();
    curve->addKeyframe({0.0f, 10.0f, 0.0f});
    curve->addKeyframe({1.0f, 20.0f, 0.0f});
    if (linear)
        curve->setEvaluator(&FloatCurve::getValueLinear);
    return curve;
}

/// A discrete timeline of strings at the given positions, valued "k0", "k1", ...
Ptr<StringSteps> stringSteps(const std::vector<float>& positions) {
    Ptr<StringSteps> timeline = StringSteps::make();
    for (std::size_t i = 0; i < positions.size(); ++i)
        timeline->addKeyframe({positions[i], "k" + std::to_string(i)});
    return timeline;
}

// Takes ownership of the state that createState() returns, cast to the timeline's own StateType so
// that value() and delta() have the right type. The tests declare the timeline before the state,
// so the state is destroyed first.
template <class TL>
std::unique_ptr<typename TL::StateType> stateOf(const TL& timeline) {
    return std::unique_ptr<typename TL::StateType>(
        static_cast<typename TL::StateType*>(timeline.createState()));
}

TEST(TimelineTest, ClampedCurveGivesTheNearestEndOutsideAndInterpolatesInside) {
    struct Case {
        float time;
        float expected;
    };
    // One table serves both evaluators because its only inner sample is the midpoint, where a
    // Hermite segment with zero tangents also gives the mean, 15. The outer times lie one unit
    // beyond each end and are clamped to it.
    const Case cases[] = {{-1.0f, 10.0f}, {0.0f, 10.0f}, {0.5f, 15.0f}, {1.0f, 20.0f}, {2.0f, 20.0f}};
    for (bool linear : {true, false}) {
        const Ptr<FloatCurve> curve = tenToTwenty(linear);
        for (const Case& c : cases)
            EXPECT_FLOAT_EQ(curve->get(c.time), c.expected)
                << "t = " << c.time << (linear ? " linear" : " Hermite");
    }
}

TEST(TimelineTest, TheFirstKeyframeHoldsAtAndBeforeItsPosition) {
    // The values carry their index, so "k1" at 2.5 means that the keyframe at 2 holds until 3 is
    // reached. A time equal to a later position already selects that keyframe, as 3.0 does with
    // "k2".
    const Ptr<StringSteps> timeline = stringSteps({1.0f, 2.0f, 3.0f});
    EXPECT_EQ(timeline->get(1.0f), "k0") << "the first frame of an animation shows its start";
    EXPECT_EQ(timeline->get(0.0f), "k0");
    EXPECT_EQ(timeline->getState(1.0f).index, 0u);
    EXPECT_EQ(timeline->get(2.5f), "k1");
    EXPECT_EQ(timeline->get(3.0f), "k2");
}

TEST(TimelineTest, TimelinesWithoutKeyframesGiveZeroAndLeaveStatesAlone) {
    EXPECT_EQ(FloatCurve::make()->get(1.0f), 0.0f);
    EXPECT_EQ(Float2Curve::make()->get(1.0f), float2(0.0f, 0.0f));
    EXPECT_EQ(TimelineDiscrete<int>::make()->get(1.0f), 0);
    EXPECT_EQ(StringSteps::make()->get(1.0f), "");
    EXPECT_EQ(TimelineDiscrete<game::Sprite*>::make()->get(1.0f), nullptr);

    const Ptr<FloatCurve> empty = FloatCurve::make();
    // With no keyframes there is no range to move in: seek and update report no change, and the
    // time stays 0 even though 3 and then 1 were asked for.
    const auto state = stateOf(*empty);
    EXPECT_FALSE(state->seek(3.0f));
    EXPECT_FALSE(state->update(1.0f));
    EXPECT_EQ(state->time(), 0.0f);
    EXPECT_EQ(state->getBegin(), 0.0f);
    EXPECT_EQ(state->getEnd(), 0.0f);
    EXPECT_EQ(state->getDuration(), 0.0f);
    // Index 0 does not exist here, so the tangent must come back as 0 without a keyframe being
    // read.
    EXPECT_EQ(empty->calculateTangent(0), 0.0f);
}

TEST(TimelineTest, OneKeyframeHoldsEverywhereWithTangentZero) {
    const Ptr<FloatCurve> curve = FloatCurve::make();
    curve->addKeyframe({2.0f, 7.0f, 0.0f});
    for (float time : {-5.0f, 2.0f, 9.0f})
        EXPECT_FLOAT_EQ(curve->get(time), 7.0f);
    EXPECT_EQ(curve->calculateTangent(0), 0.0f);
}

TEST(TimelineTest, BehavioursMapTimesOutsideTheKeyframes) {
    struct Case {
        PlaybackBehavior behavior;
        float time;
        float mapped;
    };
    // The range is 1 to 3, length 2. REPEAT carries the overshoot to the other end: 4 is 1 past
    // the end and gives 1 + 1 = 2, while 0 is 1 before the start and gives 3 - 1 = 2. REPEATMIRROR
    // reflects instead: -1 is 2 before the start and gives 1 + 2 = 3, and 7 is 4 past the end, a
    // full trip there and back, so it gives 3 again.
    const Case cases[] = {
        {CLAMP, 0.0f, 1.0f},        {CLAMP, 4.0f, 3.0f},        {REPEAT, 0.0f, 2.0f},
        {REPEAT, 4.0f, 2.0f},       {REPEAT, 5.0f, 1.0f},       {REPEATMIRROR, -1.0f, 3.0f},
        {REPEATMIRROR, 0.0f, 2.0f}, {REPEATMIRROR, 4.0f, 2.0f}, {REPEATMIRROR, 5.0f, 1.0f},
        {REPEATMIRROR, 7.0f, 3.0f},
    };
    for (const Case& c : cases) {
        const Ptr<StringSteps> timeline = stringSteps({1.0f, 3.0f});
        // Both sides get the same behaviour, so a case needs no note of which side its time falls
        // on.
        timeline->setBeforeBehavior(c.behavior);
        timeline->setAfterBehavior(c.behavior);
        EXPECT_FLOAT_EQ(timeline->getState(c.time).time, c.mapped)
            << "behaviour " << c.behavior << " at t = " << c.time;
    }
}

TEST(TimelineTest, RepeatOfAnEmptyRangeGivesTheFirstPosition) {
    // Both keyframes lie at 2, so the range has length 0 and a floating-point remainder by it
    // would be NaN. Both repeating modes have to give 2 instead, on either side.
    const Ptr<StringSteps> timeline = stringSteps({2.0f, 2.0f});
    timeline->setAfterBehavior(REPEAT);
    timeline->setBeforeBehavior(REPEATMIRROR);
    EXPECT_FLOAT_EQ(timeline->getState(5.0f).time, 2.0f);
    EXPECT_FLOAT_EQ(timeline->getState(-5.0f).time, 2.0f);
}

TEST(TimelineTest, AnUnknownBehaviourIsStoredAndKeepsTheMapping) {
    const Ptr<StringSteps> timeline = stringSteps({1.0f, 3.0f});
    timeline->setAfterBehavior(REPEAT);
    // The stored value and the mapping in use are separate: afterBehavior() reports 7, yet 4 still
    // maps to 2 as under REPEAT. CLAMP would have given 3.
    timeline->setAfterBehavior(static_cast<PlaybackBehavior>(7));
    EXPECT_EQ(timeline->afterBehavior(), 7);
    EXPECT_FLOAT_EQ(timeline->getState(4.0f).time, 2.0f) << "still repeating";
}

TEST(TimelineTest, ASegmentOfATenThousandthOrLessHasFractionZero) {
    const Ptr<FloatCurve> curve = FloatCurve::make();
    curve->addKeyframe({0.0f, 0.0f, 0.0f});
    curve->addKeyframe({0.0001f, 5.0f, 0.0f});
    curve->addKeyframe({1.0f, 10.0f, 0.0f});
    // The Iteration is written as index, then time. Halfway through the first segment the fraction
    // is 0 rather than 0.5 because the segment is only 0.0001 long; the second is 0.9999 long, so
    // 0.49995 / 0.9999 gives 0.5. The last keyframe has no following one to measure against.
    EXPECT_EQ(curve->getFraction({0, 0.00005f}), 0.0f);
    EXPECT_FLOAT_EQ(curve->getFraction({1, 0.50005f}), 0.5f);
    EXPECT_EQ(curve->getFraction({2, 1.0f}), 0.0f) << "the last keyframe";
}

TEST(TimelineTest, KeyframesAtOnePositionKeepTheOrderTheyWereAddedIn) {
    const Ptr<StringSteps> timeline = StringSteps::make();
    // Keyframes are kept sorted by position whatever the order of the calls, and one with an equal
    // position goes behind those already there.
    timeline->addKeyframe({2.0f, "two"});
    timeline->addKeyframe({1.0f, "first one"});
    timeline->addKeyframe({1.0f, "second one"});
    std::vector<std::string> order;
    for (const auto& key : timeline->keyframes())
        order.push_back(key.value);
    EXPECT_EQ(order, (std::vector<std::string>{"first one", "second one", "two"}));
}

TEST(TimelineTest, DiscreteSeekRewritesTheStateAndReportsOnlyANewKeyframe) {
    const Ptr<StringSteps> timeline = StringSteps::make();
    const auto state = stateOf(*timeline); // made before the keyframes: holds ""
    timeline->addKeyframe({0.0f, "a"});
    timeline->addKeyframe({2.0f, "b"});

    // The return value reports a change of index, not of value: the index stays 0, so seek gives
    // false although the value becomes "a".
    EXPECT_FALSE(state->seek(0.5f)) << "still in the first segment";
    EXPECT_EQ(state->value(), "a");
    EXPECT_EQ(state->delta(), "a");
    EXPECT_EQ(state->time(), 0.5f);

    // update() adds to the state's time, 0.5 + 2 = 2.5. That time is kept as it is, not cut back
    // to the last position at 2.
    EXPECT_TRUE(state->update(2.0f)) << "crossed into the last keyframe";
    EXPECT_EQ(state->value(), "b");
    EXPECT_EQ(state->time(), 2.5f);
}

TEST(TimelineTest, CurveDeltaIsTheValueAfterSetAndTheChangeAfterSeek) {
    const Ptr<FloatCurve> curve = tenToTwenty(true);
    const auto state = stateOf(*curve);
    // A new state stands at time 0 and its delta is the whole value, 10. seek makes delta the
    // difference, 15 - 10 = 5, whereas set starts afresh, so delta is 20 and not the 5 gained
    // since 15.
    EXPECT_FLOAT_EQ(state->delta(), 10.0f);
    EXPECT_TRUE(state->seek(0.5f));
    EXPECT_FLOAT_EQ(state->value(), 15.0f);
    EXPECT_FLOAT_EQ(state->delta(), 5.0f);
    state->set(1.0f);
    EXPECT_FLOAT_EQ(state->delta(), 20.0f);
}

TEST(TimelineTest, HermiteUsesEachComponentsTangentsPerSegment) {
    const Ptr<Float2Curve> curve = Float2Curve::make();
    curve->addKeyframe({0.0f, {0.0f, 0.0f}, {4.0f, 0.0f}});
    curve->addKeyframe({2.0f, {10.0f, 20.0f}, {0.0f, 4.0f}});
    // Time 1 is the middle of a segment of length 2, where the tangent weights are 0.125 and
    // -0.125. Tangents count per segment and are not multiplied by its length; otherwise x would
    // be 6 and y 9.
    const float2 half = curve->get(1.0f);
    EXPECT_FLOAT_EQ(half.x, 5.5f); // 0.125 x 4 + 0.5 x 10
    EXPECT_FLOAT_EQ(half.y, 9.5f); // 0.5 x 20 - 0.125 x 4
}

TEST(TimelineTest, GeneratedTangentsTakeTheKeyframesCyclically) {
    const Ptr<FloatCurve> curve = FloatCurve::make();
    for (float value : {1.0f, 4.0f, 9.0f})
        curve->addKeyframe({value, value, 0.0f});
    // A tangent is half the difference between the next and the previous value, wrapping at the
    // ends: (4 - 9) / 2, (9 - 1) / 2 and (1 - 4) / 2. Positions play no part; a slope over
    // positions would give 1 for the middle keyframe.
    EXPECT_FLOAT_EQ(curve->calculateTangent(0), -2.5f);
    EXPECT_FLOAT_EQ(curve->calculateTangent(1), 4.0f);
    EXPECT_FLOAT_EQ(curve->calculateTangent(2), -1.5f);
}

TEST(TimelineTest, ACloneEvaluatesAndMapsAsItsSource) {
    const Ptr<FloatCurve> linear = tenToTwenty(true);
    linear->setUsage("alpha");
    linear->setAfterBehavior(REPEAT);
    const Ptr<FloatCurve> copy = static_cast<FloatCurve*>(linear->clone());
    EXPECT_TRUE(copy->isLinear());
    EXPECT_FLOAT_EQ(copy->get(0.25f), 12.5f) << "Hermite would give 11.5625";
    EXPECT_EQ(copy->usage(), "alpha");
    // 1.25 wraps to 0.25; had the clone lost the after behaviour, it would clamp to 20.
    EXPECT_FLOAT_EQ(copy->get(1.25f), 12.5f) << "repeats after the end";

    const Ptr<FloatCurve> hermite = static_cast<FloatCurve*>(tenToTwenty(false)->clone());
    EXPECT_FLOAT_EQ(hermite->get(0.25f), 11.5625f);
}

TEST(TimelineTest, TheFactoryMakesTheFiveTypesByName) {
    for (const char* name :
         {"CurveFloat", "CurveFloat2", "DiscreteInt", "DiscreteString", "DiscreteSprite"}) {
        const Ptr<TimelineBase> timeline = createTimeline(name);
        // A fatal check, since the lines below dereference the timeline.
        ASSERT_NE(timeline, nullptr) << name;
        EXPECT_EQ(timeline->type(), name);
        EXPECT_EQ(timeline->usage(), "<timeline_usage_not_set>");
        EXPECT_EQ(timeline->beforeBehavior(), CLAMP);
    }
    // Names must match exactly, including case; an unknown one gives null.
    EXPECT_EQ(createTimeline("LinearFloat"), nullptr);
    EXPECT_EQ(createTimeline("curvefloat"), nullptr);
}

/// The index every time search must give: the last keyframe at or below the mapped time, scanning from the
/// start, and the first keyframe at or before the first position.
unsigned linearScanIndex(const TimelineBase& timeline, float mapped) {
    const unsigned count = timeline.getKeyframeCount();
    // Needs at least one keyframe. The early return matters when several share the first position:
    // with 1, 1, 2 a time of 1 gives index 0, while the loop below would go on to 1. A time of 1.5
    // does give 1, the last of the equals.
    if (!(mapped > timeline.getKeyframePosition(0)))
        return 0;
    unsigned index = 0;
    while (index + 1 < count && timeline.getKeyframePosition(index + 1) <= mapped)
        ++index;
    return index;
}

TEST(TimelineTest, TheKeyframeSearchAgreesWithAScanFromTheStart) {
    // The fixed seed makes a failing round come back on the next run of the same build.
    std::mt19937 random(39);
    std::uniform_real_distribution<float> position(-10.0f, 10.0f);
    std::uniform_int_distribution<int> count(1, 40);
    for (int round = 0; round < 200; ++round) {
        const Ptr<StringSteps> timeline = StringSteps::make();
        const int keys = count(random);
        // Each fifth keyframe (i = 4, 9, ...) reuses the lowest position so far, which front()
        // holds because the keyframes are sorted. By then at least four exist, so front() is
        // valid.
        for (int i = 0; i < keys; ++i) // a few shared positions
            timeline->addKeyframe(
                {i % 5 == 4 ? timeline->keyframes().front().position : position(random), ""});
        // Nine successive rounds go through the nine pairs of the values 0 to 2 for before and
        // after.
        timeline->setBeforeBehavior(static_cast<PlaybackBehavior>(round % 3));
        timeline->setAfterBehavior(static_cast<PlaybackBehavior>((round / 3) % 3));
        // The times cover both sides of the range, each exact keyframe position, where an
        // off-by-one would show, and random points from -30 to 30.
        std::vector<float> times{-30.0f, 30.0f};
        for (const auto& key : timeline->keyframes())
            times.push_back(key.position);
        for (int i = 0; i < 50; ++i)
            times.push_back(3.0f * position(random));
        for (float time : times) {
            // The scan is given the mapped time, not the original one, so this tests the search
            // alone; the mapping has its own test.
            const Iteration found = timeline->getState(time);
            ASSERT_EQ(found.index, linearScanIndex(*timeline, found.time))
                << "round " << round << " t = " << time;
        }
    }
}

} // namespace
