/*
 * Turns each byte into one unit of text and each unit back into a byte, in order, leaving the
 * digits to sm_impl.
 */
#include <lang/Exception.h>
#include <util/Base16.h>

namespace util {

std::string Base16::encode(const std::string& bytes) {
    std::string text;
    text.reserve(2 * bytes.size());
    for (const char byte : bytes) {
        sm_impl.encodeUnit(text, {8, static_cast<unsigned char>(byte)});
    }
    return text;
}

std::string Base16::decode(const std::string& text) {
    std::string bytes;
    auto position = text.begin();
    while (position != text.end()) {
        const auto unitStart = position;
        const auto unit = sm_impl.getEncodedUnit(position, text.end());
        // A lone digit would otherwise vanish without a trace.
        if (unit.bits > 0 && unit.bits < 8) {
            throw lang::Exception(
                lang::Format("BaseN::decode: Incomplete block in input at {0}", unitStart - text.begin()));
        }
        // Spaces after the last digit yield a unit of zero bits: the shift starts at -8 and no
        // byte is added.
        for (int shift = unit.bits - 8; shift >= 0; shift -= 8) {
            bytes += static_cast<char>(unit.value >> shift);
        }
    }
    return bytes;
}

} // namespace util
