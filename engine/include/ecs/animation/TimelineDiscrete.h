#pragma once

#include <ecs/animation/State.h>
#include <ecs/animation/Timeline.h>
#include <string>
#include <vector>

namespace game {
class Sprite;
}

namespace ecs::animation {

/// A timeline that steps from keyframe to keyframe: the value at a time is the value of the keyframe whose
/// segment holds it. Made for T = int ("DiscreteInt"), std::string ("DiscreteString") and game::Sprite*
/// ("DiscreteSprite"; the sprites belong to the sprite sheets of a resource scope, not to the timeline, and
/// may be null).
template <class T>
class TimelineDiscrete : public Timeline<T, TimelineDiscrete<T>, unsigned> {
public:
    struct Keyframe {
        float position = 0.0f;
        T value{};
    };
    using StateType = State<T, TimelineDiscrete<T>, unsigned>;

    /// A new timeline owned by nobody yet, for the timeline factory.
    static TimelineBase* create();
    /// A new timeline, held.
    static lang::Ptr<TimelineDiscrete> make() { return static_cast<TimelineDiscrete*>(create()); }

    std::string type() const override;
    TimelineBase* clone() const override;
    StateBase* createState() const override;

    /// The value at `time`; the zero value without keyframes.
    virtual T get(float time) const;
    /// Puts `state` at `time`: its index and value there, its delta a copy. Nothing without keyframes.
    virtual void set(float time, StateType& state) const;
    /// As set. @return whether the keyframe index changed; false without keyframes (the state is left as
    /// it was).
    virtual bool seek(float time, StateType& state) const;
    /// seek to the state's time plus `dt`.
    virtual bool update(float dt, StateType& state) const;

    /// Inserts `key` after every keyframe at or before its position.
    void addKeyframe(const Keyframe& key);
    const std::vector<Keyframe>& keyframes() const { return m_keyframes; }

private:
    TimelineDiscrete() = default;

    std::vector<Keyframe> m_keyframes;
};

template <>
std::string TimelineDiscrete<int>::type() const;
template <>
std::string TimelineDiscrete<std::string>::type() const;
template <>
std::string TimelineDiscrete<game::Sprite*>::type() const;

extern template class Timeline<int, TimelineDiscrete<int>, unsigned>;
extern template class Timeline<std::string, TimelineDiscrete<std::string>, unsigned>;
extern template class Timeline<game::Sprite*, TimelineDiscrete<game::Sprite*>, unsigned>;
extern template class TimelineDiscrete<int>;
extern template class TimelineDiscrete<std::string>;
extern template class TimelineDiscrete<game::Sprite*>;

} // namespace ecs::animation
