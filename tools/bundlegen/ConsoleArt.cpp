/*
 * Paints a small window frame in memory, cuts it into a three by three grid and writes the slices
 * with three stop buttons as one sheet, followed by a bitmap font. frame() computes the whole
 * picture pixel by pixel; write() slices it with cut(), gives each slice its pivot and hands the
 * lot to SheetWriter. Painting and slicing share the size constants of the class, which keeps the
 * cuts aligned with the border.
 */
#include "ConsoleArt.h"

#include "FontWriter.h"
#include "Painter.h"
#include "SheetWriter.h"

#include <algorithm>
#include <cmath>

namespace bundlegen {
namespace {

constexpr unsigned FRAME_BORDER = 0x6FA8DC;
constexpr unsigned FRAME_FILL = 0x10141C;
constexpr int BORDER_WIDTH = 2;
constexpr int FONT_PIXELS = 12;
constexpr int BUTTON_SIZE = 20;

/// A square stop button: a rounded face of `face` with a light square in the middle.
Canvas stopButton(unsigned face, unsigned mark) {
    Canvas button(BUTTON_SIZE, BUTTON_SIZE);
    button.fillRoundRect(1, 1, BUTTON_SIZE - 2, BUTTON_SIZE - 2, 4, Painter::colour(face));
    // The mark is 8 pixels wide starting at 6, so 6 + 8 + 6 = 20 centres it on the button.
    button.fillRoundRect(6, 6, BUTTON_SIZE - 12, BUTTON_SIZE - 12, 1, Painter::colour(mark));
    return button;
}

/// The part of `picture` from (x, y), `width` by `height` pixels.
Canvas cut(const Canvas& picture, int x, int y, int width, int height) {
    Canvas part(width, height);
    // The negative offset brings the picture's (x, y) to the part's (0, 0); what falls outside the
    // part is clipped.
    part.copy(picture, -x, -y);
    return part;
}

} // namespace

Canvas ConsoleArt::frame() {
    const int width = 2 * OUTSIDE + 3 * INSIDE;
    const int height = 2 * OUTSIDE + 2 * INSIDE + BOTTOM_INSIDE;
    const int inner0 = OUTSIDE;
    const int right = width - OUTSIDE; // one past the last pixel inside
    const int bottom = height - OUTSIDE;
    Canvas picture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Pixels beyond the frame on this axis, 0 inside: with right = 28, both x = 3 and x =
            // 28 give 1.
            const int outX = std::max({inner0 - x, x - (right - 1), 0});
            const int outY = std::max({inner0 - y, y - (bottom - 1), 0});
            if (outX > 0 || outY > 0) {
                // A shadow that fades over the pixels outside the frame.
                const float distance = std::sqrt(static_cast<float>(outX * outX + outY * outY));
                // Dividing by OUTSIDE + 1 keeps a faint shadow on the outermost ring: distance 4
                // gives 0.2, while the extreme corner, about 5.7 away, is clamped to 0.
                const float strength = std::max(0.0f, 1.0f - distance / (OUTSIDE + 1));
                picture.blend(x, y, Painter::colour(0x000000), static_cast<int>(110 * strength));
                continue;
            }
            // Steps in from the nearest edge, starting at 0, so the border covers depths 0 and 1.
            const int depth = std::min({x - inner0, y - inner0, right - 1 - x, bottom - 1 - y});
            if (depth < BORDER_WIDTH) {
                picture.blend(x, y, Painter::colour(FRAME_BORDER));
            } else {
                picture.blend(x, y, Painter::colour(FRAME_FILL, 220));
            }
        }
    }
    return picture;
}

std::vector<std::string> ConsoleArt::write(const std::string& folder, const std::string& monoFont) {
    const Canvas whole = frame();
    // The 32 × 38 frame is cut at 12 and 20 on both axes; the last column is 12 wide and the last
    // row 18 high, which ends exactly at the picture's edges.
    const int corner = OUTSIDE + INSIDE;
    const int far = corner + INSIDE; // where the right column and the bottom row begin
    struct Column {
        const char* name;
        int x;
        int width;
        int pivot;
    };
    // Left: the pivot is the first pixel inside; right: the last one inside; middle: kept whole.
    const Column columns[] = {{"LEFT", 0, corner, OUTSIDE},
                              {"MIDDLE", corner, INSIDE, INSIDE / 2},
                              {"RIGHT", far, corner, INSIDE - 1}};
    const Column rows[] = {{"TOP", 0, corner, OUTSIDE},
                           {"MIDDLE", corner, INSIDE, INSIDE / 2},
                           {"BOTTOM", far, BOTTOM_INSIDE + OUTSIDE, BOTTOM_INSIDE - 1}};
    SheetWriter sheet;
    sheet.setExtruded(true);
    for (const Column& column : columns) {
        for (const Column& row : rows) {
            sheet.add(std::string("WINDOW_MOUSEOVER_") + column.name + "_" + row.name,
                      cut(whole, column.x, row.x, column.width, row.width), column.pivot, row.pivot);
        }
    }
    sheet.add("PLAYBACK_UNSELECTED_STOP", stopButton(0x3A4150, 0xD0D6E0));
    sheet.add("PLAYBACK_SELECTED_STOP", stopButton(0x2F6FB5, 0xFFFFFF));
    sheet.add("PLAYBACK_MOUSEOVER_STOP", stopButton(0x5A8FD0, 0xFFFFFF));
    sheet.writeBinary(folder, "ANIMATION_TOOL_GUI.dat", "ANIMATION_TOOL_GUI.png");

    FontWriter(monoFont, FONT_PIXELS, FontWriter::asciiCodes()).write(folder, "WINDOW_SMALL");
    // These names are spelled out separately from the calls above, so a renamed sheet or font has
    // to be changed here too.
    return {"ANIMATION_TOOL_GUI.dat", "ANIMATION_TOOL_GUI.png", "WINDOW_SMALL.dat", "WINDOW_SMALL.png"};
}

} // namespace bundlegen
