/*
 * Scrolls an entity along x by dragging, with a fling that settles on a rest position. A press
 * seen in the preview pass leads to PENDING; the input pass, which comes after the children,
 * counts movement up to the threshold, and from then on the preview pass handles the drag ahead of
 * them. Letting go leads to FLINGING or RETURNING, depending on the speed measured by update,
 * which then moves the entity until it reaches m_rest. During a drag update has to run every
 * frame, as it turns m_frameMovement into that speed.
 */
#include <algorithm>
#include <cmath>
#include <ecs/Entity.h>
#include <ecs/input/Scrollable.h>
#include <math/Transform.h>

namespace ecs {

namespace {

/// +1 or -1; 0 counts as positive.
float signOf(float value) {
    return value >= 0.0f ? 1.0f : -1.0f;
}

} // namespace

Scrollable::Scrollable() {
    registerProperty("returnVelocity", m_returnVelocity);
    registerProperty("rubberband", m_rubberband);
    registerProperty("flickmax", m_flickMax);
    registerProperty("threshold", m_threshold);
    registerHandler(Input::INPUT, {this, &Scrollable::inputHandler});
    registerHandler(Input::INPUT_CONSUMED, {this, &Scrollable::inputHandler});
    registerHandler(Input::PREVIEW, {this, &Scrollable::previewHandler});
    registerHandler(Input::PREVIEW_CONSUMED, {this, &Scrollable::previewHandler});
}

Scrollable::~Scrollable() = default;

void Scrollable::input(PointerEvent& event, bool, bool previewPass) {
    switch (m_state) {
    case IDLE:
        if (previewPass && !event.consumed && event.phase == PointerEvent::DOWN) {
            m_state = PENDING;
            m_travel = 0.0f;
        }
        break;
    case PENDING:
        if (previewPass) {
            break;
        }
        if (event.phase == PointerEvent::MOVE && !event.consumed) {
            // m_travel is a signed sum, so moves back and forth cancel out. With a threshold of 10
            // and moves of 6, the third one starts the drag; the movement up to then is not
            // applied to the entity.
            if (std::fabs(m_travel) < m_threshold.get()) {
                m_travel += static_cast<float>(event.dx);
            } else {
                event.consumed = true;
                event.capture = true;
                startDrag(event.pointerId);
            }
        } else if (event.phase != PointerEvent::DOWN) {
            m_state = IDLE;
        }
        break;
    case DRAGGING:
        if (event.pointerId != m_tracked || !previewPass) {
            break;
        }
        // Another receiver took the event, so the drag ends without a fling.
        if (event.consumed) {
            event.capture = false;
            m_rest = restPosition(x());
            m_state = RETURNING;
            break;
        }
        event.consumed = true;
        if (event.phase == PointerEvent::UP) {
            m_rest = restPosition(x());
            if (std::fabs(m_velocity) <= m_returnVelocity.get()) {
                m_state = RETURNING;
            } else {
                m_flingVelocity = m_velocity;
                m_state = FLINGING;
            }
            event.capture = false;
        } else if (event.phase == PointerEvent::MOVE) {
            const float dx = static_cast<float>(event.dx);
            if (signOf(m_frameMovement) != signOf(dx)) {
                std::fill(std::begin(m_history), std::end(m_history), Sample());
            }
            m_frameMovement += dx;
            setX(x() + dx);
        }
        break;
    case FLINGING:
    case RETURNING:
        // A new press catches the moving entity at once, without passing through PENDING and its
        // threshold.
        if (!event.consumed && event.phase == PointerEvent::DOWN) {
            event.consumed = true;
            startDrag(event.pointerId);
        }
        break;
    }
}

void Scrollable::update(float dt) {
    switch (m_state) {
    case DRAGGING: {
        m_history[m_historyIndex] = {dt, m_frameMovement};
        // Now points to the oldest sample, so one step back is the newest. Adding HISTORY below
        // keeps the index from going negative.
        m_historyIndex = (m_historyIndex + 1) % HISTORY;
        m_frameMovement = 0.0f;
        // From the newest frame back, over the last VELOCITY_WINDOW seconds.
        float duration = 0.0f;
        float movement = 0.0f;
        for (int k = 1; k <= HISTORY; ++k) {
            const Sample& sample = m_history[(m_historyIndex - k + HISTORY) % HISTORY];
            if (duration + sample.duration > VELOCITY_WINDOW) {
                // Just the part of the sample inside the window counts: with 0.02 s left, a sample
                // of 0.05 s and movement 10 adds 4. Its duration is above 0 here, since adding it
                // went past the window.
                movement += (VELOCITY_WINDOW - duration) / sample.duration * sample.movement;
                m_velocity = movement / VELOCITY_WINDOW;
                return;
            }
            duration += sample.duration;
            movement += sample.movement;
        }
        m_velocity = duration > 0.0f ? movement / duration : 0.0f;
        break;
    }
    case FLINGING: {
        const float from = x();
        m_rest = restPosition(from);
        const float direction = signOf(m_rest - from);
        // The rubberband value acts as an acceleration towards the rest position, slowing a fling
        // that moves away and speeding up one that comes back.
        m_flingVelocity += m_rubberband.get() * direction * dt;
        if (signOf(m_flingVelocity) == direction && std::fabs(m_flingVelocity) < m_returnVelocity.get()) {
            // Set before approachRest, which may replace it with IDLE.
            m_state = RETURNING;
        }
        approachRest(from + m_flingVelocity * dt, direction);
        break;
    }
    case RETURNING: {
        const float from = x();
        const float direction = signOf(m_rest - from);
        approachRest(from + m_returnVelocity.get() * direction * dt, direction);
        break;
    }
    case IDLE:
    case PENDING:
        break;
    }
}

float Scrollable::restPosition(float x) const {
    if (m_snaps.empty()) {
        return 0.0f;
    }
    // With snaps 0 and -100, x = -40 rests at 0 and x = -60 at -100. On a tie the first in the
    // list wins.
    return *std::min_element(m_snaps.begin(), m_snaps.end(),
                             [x](float a, float b) { return std::fabs(a - x) < std::fabs(b - x); });
}

void Scrollable::startDrag(std::int32_t pointerId) {
    m_state = DRAGGING;
    m_tracked = pointerId;
    // Samples of an earlier drag would otherwise count towards this one's speed.
    clearHistory();
}

void Scrollable::clearHistory() {
    std::fill(std::begin(m_history), std::end(m_history), Sample());
    m_historyIndex = 0;
    m_frameMovement = 0.0f;
    m_velocity = 0.0f;
}

float Scrollable::x() const {
    const Entity* entity = getEntity();
    return entity ? entity->getTransform().matrix(0, 3) : 0.0f;
}

// direction tells on which side the rest position lay before the step; if that flips, the step
// went past it. From 95 towards 100, a step to 103 puts x at 100 and ends in IDLE, so the entity
// does not swing around the target.
void Scrollable::approachRest(float to, float direction) {
    if (signOf(m_rest - to) == direction) {
        setX(to);
    } else {
        setX(m_rest);
        m_state = IDLE;
    }
}

void Scrollable::setX(float x) {
    Entity* entity = getEntity();
    if (entity == nullptr) {
        return;
    }
    math::Transform transform = entity->getTransform();
    transform.matrix(0, 3) = x;
    entity->setTransform(transform);
}

} // namespace ecs
