#pragma once

#include <io/ByteArrayInputStream.h>
#include <io/DataInputStream.h>
#include <string>
#include <utility>

namespace io {
class InputStream;
}

namespace game::detail {

/// Four ASCII letters as the big-endian 32-bit number they are stored as: chunkTag("SPRT").
constexpr int chunkTag(const char (&letters)[5]) {
    return static_cast<int>((static_cast<unsigned>(static_cast<unsigned char>(letters[0])) << 24) |
                            (static_cast<unsigned>(static_cast<unsigned char>(letters[1])) << 16) |
                            (static_cast<unsigned>(static_cast<unsigned char>(letters[2])) << 8) |
                            static_cast<unsigned>(static_cast<unsigned char>(letters[3])));
}

/// Reads the chunked binary container of sheets, fonts and composite sprites:
///
/// | bytes | field                                                         |
/// |-------|---------------------------------------------------------------|
/// | 4     | magic ("QZ3D", or "KVRL" for old composite files)              |
/// | 4     | total: bytes of chunk area, compared as unsigned               |
/// | ...   | chunks until the end: tag (4 letters), size (int32), payload  |
///
/// All numbers are big-endian. The reader keeps the whole file in memory, so that every size and count it
/// reads is checked against the bytes left before anything is allocated or skipped; a file that states more
/// than it holds throws io::IOException with the malformed-file message given to the constructor, and a
/// read that runs past the end throws the io::DataInputStream's "Unexpected end of file in ...".
///
/// ```
/// game::detail::ChunkReader in(stream, "Malformed QZ3D file: {0}");
/// if (in.readMagic() != game::detail::chunkTag("QZ3D")) return;
/// in.readTotal();
/// while (in.nextChunk()) {
///     if (in.tag() == game::detail::chunkTag("FONT") && in.readShort() == 1) {
///         const std::string image = in.readString();
///         for (int i = 0, n = in.readCount(2 + 2 * 4); i < n; ++i) { ... }
///     } else {
///         in.skipChunk();
///     }
/// }
/// ```
class ChunkReader {
public:
    /// Reads the rest of `stream` into memory. Messages name the stream (its toString()); `malformedPattern`
    /// is the message, with {0} for that name, of a size or count larger than the data left.
    /// @throws io::IOException when `stream` fails.
    ChunkReader(io::InputStream& stream, std::string malformedPattern);
    ChunkReader(const ChunkReader&) = delete;
    ChunkReader& operator=(const ChunkReader&) = delete;

    /// The name of the file in messages.
    std::string name() const { return m_bytes.toString(); }
    /// The bytes not yet read.
    int remaining() const { return m_bytes.available(); }

    /// The first four bytes as one number, to compare with chunkTag().
    int readMagic() { return m_data.readInt(); }
    /// Reads the total after the magic.
    /// @throws io::IOException (the malformed message) when fewer bytes follow than it states.
    void readTotal();
    /// Reads the next chunk header. @return false when no bytes are left.
    /// @throws io::IOException (the malformed message) when the size is negative or larger than the bytes
    ///         left, and "Unexpected end of file" for a header cut short.
    bool nextChunk();
    /// The current chunk's tag and payload size.
    int tag() const { return m_tag; }
    int size() const { return m_size; }
    /// Moves to the end of the current chunk's payload, whatever was read of it.
    void skipChunk();
    /// Changes the malformed-file message, for formats that tell it by their magic.
    void setMalformedPattern(std::string pattern) { m_malformed = std::move(pattern); }
    /// Throws io::IOException with the malformed message.
    [[noreturn]] void malformed() const;

    /// A record count (int16) of records at least `minRecordBytes` long each.
    /// @throws io::IOException (the malformed message) when it is negative or the records cannot fit in the
    ///         bytes left.
    int readCount(int minRecordBytes);
    /// A string: an int16 byte count, then that many bytes.
    std::string readString() { return m_data.readUTF(); }
    short readShort() { return m_data.readShort(); }
    int readInt() { return m_data.readInt(); }
    float readFloat() { return m_data.readFloat(); }
    bool readBoolean() { return m_data.readBoolean(); }
    /// The underlying big-endian reader, for reads not listed here.
    io::DataInputStream& data() { return m_data; }

private:
    io::ByteArrayInputStream m_bytes;
    io::DataInputStream m_data;
    std::string m_malformed;
    int m_tag = 0;
    int m_size = 0;
    int m_payloadLeft = 0; ///< remaining() when the current payload started
};

} // namespace game::detail
