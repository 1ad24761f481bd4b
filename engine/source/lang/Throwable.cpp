/*
 * Formats the message at construction, so that what() only returns the kept text.
 */
#include <lang/Throwable.h>

namespace lang {

Throwable::Throwable(const Format& message) : m_message(message), m_what(message.format()) {}

const char* Throwable::what() const noexcept {
    return m_what.c_str();
}

} // namespace lang
