#pragma once

#include <lang/Object.h>

namespace lang {

/// Converts single code points between their numeric value and a byte encoding.
class Converter : public Object {
public:
    /// Reads one code point from the bytes [src, end).
    ///
    /// On success stores the code point and the number of bytes it took. On
    /// failure leaves `codepoint` alone and stores in `consumed` how many bytes
    /// the bad sequence covers (0 when there were too few bytes to tell).
    virtual bool decode(const void* src, const void* end, int* consumed, int* codepoint) const = 0;

    /// Writes one code point into the bytes [dst, end) and stores the number of
    /// bytes written, 0 on failure. Never writes past `end`.
    virtual bool encode(void* dst, void* end, int* written, int codepoint) const = 0;
};

} // namespace lang
