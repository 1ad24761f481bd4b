/*
 * Turns pointer events into button states and clicks. Input events, consumed or not, run through
 * one state machine that follows a single pointer, captured so that its moves still arrive once it
 * has left the bounds. Transitions go through change, which tells the entity's components; a
 * release in PRESSED can also raise CLICK and onClick.
 */
#include <ecs/Entity.h>
#include <ecs/input/Clickable.h>

namespace ecs {

// Numbered in this order.
const lang::event::Event<void(Clickable::Event, Clickable::State, Clickable::State)> Clickable::STATE_CHANGE;
const lang::event::Event<void()> Clickable::CLICK;

Clickable::Clickable() {
    registerProperty("consumeInput", m_consumeInput);
    registerHandler(Input::INPUT, {this, &Clickable::input});
    registerHandler(Input::INPUT_CONSUMED, {this, &Clickable::input});
}

Clickable::~Clickable() = default;

void Clickable::input(PointerEvent& event, bool inside) {
    if (m_tracked && *m_tracked != event.pointerId) {
        return;
    }
    const bool fromMouse = event.source == PointerEvent::MOUSE;
    switch (m_state) {
    case IDLE:
        if (event.consumed) {
            break;
        }
        // A touch has no position before it presses, so HOVER is entered by a mouse alone.
        if (event.phase == PointerEvent::MOVE && fromMouse) {
            event.capture = true;
            m_tracked = event.pointerId;
            change(ENTER, HOVER);
        } else if (event.phase == PointerEvent::DOWN) {
            consume(event);
            event.capture = true;
            m_tracked = event.pointerId;
            change(PRESS, PRESSED);
        }
        break;
    case HOVER:
        if (event.phase == PointerEvent::DOWN) {
            if (!event.consumed) {
                consume(event);
                m_tracked = event.pointerId;
                change(PRESS, PRESSED);
            }
        } else if (event.phase == PointerEvent::MOVE && !(inside && !event.consumed)) {
            event.capture = false;
            m_tracked.reset();
            change(LEAVE, IDLE);
        }
        break;
    case PRESSED:
        if (event.phase == PointerEvent::MOVE) {
            if (!(inside && !event.consumed)) {
                m_tracked = event.pointerId;
                change(LEAVE, PRESSED_OUTSIDE);
            }
        } else if (event.phase == PointerEvent::UP) {
            // endPress has to see event.consumed before click sets it, or a mouse release would
            // fall to IDLE instead of HOVER. Listeners thus get the state change before CLICK.
            endPress(event, fromMouse && !event.consumed);
            click(event);
        }
        break;
    // Coming back inside does not return to PRESSED: a press that has once left ends without a
    // click.
    case PRESSED_OUTSIDE:
        if (event.phase == PointerEvent::UP) {
            endPress(event, fromMouse && inside && !event.consumed);
        }
        consume(event);
        break;
    case DISABLED:
        consume(event);
        break;
    }
}

void Clickable::click(PointerEvent& event) {
    if (event.consumed) {
        return;
    }
    consume(event);
    Entity* entity = getEntity();
    if (entity) {
        entity->call(CLICK);
    }
    if (onClick) {
        onClick(entity);
    }
    // The caller stores event.capture once the handler returns, so it is read back here; otherwise
    // a callback that dropped the capture, for instance by calling disable, would have it
    // restored.
    if (event.capture) {
        event.capture = capturing(event.pointerId);
    }
}

void Clickable::enable() {
    if (m_enabled) {
        return;
    }
    m_tracked.reset();
    change(ENABLE, IDLE);
    m_enabled = true;
}

void Clickable::disable() {
    if (!m_enabled) {
        return;
    }
    // A press under way is dropped: its release then reaches DISABLED, which raises no click.
    releaseCaptured();
    m_tracked.reset();
    change(DISABLE, DISABLED);
    m_enabled = false;
}

void Clickable::change(Event cause, State to) {
    const State from = m_state;
    // Set before the call, so that listeners asking for the state see the new one.
    m_state = to;
    if (Entity* entity = getEntity()) {
        entity->call(STATE_CHANGE, cause, from, to);
    }
}

void Clickable::endPress(PointerEvent& event, bool hovering) {
    if (hovering) {
        m_tracked = event.pointerId;
        change(RELEASE, HOVER);
    } else {
        event.capture = false;
        m_tracked.reset();
        change(RELEASE, IDLE);
    }
}

void Clickable::consume(PointerEvent& event) const {
    if (m_consumeInput.get()) {
        event.consumed = true;
    }
}

} // namespace ecs
