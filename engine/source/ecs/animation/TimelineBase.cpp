/*
 * Maps times outside the keyframes of a timeline back into their range, and registers the concrete
 * timeline types by name. The two behaviour setters choose the member function that clamps,
 * repeats or mirrors a time before the first or after the last keyframe. Those functions rely on
 * firstPosition and lastPosition, which expect the keyframes in ascending order.
 */
#include <cmath>
#include <ecs/animation/TimelineBase.h>
#include <ecs/animation/TimelineCurve.h>
#include <ecs/animation/TimelineDiscrete.h>
#include <math/float2.h>

namespace ecs::animation {

TimelineBase::TimelineBase() = default;
TimelineBase::~TimelineBase() = default;

std::string TimelineBase::type() const {
    return "<timeline_type_not_set>";
}

// Null makes Control::reserveState give up, so a type that does not override this is never bound
// to a target.
StateBase* TimelineBase::createState() const {
    return nullptr;
}

void TimelineBase::setBeforeBehavior(PlaybackBehavior behavior) {
    // The behaviour and its handler must change together; copySettingsTo copies both.
    m_before = behavior;
    switch (behavior) {
    case CLAMP:
        m_beforeHandler = &TimelineBase::handleBeforeClamp;
        break;
    case REPEAT:
        m_beforeHandler = &TimelineBase::handleBeforeRepeat;
        break;
    case REPEATMIRROR:
        m_beforeHandler = &TimelineBase::handleBeforeRepeatMirror;
        break;
    }
}

void TimelineBase::setAfterBehavior(PlaybackBehavior behavior) {
    m_after = behavior;
    switch (behavior) {
    case CLAMP:
        m_afterHandler = &TimelineBase::handleAfterClamp;
        break;
    case REPEAT:
        m_afterHandler = &TimelineBase::handleAfterRepeat;
        break;
    case REPEATMIRROR:
        m_afterHandler = &TimelineBase::handleAfterRepeatMirror;
        break;
    }
}

float TimelineBase::firstPosition() const {
    return getKeyframeCount() == 0 ? 0.0f : getKeyframePosition(0);
}

float TimelineBase::lastPosition() const {
    const unsigned count = getKeyframeCount();
    return count == 0 ? 0.0f : getKeyframePosition(count - 1);
}

float TimelineBase::handleBeforeClamp(float) const {
    return firstPosition();
}

float TimelineBase::handleAfterClamp(float) const {
    return lastPosition();
}

float TimelineBase::handleBeforeRepeat(float time) const {
    return repeat(time);
}

float TimelineBase::handleAfterRepeat(float time) const {
    return repeat(time);
}

float TimelineBase::handleBeforeRepeatMirror(float time) const {
    return repeatMirror(time);
}

float TimelineBase::handleAfterRepeatMirror(float time) const {
    return repeatMirror(time);
}

float TimelineBase::repeat(float time) const {
    const float first = firstPosition();
    const float range = lastPosition() - first;
    // Without a range, as with one keyframe or none, the division below would be by zero.
    if (range == 0.0f)
        return first;
    const float offset = time - first;
    // Rounding down also wraps times before the first keyframe. With keyframes from 1 to 3, time 0
    // has offset -1 and floor(-0.5) = -1, which gives 1 + (-1 + 2) = 2.
    return first + (offset - range * std::floor(offset / range));
}

float TimelineBase::repeatMirror(float time) const {
    const float first = firstPosition();
    const float range = lastPosition() - first;
    const float period = 2.0f * range;
    // Shifted by one range so that the fold below peaks at the ends. With keyframes from 1 to 3,
    // time 4 gives 5, a phase of 1 in the period of 4, and 1 + |1 - 2| = 2: one past the end comes
    // back as one before it.
    const float unfolded = time - first + range;
    const float phase = period == 0.0f ? 0.0f : unfolded - period * std::floor(unfolded / period);
    return first + std::fabs(phase - range);
}

// Copies the usage and behaviours but no keyframes.
void TimelineBase::copySettingsTo(TimelineBase& copy) const {
    copy.m_usage = m_usage;
    copy.m_before = m_before;
    copy.m_beforeHandler = m_beforeHandler;
    copy.m_after = m_after;
    copy.m_afterHandler = m_afterHandler;
}

TimelineFactory& timelineFactory() {
    // Never destroyed: timelines may be made during static destruction.
    static TimelineFactory* const factory = [] {
        auto* types = new TimelineFactory;
        types->registerCreator("CurveFloat", &TimelineCurve<float>::create);
        types->registerCreator("CurveFloat2", &TimelineCurve<math::float2>::create);
        types->registerCreator("DiscreteInt", &TimelineDiscrete<int>::create);
        types->registerCreator("DiscreteString", &TimelineDiscrete<std::string>::create);
        types->registerCreator("DiscreteSprite", &TimelineDiscrete<game::Sprite*>::create);
        return types;
    }();
    return *factory;
}

TimelineBase* createTimeline(const std::string& type) {
    return timelineFactory().create(type);
}

} // namespace ecs::animation
