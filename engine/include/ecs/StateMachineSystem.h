#pragma once

#include <ecs/System.h>
#include <ecs/TypeIdentifier.h>

namespace ecs {

/// The system type "ecs::StateMachineSystem", which the scene root creates among its systems. No component
/// joins it and it handles no frame pass: state machines (ecs::StateMachine) work through events.
class StateMachineSystem : public System {
public:
    static inline const TypeIdentifier TYPE{"ecs::StateMachineSystem"};

    lang::Identifier type() const override { return TYPE; }
};

} // namespace ecs
