#pragma once

#include <ecs/Component.h>

namespace ecs {

/// The base of components that want a call per update from the state machine whose state entity holds
/// them: onUpdate runs whenever ecs::StateMachine::UPDATE reaches the entity.
class CppComponent : public Component {
public:
    CppComponent();

    /// Runs with the frame's seconds on each ecs::StateMachine::UPDATE; nothing here.
    virtual void onUpdate(float dt);

private:
    void propagateUpdate(float dt);
};

} // namespace ecs
