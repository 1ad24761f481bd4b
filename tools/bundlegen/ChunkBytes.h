#pragma once

#include <cstdint>
#include <string>

namespace bundlegen {

/// The big-endian fields of the engine's chunked binary files, and the "QZ3D" container around one chunk.
///
/// ```
/// ChunkBytes payload;
/// payload.putShort(1);
/// payload.putText("sheet.png");
/// writeText("sheet.dat", ChunkBytes::container("SPRT", payload));
/// ```
class ChunkBytes {
public:
    void putShort(int value) {
        m_bytes.push_back(static_cast<char>((value >> 8) & 0xFF));
        m_bytes.push_back(static_cast<char>(value & 0xFF));
    }
    void putInt(std::int32_t value) {
        const auto bits = static_cast<std::uint32_t>(value);
        for (int shift = 24; shift >= 0; shift -= 8) {
            m_bytes.push_back(static_cast<char>((bits >> shift) & 0xFF));
        }
    }
    /// A 16-bit length, then the bytes.
    void putText(const std::string& text) {
        putShort(static_cast<int>(text.size()));
        m_bytes += text;
    }
    void putTag(const char (&tag)[5]) { m_bytes.append(tag, 4); }
    void putBytes(const std::string& bytes) { m_bytes += bytes; }
    const std::string& bytes() const { return m_bytes; }

    /// A whole file: "QZ3D" with its size, holding one chunk `tag` of `payload`.
    static std::string container(const char (&tag)[5], const ChunkBytes& payload) {
        ChunkBytes chunk;
        chunk.putTag(tag);
        chunk.putInt(static_cast<std::int32_t>(payload.bytes().size()));
        chunk.putBytes(payload.bytes());
        ChunkBytes file;
        file.putTag("QZ3D");
        file.putInt(static_cast<std::int32_t>(chunk.bytes().size()));
        file.putBytes(chunk.bytes());
        return file.bytes();
    }

private:
    std::string m_bytes;
};

} // namespace bundlegen
