#pragma once

#include <ecs/System.h>
#include <ecs/TypeIdentifier.h>
#include <lang/Event.h>
#include <lang/Identifier.h>

namespace fx {

/// The system that drives particle effects in time: it keeps the fx::ParticleEffect components that join it
/// while attached, in joining order, and on every logic pass (ecs::System::UPDATE_LOGIC) hands each the
/// frame time through UPDATE, which every particle effect handles with its update.
///
/// Created by name as "fx::ParticleEffectSystem" among the scene root's systems. It has no properties.
/// Main thread only.
class ParticleEffectSystem : public ecs::System {
public:
    static inline const ecs::TypeIdentifier TYPE{"fx::ParticleEffectSystem"};

    /// Delivered to each joined effect alone (ecs::Component::call) with the frame's seconds.
    static const lang::event::Event<void(float)> UPDATE;

    /// Subscribes update to the logic pass.
    ParticleEffectSystem();

    lang::Identifier type() const override { return TYPE; }

    /// Keeps `component` when it is a particle effect (fx::ParticleEffect::TYPE); ignores any other type.
    void add(ecs::Component* component) override;

    /// Delivers UPDATE with `dt` to each joined effect, in joining order, once each. Effects that join
    /// during the walk are reached in the same walk.
    void update(float dt);
};

} // namespace fx
