#pragma once

#include <cstdint>

namespace ecs {

/// One press, move or release of a pointer (a touch or the mouse), as the input system hands it to the
/// input components (ecs::Input). Every receiver gets the same record by reference, so what one writes
/// (`consumed`, `capture`) the next one sees.
struct PointerEvent {
    /// Where the pointer comes from.
    enum Source : std::int32_t { MOUSE = 0, TOUCH = 1 };
    /// What the pointer did.
    enum Phase : std::int32_t {
        UP = 0,   ///< released, or a touch cancelled
        DOWN = 1, ///< pressed
        MOVE = 2, ///< moved
    };

    Source source = MOUSE;
    Phase phase = UP;
    /// The touch's id as the shell reports it; 0 for the mouse.
    std::int32_t pointerId = 0;
    /// Position in screen pixels.
    std::int32_t x = 0;
    std::int32_t y = 0;
    /// Movement since the receiving input last saw this pointer; each ecs::Input rewrites it before it
    /// raises its events (0 for a pointer it sees for the first time).
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    /// The event has been used. Once set it stays set for the rest of the delivery.
    bool consumed = false;
    /// Set by the receiving input just before it raises an event: true when that input holds the pointer.
    /// A handler writes it to take (true) or give up (false) the pointer.
    bool capture = false;
};

} // namespace ecs
