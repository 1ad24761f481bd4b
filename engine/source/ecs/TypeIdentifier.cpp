#include "Registration.h"

#include <ecs/TypeIdentifier.h>

namespace ecs {

lang::Identifier TypeIdentifier::get() const {
    lang::Identifier identifier = m_identifier.load(std::memory_order_acquire);
    if (identifier == lang::Identifier()) {
        detail::registerLibrary(); // the library's names first, in their order
        identifier = lang::Identifier(m_name);
        m_identifier.store(identifier, std::memory_order_release);
    }
    return identifier;
}

} // namespace ecs
