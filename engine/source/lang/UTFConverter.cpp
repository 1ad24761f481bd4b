/*
 * Decodes and encodes one code point at a time in ASCII, UTF-8, UTF-16 or UTF-32. The converter
 * picks the work by its encoding; the helpers handle raw bytes and check the room left before they
 * read or write. Decoding reports how many bytes it used, encoding how many it wrote, where 0
 * means refused. No state is kept between calls, so the caller moves the pointers.
 */
#include <cstdint>
#include <lang/UTFConverter.h>

namespace lang {

namespace {

using Byte = unsigned char;

bool isContinuation(Byte byte) {
    return (byte & 0xC0) == 0x80;
}

bool isHighSurrogate(uint32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(uint32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Reads an unsigned integer of `size` bytes, high byte first or low byte first.
uint32_t readUnit(const Byte* bytes, int size, bool bigEndian) {
    uint32_t value = 0;
    // Bytes 12 34 give 0x1234 with the high byte first, 0x3412 with the low byte first.
    for (int i = 0; i < size; ++i)
        value = value << 8 | bytes[bigEndian ? i : size - 1 - i];
    return value;
}

void writeUnit(Byte* bytes, int size, bool bigEndian, uint32_t value) {
    for (int i = 0; i < size; ++i)
        bytes[bigEndian ? size - 1 - i : i] = static_cast<Byte>(value >> (8 * i));
}

struct Decoded {
    bool ok;
    // Also set on failure: 0 when the input is too short for even one unit, otherwise the bytes
    // given up, 1 in UTF-8 and 2 in UTF-16.
    int consumed;
    uint32_t codepoint;
};

Decoded fail(int consumed) {
    return {false, consumed, 0};
}

Decoded decodeUTF8(const Byte* src, long available) {
    if (available < 1)
        return fail(0);
    const Byte lead = src[0];
    if (lead < 0x80)
        return {true, 1, lead};
    // 0x80 to 0xBF are continuation bytes; 0xC0 and 0xC1 can only start overlong forms.
    if (lead < 0xC2 || lead >= 0xF8)
        return fail(1);
    const int length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (available < length)
        return fail(1);

    // Keeps the lead's payload bits, 4 of them for length 3. E2 82 AC gives 2, then 0x82, then
    // 0x20AC.
    uint32_t codepoint = lead & (0x7Fu >> length);
    for (int i = 1; i < length; ++i) {
        if (!isContinuation(src[i]))
            return fail(1);
        codepoint = codepoint << 6 | (src[i] & 0x3Fu);
    }
    // Indexed by length: the smallest code point that needs that many bytes. E0 80 80 would give
    // 0, below 0x800, and is refused as overlong.
    static const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (codepoint < smallest[length])
        return fail(1);
    return {true, length, codepoint};
}

Decoded decodeUTF16(const Byte* src, long available, bool bigEndian) {
    if (available < 2)
        return fail(0);
    const uint32_t first = readUnit(src, 2, bigEndian);
    if (!isHighSurrogate(first))
        return {true, 2, first};
    if (available < 4)
        return fail(2);
    const uint32_t second = readUnit(src + 2, 2, bigEndian);
    // Only the first unit is given up; the second may start a character of its own.
    if (!isLowSurrogate(second))
        return fail(2);
    // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    return {true, 4, 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00)};
}

// The number of bytes written, 0 when the code point cannot be encoded in `room` bytes.
int encodeUTF8(Byte* dst, long room, uint32_t codepoint) {
    int length;
    if (codepoint < 0x80)
        length = 1;
    else if (codepoint < 0x800)
        length = 2;
    else if (codepoint < 0x10000)
        length = 3;
    else if (codepoint < 0x200000)
        length = 4;
    else
        return 0;
    if (room < length)
        return 0;

    // The lead byte marks the length and carries the top bits; each further byte takes 6. 0x20AC
    // with length 3 gives E2 82 AC.
    static const Byte leads[] = {0, 0x00, 0xC0, 0xE0, 0xF0};
    dst[0] = static_cast<Byte>(leads[length] | codepoint >> (6 * (length - 1)));
    for (int i = 1; i < length; ++i)
        dst[i] = static_cast<Byte>(0x80 | ((codepoint >> (6 * (length - 1 - i))) & 0x3F));
    return length;
}

int encodeUTF16(Byte* dst, long room, uint32_t codepoint, bool bigEndian) {
    if (codepoint > 0x10FFFF)
        return 0;
    if (codepoint < 0x10000) {
        if (room < 2)
            return 0;
        writeUnit(dst, 2, bigEndian, codepoint);
        return 2;
    }
    if (room < 4)
        return 0;
    // At most 20 bits remain, 10 for each unit: 0x1F600 leaves 0xF600, split into 0x3D and 0x200,
    // which gives D83D DE00.
    const uint32_t v = codepoint - 0x10000;
    writeUnit(dst, 2, bigEndian, 0xD800 + (v >> 10));
    writeUnit(dst + 2, 2, bigEndian, 0xDC00 + (v & 0x3FF));
    return 4;
}

} // namespace

// UTF16 and UTF32 name no byte order and become the low-byte-first forms, so the switches below
// need no case for them.
UTFConverter::UTFConverter(EncodingType encoding)
    : m_encoding(encoding == UTF16   ? UTF16LE
                 : encoding == UTF32 ? UTF32LE
                                     : encoding) {}

// On failure codepoint is left untouched, and for an encoding without a case consumed is too.
// Since consumed can be 0, a caller that loops over bad input must step forward itself.
bool UTFConverter::decode(const void* src, const void* end, int* consumed, int* codepoint) const {
    const auto* bytes = static_cast<const Byte*>(src);
    const long available = static_cast<const Byte*>(end) - bytes;
    Decoded result;
    switch (m_encoding) {
    case ASCII:
        result = available < 1 ? fail(0) : Decoded{true, 1, bytes[0]};
        break;
    case UTF8:
        result = decodeUTF8(bytes, available);
        break;
    case UTF16BE:
    case UTF16LE:
        result = decodeUTF16(bytes, available, m_encoding == UTF16BE);
        break;
    case UTF32BE:
    case UTF32LE:
        result = available < 4 ? fail(0) : Decoded{true, 4, readUnit(bytes, 4, m_encoding == UTF32BE)};
        break;
    default:
        return false;
    }
    *consumed = result.consumed;
    if (result.ok)
        *codepoint = static_cast<int>(result.codepoint);
    return result.ok;
}

bool UTFConverter::encode(void* dst, void* end, int* written, int codepoint) const {
    auto* bytes = static_cast<Byte*>(dst);
    const long room = static_cast<Byte*>(end) - bytes;
    // A negative code point becomes a huge unsigned value, which ASCII, UTF-8 and UTF-16 refuse;
    // UTF-32 writes any value.
    const auto value = static_cast<uint32_t>(codepoint);
    switch (m_encoding) {
    case ASCII:
        *written = value <= 0x7F && room >= 1 ? 1 : 0;
        if (*written)
            bytes[0] = static_cast<Byte>(value);
        break;
    case UTF8:
        *written = encodeUTF8(bytes, room, value);
        break;
    case UTF16BE:
    case UTF16LE:
        *written = encodeUTF16(bytes, room, value, m_encoding == UTF16BE);
        break;
    case UTF32BE:
    case UTF32LE:
        *written = room >= 4 ? 4 : 0;
        if (*written)
            writeUnit(bytes, 4, m_encoding == UTF32BE, value);
        break;
    default:
        return false;
    }
    return *written > 0;
}

} // namespace lang
