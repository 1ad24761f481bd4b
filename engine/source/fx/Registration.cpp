#include <fx/ParticleEffect.h>
#include <fx/Registration.h>
#include <util/JSONPropertyObject.h>

namespace fx::detail {

void registerLibrary() {
    static const bool registered = [] {
        util::detail::Registrar<ParticleEffect::AnimType>::registrar();
        util::detail::Registrar<ParticleEffect::KillType>::registrar();
        return true;
    }();
    static_cast<void>(registered);
}

} // namespace fx::detail
