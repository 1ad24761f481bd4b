/*
 * Moves an entity with one pointer and scales it with two. The nesting property picks the pass
 * that drives it: without it, the input pass claims a press at once; with it, the preview pass,
 * which runs before the children, waits in ARMED until the pointer has travelled past the
 * threshold, so that children can still take a tap. A second pointer can lead to ZOOMING, and
 * lifting one of the two falls back to DRAGGING with the other.
 */
#include <cmath>
#include <ecs/Entity.h>
#include <ecs/input/Draggable.h>
#include <lang/Log.h>
#include <math/Transform.h>

namespace ecs {

namespace {

float distance(const PointerEvent& a, const PointerEvent& b) {
    const float dx = static_cast<float>(b.x - a.x);
    const float dy = static_cast<float>(b.y - a.y);
    return std::sqrt(dx * dx + dy * dy);
}

// The scale along one axis, whatever the rotation: a column of (3, 4) has length 5.
float columnLength(const math::Transform& transform, int column) {
    const float x = transform.matrix(0, column);
    const float y = transform.matrix(1, column);
    return std::sqrt(x * x + y * y);
}

} // namespace

Draggable::Draggable() {
    registerProperty("axis", m_axis);
    registerProperty("threshold", m_threshold);
    registerProperty("nesting", m_nesting);
    registerProperty("pinchzoom", m_pinchZoom);
    registerHandler(Input::INPUT, {this, &Draggable::input});
    registerHandler(Input::INPUT_CONSUMED, {this, &Draggable::input});
    registerHandler(Input::PREVIEW, {this, &Draggable::preview});
    registerHandler(Input::PREVIEW_CONSUMED, {this, &Draggable::preview});
}

Draggable::~Draggable() = default;

void Draggable::input(PointerEvent& event, bool) {
    if (m_nesting.get()) {
        return;
    }
    switch (m_state) {
    case IDLE:
        if (!event.consumed && event.phase == PointerEvent::DOWN) {
            event.capture = true;
            event.consumed = true;
            m_first = event;
            m_state = DRAGGING;
        }
        break;
    case DRAGGING:
        if (m_first && event.pointerId == m_first->pointerId) {
            if (!event.consumed && event.phase == PointerEvent::MOVE) {
                updateDrag(static_cast<float>(event.dx), static_cast<float>(event.dy));
                event.consumed = true;
            } else if (event.consumed || event.phase != PointerEvent::DOWN) {
                // A release, or an event that someone else consumed, ends the drag; an unconsumed
                // repeat of DOWN is ignored.
                event.consumed = true;
                reset(event);
            }
        } else if (!event.consumed && event.phase == PointerEvent::DOWN && m_pinchZoom.get()) {
            startPinch(event, true);
        }
        break;
    case ZOOMING:
        if (isPinching(event))
            updateZoom(event);
        break;
    case ARMED:
        break;
    }
}

void Draggable::preview(PointerEvent& event, bool) {
    if (!m_nesting.get()) {
        return;
    }
    switch (m_state) {
    case IDLE:
        if (!event.consumed && event.phase == PointerEvent::DOWN) {
            m_first = event;
            // The press is captured but left unconsumed, so the children still receive it as a
            // normal press.
            event.capture = true;
            m_state = ARMED;
        }
        break;
    case ARMED:
        if (!event.consumed && m_first && event.pointerId != m_first->pointerId) {
            startPinch(event, false);
        } else if (!event.consumed && event.phase == PointerEvent::MOVE) {
            // Sums path length, not net distance: (3, 4) followed by (-3, -4) counts as 10. The
            // move that crosses the threshold just switches the state; the entity starts to follow
            // with the next one.
            m_travel += std::sqrt(static_cast<float>(event.dx) * static_cast<float>(event.dx) +
                                  static_cast<float>(event.dy) * static_cast<float>(event.dy));
            if (m_travel > m_threshold.get()) {
                lang::log::log("Draggable", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO,
                               "Draggable went over threshold, taking over input.");
                event.capture = true;
                m_state = DRAGGING;
            }
        } else {
            reset(event);
        }
        break;
    case DRAGGING:
        if (!event.consumed && event.phase == PointerEvent::MOVE) {
            updateDrag(static_cast<float>(event.dx), static_cast<float>(event.dy));
            event.consumed = true;
        } else if (event.consumed || event.phase == PointerEvent::UP) {
            reset(event);
        }
        break;
    case ZOOMING:
        if (isPinching(event))
            updateZoom(event);
        break;
    }
}

void Draggable::reset(PointerEvent& event) {
    event.capture = false;
    m_first.reset();
    m_second.reset();
    m_travel = 0.0f;
    m_state = IDLE;
}

// From here m_travel no longer holds the path but the starting distance between the pointers,
// which updateZoom divides by. The starting length of both axes is kept so that scaling is
// measured from it.
void Draggable::startPinch(PointerEvent& event, bool consume) {
    event.capture = true;
    if (consume) {
        event.consumed = true;
    }
    if (const Entity* entity = getEntity()) {
        m_startScale[0] = columnLength(entity->getTransform(), 0);
        m_startScale[1] = columnLength(entity->getTransform(), 1);
    }
    m_second = event;
    m_travel = m_first ? distance(*m_first, event) : 0.0f;
    m_state = ZOOMING;
}

void Draggable::updateDrag(float dx, float dy) {
    Entity* entity = getEntity();
    if (entity == nullptr) {
        return;
    }
    const math::float2& axis = m_axis.get();
    const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y);
    // A non-zero axis limits the move to its direction: for axis (1, 1) a move of (4, 0) becomes
    // (2, 2). A zero axis leaves the move free, and skipping it avoids a division by zero.
    if (length > 0.0f) {
        const math::float2 n(axis.x / length, axis.y / length);
        const float along = dx * n.x + dy * n.y;
        dx = n.x * along;
        dy = n.y * along;
    }
    math::Transform transform = entity->getTransform();
    transform.matrix(0, 3) += dx;
    transform.matrix(1, 3) += dy;
    entity->setTransform(transform);
}

bool Draggable::isPinching(const PointerEvent& event) const {
    return (m_first && event.pointerId == m_first->pointerId) ||
           (m_second && event.pointerId == m_second->pointerId);
}

void Draggable::updateZoom(PointerEvent& event) {
    if (event.phase == PointerEvent::UP) {
        if (m_first && event.pointerId == m_first->pointerId) {
            // The remaining pointer has to become m_first, as the input pass follows that one
            // while DRAGGING.
            m_first = m_second;
            m_second.reset();
        } else if (m_second && event.pointerId == m_second->pointerId) {
            m_second.reset();
        }
        event.consumed = true;
        event.capture = false;
        m_state = DRAGGING;
        return;
    }
    // isPinching has let through just the two known pointers, so one that is not the first is the
    // second.
    if (m_first && event.pointerId != m_first->pointerId) {
        m_second = event;
    } else {
        m_first = event;
    }
    Entity* entity = getEntity();
    if (!m_first || !m_second || entity == nullptr) {
        return;
    }
    const float spread = distance(*m_first, *m_second);
    if (!(m_travel > 0.0f)) {
        // Both pointers started on one spot: the pinch measures from where they first separate.
        m_travel = spread;
        return;
    }
    const float ratio = spread / m_travel;
    math::Transform transform = entity->getTransform();
    for (int column = 0; column < 2; ++column) {
        const float length = columnLength(transform, column);
        if (length > 0.0f) {
            // Aims at start length times ratio and divides by the current length, so errors do not
            // build up over many moves: start 2, ratio 1.5 and current 2.5 give a factor of 1.2.
            const float scale = m_startScale[column] * ratio / length;
            transform.matrix(0, column) *= scale;
            transform.matrix(1, column) *= scale;
        }
    }
    entity->setTransform(transform);
}

} // namespace ecs
