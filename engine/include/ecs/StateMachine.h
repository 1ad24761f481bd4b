#pragma once

#include <lang/Event.h>

namespace ecs {

/// The component whose states each hold an entity with a component of the state's type.
///
/// So far it declares the update it delivers to the entity of its current state; the component itself joins
/// it in this class.
class StateMachine {
public:
    /// Delivered with ecs::Entity::call to the current state's entity, with the frame's seconds.
    static const lang::event::Event<void(float)> UPDATE;
};

} // namespace ecs
