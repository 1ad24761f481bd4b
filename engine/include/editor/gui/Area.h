#pragma once

namespace gui {

/// A rectangle of the console windows, in the local units of the entity it is laid out under; y grows
/// downwards, so the bottom edge is at y + height.
struct Area {
    float x = 0.0f; ///< left edge
    float y = 0.0f; ///< top edge
    float width = 0.0f;
    float height = 0.0f;
};

} // namespace gui
