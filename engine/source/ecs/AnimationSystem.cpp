/*
 * Hands the time step of UPDATE_LOGIC on as UPDATE, through a handler registered at construction.
 */
#include <ecs/AnimationSystem.h>

namespace ecs {

const lang::event::Event<void(float)> AnimationSystem::UPDATE;

AnimationSystem::AnimationSystem() {
    registerHandler(UPDATE_LOGIC, {this, &AnimationSystem::update});
}

void AnimationSystem::update(float dt) {
    callEach(UPDATE, dt);
}

} // namespace ecs
