#pragma once

#include <ecs/TypeIdentifier.h>
#include <ecs/input/Input.h>
#include <lang/Property.h>
#include <lang/PropertyObject.h>
#include <math/float2.h>
#include <optional>

namespace ecs {

/// Drags its entity with a pointer, optionally along one axis, and with a second pointer pinch-zooms it.
/// Pointer movement is added to the entity's local translation as it arrives, in screen pixels.
///
/// In the normal mode it acts on the way up (ecs::Input::INPUT), after the inputs below: a button under it
/// that consumes the press keeps it from dragging. In the nesting mode it acts on the way down
/// (ecs::Input::PREVIEW): a press arms it without consuming anything, so a tap still reaches the inputs
/// below; once the pointer has travelled more than "threshold", it takes the pointer over.
///
/// Properties, after "clip": "axis" (math::float2, default (0, 0): when not zero, moves are projected on
/// it), "threshold" (float, default 5), "nesting" (bool, default false), "pinchzoom" (bool, default false:
/// whether a second pointer starts a pinch in the normal mode). A pinch scales both axes of the entity by
/// the ratio of the pointers' distance to their distance at its start; a pinch that starts with both
/// pointers on one spot leaves the scale alone until they separate. Created by name as "ecs::Draggable".
class Draggable : public Input {
    ZELMAR_PROPERTY_TABLE(ecs::Input)
public:
    static inline const TypeIdentifier TYPE{"ecs::Draggable"};

    /// What the draggable is doing.
    enum State : int {
        IDLE = 0,
        ARMED = 1, ///< nesting mode: pressed, waiting for the threshold
        DRAGGING = 2,
        ZOOMING = 3,
    };

    Draggable();
    ~Draggable() override;

    lang::Identifier type() const override { return TYPE; }

    /// The normal mode's handler of ecs::Input::INPUT and INPUT_CONSUMED.
    void input(PointerEvent& event, bool inside);
    /// The nesting mode's handler of ecs::Input::PREVIEW and PREVIEW_CONSUMED.
    void preview(PointerEvent& event, bool inside);

    /// Moves the entity by (dx, dy), projected on "axis" when that is not zero.
    void updateDrag(float dx, float dy);
    /// Whether the event comes from one of the two pinching pointers.
    bool isPinching(const PointerEvent& event) const;
    /// Follows one event of a pinch's pointers: a press or move rescales the entity, a release ends the
    /// pinch and drags on with the other pointer.
    void updateZoom(PointerEvent& event);

    State state() const { return m_state; }

    const math::float2& axis() const { return m_axis.get(); }
    void setAxis(const math::float2& axis) { m_axis.set(axis); }
    float threshold() const { return m_threshold.get(); }
    void setThreshold(float threshold) { m_threshold.set(threshold); }
    bool nesting() const { return m_nesting.get(); }
    void setNesting(bool nesting) { m_nesting.set(nesting); }
    bool pinchZoom() const { return m_pinchZoom.get(); }
    void setPinchZoom(bool pinchZoom) { m_pinchZoom.set(pinchZoom); }

private:
    /// Starts a pinch with `event` as the second pointer, consuming the event when `consume` is set.
    void startPinch(PointerEvent& event, bool consume);
    /// Back to IDLE with nothing held.
    void reset(PointerEvent& event);

    lang::Property<math::float2> m_axis;
    lang::Property<float> m_threshold{5.0f};
    lang::Property<bool> m_nesting;
    lang::Property<bool> m_pinchZoom;
    State m_state = IDLE;
    float m_travel = 0.0f;
    std::optional<PointerEvent> m_first;
    std::optional<PointerEvent> m_second;
    float m_startScale[2] = {1.0f, 1.0f};
};

} // namespace ecs
