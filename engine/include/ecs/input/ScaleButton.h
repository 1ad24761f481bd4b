#pragma once

#include <ecs/Component.h>
#include <ecs/TypeIdentifier.h>
#include <ecs/input/Clickable.h>
#include <lang/Property.h>
#include <lang/PropertyObject.h>

namespace ecs {

/// Scales a button with its state: follows the ecs::Clickable::STATE_CHANGE of its entity and tweens the
/// entity's scale toward the scale of the new state in 1/12 s, every frame of the animation system.
///
/// Float properties "idle" (default 0.7), "hover" (0.8) and "down" (1.0): the scale in each state.
/// PRESSED tweens linearly to "down", IDLE and PRESSED_OUTSIDE linearly to "idle", HOVER eases out to
/// "hover"; DISABLED restarts the previous tween from the current scale. Attaching applies "idle" at once.
/// Joins "ecs::AnimationSystem". Created by name as "ecs::ScaleButton".
class ScaleButton : public Component {
    ZELMAR_PROPERTY_TABLE(ecs::Component)
public:
    static inline const TypeIdentifier TYPE{"ecs::ScaleButton"};

    /// A tween function: the value at progress t from a to b.
    using Function = float (*)(float t, float a, float b);

    ScaleButton();
    ~ScaleButton() override;

    lang::Identifier type() const override { return TYPE; }

    /// Applies "idle".
    void onAttach() override;

    /// The handler of ecs::Clickable::STATE_CHANGE: starts the tween toward the new state's scale.
    void stateChange(Clickable::Event event, Clickable::State from, Clickable::State to);
    /// The handler of ecs::AnimationSystem::UPDATE: advances the tween by `dt` seconds.
    void update(float dt);

    /// Gives the two axes of the entity's local transform the length `s`, keeping their directions (a zero
    /// axis stays zero).
    void scale(float s);

    /// u b + (1 - u) a with u = min(t, 1).
    static float linear(float t, float a, float b);
    /// An ease-out: e b + (1 - e) a with e = sin(t pi / 2) up to t = 1, and 1 beyond.
    static float tween0(float t, float a, float b);

    float idle() const { return m_idle.get(); }
    void setIdle(float s) { m_idle.set(s); }
    float hover() const { return m_hover.get(); }
    void setHover(float s) { m_hover.set(s); }
    float down() const { return m_down.get(); }
    void setDown(float s) { m_down.set(s); }

private:
    lang::Property<float> m_idle{0.7f};
    lang::Property<float> m_hover{0.8f};
    lang::Property<float> m_down{1.0f};
    float m_progress = 0.0f;
    float m_start = 1.0f;
    float m_target = 0.7f;
    Function m_function = &ScaleButton::linear;
    float m_speed = 1.0f;
    Clickable::State m_from = Clickable::IDLE;
    Clickable::State m_to = Clickable::IDLE;
};

} // namespace ecs
