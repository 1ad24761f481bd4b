#pragma once

#include <cstdint>
#include <ecs/TypeIdentifier.h>
#include <ecs/input/Input.h>
#include <functional>
#include <lang/Event.h>
#include <lang/Property.h>
#include <lang/PropertyObject.h>
#include <optional>

namespace ecs {

class Entity;

/// The behaviour of a button: turns a pointer's press, moves and release into a small state machine,
/// reports every change of state on its entity (STATE_CHANGE) and, when a pressed pointer is released
/// without having moved off, raises CLICK and calls onClick.
///
/// While one pointer is tracked (from its press, or a mouse's hover, to its release), the events of other
/// pointers are ignored. A release clicks wherever the pointer is, since leaving the button is noticed on
/// a move; a release after leaving never clicks.
///
/// Properties: "clip" (from ecs::Input) and "consumeInput" (bool, default true): whether the events the
/// button acts on are marked consumed. Created by name as "ecs::Clickable".
///
/// ```
/// auto* button = static_cast<ecs::Clickable*>(entity->findComponent(ecs::Clickable::TYPE));
/// button->onClick = [](ecs::Entity* clicked) { ... };
/// ```
class Clickable : public Input {
    ZELMAR_PROPERTY_TABLE(ecs::Input)
public:
    static inline const TypeIdentifier TYPE{"ecs::Clickable"};

    /// The states of a button.
    enum State : std::int32_t {
        IDLE = 0,
        HOVER = 1,           ///< a mouse pointer rests on the button
        PRESSED = 2,         ///< pressed
        PRESSED_OUTSIDE = 3, ///< pressed, and the pointer has moved off
        DISABLED = 4,
    };
    /// The cause of a change of state.
    enum Event : std::int32_t { ENTER = 0, PRESS = 1, RELEASE = 2, LEAVE = 3, DISABLE = 4, ENABLE = 5 };

    /// Entity event raised after each change of state: (cause, from, to).
    static const lang::event::Event<void(Event event, State from, State to)> STATE_CHANGE;
    /// Entity event raised by a click, before onClick runs.
    static const lang::event::Event<void()> CLICK;

    /// Enabled, IDLE, no pointer tracked.
    Clickable();
    ~Clickable() override;

    lang::Identifier type() const override { return TYPE; }

    /// Called with the button's entity on each click, when set.
    std::function<void(Entity*)> onClick;

    /// The state machine: the handler of ecs::Input::INPUT and ecs::Input::INPUT_CONSUMED.
    void input(PointerEvent& event, bool inside);

    /// From DISABLED back to IDLE, raising (ENABLE, old state, IDLE). Nothing when enabled already.
    void enable();
    /// To DISABLED from any state, raising (DISABLE, old state, DISABLED) and releasing the captured
    /// pointers. Nothing when disabled already.
    void disable();
    bool enabled() const { return m_enabled; }

    State state() const { return m_state; }
    /// The pointer followed, if any.
    const std::optional<std::int32_t>& trackedPointer() const { return m_tracked; }

    bool consumeInput() const { return m_consumeInput.get(); }
    void setConsumeInput(bool consume) { m_consumeInput.set(consume); }

private:
    /// Stores `to` and raises STATE_CHANGE.
    void change(Event cause, State to);
    /// Ends a press: a mouse still over the button hovers, anything else lets go of the pointer.
    void endPress(PointerEvent& event, bool hovering);
    /// Marks the event consumed when "consumeInput" says so.
    void consume(PointerEvent& event) const;
    /// Completes a release in PRESSED: raises CLICK and calls onClick, unless the event is consumed.
    void click(PointerEvent& event);

    lang::Property<bool> m_consumeInput{true};
    State m_state = IDLE;
    std::optional<std::int32_t> m_tracked;
    bool m_enabled = true;
};

} // namespace ecs
