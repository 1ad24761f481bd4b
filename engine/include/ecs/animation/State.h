#pragma once

#include <ecs/animation/StateBase.h>
#include <lang/Ptr.h>
#include <string>

namespace ecs::animation {

/// The state of one timeline of class TL with values of type T: the value at the state's time and its
/// change. For curves the change is the difference made by the last seek or update (the whole value after
/// set); for discrete timelines it is a copy of the value. The state holds its timeline.
template <class T, class TL, class Index>
class State : public StateBase {
public:
    using ValueType = T;
    using TimelineType = TL;

    /// Time 0, no owner, index 0, the zero value; the timeline puts it at 0 (TL::createState).
    explicit State(const TL* timeline) : m_timeline(const_cast<TL*>(timeline)) {}

    const std::string& usage() const override { return m_timeline->usage(); }
    std::string type() const override { return m_timeline->type(); }
    float getBegin() const override { return m_timeline->firstPosition(); }
    float getEnd() const override { return m_timeline->lastPosition(); }
    float getDuration() const override { return getEnd() - getBegin(); }
    void set(const float& time) override { m_timeline->set(time, *this); }
    bool seek(const float& time) override { return m_timeline->seek(time, *this); }
    bool update(const float& dt) override { return m_timeline->update(dt, *this); }
    TimelineBase* getTimeline() const override { return m_timeline.get(); }
    using StateBase::update;

    const T& value() const { return m_value; }
    const T& delta() const { return m_delta; }
    TL* timeline() const { return m_timeline.get(); }

private:
    friend TL;

    T m_value{};
    T m_delta{};
    lang::Ptr<TL> m_timeline;
};

} // namespace ecs::animation
