/*
 * Walks through a chunked file held in memory and tests each stated total, size and count against
 * the bytes left before relying on it.
 */
#include <game/ChunkReader.h>
#include <io/IOException.h>
#include <lang/Format.h>
#include <utility>

namespace game::detail {

ChunkReader::ChunkReader(io::InputStream& stream, std::string malformedPattern)
    : m_bytes(stream), m_data(m_bytes), m_malformed(std::move(malformedPattern)) {}

void ChunkReader::malformed() const {
    throw io::IOException(lang::Format(m_malformed, name()));
}

void ChunkReader::readTotal() {
    const auto total = static_cast<unsigned>(m_data.readInt());
    if (static_cast<unsigned>(remaining()) < total) {
        malformed();
    }
}

bool ChunkReader::nextChunk() {
    if (remaining() <= 0) {
        return false;
    }
    m_tag = m_data.readInt();
    m_size = m_data.readInt();
    if (m_size < 0 || m_size > remaining()) {
        malformed();
    }
    m_payloadLeft = remaining();
    return true;
}

void ChunkReader::skipChunk() {
    // If 100 bytes were left at the payload's start and 98 are now, 2 were read, so a 30-byte
    // chunk has 28 to skip. Nothing is skipped when the caller has read to the end or beyond.
    const int read = m_payloadLeft - remaining();
    if (read < m_size) {
        m_bytes.skip(m_size - read);
    }
}

int ChunkReader::readCount(int minRecordBytes) {
    const int count = m_data.readShort();
    if (count < 0 || static_cast<long long>(count) * minRecordBytes > remaining()) {
        malformed();
    }
    return count;
}

} // namespace game::detail
