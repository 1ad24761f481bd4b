#pragma once

namespace ecs::animation {

/// What a timeline makes of a time outside its keyframes, on either side.
enum PlaybackBehavior : int {
    CLAMP = 0,        ///< holds the nearest end keyframe
    REPEAT = 1,       ///< starts again from the first keyframe
    REPEATMIRROR = 2, ///< runs back and forth between the first and the last keyframe
};

/// How ecs::animation::Interface::playAction plays an action.
enum PlaybackMode : int {
    PLAYBACK_LOOP = 0,   ///< without an end: the time grows while the action stays active
    PLAYBACK_TO_END = 1, ///< to the end of the action's longest clip, then the end is reported
};

/// The first argument of a control's playback callback.
enum PlaybackEvent : int {
    PLAYBACK_END = 0, ///< the control reached its end
};

/// Why a target writes its values into what it animates.
enum ApplyEvent : int {
    APPLY_START = 0, ///< a control starts on the target
    APPLY_LEAVE = 1, ///< the target leaves while controls play on it
    APPLY_SEEK = 2,  ///< a control's time was set
    APPLY_FRAME = 3, ///< the per-frame apply: only changed values are written
    APPLY_END = 4,   ///< a control reached its end, or the target was bound to another entity
};

/// The result of a timeline's time search: the keyframe whose segment holds the time, and the time mapped
/// into the keyframe range by the before and after behaviours.
struct Iteration {
    unsigned index = 0;
    float time = 0.0f;
};

} // namespace ecs::animation
