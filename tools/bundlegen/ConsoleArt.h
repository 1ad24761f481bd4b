#pragma once

#include "Canvas.h"

#include <string>
#include <vector>

namespace bundlegen {

/// The art of the in-app console, in the bundle's "editor" folder: the sheet "ANIMATION_TOOL_GUI.dat"
/// (chunked binary form) and the bitmap font "WINDOW_SMALL.dat", each with its ".png".
///
/// The sheet holds the nine slices of the console's window frame, "WINDOW_MOUSEOVER_" followed by
/// "LEFT_", "MIDDLE_" or "RIGHT_" and "TOP", "MIDDLE" or "BOTTOM", and the stop buttons
/// "PLAYBACK_UNSELECTED_STOP", "PLAYBACK_SELECTED_STOP" and "PLAYBACK_MOUSEOVER_STOP" (20 × 20, pivot in
/// the middle). The frame slices have 8 pixels inside the frame along each axis, 14 for the bottom row, whose
/// content reaches 10 pixels into it; the corners and edges reach 4 pixels further out, where a shadow fades,
/// and their pivots lie on the frame's outer boundary as the console's panel cuts them: a left slice's pivot
/// column is the first inside, a right slice's the last inside, and likewise for rows. Sprites are
/// extruded, so stretched slices draw without seams.
class ConsoleArt {
public:
    /// Pixels of a frame slice inside the frame, along each axis but the bottom row's.
    static constexpr int INSIDE = 8;
    /// Pixels of the bottom slices inside the frame.
    static constexpr int BOTTOM_INSIDE = 14;
    /// Pixels of an outer slice beyond the frame's boundary.
    static constexpr int OUTSIDE = 4;

    /// Writes the sheet and the font into `folder` (the bundle's "editor" folder), the font rasterised from
    /// `monoFont`.
    /// @return the file names written, in order.
    static std::vector<std::string> write(const std::string& folder, const std::string& monoFont);

    /// The whole frame the slices are cut from: 2 × OUTSIDE + 3 × INSIDE pixels wide, and
    /// 2 × OUTSIDE + 2 × INSIDE + BOTTOM_INSIDE high.
    static Canvas frame();
};

} // namespace bundlegen
