/*
 * Base for streams that wrap another one: the default operations forward to the embedded stream,
 * which is either borrowed by reference or shared through a Ptr. Streams with data of their own
 * pass a null Ptr and must override what they support, because the forwarding does not check for
 * null. The free functions toVector() and toString() drain a stream into memory.
 */
#include <algorithm>
#include <io/InputStream.h>

namespace io {

// The stream is not owned and must outlive this object.
InputStream::InputStream(InputStream& stream) : lang::Object(), m_borrowed(&stream) {}

// Pointing m_borrowed at this object marks the shared case, which getEmbeddedStream() tests for.
InputStream::InputStream(lang::Ptr<InputStream> stream) : m_shared(std::move(stream)), m_borrowed(this) {}

InputStream* InputStream::getEmbeddedStream() const {
    return m_borrowed == this ? m_shared.get() : m_borrowed;
}

int InputStream::read(void* buffer, int count) {
    return getEmbeddedStream()->read(buffer, count);
}

int InputStream::skip(int count) {
    return getEmbeddedStream()->skip(count);
}

bool InputStream::seek(int offset, SeekMode mode) {
    return getEmbeddedStream()->seek(offset, mode);
}

int InputStream::available() const {
    return getEmbeddedStream()->available();
}

std::string InputStream::toString() const {
    return getEmbeddedStream()->toString();
}

namespace {

/// Reads up to `count` bytes; a stream that claims more than it was asked for, or less than nothing, is
/// taken at its word only as far as the request goes.
int readSome(InputStream& stream, unsigned char* buffer, int count) {
    return std::clamp(stream.read(buffer, count), 0, count);
}

} // namespace

std::vector<unsigned char> toVector(InputStream& stream) {
    std::vector<unsigned char> bytes;
    // A positive size leads to one read, zero reads nothing, and a negative one selects reading in
    // steps until the data runs out.
    const int size = stream.available();
    if (size > 0) {
        bytes.resize(static_cast<size_t>(size));
        bytes.resize(static_cast<size_t>(readSome(stream, bytes.data(), size)));
    } else if (size < 0) {
        constexpr int STEP = 1024;
        int got = STEP;
        // A short step ends the loop: 2500 bytes arrive as 1024, 1024 and 452, while exactly 2048
        // need a third read that returns 0.
        while (got == STEP) {
            const size_t filled = bytes.size();
            bytes.resize(filled + STEP);
            got = readSome(stream, bytes.data() + filled, STEP);
            bytes.resize(filled + static_cast<size_t>(got));
        }
    }
    return bytes;
}

std::string toString(InputStream& stream) {
    const std::vector<unsigned char> bytes = toVector(stream);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace io
