#pragma once

#include <ecs/System.h>
#include <ecs/TypeIdentifier.h>
#include <lang/Event.h>

namespace ecs {

/// Turns the logic pass into a per-frame step for the components that joined it (animations, scaling
/// buttons): on every ecs::System::UPDATE_LOGIC it delivers UPDATE with the frame's seconds to each joined
/// component, in joining order, with ecs::Component::call.
///
/// ```
/// class Spinner : public ecs::Component {
/// public:
///     Spinner() {
///         registerToSystem(ecs::AnimationSystem::TYPE);
///         registerHandler(ecs::AnimationSystem::UPDATE, {this, &Spinner::step});
///     }
///     ...
/// };
/// ```
///
/// Main thread only.
class AnimationSystem : public System {
public:
    static inline const TypeIdentifier TYPE{"ecs::AnimationSystem"};
    /// The per-frame step, with the frame's seconds.
    static const lang::event::Event<void(float dt)> UPDATE;

    AnimationSystem();

    lang::Identifier type() const override { return TYPE; }

    /// Delivers UPDATE with `dt` to each joined component, in joining order; components that join meanwhile
    /// are reached in the same pass.
    void update(float dt);
};

} // namespace ecs
