/*
 * Routes pointer events down a tree of input components. A component finds its bounds, works out
 * the pointer's movement, raises the preview pass, hands the event to its children and then raises
 * the input pass, so parents come first in preview and last in input. The event is shared by
 * reference, so later receivers see that an earlier one consumed it. Captured pointers are kept
 * per component and let events through from outside the bounds.
 */
#include <algorithm>
#include <ecs/Entity.h>
#include <ecs/GraphicsSystem.h>
#include <ecs/InputSystem.h>
#include <ecs/input/Input.h>
#include <lang/Log.h>
#include <math/OBB2D.h>
#include <math/float2x3.h>

namespace ecs {

// Numbered in this order.
const lang::event::Event<void(PointerEvent&, bool)> Input::INPUT;
const lang::event::Event<void(PointerEvent&, bool)> Input::INPUT_CONSUMED;
const lang::event::Event<void(PointerEvent&, bool)> Input::PREVIEW;
const lang::event::Event<void(PointerEvent&, bool)> Input::PREVIEW_CONSUMED;
const lang::event::Event<void()> Input::RELEASE_CAPTURED;

Input::Input() {
    registerProperty("clip", m_clip);
    registerToSystem(InputSystem::TYPE);
    registerHandler(InputSystem::UPDATE, {this, &Input::input});
    registerHandler(RELEASE_CAPTURED, {this, &Input::releaseCaptured});
}

Input::~Input() = default;

void Input::update(float) {}

void Input::input(PointerEvent& event, const math::OBB2D* clip, const Node<Input>* node) {
    math::OBB2D box;
    bool found = false;
    if (Entity* entity = getEntity()) {
        entity->call(InputSystem::GET_INPUT_OBB2D, &box, &found);
        // The visual bounds serve as a fallback when nothing supplies a separate input area.
        if (!found) {
            entity->call(GraphicsSystem::GET_VISUAL_OBB2D, &box, &found);
        }
    }

    const math::float2 point(static_cast<float>(event.x), static_cast<float>(event.y));
    const bool insideClip = clip == nullptr || clip->overlaps(point);
    bool insideSelf = false;
    const math::OBB2D* subtreeClip = clip;
    // Declared out here because subtreeClip may point to it while the children run.
    math::OBB2D narrowed;
    if (found) {
        insideSelf = box.overlaps(point);
        if (m_clip.get()) {
            if (clip) {
                narrowed = intersect(*clip, box);
                subtreeClip = &narrowed;
            } else {
                subtreeClip = &box;
            }
        }
    } else if (m_clip.get()) {
        lang::log::log("Input", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "Input was set to clip but is unable to acquire bounds.");
    }

    // Positions are remembered per component: the first sight of a pointer gives a movement of 0,
    // and (10, 5) followed by (14, 3) gives (4, -2).
    const auto known = m_pointers.find(event.pointerId);
    if (known != m_pointers.end()) {
        event.dx = event.x - known->second.x;
        event.dy = event.y - known->second.y;
        known->second = {event.x, event.y};
    } else {
        event.dx = 0;
        event.dy = 0;
        m_pointers.emplace(event.pointerId, InputData{event.x, event.y});
    }

    const bool inside = insideSelf && insideClip;
    preview(event, subtreeClip, inside);
    if (node) {
        for (const Node<Input>* child : node->children) {
            child->component->input(event, subtreeClip, child);
        }
    }
    invoke(event, subtreeClip, inside);

    // Forgotten on release, so a later press with the same id does not start with a jump from the
    // old place.
    if (event.phase == PointerEvent::UP) {
        m_pointers.erase(event.pointerId);
    }
}

void Input::preview(PointerEvent& event, const math::OBB2D*, bool inside) {
    raise(PREVIEW, PREVIEW_CONSUMED, event, inside);
}

void Input::invoke(PointerEvent& event, const math::OBB2D*, bool inside) {
    raise(INPUT, INPUT_CONSUMED, event, inside);
}

// Delivers when the pointer is inside or already captured. event.capture carries the present state
// in and the handler's wish out, so a handler that leaves it alone changes nothing.
void Input::raise(const lang::event::Event<void(PointerEvent&, bool)>& plain,
                  const lang::event::Event<void(PointerEvent&, bool)>& consumed, PointerEvent& event,
                  bool inside) {
    const bool captured = capturing(event.pointerId);
    Entity* entity = getEntity();
    if ((!inside && !captured) || entity == nullptr) {
        return;
    }
    event.capture = captured;
    const bool wasConsumed = event.consumed;
    entity->call(wasConsumed ? consumed : plain, event, inside);
    // A handler can set consumption but cannot take back what an earlier one set.
    event.consumed = wasConsumed || event.consumed;
    if (event.capture) {
        m_captured.insert(event.pointerId);
    } else {
        m_captured.erase(event.pointerId);
    }
}

// Compares centres and half extents without reading the rotation, so both boxes must be
// axis-aligned. On one axis, centres 0 and 15 with half extents of 10 overlap from 5 to 10, giving
// centre 7.5 and half extent 2.5. Without overlap the extent becomes 0 rather than negative.
math::OBB2D Input::intersect(const math::OBB2D& a, const math::OBB2D& b) {
    const math::float2x3& fa = a.getTransform();
    const math::float2x3& fb = b.getTransform();
    float centre[2];
    float half[2];
    for (int axis = 0; axis < 2; ++axis) {
        const float ca = fa(axis, 2);
        const float cb = fb(axis, 2);
        const float ha = axis == 0 ? a.getExtents().x : a.getExtents().y;
        const float hb = axis == 0 ? b.getExtents().x : b.getExtents().y;
        const float low = std::max(ca - ha, cb - hb);
        const float high = std::min(ca + ha, cb + hb);
        const float extent = high - low;
        half[axis] = extent > 0.0f ? extent * 0.5f : 0.0f;
        centre[axis] = low + half[axis];
    }
    return math::OBB2D(math::float2x3(math::float2(1.0f, 0.0f), math::float2(0.0f, 1.0f),
                                      math::float2(centre[0], centre[1])),
                       math::float2(half[0], half[1]));
}

} // namespace ecs
