/*
 * Carries out the fx library's part of the engine's type registration and forwards requests for
 * registration to the ecs library.
 */
#include "ecs/Registration.h"

#include "ecs/ComponentTypes.h"

#include <fx/ParticleEffect.h>
#include <fx/ParticleEffectSystem.h>
#include <fx/Registration.h>
#include <lang/PropertyObject.h>
#include <math/Domain.h>
#include <string>
#include <util/JSONPropertyObject.h>

namespace fx::detail {
namespace {

template <class T>
void registerPropertyType() {
    // Each value type needs both registrars: one for its JSON conversion, one for its handling as
    // a property.
    util::detail::Registrar<T>::registrar();
    lang::detail::Registrar<T>::registrar();
}

} // namespace

void registerLibrary() {
    ecs::detail::registerLibrary();
}

void registerTypes() {
    ecs::host::ComponentFactory& factory = ecs::detail::componentFactory();
    // The order of these calls is part of the contract, because names are interned as they go.
    ecs::detail::registerComponentType<ParticleEffect>(factory);
    registerPropertyType<std::string>();
    registerPropertyType<ParticleEffect::AnimType>();
    registerPropertyType<ParticleEffect::KillType>();
    registerPropertyType<bool>();
    registerPropertyType<math::Domain>();
    ecs::detail::registerComponentType<ParticleEffectSystem>(factory);
}

} // namespace fx::detail
