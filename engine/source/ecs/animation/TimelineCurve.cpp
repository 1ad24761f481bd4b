/*
 * Animates a float or float2 along keyframes kept in order of position. A lookup turns a time into
 * a segment index and a fraction, and valueAt passes both to the chosen evaluator, which blends
 * the key at that index with the next one. Time, index, value and delta live in a separate state
 * object, so playback leaves the curve itself unchanged. With no keyframes, reads give T{} and
 * states are left alone.
 */
#include <algorithm>
#include <ecs/animation/TimelineCurve.h>

namespace ecs::animation {

template <>
std::string TimelineCurve<float>::type() const {
    return "CurveFloat";
}

template <>
std::string TimelineCurve<math::float2>::type() const {
    return "CurveFloat2";
}

template <class T>
TimelineBase* TimelineCurve<T>::create() {
    return new TimelineCurve;
}

template <class T>
TimelineBase* TimelineCurve<T>::clone() const {
    auto* copy = new TimelineCurve;
    this->copySettingsTo(*copy);
    copy->m_evaluator = m_evaluator;
    for (const Keyframe& key : m_keyframes)
        copy->addKeyframe(key);
    return copy;
}

template <class T>
StateBase* TimelineCurve<T>::createState() const {
    auto* state = new StateType(this);
    set(0.0f, *state);
    return state;
}

template <class T>
T TimelineCurve<T>::valueAt(const Iteration& found) const {
    const int index = static_cast<int>(found.index);
    const float fraction = this->getFraction(found);
    // The usual evaluator is called directly, so that it can be inlined.
    if (m_evaluator == &TimelineCurve::getValueHermite)
        return getValueHermite(index, fraction);
    return (this->*m_evaluator)(index, fraction);
}

template <class T>
T TimelineCurve<T>::get(float time) const {
    if (m_keyframes.empty())
        return T{};
    return valueAt(this->getState(time));
}

template <class T>
void TimelineCurve<T>::set(float time, StateType& state) const {
    if (m_keyframes.empty())
        return;
    const Iteration found = this->getState(time);
    state.m_time = time;
    state.m_index = found.index;
    state.m_value = valueAt(found);
    state.m_delta = state.m_value;
}

// Unlike set, which makes the delta the whole value, this stores the change since the last value:
// going from 2 to 5 gives 3. Returns true whenever there are keys, even if the value stayed the
// same.
template <class T>
bool TimelineCurve<T>::seek(float time, StateType& state) const {
    if (m_keyframes.empty())
        return false;
    const Iteration found = this->getState(time);
    const T previous = state.m_value;
    state.m_time = time;
    state.m_index = found.index;
    state.m_value = valueAt(found);
    state.m_delta = state.m_value - previous;
    return true;
}

template <class T>
bool TimelineCurve<T>::update(float dt, StateType& state) const {
    return seek(state.m_time + dt, state);
}

template <class T>
void TimelineCurve<T>::addKeyframe(const Keyframe& key) {
    const auto after =
        std::upper_bound(m_keyframes.begin(), m_keyframes.end(), key.position,
                         [](float position, const Keyframe& k) { return position < k.position; });
    m_keyframes.insert(after, key);
}

template <class T>
void TimelineCurve<T>::setTangent(unsigned index, const T& tangent) {
    if (index < m_keyframes.size())
        m_keyframes[index].tangent = tangent;
}

// Wraps an index into the key list, so the last key is followed by the first: with 4 keys, 4 gives
// 0 and -1 gives 3. Needs at least one key, as a remainder by zero is undefined.
template <class T>
const typename TimelineCurve<T>::Keyframe& TimelineCurve<T>::cyclic(int index) const {
    const int count = static_cast<int>(m_keyframes.size());
    if (index >= 0 && index < count)
        return m_keyframes[index];
    const int wrapped = index % count;
    return m_keyframes[wrapped < 0 ? wrapped + count : wrapped];
}

// Cubic Hermite blend: s = 0 gives from.value and s = 1 gives to.value. At 0.5 the weights are
// 0.5, 0.125, 0.5 and -0.125, so equal tangents cancel out.
template <class T>
T TimelineCurve<T>::getValueHermite(int index, float s) const {
    if (m_keyframes.empty())
        return T{};
    const Keyframe& from = cyclic(index);
    const Keyframe& to = cyclic(index + 1);
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h10 = s3 - 2.0f * s2 + s;
    const float h01 = -2.0f * s3 + 3.0f * s2;
    const float h11 = s3 - s2;
    return from.value * h00 + from.tangent * h10 + to.value * h01 + to.tangent * h11;
}

template <class T>
T TimelineCurve<T>::getValueLinear(int index, float s) const {
    if (m_keyframes.empty())
        return T{};
    const T& from = cyclic(index).value;
    const T& to = cyclic(index + 1).value;
    return from + (to - from) * s;
}

// Half the difference between the two neighbours, wrapping at the ends: for values 0, 2, 6 key 1
// gets 3 and key 0 gets (2 - 6) * 0.5 = -2.
template <class T>
T TimelineCurve<T>::calculateTangent(int index) const {
    if (m_keyframes.empty())
        return T{};
    return (cyclic(index + 1).value - cyclic(index - 1).value) * 0.5f;
}

// The template bodies live in this source file, so a value type used elsewhere has to be
// instantiated here.
template class Timeline<float, TimelineCurve<float>, unsigned>;
template class Timeline<math::float2, TimelineCurve<math::float2>, unsigned>;
template class TimelineCurve<float>;
template class TimelineCurve<math::float2>;

} // namespace ecs::animation
