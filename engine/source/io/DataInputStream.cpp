/*
 * Decodes big-endian numbers, booleans and length-prefixed strings from a wrapped stream. The
 * fixed-width readers go through readBigEndian(), which relies on readFully() to turn a short read
 * into an IOException; the UTF readers take a 16-bit length first and then that many bytes. Raw
 * read(), skip() and seek() pass straight to the wrapped stream, so they move the same position.
 */
#include <cstdint>
#include <cstring>
#include <io/DataInputStream.h>
#include <io/IOException.h>

namespace io {

DataInputStream::DataInputStream(InputStream& stream) : InputStream(stream) {}

int DataInputStream::read(void* buffer, int count) {
    return getEmbeddedStream()->read(buffer, count);
}

int DataInputStream::skip(int count) {
    return getEmbeddedStream()->skip(count);
}

bool DataInputStream::seek(int offset, SeekMode mode) {
    return getEmbeddedStream()->seek(offset, mode);
}

void DataInputStream::readFully(void* buffer, int count) {
    // The request is made once and not repeated, so a partial result counts as end of file.
    if (read(buffer, count) != count) {
        throw IOException(lang::Format("Unexpected end of file in {0}.", toString()));
    }
}

unsigned long long DataInputStream::readBigEndian(int bytes) {
    // Sized for the widest value, so bytes must not exceed 8.
    unsigned char buffer[8];
    readFully(buffer, bytes);
    unsigned long long value = 0;
    for (int i = 0; i < bytes; ++i) {
        value = value << 8 | buffer[i];
    }
    return value;
}

bool DataInputStream::readBoolean() {
    return readBigEndian(1) != 0;
}

int DataInputStream::readByte() {
    return static_cast<int>(readBigEndian(1));
}

int DataInputStream::readChar() {
    // The byte 0xFF gives -1 here but 255 from readByte().
    return static_cast<std::int8_t>(readBigEndian(1));
}

short DataInputStream::readShort() {
    // Narrowing first restores the sign: the bytes FF FE are 65534 as read and -2 as returned.
    return static_cast<std::int16_t>(readBigEndian(2));
}

int DataInputStream::readInt() {
    return static_cast<std::int32_t>(readBigEndian(4));
}

float DataInputStream::readFloat() {
    const auto bits = static_cast<std::uint32_t>(readBigEndian(4));
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double DataInputStream::readDouble() {
    const std::uint64_t bits = readBigEndian(8);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string DataInputStream::readChars(int count) {
    if (count <= 0) {
        return {};
    }
    std::string text(static_cast<size_t>(count), '\0');
    readFully(text.data(), count);
    return text;
}

int DataInputStream::readUTFLength() {
    // The length is signed, so 32767 is the largest accepted; 0x8000 and above come out negative
    // and are refused.
    const int length = readShort();
    if (length < 0) {
        throw IOException(lang::Format("Invalid UTF-8 data in {0}.", toString()));
    }
    return length;
}

std::string DataInputStream::readUTF() {
    return readChars(readUTFLength());
}

void DataInputStream::readUTF(char* buffer, int size) {
    const int length = readUTFLength();
    // One byte is kept for the terminator: a size of 8 holds at most 7 bytes of text.
    if (length >= size) {
        throw IOException(lang::Format("Too small buffer ({0}) for UTF-8 data in {1}.", size, toString()));
    }
    readFully(buffer, length);
    buffer[length] = '\0';
}

} // namespace io
