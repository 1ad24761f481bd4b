#pragma once

#include <io/InputStream.h>
#include <string>
#include <vector>

namespace io {

/// An input stream over its own copy of a block of bytes. It never throws while reading, and its position
/// always stays within 0 and the size:
///
/// ```
/// io::ByteArrayInputStream memory(bytes.data(), int(bytes.size()));
/// memory.seek(-4, io::InputStream::SEEKMODE_END);
/// ```
class ByteArrayInputStream : public InputStream {
public:
    /// No bytes, no name.
    ByteArrayInputStream();

    /// A copy of `size` bytes at `data`, or `size` zero bytes when `data` is null; no name.
    /// A size below 0 counts as 0.
    ByteArrayInputStream(const void* data, int size);

    /// The rest of `stream`, named after it (its toString()).
    /// @throws io::IOException if `stream` fails.
    explicit ByteArrayInputStream(InputStream& stream);

    /// The first byte, or null when the stream holds no bytes.
    const unsigned char* data() const;

    int read(void* buffer, int count) override;
    int skip(int count) override;
    /// Moves as asked, then clamps the position to the ends; an unknown mode leaves it. Always true.
    bool seek(int offset, SeekMode mode) override;
    int available() const override;
    /// The name, or "ByteArrayInputStream" when it has none.
    std::string toString() const override;

private:
    std::vector<unsigned char> m_bytes;
    std::string m_name;
    int m_position = 0;
};

} // namespace io
