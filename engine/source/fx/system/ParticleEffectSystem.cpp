#include <fx/ParticleEffect.h>
#include <fx/ParticleEffectSystem.h>
#include <lang/Ptr.h>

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
    for (std::size_t i = 0; i < components().size(); ++i) {
        // Held while it runs: its handler may detach it and drop the list's reference.
        const lang::Ptr<ecs::Component> component = components()[i];
        component->call(UPDATE, dt);
    }
}

} // namespace fx
