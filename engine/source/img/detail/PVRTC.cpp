/*
 * Decodes PVRTC by blending two low-resolution images, A and B, with a weight per pixel. The
 * Decoder constructor untwiddles the source blocks into row order, decode then unpacks the
 * modulation data of the whole surface, and only after that can single pixels be computed. The
 * whole surface is unpacked first because a pixel may need the weights of neighbours in adjacent
 * blocks, and its colours come from up to four blocks. Block and pixel coordinates wrap around at
 * the edges of the block grid.
 */
#include "img/detail/BlockDecoders.h"

#include <algorithm>
#include <img/SurfaceFormat.h>
#include <vector>

namespace img::detail {

namespace {

// One 8-byte block: 32 bits of modulation data, then 32 bits of colour data.
struct PVRTCWord {
    // Zero is what a block outside the stored data keeps: modulation weight 0 throughout and both
    // colours fully transparent black.
    std::uint32_t modulation = 0;
    std::uint32_t color = 0;
};

// A colour of the low-resolution images: 5-bit red, green and blue, 4-bit alpha.
struct Pixel32 {
    int red, green, blue, alpha;
};

// A colour upscaled to 8 bits per channel.
struct Pixel128S {
    int red, green, blue, alpha;
};

// Bit 0 of the colour word is the mode flag read in unpackModulations, so colour A starts at bit 1
// and its blue has one bit less than that of colour B. Shorter fields repeat their top bits to
// fill 5 bits, so a 4-bit 15 becomes 31.
Pixel32 getColorA(std::uint32_t color) {
    if (color & 0x8000u) { // opaque: R5 G5 B4
        const int b4 = static_cast<int>((color >> 1) & 15u);
        return {static_cast<int>((color >> 10) & 31u), static_cast<int>((color >> 5) & 31u),
                (b4 << 1) | (b4 >> 3), 15};
    }
    // A3 R4 G4 B3
    const int r4 = static_cast<int>((color >> 8) & 15u);
    const int g4 = static_cast<int>((color >> 4) & 15u);
    const int b3 = static_cast<int>((color >> 1) & 7u);
    // Three-bit alpha is doubled to the 4-bit scale, so it reaches at most 14; only the opaque
    // form gives 15.
    return {(r4 << 1) | (r4 >> 3), (g4 << 1) | (g4 >> 3), (b3 << 2) | (b3 >> 1),
            static_cast<int>((color >> 12) & 7u) << 1};
}

Pixel32 getColorB(std::uint32_t color) {
    if (color & 0x80000000u) // opaque: R5 G5 B5
        return {static_cast<int>((color >> 26) & 31u), static_cast<int>((color >> 21) & 31u),
                static_cast<int>((color >> 16) & 31u), 15};
    // A3 R4 G4 B4
    const int r4 = static_cast<int>((color >> 24) & 15u);
    const int g4 = static_cast<int>((color >> 20) & 15u);
    const int b4 = static_cast<int>((color >> 16) & 15u);
    return {(r4 << 1) | (r4 >> 3), (g4 << 1) | (g4 >> 3), (b4 << 1) | (b4 >> 3),
            static_cast<int>((color >> 28) & 7u) << 1};
}

// Position of block (x, y) in the twiddled (Morton) order of a blocksX x blocksY
// grid: the low bits of both coordinates interleaved, y in the lower bit of each
// pair, then the remaining high bits of the longer side.
std::size_t twiddle(unsigned x, unsigned y, unsigned blocksX, unsigned blocksY) {
    // In a 4 x 2 grid, block (3, 1) interleaves one bit of each coordinate to 3, and the remaining
    // x bit adds 4, giving index 7. When the sides are not powers of two the order has gaps, so an
    // index can exceed the number of blocks: (2, 2) of a 3 x 3 grid gives 12.
    const unsigned shorter = std::min(blocksX, blocksY);
    std::size_t result = 0;
    unsigned bit = 1;
    int shift = 0;
    while (bit < shorter) {
        if (y & bit)
            result |= std::size_t(1) << (2 * shift);
        if (x & bit)
            result |= std::size_t(1) << (2 * shift + 1);
        bit <<= 1;
        ++shift;
    }
    const unsigned rest = (blocksX > blocksY ? x : y) >> shift;
    return result | static_cast<std::size_t>(rest) << (2 * shift);
}

const int kWeights[4] = {0, 3, 5, 8};
// A modulation weight of 0 to 8 (eighths of colour B), plus punch-through.
constexpr int kPunchThrough = 16;

// Per pixel of the whole surface: the modulation weight, or a stored 2-bit code
// of the interpolated two-bit-per-pixel mode, or an interpolation request.
enum Interpolation : std::uint8_t { STORED, BOTH, HORIZONTAL, VERTICAL };

// Holds a whole surface in untwiddled form. m_width and m_height are the size of the block grid in
// pixels, which can exceed the requested size; the caller's dimensions are passed to decode again
// to limit the output.
class Decoder {
public:
    Decoder(const std::uint8_t* blocks, bool twoBpp, int width, int height)
        : m_twoBpp(twoBpp), m_blockWidth(twoBpp ? 8 : 4), m_width(std::max(width, twoBpp ? 16 : 8)),
          m_height(std::max(height, 8)) {
        // Partial blocks count as whole ones, and the dimensions are then enlarged to match, so
        // that wrapping in at() happens on a block boundary.
        m_blocksX = (m_width + m_blockWidth - 1) / m_blockWidth;
        m_blocksY = (m_height + 3) / 4;
        m_width = m_blocksX * m_blockWidth;
        m_height = m_blocksY * 4;
        // The blocks the surface holds as stored.
        const SurfaceFormat format(twoBpp ? SurfaceFormat::RGB_PVRTC_GL_2BPP
                                          : SurfaceFormat::RGB_PVRTC_GL_4BPP);
        // Uses the size as requested, not the enlarged one, because this is the amount of data the
        // caller guarantees.
        const std::size_t available = static_cast<std::size_t>(format.getMemoryUsage(width, height)) / 8;
        m_words.resize(static_cast<std::size_t>(m_blocksX) * m_blocksY);
        for (int by = 0; by < m_blocksY; ++by) {
            for (int bx = 0; bx < m_blocksX; ++bx) {
                const std::size_t index = twiddle(bx, by, m_blocksX, m_blocksY);
                // Reading on would pass the end of the source; the skipped block keeps its zero
                // words.
                if (index >= available)
                    continue;
                const std::uint8_t* p = blocks + index * 8;
                PVRTCWord& word = m_words[static_cast<std::size_t>(by) * m_blocksX + bx];
                word.modulation = read32(p);
                word.color = read32(p + 4);
            }
        }
    }

    void decode(int width, int height, std::uint8_t* out) {
        // Has to precede the loop, since getModulationValue reads the arrays filled here.
        unpackModulations();
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                Pixel128S a, b;
                interpolateColours(x, y, a, b);
                int weight = getModulationValue(x, y);
                const bool punchThrough = weight >= kPunchThrough;
                // Drops the punch-through flag: 20 becomes 4, so the colour is still an even blend
                // while alpha is forced to 0.
                weight &= 15;
                std::uint8_t* pixel = out + (static_cast<std::size_t>(y) * width + x) * 4;
                pixel[0] = static_cast<std::uint8_t>((a.red * (8 - weight) + b.red * weight) / 8);
                pixel[1] = static_cast<std::uint8_t>((a.green * (8 - weight) + b.green * weight) / 8);
                pixel[2] = static_cast<std::uint8_t>((a.blue * (8 - weight) + b.blue * weight) / 8);
                pixel[3] = punchThrough
                               ? 0
                               : static_cast<std::uint8_t>((a.alpha * (8 - weight) + b.alpha * weight) / 8);
            }
        }
    }

private:
    static std::uint32_t read32(const std::uint8_t* p) {
        return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
               static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    }

    const PVRTCWord& word(int bx, int by) const {
        // The remainder of a negative number is negative or zero in C++, hence the second step:
        // with 4 blocks across, -1 becomes 3.
        bx = (bx % m_blocksX + m_blocksX) % m_blocksX;
        by = (by % m_blocksY + m_blocksY) % m_blocksY;
        return m_words[static_cast<std::size_t>(by) * m_blocksX + bx];
    }

    std::size_t at(int x, int y) const {
        x = (x % m_width + m_width) % m_width;
        y = (y % m_height + m_height) % m_height;
        return static_cast<std::size_t>(y) * m_width + x;
    }

    // Fills the per-pixel weights (4 bpp, direct 2 bpp) or stored codes and
    // interpolation modes (interpolated 2 bpp).
    void unpackModulations() {
        const std::size_t pixels = static_cast<std::size_t>(m_width) * m_height;
        m_values.assign(pixels, 0);
        // STORED is the default; only the interpolated 2 bpp branch changes it. Punch-through
        // values occur only at 4 bpp, so they never enter an average.
        m_modes.assign(pixels, STORED);
        for (int by = 0; by < m_blocksY; ++by) {
            for (int bx = 0; bx < m_blocksX; ++bx) {
                // Each branch consumes the 32 modulation bits from the lowest upwards, in row
                // order of the block's pixels.
                const PVRTCWord& w = word(bx, by);
                std::uint32_t bits = w.modulation;
                const bool modeFlag = (w.color & 1u) != 0;
                const int x0 = bx * m_blockWidth;
                const int y0 = by * 4;
                if (!m_twoBpp) {
                    for (int y = 0; y < 4; ++y) {
                        for (int x = 0; x < 4; ++x, bits >>= 2) {
                            const int code = static_cast<int>(bits & 3u);
                            int value = kWeights[code];
                            if (modeFlag) // punch-through mode: 0, 1/2, 1/2 transparent, 1
                                value = code == 0 ? 0 : code == 3 ? 8 : code == 1 ? 4 : 4 + kPunchThrough;
                            m_values[at(x0 + x, y0 + y)] = static_cast<std::uint8_t>(value);
                        }
                    }
                } else if (!modeFlag) {
                    // One bit per pixel chooses between pure A (weight 0) and pure B (weight 8).
                    for (int y = 0; y < 4; ++y)
                        for (int x = 0; x < 8; ++x, bits >>= 1)
                            m_values[at(x0 + x, y0 + y)] = (bits & 1u) ? 8 : 0;
                } else {
                    Interpolation mode = BOTH;
                    if (bits & 1u) {
                        // The low bit of the first texel selects one-directional interpolation,
                        // the low bit of the centre texel (4, 2) its direction.
                        mode = (bits & (1u << 20)) ? VERTICAL : HORIZONTAL;
                        // The borrowed bit is replaced by the texel's own high bit, so the centre
                        // texel can only have code 0 or 3, which is weight 0 or 8.
                        bits = (bits & ~(1u << 20)) | ((bits >> 1) & (1u << 20));
                    }
                    // The first texel loses its low bit in every interpolated block, even when the
                    // mode is BOTH, and gets its high bit in both places.
                    bits = (bits & ~1u) | ((bits >> 1) & 1u);
                    for (int y = 0; y < 4; ++y) {
                        for (int x = 0; x < 8; ++x) {
                            const std::size_t i = at(x0 + x, y0 + y);
                            // Sixteen 2-bit codes cover half of the 32 texels in a checkerboard;
                            // the others only record how to interpolate. They are stored as
                            // weights already, so neighbours from a block in direct mode can be
                            // averaged with them.
                            if (((x ^ y) & 1) == 0) {
                                m_values[i] = static_cast<std::uint8_t>(kWeights[bits & 3u]);
                                bits >>= 2;
                            } else {
                                m_modes[i] = mode;
                            }
                        }
                    }
                }
            }
        }
    }

    // The direct neighbours of an interpolated texel have the opposite parity. Block sides are
    // even, so this holds across block borders and the wrapped edges too, and the values read are
    // always stored weights, never other interpolated texels. The added constants round to
    // nearest: 3 and 8 give 6.
    int getModulationValue(int x, int y) const {
        const std::size_t i = at(x, y);
        switch (m_modes[i]) {
        case BOTH:
            return (m_values[at(x - 1, y)] + m_values[at(x + 1, y)] + m_values[at(x, y - 1)] +
                    m_values[at(x, y + 1)] + 2) /
                   4;
        case HORIZONTAL:
            return (m_values[at(x - 1, y)] + m_values[at(x + 1, y)] + 1) / 2;
        case VERTICAL:
            return (m_values[at(x, y - 1)] + m_values[at(x, y + 1)] + 1) / 2;
        case STORED:
        default:
            return m_values[i];
        }
    }

    // Colours A and B of pixel (x, y): the low-resolution images sampled at the
    // block centres and upscaled bilinearly, wrapping around at the edges.
    void interpolateColours(int x, int y, Pixel128S& a, Pixel128S& b) const {
        const int bw = m_blockWidth;
        const int sx = x - bw / 2;
        const int sy = y - 2;
        // Division truncates towards zero, so positions before the first block centre need -1 set
        // explicitly; word() wraps it to the last block. For x = 0 at 4 bpp, sx is -2, bx is -1
        // and fx is 2, halfway between the last and the first block.
        const int bx = sx >= 0 ? sx / bw : -1;
        const int by = sy >= 0 ? sy / 4 : -1;
        const int fx = sx - bx * bw;
        const int fy = sy - by * 4;
        const PVRTCWord* corners[4] = {&word(bx, by), &word(bx + 1, by), &word(bx, by + 1),
                                       &word(bx + 1, by + 1)};
        // The four weights add up to 4 * bw, 16 or 32, which widen relies on.
        const int weights[4] = {(bw - fx) * (4 - fy), fx * (4 - fy), (bw - fx) * fy, fx * fy};
        Pixel128S sumA{0, 0, 0, 0}, sumB{0, 0, 0, 0};
        for (int k = 0; k < 4; ++k) {
            const Pixel32 ca = getColorA(corners[k]->color);
            const Pixel32 cb = getColorB(corners[k]->color);
            sumA.red += weights[k] * ca.red;
            sumA.green += weights[k] * ca.green;
            sumA.blue += weights[k] * ca.blue;
            sumA.alpha += weights[k] * ca.alpha;
            sumB.red += weights[k] * cb.red;
            sumB.green += weights[k] * cb.green;
            sumB.blue += weights[k] * cb.blue;
            sumB.alpha += weights[k] * cb.alpha;
        }
        a = widen(sumA);
        b = widen(sumB);
    }

    // From sums weighted by 16 (4 bpp) or 32 (2 bpp) to 8 bits per channel.
    Pixel128S widen(const Pixel128S& sum) const {
        if (m_twoBpp)
            return {(sum.red >> 7) + (sum.red >> 2), (sum.green >> 7) + (sum.green >> 2),
                    (sum.blue >> 7) + (sum.blue >> 2), (sum.alpha >> 5) + (sum.alpha >> 1)};
        return {(sum.red >> 6) + (sum.red >> 1), (sum.green >> 6) + (sum.green >> 1),
                (sum.blue >> 6) + (sum.blue >> 1), (sum.alpha >> 4) + sum.alpha};
    }

    bool m_twoBpp;
    int m_blockWidth;
    int m_width;
    int m_height;
    int m_blocksX = 0;
    int m_blocksY = 0;
    std::vector<PVRTCWord> m_words;
    std::vector<std::uint8_t> m_values;
    std::vector<Interpolation> m_modes;
};

} // namespace

void decompressPVRTC(const std::uint8_t* blocks, bool twoBitsPerPixel, int width, int height,
                     std::uint8_t* out) {
    if (width <= 0 || height <= 0)
        return;
    Decoder decoder(blocks, twoBitsPerPixel, width, height);
    decoder.decode(width, height, out);
}

} // namespace img::detail
