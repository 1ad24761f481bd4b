#pragma once

#include <cstdint>

namespace framework {

/// One touch as the shell reports it.
struct TouchEvent {
    /// Identifies the touch from its beginning to its end: two events belong to the same touch exactly when
    /// their ids are equal.
    std::int32_t id = 0;
    /// Position in pixels of the GL view.
    std::int32_t x = 0;
    std::int32_t y = 0;
};

inline bool operator==(const TouchEvent& a, const TouchEvent& b) {
    return a.id == b.id && a.x == b.x && a.y == b.y;
}

inline bool operator!=(const TouchEvent& a, const TouchEvent& b) {
    return !(a == b);
}

} // namespace framework
