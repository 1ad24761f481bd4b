#pragma once

#include <string>

namespace io {

/// Reading typed values from a binary source. io::DataInputStream implements it over any input stream.
///
/// Numbers are big-endian, whatever the host's byte order. Every read that gets fewer bytes than it needs
/// throws io::IOException "Unexpected end of file in <stream>.".
class DataInput {
public:
    /// Moves up to `count` bytes forward. @return the bytes skipped.
    virtual int skip(int count) = 0;
    /// Copies up to `count` bytes. @return the bytes copied, 0 at the end.
    virtual int read(void* buffer, int count) = 0;
    /// Copies exactly `count` bytes with one read of the source.
    virtual void readFully(void* buffer, int count) = 0;
    /// One byte; true unless it is 0.
    virtual bool readBoolean() = 0;
    /// One byte as an unsigned value, 0 to 255.
    virtual int readByte() = 0;
    /// One byte as a signed value, -128 to 127.
    virtual int readChar() = 0;
    /// `count` bytes as they are; a count of 0 or less reads nothing.
    virtual std::string readChars(int count) = 0;
    /// An IEEE 754 double, 8 bytes.
    virtual double readDouble() = 0;
    /// An IEEE 754 float, 4 bytes.
    virtual float readFloat() = 0;
    /// A signed 32-bit integer, 4 bytes.
    virtual int readInt() = 0;
    /// A signed 16-bit integer, 2 bytes.
    virtual short readShort() = 0;
    /// A signed 16-bit byte count n (0 to 32767), then n bytes taken as they are (UTF-8 by convention).
    virtual std::string readUTF() = 0;
    /// As readUTF(), into `buffer` followed by a NUL, so the buffer needs n + 1 bytes.
    /// @throws io::IOException "Too small buffer (...)" when n is `size` or more.
    virtual void readUTF(char* buffer, int size) = 0;

protected:
    ~DataInput() = default;
};

} // namespace io
