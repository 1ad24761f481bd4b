/*
 * Handles StateMachine::UPDATE by passing its time step to onUpdate, which does nothing by
 * default.
 */
#include <ecs/CppComponent.h>
#include <ecs/StateMachine.h>

namespace ecs {

CppComponent::CppComponent() {
    registerHandler(StateMachine::UPDATE, {this, &CppComponent::propagateUpdate});
}

void CppComponent::onUpdate(float) {}

void CppComponent::propagateUpdate(float dt) {
    onUpdate(dt);
}

} // namespace ecs
