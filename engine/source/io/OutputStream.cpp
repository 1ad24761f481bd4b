/*
 * Forwards writes and the name to a shared wrapped stream without a null check, so a class that
 * passes a null Ptr must override both.
 */
#include <io/OutputStream.h>

namespace io {

OutputStream::OutputStream(lang::Ptr<OutputStream> stream) : m_wrapped(std::move(stream)) {}

OutputStream* OutputStream::getEmbeddedStream() const {
    return m_wrapped.get();
}

void OutputStream::write(const void* data, int count) {
    m_wrapped->write(data, count);
}

std::string OutputStream::toString() const {
    return m_wrapped->toString();
}

} // namespace io
