/*
 * Steps through keyframes without blending: a time selects one key, and its value holds until the
 * lookup gives another index. Playback data is kept in a state object filled by set; seek and
 * update go through set and report whether the key changed. Without keyframes, reads give T{} and
 * states stay as they are.
 */
#include <algorithm>
#include <ecs/animation/TimelineDiscrete.h>

namespace ecs::animation {

template <>
std::string TimelineDiscrete<int>::type() const {
    return "DiscreteInt";
}

template <>
std::string TimelineDiscrete<std::string>::type() const {
    return "DiscreteString";
}

template <>
std::string TimelineDiscrete<game::Sprite*>::type() const {
    return "DiscreteSprite";
}

template <class T>
TimelineBase* TimelineDiscrete<T>::create() {
    return new TimelineDiscrete;
}

template <class T>
TimelineBase* TimelineDiscrete<T>::clone() const {
    auto* copy = new TimelineDiscrete;
    this->copySettingsTo(*copy);
    for (const Keyframe& key : m_keyframes)
        copy->addKeyframe(key);
    return copy;
}

template <class T>
StateBase* TimelineDiscrete<T>::createState() const {
    auto* state = new StateType(this);
    set(0.0f, *state);
    return state;
}

template <class T>
T TimelineDiscrete<T>::get(float time) const {
    if (m_keyframes.empty())
        return T{};
    return m_keyframes[this->getState(time).index].value;
}

template <class T>
void TimelineDiscrete<T>::set(float time, StateType& state) const {
    if (m_keyframes.empty())
        return;
    const Iteration found = this->getState(time);
    state.m_time = time;
    state.m_index = found.index;
    state.m_value = m_keyframes[found.index].value;
    // Strings and pointers cannot be blended by difference, so the delta is the whole new value.
    state.m_delta = state.m_value;
}

template <class T>
bool TimelineDiscrete<T>::seek(float time, StateType& state) const {
    if (m_keyframes.empty())
        return false;
    // Taken before set overwrites it. The index is compared, not the value, so moving between two
    // keys with equal values still counts as a change.
    const unsigned previous = state.m_index;
    set(time, state);
    return state.m_index != previous;
}

template <class T>
bool TimelineDiscrete<T>::update(float dt, StateType& state) const {
    return seek(state.m_time + dt, state);
}

template <class T>
void TimelineDiscrete<T>::addKeyframe(const Keyframe& key) {
    // upper_bound finds the first later key, so the list stays sorted and a key with an equal
    // position goes behind those present: adding 1 to 0, 1, 2 puts it at index 2.
    const auto after =
        std::upper_bound(m_keyframes.begin(), m_keyframes.end(), key.position,
                         [](float position, const Keyframe& k) { return position < k.position; });
    m_keyframes.insert(after, key);
}

template class Timeline<int, TimelineDiscrete<int>, unsigned>;
template class Timeline<std::string, TimelineDiscrete<std::string>, unsigned>;
template class Timeline<game::Sprite*, TimelineDiscrete<game::Sprite*>, unsigned>;
template class TimelineDiscrete<int>;
template class TimelineDiscrete<std::string>;
template class TimelineDiscrete<game::Sprite*>;

} // namespace ecs::animation
