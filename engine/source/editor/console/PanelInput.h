#pragma once

#include <ecs/input/Input.h>
#include <editor/gui/Area.h>

namespace math {
class OBB2D;
}

namespace console::detail {

/// The input of a console panel: it takes every pointer event that hits the panel as drawn and marks it
/// consumed, so that a touch on an open console's window never reaches what lies below it. The inputs below
/// see the event's consumed variants only (a button below is not pressed by it).
///
/// Its bounds are `covered`, the rectangle the panel's slices cover in the panel entity's frame, placed by
/// the entity's world transform. The console's own buttons lie beside the panels, never under them. Its
/// type is that of ecs::Input.
class PanelInput : public ecs::Input {
public:
    explicit PanelInput(const gui::Area& covered);

private:
    void getBounds(math::OBB2D* box, bool* found) const;
    void consume(ecs::PointerEvent& event, bool inside);

    gui::Area m_covered;
};

} // namespace console::detail
