#pragma once

#include <ecs/animation/Playback.h>
#include <lang/Factory.h>
#include <lang/Object.h>
#include <string>

namespace ecs::animation {

class StateBase;

/// The keyframes of one usage ("translation", "alpha", ...) of one animation target, with the behaviours
/// that map a time outside the keyframes into their range.
///
/// The concrete timelines are the curves and discrete timelines (ecs::animation::TimelineCurve,
/// ecs::animation::TimelineDiscrete), made by type name with createTimeline. Playback never reads a
/// timeline directly: it asks for a state (createState) per playing control and moves that.
///
/// A new timeline has the usage "<timeline_usage_not_set>" and CLAMP on both sides. Main thread only.
class TimelineBase : public lang::Object {
public:
    /// A behaviour's mapping of a time outside the keyframes into their range.
    using BehaviorHandler = float (TimelineBase::*)(float time) const;

    TimelineBase();
    ~TimelineBase() override;

    TimelineBase(const TimelineBase&) = delete;
    TimelineBase& operator=(const TimelineBase&) = delete;

    /// The type name, which the animation file uses too: "<timeline_type_not_set>" here.
    virtual std::string type() const;
    /// A new timeline (owned by nobody yet) of the same class, usage, behaviours and keyframes.
    virtual TimelineBase* clone() const = 0;
    /// A new state of this timeline put at time 0, which the caller owns; null here.
    virtual StateBase* createState() const;
    virtual unsigned getKeyframeCount() const = 0;
    /// The position of keyframe `index`, 0 for an index out of range.
    virtual float getKeyframePosition(unsigned index) const = 0;

    const std::string& usage() const { return m_usage; }
    void setUsage(const std::string& usage) { m_usage = usage; }

    PlaybackBehavior beforeBehavior() const { return m_before; }
    PlaybackBehavior afterBehavior() const { return m_after; }
    /// Stores `behavior` and selects its mapping; a value that is not a PlaybackBehavior is stored and keeps
    /// the mapping selected before.
    void setBeforeBehavior(PlaybackBehavior behavior);
    /// As setBeforeBehavior, for times after the last keyframe.
    void setAfterBehavior(PlaybackBehavior behavior);

    /// The mapping of `time` (before the first keyframe) by the before behaviour.
    float mapBefore(float time) const { return (this->*m_beforeHandler)(time); }
    /// The mapping of `time` (after the last keyframe) by the after behaviour.
    float mapAfter(float time) const { return (this->*m_afterHandler)(time); }

    /// CLAMP: the first keyframe's position.
    float handleBeforeClamp(float time) const;
    /// CLAMP: the last keyframe's position.
    float handleAfterClamp(float time) const;
    /// REPEAT: first + ((time - first) mod (last - first)), the first position when the range is empty.
    float handleBeforeRepeat(float time) const;
    float handleAfterRepeat(float time) const;
    /// REPEATMIRROR: the time folded back and forth over the range.
    float handleBeforeRepeatMirror(float time) const;
    float handleAfterRepeatMirror(float time) const;

    /// The first and the last keyframe's positions, 0 without keyframes.
    float firstPosition() const;
    float lastPosition() const;

protected:
    /// Gives `copy` this timeline's usage, behaviours and mappings.
    void copySettingsTo(TimelineBase& copy) const;

private:
    float repeat(float time) const;
    float repeatMirror(float time) const;

    std::string m_usage = "<timeline_usage_not_set>";
    PlaybackBehavior m_before = CLAMP;
    BehaviorHandler m_beforeHandler = &TimelineBase::handleBeforeClamp;
    PlaybackBehavior m_after = CLAMP;
    BehaviorHandler m_afterHandler = &TimelineBase::handleAfterClamp;
};

/// The registry of timeline types by type name: "CurveFloat", "CurveFloat2", "DiscreteInt",
/// "DiscreteString" and "DiscreteSprite", registered in that order on first use. Further types may be
/// registered; main thread only after the first use.
using TimelineFactory = lang::Factory<TimelineBase*, std::string>;
TimelineFactory& timelineFactory();

/// A new timeline (owned by nobody yet) of the type registered under `type`, or null for a name that is not
/// registered ("LinearFloat" is not: it is a "CurveFloat" with linear evaluation).
TimelineBase* createTimeline(const std::string& type);

} // namespace ecs::animation
