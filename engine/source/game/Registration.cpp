/*
 * Registers the JSON conversions inside the initialiser of a function-local static, which the
 * language runs once even under concurrent calls.
 */
#include <game/Anchor.h>
#include <game/Registration.h>
#include <util/JSONPropertyObject.h>

namespace game::detail {

void registerLibrary() {
    static const bool registered = [] {
        util::detail::Registrar<Anchor>::registrar();
        util::detail::Registrar<lang::optional<Anchor>>::registrar();
        return true;
    }();
    static_cast<void>(registered);
}

} // namespace game::detail
