#pragma once

#include <ecs/animation/State.h>
#include <ecs/animation/Timeline.h>
#include <math/float2.h>
#include <string>
#include <vector>

namespace ecs::animation {

/// A timeline that interpolates between its keyframes: cubic Hermite with the keyframes' tangents (given in
/// value units per segment), or linear when its evaluator is getValueLinear. Made for T = float
/// ("CurveFloat") and math::float2 ("CurveFloat2").
///
/// ```
/// lang::Ptr<TimelineCurve<float>> alpha = TimelineCurve<float>::make();
/// alpha->setUsage("alpha");
/// alpha->addKeyframe({0.0f, 0.0f, 0.0f});
/// alpha->addKeyframe({0.5f, 1.0f, 0.0f});
/// float half = alpha->get(0.25f); // 0.5
/// ```
template <class T>
class TimelineCurve : public Timeline<T, TimelineCurve<T>, unsigned> {
public:
    struct Keyframe {
        float position = 0.0f;
        T value{};
        T tangent{};
    };
    using StateType = State<T, TimelineCurve<T>, unsigned>;
    /// The value of segment `index` at fraction `fraction`.
    using Evaluator = T (TimelineCurve::*)(int index, float fraction) const;

    /// A new timeline owned by nobody yet, for the timeline factory.
    static TimelineBase* create();
    /// A new timeline, held.
    static lang::Ptr<TimelineCurve> make() { return static_cast<TimelineCurve*>(create()); }

    std::string type() const override;
    /// The copy evaluates as this timeline does.
    TimelineBase* clone() const override;
    StateBase* createState() const override;

    /// The value at `time`; the zero value without keyframes.
    virtual T get(float time) const;
    /// Puts `state` at `time`: its index and value there, its delta the value. Nothing without keyframes.
    virtual void set(float time, StateType& state) const;
    /// Moves `state` to `time`; its delta becomes the change of value. @return true, false without
    /// keyframes (the state is left as it was).
    virtual bool seek(float time, StateType& state) const;
    /// seek to the state's time plus `dt`.
    virtual bool update(float dt, StateType& state) const;

    /// Inserts `key` after every keyframe at or before its position.
    void addKeyframe(const Keyframe& key);
    const std::vector<Keyframe>& keyframes() const { return m_keyframes; }
    /// Sets the tangent of keyframe `index` (ignored out of range).
    void setTangent(unsigned index, const T& tangent);

    T getValueHermite(int index, float fraction) const;
    T getValueLinear(int index, float fraction) const;
    /// Half the difference of the neighbouring keyframes' values, the keyframes taken cyclically: keyframe 0
    /// uses the last as its predecessor. 0 for one keyframe or none.
    T calculateTangent(int index) const;

    Evaluator evaluator() const { return m_evaluator; }
    void setEvaluator(Evaluator method) { m_evaluator = method ? method : &TimelineCurve::getValueHermite; }
    bool isLinear() const { return m_evaluator == &TimelineCurve::getValueLinear; }

private:
    TimelineCurve() = default;
    /// Keyframe `index` taken cyclically (the non-negative remainder).
    const Keyframe& cyclic(int index) const;
    T valueAt(const Iteration& found) const;

    Evaluator m_evaluator = &TimelineCurve::getValueHermite;
    std::vector<Keyframe> m_keyframes;
};

template <>
std::string TimelineCurve<float>::type() const;
template <>
std::string TimelineCurve<math::float2>::type() const;

extern template class Timeline<float, TimelineCurve<float>, unsigned>;
extern template class Timeline<math::float2, TimelineCurve<math::float2>, unsigned>;
extern template class TimelineCurve<float>;
extern template class TimelineCurve<math::float2>;

} // namespace ecs::animation
