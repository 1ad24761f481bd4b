#pragma once

#include <cstddef>
#include <ecs/animation/Playback.h>
#include <ecs/animation/TimelineBase.h>

namespace ecs::animation {

/// The time search shared by the timelines: TL is the concrete timeline, whose keyframes() are ordered by
/// position; Index is the type of a keyframe index.
template <class T, class TL, class Index>
class Timeline : public TimelineBase {
public:
    using ValueType = T;

    /// Maps `time` into the keyframe range (before and after behaviours) and finds the keyframe whose
    /// segment holds it: the last keyframe at or below the mapped time, or the first keyframe when the
    /// mapped time is at or before the first position. Without keyframes: index 0 and `time` itself.
    Iteration getState(float time) const {
        const auto& keys = self().keyframes();
        if (keys.empty())
            return {0, time};
        const float first = keys.front().position;
        const float last = keys.back().position;
        float mapped = time;
        if (time < first)
            mapped = mapBefore(time);
        else if (time > last)
            mapped = mapAfter(time);
        if (!(mapped > first))
            return {0, mapped};
        // Binary search without branches on the comparisons, whose outcome is unpredictable: the range
        // [base, base + count) always holds the last keyframe at or below the mapped time.
        const auto* base = keys.data();
        std::size_t count = keys.size();
        while (count > 1) {
            const std::size_t half = count / 2;
            base = base[half].position <= mapped ? base + half : base;
            count -= half;
        }
        return {static_cast<Index>(base - keys.data()), mapped};
    }

    /// Where the mapped time of `found` lies in its segment, from 0 to 1; 0 in a segment of 0.0001 or less,
    /// and so always 0 at the last keyframe.
    float getFraction(const Iteration& found) const {
        const auto& keys = self().keyframes();
        if (keys.empty())
            return 0.0f;
        if (found.index + 1 >= keys.size())
            return 0.0f;
        const float position = keys[found.index].position;
        const float interval = keys[found.index + 1].position - position;
        return interval > 0.0001f ? (found.time - position) / interval : 0.0f;
    }

    unsigned getKeyframeCount() const override { return static_cast<unsigned>(self().keyframes().size()); }
    float getKeyframePosition(unsigned index) const override {
        const auto& keys = self().keyframes();
        return index < keys.size() ? keys[index].position : 0.0f;
    }

private:
    const TL& self() const { return static_cast<const TL&>(*this); }
};

} // namespace ecs::animation
