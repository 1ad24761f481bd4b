#pragma once

#include <string>

namespace ecs::animation {

class Control;
class TimelineBase;

/// The playback state of one timeline for one playing control: the time it was last moved to, the
/// keyframe found there and (in ecs::animation::State) the value there.
///
/// A state is made by its timeline's createState and owned by the control that reserved it, which becomes
/// its owner (setControl). Not reference counted. Main thread only.
class StateBase {
public:
    StateBase() = default;
    virtual ~StateBase();

    StateBase(const StateBase&) = delete;
    StateBase& operator=(const StateBase&) = delete;

    /// The timeline's usage and type name.
    virtual const std::string& usage() const = 0;
    virtual std::string type() const = 0;
    /// The first keyframe's position, the last one's and their distance; 0 without keyframes.
    virtual float getBegin() const = 0;
    virtual float getEnd() const = 0;
    virtual float getDuration() const = 0;
    /// Puts the state at `time` (its change becomes its whole value); nothing without keyframes.
    virtual void set(const float& time) = 0;
    /// Moves the state to `time`. @return whether the value changed (see the timelines).
    virtual bool seek(const float& time) = 0;
    /// Moves the state by `dt`. @return as seek.
    virtual bool update(const float& dt) = 0;
    virtual TimelineBase* getTimeline() const = 0;

    /// Moves the state to its owning control's time when that differs from its own.
    /// @return whether the value changed; false without an owner or when the times are equal.
    bool update();

    float time() const { return m_time; }
    Control* control() const { return m_control; }
    void setControl(Control* control) { m_control = control; }
    unsigned index() const { return m_index; }

protected:
    float m_time = 0.0f;
    Control* m_control = nullptr;
    unsigned m_index = 0;
};

} // namespace ecs::animation
