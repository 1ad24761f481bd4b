#pragma once

#include <ecs/System.h>
#include <ecs/TypeIdentifier.h>
#include <lang/Identifier.h>

namespace console {

/// Drives the on-screen consoles once per frame: on each logic pass it delivers
/// ecs::StateMachine::PROPAGATE_UPDATE with the frame's seconds to the entity of every console that joined
/// it, so that the views below the console's state machine get their ecs::StateMachine::UPDATE.
///
/// A console::Console adds it to the host when it attaches and none is there, and joins it.
/// Created by name as "console::ConsoleSystem". Main thread only.
class ConsoleSystem : public ecs::System {
public:
    static inline const ecs::TypeIdentifier TYPE{"console::ConsoleSystem"};

    /// Handles ecs::System::UPDATE_LOGIC.
    ConsoleSystem();

    lang::Identifier type() const override { return TYPE; }

    /// Delivers the update to the entity of each joined console, in joining order.
    void update(float dt);
};

} // namespace console
