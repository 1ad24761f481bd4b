/*
 * Gives a panel its hit box and consumes the pointer events delivered to it. Both are handlers:
 * one answers the input system's request for bounds, the other marks the event.
 */
#include "PanelInput.h"

#include <ecs/Entity.h>
#include <ecs/InputSystem.h>
#include <math/OBB2D.h>
#include <math/Transform.h>
#include <math/float2x3.h>

namespace console::detail {

PanelInput::PanelInput(const gui::Area& covered) : m_covered(covered) {
    registerHandler(ecs::InputSystem::GET_INPUT_OBB2D, {this, &PanelInput::getBounds});
    registerHandler(ecs::Input::INPUT, {this, &PanelInput::consume});
}

void PanelInput::getBounds(math::OBB2D* box, bool* found) const {
    const ecs::Entity* entity = getEntity();
    // Without an entity there is no world transform; both outputs stay as the caller set them.
    if (!entity) {
        return;
    }
    const math::Transform world = entity->getWorldTransform();
    const math::float2 half(m_covered.width * 0.5f, m_covered.height * 0.5f);
    // The box is described by its centre and half extents: an area at (2, 2) of 400 by 200 gives
    // half (200, 100) and centre (202, 102).
    const math::float2 centre(m_covered.x + half.x, m_covered.y + half.y);
    math::float2x3 frame(math::float2(world.matrix(0, 0), world.matrix(1, 0)),
                         math::float2(world.matrix(0, 1), world.matrix(1, 1)), world.getTranslation());
    // The centre is in panel coordinates, so it passes through the whole frame to pick up rotation
    // and scale.
    frame.setTranslation(frame.transform(centre));
    *box = math::OBB2D(frame, half);
    *found = true;
}

void PanelInput::consume(ecs::PointerEvent& event, bool) {
    event.consumed = true;
}

} // namespace console::detail
