/*
 * Takes in only particle effect components and, on every logic update, passes the time step on to
 * them through the UPDATE event.
 */
#include <fx/ParticleEffect.h>
#include <fx/ParticleEffectSystem.h>

namespace fx {

const lang::event::Event<void(float)> ParticleEffectSystem::UPDATE;

ParticleEffectSystem::ParticleEffectSystem() {
    registerHandler(UPDATE_LOGIC, {this, &ParticleEffectSystem::update});
}

void ParticleEffectSystem::add(ecs::Component* component) {
    if (component->type() == ParticleEffect::TYPE) {
        System::add(component);
    }
}

void ParticleEffectSystem::update(float dt) {
    callEach(UPDATE, dt);
}

} // namespace fx
