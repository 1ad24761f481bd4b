/*
 * Serves reads from a byte vector held in memory, filled from a copied buffer or by draining
 * another stream through toVector(). The base class gets a null embedded stream, so reading,
 * seeking and naming are answered here instead of being forwarded. These calls share one position,
 * which read(), skip() and seek() keep between 0 and the vector's size.
 */
#include <algorithm>
#include <cstring>
#include <io/ByteArrayInputStream.h>

namespace io {

ByteArrayInputStream::ByteArrayInputStream() : InputStream(lang::Ptr<InputStream>()) {}

ByteArrayInputStream::ByteArrayInputStream(const void* data, int size)
    : InputStream(lang::Ptr<InputStream>()), m_bytes(static_cast<size_t>(std::max(size, 0))) {
    if (data && !m_bytes.empty()) {
        std::memcpy(m_bytes.data(), data, m_bytes.size());
    }
}

ByteArrayInputStream::ByteArrayInputStream(InputStream& stream)
    : InputStream(lang::Ptr<InputStream>()), m_name(stream.toString()) {
    m_bytes = toVector(stream);
}

const unsigned char* ByteArrayInputStream::data() const {
    return m_bytes.empty() ? nullptr : m_bytes.data();
}

int ByteArrayInputStream::read(void* buffer, int count) {
    // A negative count becomes 0 and one past the end is cut to what remains.
    const int n = std::clamp(count, 0, available());
    if (n > 0) {
        std::memcpy(buffer, m_bytes.data() + m_position, static_cast<size_t>(n));
        m_position += n;
    }
    return n;
}

int ByteArrayInputStream::skip(int count) {
    const int n = std::clamp(count, 0, available());
    m_position += n;
    return n;
}

bool ByteArrayInputStream::seek(int offset, SeekMode mode) {
    const long long size = static_cast<long long>(m_bytes.size());
    // Wide arithmetic keeps the sum from overflowing before the clamp; with 10 bytes, seeking 5
    // past the end gives 15 and lands on 10.
    long long position = m_position;
    switch (mode) {
    case SEEKMODE_BEGIN:
        position = offset;
        break;
    case SEEKMODE_CURRENT:
        position += offset;
        break;
    case SEEKMODE_END:
        position = size + offset;
        break;
    }
    m_position = static_cast<int>(std::clamp(position, 0LL, size));
    return true;
}

int ByteArrayInputStream::available() const {
    return static_cast<int>(m_bytes.size()) - m_position;
}

std::string ByteArrayInputStream::toString() const {
    return m_name.empty() ? "ByteArrayInputStream" : m_name;
}

} // namespace io
