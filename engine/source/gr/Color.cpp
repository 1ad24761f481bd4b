/*
 * Converts between four float channels and a 32-bit word with alpha in the top byte, then red,
 * green and blue; packing clamps and then truncates, so 0.5 becomes 127.
 */
#include <gr/Color.h>

namespace gr {

namespace {

constexpr float BYTE_TO_UNIT = 0.003921569f;

float unit(std::uint32_t word, int shift) {
    return static_cast<float>((word >> shift) & 0xFFu) * BYTE_TO_UNIT;
}

std::uint32_t byte(float value) {
    if (!(value >= 0.0f)) // below 0, or NaN
        return 0;
    if (value > 1.0f)
        return 255;
    return static_cast<std::uint32_t>(value * 255.0f);
}

} // namespace

Color::Color(std::uint32_t argb) : r(unit(argb, 16)), g(unit(argb, 8)), b(unit(argb, 0)), a(unit(argb, 24)) {}

std::uint32_t Color::getColorAsInt() const {
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

} // namespace gr
