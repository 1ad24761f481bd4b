#pragma once

#include <io/DataInput.h>
#include <io/InputStream.h>

namespace io {

/// Reads big-endian binary values from a borrowed stream, at that stream's position. It has no state of
/// its own; toString() names the wrapped stream.
///
/// ```
/// io::ByteArrayInputStream memory(bytes, 2);   // FF FE
/// io::DataInputStream(memory).readShort();      // -2
/// ```
///
/// After a failed read the wrapped stream stays where that read left it.
class DataInputStream : public InputStream, public DataInput {
public:
    /// Wraps `stream`, which must outlive this stream.
    explicit DataInputStream(InputStream& stream);

    int read(void* buffer, int count) override;
    int skip(int count) override;
    bool seek(int offset, SeekMode mode) override;

    void readFully(void* buffer, int count) override;
    bool readBoolean() override;
    int readByte() override;
    int readChar() override;
    std::string readChars(int count) override;
    double readDouble() override;
    float readFloat() override;
    int readInt() override;
    short readShort() override;
    std::string readUTF() override;
    void readUTF(char* buffer, int size) override;

private:
    /// The next `bytes` bytes (at most 8) as a big-endian unsigned number.
    unsigned long long readBigEndian(int bytes);
    /// The byte count that starts a UTF-8 string.
    /// @throws io::IOException "Invalid UTF-8 data in ..." when it is below 0.
    int readUTFLength();
};

} // namespace io
