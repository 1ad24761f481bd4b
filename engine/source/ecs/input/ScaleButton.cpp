/*
 * Animates an entity's scale as the Clickable state changes. stateChange picks a target and a
 * blend function and restarts the progress; update then advances it and writes the blended scale
 * until the progress reaches 1. After that update leaves the transform alone until the next
 * change.
 */
#include <algorithm>
#include <cmath>
#include <ecs/AnimationSystem.h>
#include <ecs/Entity.h>
#include <ecs/input/ScaleButton.h>
#include <math/Transform.h>

namespace ecs {

namespace {

// Progress per second: a tween lasts 1/12 s, about 0.083 s.
constexpr float TWEEN_SPEED = 12.0f;
constexpr float HALF_PI = 1.57079632679489661923f;

/// The length of the x axis of the 2D part.
float scaleOf(const math::Transform& transform) {
    return std::sqrt(transform.matrix(0, 0) * transform.matrix(0, 0) +
                     transform.matrix(1, 0) * transform.matrix(1, 0));
}

} // namespace

ScaleButton::ScaleButton() {
    registerProperty("idle", m_idle);
    registerProperty("hover", m_hover);
    registerProperty("down", m_down);
    registerToSystem(AnimationSystem::TYPE);
    registerHandler(Clickable::STATE_CHANGE, {this, &ScaleButton::stateChange});
    registerHandler(AnimationSystem::UPDATE, {this, &ScaleButton::update});
}

ScaleButton::~ScaleButton() = default;

void ScaleButton::onAttach() {
    m_start = m_target = m_idle.get();
    scale(m_idle.get());
}

void ScaleButton::stateChange(Clickable::Event, Clickable::State from, Clickable::State to) {
    m_progress = 0.0f;
    // Starting from the scale now shown keeps an interrupted tween from jumping.
    m_start = getEntity() ? scaleOf(getEntity()->getTransform()) : m_start;
    m_from = from;
    m_to = to;
    switch (to) {
    // Target, function and speed are kept, so a tween interrupted by disabling runs on to where it
    // was heading.
    case Clickable::DISABLED:
        return;
    case Clickable::HOVER:
        m_target = m_hover.get();
        m_function = &ScaleButton::tween0;
        break;
    case Clickable::PRESSED:
        m_target = m_down.get();
        m_function = &ScaleButton::linear;
        break;
    case Clickable::IDLE:
    case Clickable::PRESSED_OUTSIDE:
        m_target = m_idle.get();
        m_function = &ScaleButton::linear;
        break;
    }
    m_speed = TWEEN_SPEED;
}

void ScaleButton::update(float dt) {
    if (m_progress < 1.0f) {
        // This may overshoot 1; the blend functions cap it, so the last step lands on the target.
        m_progress += dt * m_speed;
        scale(m_function(m_progress, m_start, m_target));
    }
}

// Keeps the direction of both axes and sets their length to s: (0, 2) with s = 0.9 becomes (0,
// 0.9). An axis of length 0 has no direction and stays 0.
void ScaleButton::scale(float s) {
    Entity* entity = getEntity();
    if (entity == nullptr) {
        return;
    }
    math::Transform transform = entity->getTransform();
    if (scaleOf(transform) != s) {
        for (int column = 0; column < 2; ++column) {
            const float x = transform.matrix(0, column);
            const float y = transform.matrix(1, column);
            const float length = std::sqrt(x * x + y * y);
            if (length > 0.0f) {
                transform.matrix(0, column) = x / length * s;
                transform.matrix(1, column) = y / length * s;
            }
        }
    }
    entity->setTransform(transform);
}

float ScaleButton::linear(float t, float a, float b) {
    const float u = std::min(t, 1.0f);
    return u * b + (1.0f - u) * a;
}

// Sine ease-out, quick at first: halfway from 1 to 1.2 it is at about 1.141, where linear is at
// 1.1.
float ScaleButton::tween0(float t, float a, float b) {
    const float e = t <= 1.0f ? std::sin(t * HALF_PI) : 1.0f;
    return e * b + (1.0f - e) * a;
}

} // namespace ecs
