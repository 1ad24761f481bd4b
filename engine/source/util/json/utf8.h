#pragma once

// UTF-8 checks shared by the JSON reader and writer.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace util::json {

/// The length of the well-formed UTF-8 sequence that starts at `p` (1 to 4), or 0 when the bytes there are
/// not one: a stray continuation byte, an overlong form, an encoded surrogate, a code point above U+10FFFF
/// or a sequence cut short. Reads neither past the first byte that fails nor past `available` bytes; in text
/// that ends with a zero byte, SIZE_MAX may stand for `available`.
inline int utf8SequenceLength(const unsigned char* p, std::size_t available) {
    const unsigned char lead = p[0];
    if (lead < 0x80)
        return 1;
    const auto continuation = [](unsigned char c) { return (c & 0xC0) == 0x80; };
    if (lead < 0xC2)
        return 0;
    if (lead < 0xE0)
        return available >= 2 && continuation(p[1]) ? 2 : 0;
    if (lead < 0xF0) {
        // E0 needs A0..BF (no overlong form), ED needs 80..9F (no surrogate).
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return available >= 3 && p[1] >= low && p[1] <= high && continuation(p[2]) ? 3 : 0;
    }
    if (lead < 0xF5) {
        // F0 needs 90..BF (no overlong form), F4 needs 80..8F (nothing above U+10FFFF).
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return available >= 4 && p[1] >= low && p[1] <= high && continuation(p[2]) && continuation(p[3]) ? 4
                                                                                                         : 0;
    }
    return 0;
}

/// The first byte of [p, end) that does not start a well-formed UTF-8 sequence lying within those bytes,
/// reading them as a sequence of characters from `p` on; null when all of them are well formed.
inline const char* firstInvalidUTF8(const char* p, const char* end) {
    const auto* in = reinterpret_cast<const unsigned char*>(p);
    const auto* const stop = reinterpret_cast<const unsigned char*>(end);
    for (;;) {
        // ASCII runs go eight bytes at a time.
        while (stop - in >= 8) {
            uint64_t word;
            std::memcpy(&word, in, sizeof word);
            const uint64_t high = word & 0x8080808080808080ull;
            if (high != 0) {
                in += __builtin_ctzll(high) / 8; // the first byte in memory is the lowest (little-endian)
                break;
            }
            in += 8;
        }
        while (in < stop && *in < 0x80)
            ++in;
        if (in == stop)
            return nullptr;
        // Two bytes, the most common case (Latin letters with accents).
        if (in[0] >= 0xC2 && in[0] < 0xE0 && stop - in >= 2 && (in[1] & 0xC0) == 0x80) {
            in += 2;
            continue;
        }
        const int length = utf8SequenceLength(in, static_cast<std::size_t>(stop - in));
        if (length == 0)
            return reinterpret_cast<const char*>(in);
        in += length;
    }
}

/// The UTF-16 unit of a surrogate written as three UTF-8 bytes (ED A0..BF 80..BF) at `p`, or 0 when the
/// `available` bytes there are no such form. The reader makes this form from a \u escape of a lone
/// surrogate.
inline uint32_t encodedSurrogate(const unsigned char* p, std::size_t available) {
    if (available < 3 || p[0] != 0xED || p[1] < 0xA0 || p[1] > 0xBF || (p[2] & 0xC0) != 0x80)
        return 0;
    return 0xD000u | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
}

/// The code point of the well-formed sequence of `length` bytes at `p` (see utf8SequenceLength).
inline uint32_t decodeUTF8(const unsigned char* p, int length) {
    switch (length) {
    case 1:
        return p[0];
    case 2:
        return (p[0] & 0x1Fu) << 6 | (p[1] & 0x3Fu);
    case 3:
        return (p[0] & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
    default:
        return (p[0] & 0x07u) << 18 | (p[1] & 0x3Fu) << 12 | (p[2] & 0x3Fu) << 6 | (p[3] & 0x3Fu);
    }
}

} // namespace util::json
