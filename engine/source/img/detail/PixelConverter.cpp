/*
 * Converts runs of pixels between surface formats, with the method chosen once in the constructor
 * and carried out by convert. Equal formats are copied, and integer formats of whole bytes go
 * through masks and shifts prepared per channel. Palette sources with such a destination use a
 * table of finished pixels. The remaining uncompressed pairs are read into and written from an
 * intermediate Pixel one at a time, as 8-bit channels with presence flags or as floats, depending
 * on the source. Conversion is const and reads only what the constructor prepared, plus the source
 * palette in the pixel-by-pixel case.
 */
#include "img/detail/PixelConverter.h"

#include <math/HalfFloat.h>

#include <cstring>

namespace img::detail {

namespace {

// Multipliers that widen an n-bit channel to 8 bits: (value * scale) >> 8.
constexpr std::uint32_t kScale[9] = {0, 0xFFFF, 0x5555, 0x2492, 0x1111, 0x842, 0x410, 0x204, 0x101};

constexpr float kByteToUnit = 0.003921569f;

PixelConverter::Channel channelOf(std::uint32_t mask) {
    PixelConverter::Channel channel;
    // __builtin_ctz is undefined for 0, so an empty mask has to skip this. Shift and bit count
    // describe the mask fully only if its bits are contiguous.
    if (mask != 0) {
        channel.mask = mask;
        channel.shift = __builtin_ctz(mask);
        channel.bits = __builtin_popcount(mask);
    }
    return channel;
}

void channelsOf(SurfaceFormat format, PixelConverter::Channel channels[4]) {
    channels[0] = channelOf(format.redMask());
    channels[1] = channelOf(format.greenMask());
    channels[2] = channelOf(format.blueMask());
    channels[3] = channelOf(format.alphaMask());
}

// The channels of an integer pixel value, each widened to 8 bits.
void unpackChannels(std::uint32_t value, const PixelConverter::Channel channels[4],
                    PixelConverter::Pixel& pixel) {
    for (int c = 0; c < 4; ++c) {
        const PixelConverter::Channel& channel = channels[c];
        // Lets the writer tell a channel the format lacks from one whose value is 0.
        pixel.present[c] = channel.bits != 0;
        pixel.channel[c] =
            ((value & channel.mask) >> channel.shift) * kScale[channel.bits > 8 ? 8 : channel.bits] >> 8;
    }
}

// A pixel value of the given bits, little-endian: 2 bytes for 16, 3 for 24, 4 for
// 32, otherwise 1.
std::uint32_t load(const std::uint8_t* p, int bits) {
    switch (bits) {
    case 32:
        // The cast keeps the top byte from being shifted into the sign bit of an int.
        return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    case 24:
        return p[0] | p[1] << 8 | p[2] << 16;
    case 16:
        return p[0] | p[1] << 8;
    default:
        return p[0];
    }
}

// Same byte order as load, but with the size fixed at compile time, so the inner loops carry no
// switch. Going byte by byte, it needs no alignment of p.
template <int Bytes>
inline std::uint32_t loadBytes(const std::uint8_t* p) {
    std::uint32_t value = p[0];
    if constexpr (Bytes > 1)
        value |= static_cast<std::uint32_t>(p[1]) << 8;
    if constexpr (Bytes > 2)
        value |= static_cast<std::uint32_t>(p[2]) << 16;
    if constexpr (Bytes > 3)
        value |= static_cast<std::uint32_t>(p[3]) << 24;
    return value;
}

template <int Bytes>
inline void storeBytes(std::uint8_t* p, std::uint32_t value) {
    p[0] = static_cast<std::uint8_t>(value);
    if constexpr (Bytes > 1)
        p[1] = static_cast<std::uint8_t>(value >> 8);
    if constexpr (Bytes > 2)
        p[2] = static_cast<std::uint8_t>(value >> 16);
    if constexpr (Bytes > 3)
        p[3] = static_cast<std::uint8_t>(value >> 24);
}

// Stores a nibble at bit offset 0 (low nibble) or 4 (high nibble), keeping the other.
void storeNibble(std::uint8_t* p, int bitOffset, std::uint32_t value) {
    const std::uint32_t mask = 0xFu << bitOffset;
    *p = static_cast<std::uint8_t>((*p & ~mask) | ((value & 0xFu) << bitOffset));
}

// The sizes that the byte-wise templates can handle; 4-bit formats fail here and take the generic
// path.
bool isByteSized(int bits) {
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

bool isPlainInteger(SurfaceFormat format) {
    return !format.isPalette() && !format.isFloat() && !format.isCompressed() &&
           isByteSized(format.bitsPerPixel());
}

// The default covers the four-component formats, so this is meant only for formats where isFloat()
// holds.
int floatComponents(SurfaceFormat format) {
    switch (format.type()) {
    case SurfaceFormat::R16F:
    case SurfaceFormat::R32F:
        return 1;
    case SurfaceFormat::G16R16F:
    case SurfaceFormat::G32R32F:
        return 2;
    default:
        return 4;
    }
}

bool isHalf(SurfaceFormat format) {
    // Relies on the half-float types being adjacent in the enumeration, with R16F first and
    // A16B16G16R16F last.
    return format.type() >= SurfaceFormat::R16F && format.type() <= SurfaceFormat::A16B16G16R16F;
}

std::uint32_t unitToByte(float value) {
    // Written as a negated comparison so that NaN, for which every comparison is false, also gives
    // 0.
    if (!(value >= 0.0f))
        return 0;
    if (value > 1.0f)
        return 255;
    // Truncates instead of rounding: 0.5 gives 127, and only 1 and above give 255.
    return static_cast<std::uint32_t>(static_cast<double>(value) * 255.0);
}

int paletteEntries(SurfaceFormat format) {
    return format.type() == SurfaceFormat::P4 ? 16 : 256;
}

using Lanes = PixelConverter::Lanes;

constexpr int kChunk = 256;

// Requires count to be at least 1, because the three-byte case writes values[count - 1]
// unconditionally. convertLanes ensures this by calling it only while pixels remain.
template <int Bytes>
void unpack(const std::uint8_t* src, int count, std::uint32_t* values) {
    if constexpr (Bytes == 3) {
        // Four-byte loads, the fourth byte being the next pixel's; not for the last pixel.
        for (int i = 0; i + 1 < count; ++i)
            values[i] = loadBytes<4>(src + 3 * i) & 0xFFFFFFu;
        // A four-byte load here would read one byte past the end of the source row.
        values[count - 1] = loadBytes<3>(src + 3 * (count - 1));
    } else {
        for (int i = 0; i < count; ++i)
            values[i] = loadBytes<Bytes>(src + Bytes * i);
    }
}

template <int Bytes>
void pack(const std::uint32_t* values, int count, std::uint8_t* dst) {
    for (int i = 0; i < count; ++i)
        storeBytes<Bytes>(dst + Bytes * i, values[i]);
}

// Moves four channels in one go: mask, shift down, optionally widen and narrow, shift up, and
// combine with the constant base. Green from 6 to 5 bits in scaled form: 63 * 0x410 = 65520,
// shifted right by 11, is 31. Red from 8 to 5 bits in unscaled form: 0xFF0000 shifted down by 16 +
// 3 is 31.
template <bool Scaled>
inline std::uint32_t convertValue(std::uint32_t value, const Lanes& l) {
    std::uint32_t out = l.base;
    for (int c = 0; c < 4; ++c) {
        if constexpr (Scaled)
            out |= (((value & l.mask[c]) >> l.down[c]) * l.scale[c] >> l.narrow[c]) << l.up[c];
        else
            out |= ((value & l.mask[c]) >> l.down[c]) << l.up[c];
    }
    return out;
}

template <int SrcBytes, int DstBytes, bool Scaled>
void convertLanes(std::uint8_t* dst, const std::uint8_t* src, int count, const Lanes& lanes) {
    // Stores through a byte pointer may alias the referenced lanes; a local copy spares the loop
    // from reloading them after each store.
    const Lanes l = lanes;
    if constexpr (SrcBytes == 4 && DstBytes == 4) {
        for (int i = 0; i < count; ++i)
            storeBytes<4>(dst + 4 * i, convertValue<Scaled>(loadBytes<4>(src + 4 * i), l));
        return;
    }
    // Other sizes through a buffer of whole 32-bit values, which the compiler can vectorise.
    std::uint32_t values[kChunk];
    while (count > 0) {
        const int n = count < kChunk ? count : kChunk;
        unpack<SrcBytes>(src, n, values);
        for (int i = 0; i < n; ++i)
            values[i] = convertValue<Scaled>(values[i], l);
        pack<DstBytes>(values, n, dst);
        src += n * SrcBytes;
        dst += n * DstBytes;
        count -= n;
    }
}

// Together with dispatchSrc this turns the byte sizes known at run time into template arguments,
// so the choice is made once per call, not once per pixel. The default stands for 4 bytes, as
// isByteSized admits nothing else.
template <int SrcBytes, bool Scaled>
void dispatchDst(int dstBytes, std::uint8_t* dst, const std::uint8_t* src, int count, const Lanes& lanes) {
    switch (dstBytes) {
    case 1:
        return convertLanes<SrcBytes, 1, Scaled>(dst, src, count, lanes);
    case 2:
        return convertLanes<SrcBytes, 2, Scaled>(dst, src, count, lanes);
    case 3:
        return convertLanes<SrcBytes, 3, Scaled>(dst, src, count, lanes);
    default:
        return convertLanes<SrcBytes, 4, Scaled>(dst, src, count, lanes);
    }
}

template <bool Scaled>
void dispatchSrc(int srcBytes, int dstBytes, std::uint8_t* dst, const std::uint8_t* src, int count,
                 const Lanes& lanes) {
    switch (srcBytes) {
    case 1:
        return dispatchDst<1, Scaled>(dstBytes, dst, src, count, lanes);
    case 2:
        return dispatchDst<2, Scaled>(dstBytes, dst, src, count, lanes);
    case 3:
        return dispatchDst<3, Scaled>(dstBytes, dst, src, count, lanes);
    default:
        return dispatchDst<4, Scaled>(dstBytes, dst, src, count, lanes);
    }
}

// Even pixels of a 4-bit source take the high nibble, the same order readPixel uses. An index
// cannot leave the table, which has 16 entries for 4-bit and 256 for 8-bit sources.
template <int DstBytes, bool FourBit>
void lookupIndices(std::uint8_t* dst, const std::uint8_t* src, int count, const std::uint32_t* lookup) {
    for (int i = 0; i < count; ++i) {
        std::uint32_t index;
        if constexpr (FourBit)
            index = (src[i / 2] >> ((i & 1) ? 0 : 4)) & 0xFu;
        else
            index = src[i];
        storeBytes<DstBytes>(dst + i * DstBytes, lookup[index]);
    }
}

template <bool FourBit>
void dispatchLookup(int dstBytes, std::uint8_t* dst, const std::uint8_t* src, int count,
                    const std::uint32_t* lookup) {
    switch (dstBytes) {
    case 1:
        return lookupIndices<1, FourBit>(dst, src, count, lookup);
    case 2:
        return lookupIndices<2, FourBit>(dst, src, count, lookup);
    case 3:
        return lookupIndices<3, FourBit>(dst, src, count, lookup);
    default:
        return lookupIndices<4, FourBit>(dst, src, count, lookup);
    }
}

} // namespace

PixelConverter::PixelConverter(SurfaceFormat dst, SurfaceFormat dstPaletteFormat, const void* dstPalette,
                               SurfaceFormat src, SurfaceFormat srcPaletteFormat, const void* srcPalette)
    : m_dst(dst), m_src(src) {
    // Decided by format alone: between equal palette formats the indices are copied and both
    // palettes are ignored.
    if (src == dst) {
        m_kind = Kind::COPY;
        return;
    }
    // Compressed formats convert only to themselves; m_kind keeps its initial value here, and the
    // channels and palettes stay unset.
    if (src.isCompressed() || dst.isCompressed())
        return;

    m_srcColorFormat = src.isPalette() ? srcPaletteFormat : src;
    m_dstColorFormat = dst.isPalette() ? dstPaletteFormat : dst;
    // Only the pointer is kept. The generic path reads through it during convert, so the caller's
    // palette has to live that long; the destination palette and the lookup table are evaluated
    // here and need no such care.
    m_srcPalette = src.isPalette() ? static_cast<const std::uint8_t*>(srcPalette) : nullptr;
    // Has to come before the tables below, which are built from these channels.
    channelsOf(m_srcColorFormat, m_srcChannels);
    channelsOf(m_dstColorFormat, m_dstChannels);

    if (dst.isPalette() && dstPalette != nullptr) {
        const auto* entries = static_cast<const std::uint8_t*>(dstPalette);
        const int bits = m_dstColorFormat.bitsPerPixel();
        const int count = paletteEntries(dst);
        m_dstEntries.resize(static_cast<std::size_t>(count) * 4);
        // Splits the destination palette into four channels per entry, aligned to the top of 8
        // bits, so that nearestPaletteIndex need not decode entries for each pixel. With a null
        // palette the table stays empty and each pixel gets index 0.
        for (int i = 0; i < count; ++i) {
            const std::uint32_t value = load(entries + i * (bits / 8), bits);
            for (int c = 0; c < 4; ++c) {
                const Channel& channel = m_dstChannels[c];
                m_dstEntries[static_cast<std::size_t>(i) * 4 + c] =
                    channel.bits == 0 ? 0 : ((value & channel.mask) >> channel.shift) << (8 - channel.bits);
            }
        }
    }

    // The fallback, kept unless one of the faster methods below applies.
    m_kind = Kind::GENERIC;
    if (isPlainInteger(src) && isPlainInteger(dst)) {
        // Each destination channel is either filled from the source or set to all
        // ones; bits outside every destination mask stay one.
        std::uint32_t union_ = 0;
        bool disjoint = true;
        Lanes lanes;
        lanes.base = ~0u;
        bool scaled = false;
        for (int c = 0; c < 4; ++c) {
            const Channel& from = m_srcChannels[c];
            const Channel& to = m_dstChannels[c];
            // Lanes are combined with OR, which would mix channels that share destination bits.
            // Such a format, for example one with the same mask for red, green and blue, stays
            // with the generic path, where a later channel replaces an earlier one.
            disjoint = disjoint && (union_ & to.mask) == 0;
            union_ |= to.mask;
            if (to.bits == 0 || from.bits == 0)
                continue;
            // Clears only the bits that a source channel will fill; a destination channel without
            // a source keeps its ones.
            lanes.base &= ~to.mask;
            lanes.mask[c] = from.mask;
            lanes.scale[c] = kScale[from.bits > 8 ? 8 : from.bits];
            lanes.down[c] = from.shift;
            lanes.narrow[c] = 8 - to.bits;
            lanes.up[c] = to.shift;
            // One source channel that is not 8 bits wide puts all lanes on the multiplying path;
            // the 8-bit ones pass it unchanged through the factor 0x101.
            if (from.bits != 8)
                scaled = true;
        }
        if (disjoint) {
            // Widening multiplies into 16 bits; without it the narrowing joins the shift down.
            for (int c = 0; c < 4; ++c) {
                // Going from 8 to 5 bits, narrow is 3. Scaled, it becomes 11, which also removes
                // the 8 extra bits of the product; unscaled, the 3 moves into down and a single
                // shift remains.
                if (scaled) {
                    lanes.narrow[c] += 8;
                } else {
                    lanes.down[c] += lanes.narrow[c];
                    lanes.narrow[c] = 0;
                }
            }
            m_lanes = lanes;
            m_scaled = scaled;
            m_kind = Kind::INTEGERS;
        }
    } else if (src.isPalette() && isPlainInteger(dst) && m_srcPalette != nullptr) {
        const int bits = m_srcColorFormat.bitsPerPixel();
        const int count = paletteEntries(src);
        m_lookup.resize(static_cast<std::size_t>(count));
        Pixel pixel;
        for (int i = 0; i < count; ++i) {
            // Each palette entry is converted once by the same steps as the generic path, so both
            // give the same pixel for an index.
            unpackChannels(load(m_srcPalette + i * (bits / 8), bits), m_srcChannels, pixel);
            m_lookup[static_cast<std::size_t>(i)] = packInteger(pixel);
        }
        m_kind = Kind::PALETTE_LOOKUP;
    }
}

void PixelConverter::convert(void* dst, const void* src, int count) const {
    // The row functions depend on this: unpack needs at least one pixel, and a negative count
    // would become huge in the copy size.
    if (count <= 0)
        return;
    auto* out = static_cast<std::uint8_t*>(dst);
    const auto* in = static_cast<const std::uint8_t*>(src);
    switch (m_kind) {
    case Kind::NONE:
        return;
    case Kind::COPY:
        // Rounds up to whole bytes: three 4-bit pixels are 12 bits and copy 2 bytes, including the
        // unused half of the last one.
        std::memcpy(out, in,
                    (static_cast<std::size_t>(count) * static_cast<std::size_t>(m_dst.bitsPerPixel()) + 7) /
                        8);
        return;
    case Kind::INTEGERS:
        return convertIntegers(out, in, count);
    case Kind::PALETTE_LOOKUP:
        return convertPaletteLookup(out, in, count);
    case Kind::GENERIC:
        return convertGeneric(out, in, count);
    }
}

void PixelConverter::convertIntegers(std::uint8_t* dst, const std::uint8_t* src, int count) const {
    const int srcBytes = m_src.bitsPerPixel() / 8;
    const int dstBytes = m_dst.bitsPerPixel() / 8;
    if (m_scaled)
        dispatchSrc<true>(srcBytes, dstBytes, dst, src, count, m_lanes);
    else
        dispatchSrc<false>(srcBytes, dstBytes, dst, src, count, m_lanes);
}

void PixelConverter::convertPaletteLookup(std::uint8_t* dst, const std::uint8_t* src, int count) const {
    const int dstBytes = m_dst.bitsPerPixel() / 8;
    if (m_src.type() == SurfaceFormat::P4)
        dispatchLookup<true>(dstBytes, dst, src, count, m_lookup.data());
    else
        dispatchLookup<false>(dstBytes, dst, src, count, m_lookup.data());
}

// Tracks source and destination separately as a byte pointer plus a bit offset below 8. A 4-bit
// format moves its offset from 0 to 4, then back to 0 with the pointer one byte on; whole-byte
// formats keep offset 0.
void PixelConverter::convertGeneric(std::uint8_t* dst, const std::uint8_t* src, int count) const {
    const int srcBits = m_src.bitsPerPixel();
    const int dstBits = m_dst.bitsPerPixel();
    int srcOffset = 0;
    int dstOffset = 0;
    Pixel pixel;
    for (int i = 0; i < count; ++i) {
        readPixel(src, srcOffset, pixel);
        writePixel(dst, dstOffset, pixel);
        srcOffset += srcBits;
        src += srcOffset / 8;
        srcOffset %= 8;
        dstOffset += dstBits;
        dst += dstOffset / 8;
        dstOffset %= 8;
    }
}

// Fills pixel.value for a float source, and pixel.channel with pixel.present for all others.
// writePixel makes the same distinction through m_src and derives the missing half when the
// destination needs it.
void PixelConverter::readPixel(const std::uint8_t* src, int bitOffset, Pixel& pixel) const {
    if (m_src.isFloat()) {
        const int components = floatComponents(m_src);
        const bool half = isHalf(m_src);
        // Components the format does not store read as 0 for colour and 1 for alpha.
        pixel.value[0] = pixel.value[1] = pixel.value[2] = 0.0f;
        pixel.value[3] = 1.0f;
        for (int c = 0; c < components; ++c) {
            if (half) {
                pixel.value[c] = math::halfToFloat(static_cast<std::uint16_t>(loadBytes<2>(src + 2 * c)));
            } else {
                const std::uint32_t bits = loadBytes<4>(src + 4 * c);
                std::memcpy(&pixel.value[c], &bits, sizeof(float));
            }
        }
        return;
    }

    std::uint32_t value = 0;
    if (m_src.isPalette()) {
        const std::uint32_t index =
            m_src.type() == SurfaceFormat::P8 ? src[0] : (src[0] >> (4 - bitOffset)) & 0xFu;
        const int bits = m_srcColorFormat.bitsPerPixel();
        // Without a source palette the value stays 0, so each channel the palette format has reads
        // as 0.
        if (m_srcPalette != nullptr)
            value = load(m_srcPalette + index * static_cast<std::uint32_t>(bits / 8), bits);
    } else {
        value = load(src, m_src.bitsPerPixel());
    }
    unpackChannels(value, m_srcChannels, pixel);
}

// Modifies the pixel: whichever representation the destination needs is computed in place, so the
// pixel has to be read anew before the next write.
void PixelConverter::writePixel(std::uint8_t* dst, int bitOffset, Pixel& pixel) const {
    const bool srcFloat = m_src.isFloat();
    if (m_dst.isFloat()) {
        // Float sources skip this and pass their values on unclamped. For integer sources a
        // channel the format lacks becomes 0, alpha included.
        if (!srcFloat)
            for (int c = 0; c < 4; ++c)
                pixel.value[c] = pixel.present[c] ? static_cast<float>(pixel.channel[c]) * kByteToUnit : 0.0f;
        const int components = floatComponents(m_dst);
        if (isHalf(m_dst)) {
            for (int c = 0; c < components; ++c)
                storeBytes<2>(dst + 2 * c, math::floatToHalf(pixel.value[c]));
        } else {
            for (int c = 0; c < components; ++c) {
                std::uint32_t bits;
                std::memcpy(&bits, &pixel.value[c], sizeof bits);
                storeBytes<4>(dst + 4 * c, bits);
            }
        }
        return;
    }

    if (srcFloat) {
        for (int c = 0; c < 4; ++c) {
            pixel.channel[c] = unitToByte(pixel.value[c]);
            // readPixel has given missing components their defaults, so all four channels count as
            // present.
            pixel.present[c] = true;
        }
    }

    if (m_dst.isPalette()) {
        const std::uint32_t index = nearestPaletteIndex(pixel);
        if (m_dst.type() == SurfaceFormat::P8)
            dst[0] = static_cast<std::uint8_t>(index);
        else
            storeNibble(dst, bitOffset, index);
        return;
    }

    const std::uint32_t value = packInteger(pixel);
    switch (m_dst.bitsPerPixel()) {
    case 32:
        return storeBytes<4>(dst, value);
    case 24:
        return storeBytes<3>(dst, value);
    case 16:
        return storeBytes<2>(dst, value);
    case 8:
        return storeBytes<1>(dst, value);
    case 4:
        return storeNibble(dst, bitOffset, value);
    default:
        return;
    }
}

// Starts from all ones, so bits outside every mask stay set, as do channels the source lacks; an
// opaque alpha thus results from a source without one. Present channels keep their top bits: 255
// becomes 31 in a 5-bit field. The constructor also uses this to build the lookup table.
std::uint32_t PixelConverter::packInteger(const Pixel& pixel) const {
    std::uint32_t out = ~0u;
    for (int c = 0; c < 4; ++c) {
        const Channel& channel = m_dstChannels[c];
        if (channel.bits == 0)
            continue;
        if (pixel.present[c])
            out = (out & ~channel.mask) | ((pixel.channel[c] >> (8 - channel.bits)) << channel.shift);
        else
            out |= channel.mask;
    }
    return out;
}

// Searches linearly by squared distance over all four channels, alpha weighing as much as a
// colour. Channels missing from the source count as 0.
std::uint32_t PixelConverter::nearestPaletteIndex(const Pixel& pixel) const {
    std::uint32_t channel[4];
    for (int c = 0; c < 4; ++c)
        channel[c] = pixel.present[c] ? pixel.channel[c] : 0;
    const std::size_t count = m_dstEntries.size() / 4;
    std::uint32_t best = 0;
    // The largest possible distance is 4 * 255 * 255 = 260100, so the first entry always replaces
    // this start value.
    std::uint32_t bestDistance = ~0u;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t* entry = &m_dstEntries[i * 4];
        std::uint32_t distance = 0;
        for (int c = 0; c < 4; ++c) {
            // Signed arithmetic is needed, since the entry may be larger than the pixel's channel.
            const int difference = static_cast<int>(channel[c]) - static_cast<int>(entry[c]);
            distance += static_cast<std::uint32_t>(difference * difference);
        }
        // The strict comparison keeps the lowest index among equally near entries, and an exact
        // match ends the search.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<std::uint32_t>(i);
            if (distance == 0)
                break;
        }
    }
    return best;
}

} // namespace img::detail
