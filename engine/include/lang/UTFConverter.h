#pragma once

#include <lang/Converter.h>

namespace lang {

/// Converts code points to and from ASCII, UTF-8, UTF-16 and UTF-32 bytes.
///
/// ```
/// lang::UTFConverter utf8(lang::UTFConverter::UTF8);
/// int consumed, codepoint;
/// if (utf8.decode(p, end, &consumed, &codepoint))
///     p += consumed;
/// ```
///
/// Decoding rules worth knowing:
/// - ASCII takes any byte, 0 to 255, as the code point, but encodes only 0 to 127.
/// - UTF-8 refuses stray continuation bytes, lead bytes without their
///   continuation bytes and overlong forms, each failure covering one byte, so
///   that decoding on from the next byte never skips a valid character. It
///   accepts surrogate code points and values up to U+1FFFFF.
/// - UTF-16 passes a lone low surrogate through as the code point, and refuses a
///   high surrogate that is not followed by a low one (covering that one unit).
/// - Encoding UTF-16 refuses code points above U+10FFFF; UTF-8 refuses U+200000
///   and above.
class UTFConverter : public Converter {
public:
    enum EncodingType : int {
        ASCII = 1,
        UTF8 = 2,
        UTF16 = 3, ///< native byte order: stored as UTF16LE
        UTF16BE = 4,
        UTF16LE = 5,
        UTF32 = 6, ///< native byte order: stored as UTF32LE
        UTF32BE = 7,
        UTF32LE = 8,
    };

    /// A converter for `encoding`. Any value outside the enumeration makes a
    /// converter whose operations fail without storing anything.
    explicit UTFConverter(EncodingType encoding);

    bool decode(const void* src, const void* end, int* consumed, int* codepoint) const override;
    bool encode(void* dst, void* end, int* written, int codepoint) const override;

    /// The encoding this converter reads and writes.
    EncodingType encoding() const { return m_encoding; }

private:
    EncodingType m_encoding;
};

} // namespace lang
