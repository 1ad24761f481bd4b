#pragma once

#include <editor/gui/Area.h>
#include <string>

namespace ecs {
class Entity;
}

namespace console {

/// Builds a framed background of nine sprites around `area` and returns the rectangle inside the frame where
/// content goes.
///
/// The sprites are `name` followed by "_RIGHT_BOTTOM", "_RIGHT_MIDDLE", "_RIGHT_TOP", "_MIDDLE_BOTTOM",
/// "_MIDDLE_MIDDLE", "_MIDDLE_TOP", "_LEFT_BOTTOM", "_LEFT_MIDDLE" and "_LEFT_TOP", taken from the
/// ecs::ResourceScope nearest to `parent`; each sprite's pivot marks where the frame's outer boundary runs
/// (gui::Bevel). The corners are drawn at full size, the edges stretch between them and the centre fills
/// the rest, each slice an entity ("rightBottom", "rightMiddle", "rightTop", "middleBottom", "middleMiddle",
/// "middleTop", "LeftBottom", "LeftMiddle", "leftTop") under a new entity "UIPanel", which becomes the last
/// child of `parent`. "UIPanel" also carries an ecs::Input whose box is what the slices cover: it marks
/// every pointer event that hits the panel consumed, so that the inputs of the layers below the console
/// do not act on a touch of its window.
///
/// The content area reaches 5 units into the left, top and right frame and 10 into the bottom one. Sizes are
/// clamped: a rectangle smaller than its corners gives stretched slices and a content area of size 0, never
/// negative ones.
///
/// ```
/// gui::Area content = console::createPanel(view, {10, 10, 400, 200}, "WINDOW_MOUSEOVER");
/// ```
///
/// Without a resource scope above `parent` nothing is built: an ERROR is logged under the tag "Console" and
/// the content area is all zeros. Main thread only.
gui::Area createPanel(ecs::Entity* parent, const gui::Area& area, const std::string& name);

} // namespace console
