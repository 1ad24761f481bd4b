/*
 * Turns S3TC blocks into A8R8G8B8 pixels, one 4x4 block per call and with no state kept between
 * calls. The two endpoints are expanded into four colours, from which each pixel picks one by its
 * 2-bit index. DXT3 and DXT5 then overwrite the alpha byte of the pixels just written, so their
 * colour pass has to run first.
 */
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
void decodeColors(const std::uint8_t* block, bool fourColors, std::uint32_t pixels[16]) {
    std::uint32_t colors[4];
    getBlockColorsA8R8G8B8(block, fourColors, colors);
    const std::uint32_t indices = read32(block + 4);
    for (int i = 0; i < 16; ++i)
        pixels[i] = colors[(indices >> (2 * i)) & 3u];
}

} // namespace

void getBlockColorsA8R8G8B8(const std::uint8_t* block, bool fourColors, std::uint32_t colors[4]) {
    const std::uint32_t c0 = read16(block);
    const std::uint32_t c1 = read16(block + 2);
    // Scaling truncates: a 5-bit 16 becomes 16 * 255 / 31 = 131, while 31 becomes exactly 255.
    const std::uint32_t r0 = ((c0 >> 11) & 31u) * 255 / 31, g0 = ((c0 >> 5) & 63u) * 255 / 63,
                        b0 = (c0 & 31u) * 255 / 31;
    const std::uint32_t r1 = ((c1 >> 11) & 31u) * 255 / 31, g1 = ((c1 >> 5) & 63u) * 255 / 63,
                        b1 = (c1 & 31u) * 255 / 31;
    colors[0] = argb(255, r0, g0, b0);
    colors[1] = argb(255, r1, g1, b1);
    // The raw 16-bit endpoints are compared, not the expanded ones; equal endpoints give the
    // three-colour block.
    if (fourColors || c0 > c1) {
        // Adding 1 before dividing rounds to the nearest third: 131 and 0 give 87 and 44.
        colors[2] = argb(255, (2 * r0 + r1 + 1) / 3, (2 * g0 + g1 + 1) / 3, (2 * b0 + b1 + 1) / 3);
        colors[3] = argb(255, (r0 + 2 * r1 + 1) / 3, (g0 + 2 * g1 + 1) / 3, (b0 + 2 * b1 + 1) / 3);
    } else {
        colors[2] = argb(255, (r0 + r1) / 2, (g0 + g1) / 2, (b0 + b1) / 2);
        colors[3] = 0;
    }
}

void decodeBlockDXT1(const std::uint8_t* block, std::uint32_t pixels[16]) {
    decodeColors(block, false, pixels);
}

void decodeBlockDXT3(const std::uint8_t* block, std::uint32_t pixels[16]) {
    decodeColors(block + 8, true, pixels);
    for (int i = 0; i < 16; ++i) {
        // Even pixels take the low nibble of their byte; the factor 17 spreads 0 to 15 over 0 to
        // 255.
        const std::uint32_t alpha = (block[i / 2] >> (4 * (i & 1))) & 15u;
        pixels[i] = (pixels[i] & 0xFFFFFFu) | (alpha * 17) << 24;
    }
}

void decodeBlockDXT5(const std::uint8_t* block, std::uint32_t pixels[16]) {
    decodeColors(block + 8, true, pixels);
    const std::uint32_t a0 = block[0];
    const std::uint32_t a1 = block[1];
    std::uint32_t alphas[8] = {a0, a1};
    // The order of the endpoints selects the ramp: 200 and 60 give 180 as the first of six steps,
    // 60 and 200 give 88 as the first of four.
    if (a0 > a1) {
        for (std::uint32_t k = 1; k <= 6; ++k)
            alphas[k + 1] = ((7 - k) * a0 + k * a1 + 3) / 7;
    } else {
        for (std::uint32_t k = 1; k <= 4; ++k)
            alphas[k + 1] = ((5 - k) * a0 + k * a1 + 2) / 5;
        alphas[6] = 0;
        alphas[7] = 255;
    }
    for (int group = 0; group < 2; ++group) {
        // Eight 3-bit indices fill exactly three bytes, so no index crosses from one group to the
        // other.
        const std::uint8_t* bytes = block + 2 + 3 * group;
        const std::uint32_t indices = bytes[0] | bytes[1] << 8 | static_cast<std::uint32_t>(bytes[2]) << 16;
        for (int i = 0; i < 8; ++i) {
            std::uint32_t& pixel = pixels[8 * group + i];
            pixel = (pixel & 0xFFFFFFu) | alphas[(indices >> (3 * i)) & 7u] << 24;
        }
    }
}

} // namespace img::detail
