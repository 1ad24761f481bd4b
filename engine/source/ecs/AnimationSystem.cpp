#include <cstddef>
#include <ecs/AnimationSystem.h>

namespace ecs {

const lang::event::Event<void(float)> AnimationSystem::UPDATE;

AnimationSystem::AnimationSystem() {
    registerHandler(UPDATE_LOGIC, {this, &AnimationSystem::update});
}

void AnimationSystem::update(float dt) {
    // By index, reading the length again each time: the list may grow during the pass.
    for (std::size_t i = 0; i < components().size(); ++i) {
        const lang::Ptr<Component> component = components()[i];
        component->call(UPDATE, dt);
    }
}

} // namespace ecs
