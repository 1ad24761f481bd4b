#pragma once

namespace gui {

/// How a gui::Glyph cuts its sprite at the sprite's pivot: the part kept is the part that lies inside a
/// panel's rectangle. Any other value keeps the whole sprite along its axis.
enum Alignment : int {
    /// Horizontal: from the pivot column to the right edge (a left slice, whose pivot marks the frame's
    /// edge).
    FROM_PIVOT_RIGHT = 0,
    /// Horizontal: from the left edge through the pivot column (a right slice).
    UP_TO_PIVOT_COLUMN = 2,
    /// Vertical: from the pivot row to the bottom edge (a top slice).
    FROM_PIVOT_DOWN = 3,
    /// Vertical: from the top edge through the pivot row (a bottom slice).
    UP_TO_PIVOT_ROW = 4,
    /// Either axis: the whole sprite.
    WHOLE = 5
};

} // namespace gui
