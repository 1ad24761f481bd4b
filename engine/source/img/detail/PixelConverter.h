#pragma once

#include <cstdint>
#include <img/SurfaceFormat.h>
#include <vector>

namespace img::detail {

/// Converts rows of pixels from one surface format into another, with the
/// palettes of palette types. Set up once per pair of formats, then used for
/// any number of rows.
class PixelConverter {
public:
    PixelConverter(SurfaceFormat dst, SurfaceFormat dstPaletteFormat, const void* dstPalette,
                   SurfaceFormat src, SurfaceFormat srcPaletteFormat, const void* srcPalette);

    /// False when a block-compressed type is involved (and the types differ):
    /// convert() then writes nothing.
    bool converts() const { return m_kind != Kind::NONE; }

    /// Converts count pixels starting at the first bit of dst and src.
    void convert(void* dst, const void* src, int count) const;

    /// Channel layout of an integer format: mask, trailing zero bits and bit count.
    struct Channel {
        std::uint32_t mask = 0;
        int shift = 0;
        int bits = 0;
    };

    /// A pixel on its way between the formats: four 8-bit channels (R, G, B, A)
    /// with the channels the source has, or four floats.
    struct Pixel {
        std::uint32_t channel[4];
        bool present[4];
        float value[4];
    };

    /// The integer fast path, per destination channel: the source bits, shifted
    /// down, widened to 8 bits through the scale table (when any source channel
    /// is not 8 bits wide), narrowed and shifted up into place over `base`, the
    /// destination bits that no source channel fills.
    struct Lanes {
        std::uint32_t base = 0;
        std::uint32_t mask[4] = {};
        std::uint32_t scale[4] = {};
        int down[4] = {};
        int narrow[4] = {};
        int up[4] = {};
    };

private:
    enum class Kind { NONE, COPY, INTEGERS, PALETTE_LOOKUP, GENERIC };

    void readPixel(const std::uint8_t* src, int bitOffset, Pixel& pixel) const;
    void writePixel(std::uint8_t* dst, int bitOffset, Pixel& pixel) const;
    std::uint32_t packInteger(const Pixel& pixel) const;
    std::uint32_t nearestPaletteIndex(const Pixel& pixel) const;
    void convertGeneric(std::uint8_t* dst, const std::uint8_t* src, int count) const;
    void convertIntegers(std::uint8_t* dst, const std::uint8_t* src, int count) const;
    void convertPaletteLookup(std::uint8_t* dst, const std::uint8_t* src, int count) const;

    Kind m_kind = Kind::NONE;
    SurfaceFormat m_dst;
    SurfaceFormat m_src;
    SurfaceFormat m_srcColorFormat;
    SurfaceFormat m_dstColorFormat;
    const std::uint8_t* m_srcPalette = nullptr;
    Channel m_srcChannels[4];
    Channel m_dstChannels[4];

    // Integer fast path.
    Lanes m_lanes;
    bool m_scaled = false;

    // Palette source into an integer destination: the destination value of every entry.
    std::vector<std::uint32_t> m_lookup;
    // Palette destination: the channels of every entry as the nearest-entry search sees them.
    std::vector<std::uint32_t> m_dstEntries;
};

} // namespace img::detail
