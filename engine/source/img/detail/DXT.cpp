#include "img/detail/BlockDecoders.h"

namespace img::detail {

namespace {

std::uint32_t argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

std::uint32_t read16(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8;
}

std::uint32_t read32(const std::uint8_t* p) {
    return read16(p) | read16(p + 2) << 16;
}

// Colour block of DXT1 at block, of DXT3 and DXT5 at block + 8.
void decodeColors(const std::uint8_t* block, bool fourColors, std::uint32_t* out, std::ptrdiff_t stride) {
    std::uint32_t colors[4];
    getBlockColorsA8R8G8B8(block, fourColors, colors);
    std::uint32_t indices = read32(block + 4);
    for (int y = 0; y < 4; ++y, out += stride)
        for (int x = 0; x < 4; ++x, indices >>= 2)
            out[x] = colors[indices & 3u];
}

} // namespace

void getBlockColorsA8R8G8B8(const std::uint8_t* block, bool fourColors, std::uint32_t colors[4]) {
    const std::uint32_t c0 = read16(block);
    const std::uint32_t c1 = read16(block + 2);
    const std::uint32_t r0 = ((c0 >> 11) & 31u) * 255 / 31, g0 = ((c0 >> 5) & 63u) * 255 / 63,
                        b0 = (c0 & 31u) * 255 / 31;
    const std::uint32_t r1 = ((c1 >> 11) & 31u) * 255 / 31, g1 = ((c1 >> 5) & 63u) * 255 / 63,
                        b1 = (c1 & 31u) * 255 / 31;
    colors[0] = argb(255, r0, g0, b0);
    colors[1] = argb(255, r1, g1, b1);
    if (fourColors || c0 > c1) {
        colors[2] = argb(255, (2 * r0 + r1 + 1) / 3, (2 * g0 + g1 + 1) / 3, (2 * b0 + b1 + 1) / 3);
        colors[3] = argb(255, (r0 + 2 * r1 + 1) / 3, (g0 + 2 * g1 + 1) / 3, (b0 + 2 * b1 + 1) / 3);
    } else {
        colors[2] = argb(255, (r0 + r1) / 2, (g0 + g1) / 2, (b0 + b1) / 2);
        colors[3] = 0;
    }
}

void decodeBlockDXT1(const std::uint8_t* block, std::uint32_t* out, std::ptrdiff_t stride) {
    decodeColors(block, false, out, stride);
}

void decodeBlockDXT3(const std::uint8_t* block, std::uint32_t* out, std::ptrdiff_t stride) {
    decodeColors(block + 8, true, out, stride);
    for (int y = 0; y < 4; ++y, out += stride) {
        const std::uint32_t nibbles = read16(block + 2 * y);
        for (int x = 0; x < 4; ++x)
            out[x] = (out[x] & 0xFFFFFFu) | ((nibbles >> (4 * x)) & 15u) * 17 << 24;
    }
}

void decodeBlockDXT5(const std::uint8_t* block, std::uint32_t* out, std::ptrdiff_t stride) {
    decodeColors(block + 8, true, out, stride);
    const std::uint32_t a0 = block[0];
    const std::uint32_t a1 = block[1];
    std::uint32_t alphas[8] = {a0 << 24, a1 << 24};
    if (a0 > a1) {
        for (std::uint32_t k = 1; k <= 6; ++k)
            alphas[k + 1] = ((7 - k) * a0 + k * a1 + 3) / 7 << 24;
    } else {
        for (std::uint32_t k = 1; k <= 4; ++k)
            alphas[k + 1] = ((5 - k) * a0 + k * a1 + 2) / 5 << 24;
        alphas[6] = 0;
        alphas[7] = 255u << 24;
    }
    // Sixteen 3-bit indices, row by row: two 24-bit little-endian groups.
    std::uint64_t indices =
        static_cast<std::uint64_t>(read32(block + 2)) | static_cast<std::uint64_t>(read16(block + 6)) << 32;
    for (int y = 0; y < 4; ++y, out += stride)
        for (int x = 0; x < 4; ++x, indices >>= 3)
            out[x] = (out[x] & 0xFFFFFFu) | alphas[indices & 7u];
}

} // namespace img::detail
