/*
 * Decodes ETC1 blocks into R, G, B, A bytes. Each block is split into two halves with a base
 * colour and a modifier row of their own, and every pixel adds one signed modifier to all three
 * channels of its half's base. The surface decoder runs the block decoder into a small scratch
 * area and copies out the part that lies inside the image.
 */
#include "img/detail/BlockDecoders.h"

#include <algorithm>

namespace img::detail {

namespace {

// One row per table number, holding the small and the large magnitude; the sign comes from a
// separate bit of the pixel.
const int kModifiers[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};

int extend4(int value) {
    return value * 17;
}

int extend5(int value) {
    // Repeating the top bits in the low ones makes 31 reach 255 and keeps 0 at 0.
    return (value << 3) | (value >> 2);
}

// A 3-bit two's-complement difference.
int delta3(int value) {
    return value >= 4 ? value - 8 : value;
}

} // namespace

void ETCTextureDecompress(const std::uint8_t* block, std::uint8_t* out, std::ptrdiff_t pitch) {
    const bool differential = (block[3] & 2) != 0;
    const bool flipped = (block[3] & 1) != 0;
    int base[2][3];
    for (int channel = 0; channel < 3; ++channel) {
        const int byte = block[channel];
        if (differential) {
            const int first = byte >> 3;
            // The sum wraps within 5 bits. For byte 0x8F, first is 17 and the difference -1, so
            // second is 16; they extend to 140 and 132.
            const int second = (first + delta3(byte & 7)) & 31;
            base[0][channel] = extend5(first);
            base[1][channel] = extend5(second);
        } else {
            base[0][channel] = extend4(byte >> 4);
            base[1][channel] = extend4(byte & 15);
        }
    }
    const int table[2] = {block[3] >> 5, (block[3] >> 2) & 7};
    const std::uint32_t high = static_cast<std::uint32_t>(block[4]) << 8 | block[5];
    const std::uint32_t low = static_cast<std::uint32_t>(block[6]) << 8 | block[7];

    for (int y = 0; y < 4; ++y) {
        std::uint8_t* row = out + y * pitch;
        for (int x = 0; x < 4; ++x) {
            // Pixel bits run down the columns: pixel (1, 2) uses bit 6 of both planes.
            const int bit = x * 4 + y;
            // Flipped blocks are split into top and bottom halves, others into left and right.
            const int sub = flipped ? (y >= 2) : (x >= 2);
            const bool negative = ((high >> bit) & 1u) != 0;
            const bool large = ((low >> bit) & 1u) != 0;
            int modifier = kModifiers[table[sub]][large ? 1 : 0];
            if (negative)
                modifier = -modifier;
            for (int channel = 0; channel < 3; ++channel)
                row[4 * x + channel] =
                    static_cast<std::uint8_t>(std::clamp(base[sub][channel] + modifier, 0, 255));
            row[4 * x + 3] = 255;
        }
    }
}

void decompressETC(const std::uint8_t* blocks, int width, int height, std::uint8_t* out) {
    if (width <= 0 || height <= 0)
        return;
    const int blocksAcross = (width + 3) / 4;
    const int blocksDown = (height + 3) / 4;
    std::uint8_t area[4 * 4 * 4];
    for (int by = 0; by < blocksDown; ++by) {
        for (int bx = 0; bx < blocksAcross; ++bx) {
            ETCTextureDecompress(blocks + (static_cast<std::size_t>(by) * blocksAcross + bx) * 8, area, 16);
            // A surface 5 pixels wide has two blocks across, and the second supplies only one
            // column; without this limit the copy would run into the next row or past the end of
            // out.
            const int columns = std::min(4, width - 4 * bx);
            const int rows = std::min(4, height - 4 * by);
            for (int y = 0; y < rows; ++y) {
                std::uint8_t* target = out + ((static_cast<std::size_t>(4 * by + y) * width) + 4 * bx) * 4;
                std::copy(area + 16 * y, area + 16 * y + 4 * columns, target);
            }
        }
    }
}

} // namespace img::detail
