/*
 * Describes the surface formats and copies pixels between them. A table indexed by type supplies
 * names, bit depths and channel masks, and the size calculation adds the block rules of the
 * compressed types. Copying goes through a PixelConverter one row at a time; block-compressed
 * sources are decoded to 32-bit pixels first. Compressed formats can be read this way but not
 * written.
 */
#include "img/detail/BlockDecoders.h"
#include "img/detail/PixelConverter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <img/SurfaceFormat.h>
#include <limits>
#include <vector>

namespace img {

namespace {

// Masks apply to the pixel as a little-endian number, so a mask of 0xFF is the first byte in
// memory. `bits` counts storage, unused bits included: R6G6B6 uses 18 bits but takes 32.
struct Description {
    const char* name;
    int bits;
    std::uint32_t red;
    std::uint32_t green;
    std::uint32_t blue;
    std::uint32_t alpha;
};

// Rows must stand in the order of the enum, since the type is the index. A type without a row at
// the end would get a null name and 0 bits. Palette, block, float and depth types have zero masks
// because masks cannot describe them; the L types give the same mask three times, as one value
// serves all colours.
constexpr Description kDescriptions[SurfaceFormat::TYPE_COUNT] = {
    {"UNKNOWN", 0, 0, 0, 0, 0},
    {"R8G8B8", 24, 0xFF0000, 0xFF00, 0xFF, 0},
    {"B8G8R8", 24, 0xFF, 0xFF00, 0xFF0000, 0},
    {"A8R8G8B8", 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
    {"X8R8G8B8", 32, 0xFF0000, 0xFF00, 0xFF, 0},
    {"X8B8G8R8", 32, 0xFF, 0xFF00, 0xFF0000, 0},
    {"A8B8G8R8", 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000},
    {"R5G6B5", 16, 0xF800, 0x7E0, 0x1F, 0},
    {"R5G5B5", 16, 0x7C00, 0x3E0, 0x1F, 0},
    {"R6G6B6", 32, 0x3F000, 0xFC0, 0x3F, 0},
    {"P4", 4, 0, 0, 0, 0},
    {"P8", 8, 0, 0, 0, 0},
    {"L8", 8, 0xFF, 0xFF, 0xFF, 0},
    {"A8L8", 16, 0xFF, 0xFF, 0xFF, 0xFF00},
    {"A1R5G5B5", 16, 0x7C00, 0x3E0, 0x1F, 0x8000},
    {"X4R4G4B4", 16, 0xF00, 0xF0, 0xF, 0},
    {"A4R4G4B4", 16, 0xF00, 0xF0, 0xF, 0xF000},
    {"A4B4G4R4", 16, 0xF, 0xF0, 0xF00, 0xF000},
    {"R4G4B4A4", 16, 0xF000, 0xF00, 0xF0, 0xF},
    {"A1B5G5R5", 16, 0x1F, 0x3E0, 0x7C00, 0x8000},
    {"R5G5B5A1", 16, 0xF800, 0x7C0, 0x3E, 0x1},
    {"R3G3B2", 8, 0xE0, 0x1C, 0x3, 0},
    {"R3G2B3", 8, 0xE0, 0x18, 0x7, 0},
    {"A8", 8, 0, 0, 0, 0xFF},
    {"A8R3G3B2", 16, 0xE0, 0x1C, 0x3, 0xFF00},
    {"A8R3G2B3", 16, 0xE0, 0x18, 0x7, 0xFF00},
    {"DXT1", 4, 0, 0, 0, 0},
    {"DXT3", 8, 0, 0, 0, 0},
    {"DXT5", 8, 0, 0, 0, 0},
    {"RGB_PVRTC_GL_2BPP", 2, 0, 0, 0, 0},
    {"RGBA_PVRTC_GL_2BPP", 2, 0, 0, 0, 0},
    {"RGB_PVRTC_GL_4BPP", 4, 0, 0, 0, 0},
    {"RGBA_PVRTC_GL_4BPP", 4, 0, 0, 0, 0},
    {"ETC1_RGB_4BPP", 4, 0, 0, 0, 0},
    {"R16F", 16, 0, 0, 0, 0},
    {"G16R16F", 32, 0, 0, 0, 0},
    {"A16B16G16R16F", 64, 0, 0, 0, 0},
    {"R32F", 32, 0, 0, 0, 0},
    {"G32R32F", 64, 0, 0, 0, 0},
    {"A32B32G32R32F", 128, 0, 0, 0, 0},
    {"D32", 32, 0, 0, 0, 0},
    {"D24", 24, 0, 0, 0, 0},
    {"D16", 16, 0, 0, 0, 0},
    {"D24S8", 32, 0, 0, 0, 0},
};

const Description& describe(SurfaceFormat::SurfaceFormatType type) {
    const int index = static_cast<int>(type);
    // A value outside the enum falls back to row 0, UNKNOWN, and does not read past the table.
    return kDescriptions[index >= 0 && index < SurfaceFormat::TYPE_COUNT ? index : 0];
}

} // namespace

int SurfaceFormat::bitsPerPixel() const {
    return describe(m_type).bits;
}

bool SurfaceFormat::hasAlpha() const {
    // Block types have no masks, so those that can carry alpha are listed here; DXT1 is among them
    // because its blocks can mark pixels as transparent.
    switch (m_type) {
    case DXT1:
    case DXT3:
    case DXT5:
    case RGBA_PVRTC_GL_2BPP:
    case RGBA_PVRTC_GL_4BPP:
        return true;
    default:
        return describe(m_type).alpha != 0;
    }
}

const char* SurfaceFormat::toString() const {
    return describe(m_type).name;
}

std::uint32_t SurfaceFormat::redMask() const {
    return describe(m_type).red;
}
std::uint32_t SurfaceFormat::greenMask() const {
    return describe(m_type).green;
}
std::uint32_t SurfaceFormat::blueMask() const {
    return describe(m_type).blue;
}
std::uint32_t SurfaceFormat::alphaMask() const {
    return describe(m_type).alpha;
}

bool SurfaceFormat::isPalette() const {
    return m_type == P4 || m_type == P8;
}
bool SurfaceFormat::isCompressed() const {
    // This test and the two below rely on the enum keeping each group together: a type inserted
    // between DXT1 and ETC1_RGB_4BPP would count as compressed.
    return m_type >= DXT1 && m_type <= ETC1_RGB_4BPP;
}
bool SurfaceFormat::isFloat() const {
    return m_type >= R16F && m_type <= A32B32G32R32F;
}
bool SurfaceFormat::isDepth() const {
    return m_type >= D32 && m_type <= D24S8;
}

// Gives the bytes of a packed image, with negative sides counted as 0. Sums are done in 64 bits
// and capped at the largest int, a value that detail::memoryUsage() takes as too large.
int SurfaceFormat::getMemoryUsage(int width, int height) const {
    const std::int64_t w = std::max(width, 0);
    const std::int64_t h = std::max(height, 0);
    std::int64_t bytes;
    switch (m_type) {
    case DXT1:
        // Sides are rounded up to whole 4x4 blocks: 5x5 pixels need 2 * 2 blocks, so 32 bytes for
        // DXT1 and 64 for DXT5.
        bytes = (w + 3) / 4 * ((h + 3) / 4) * 8;
        break;
    case DXT3:
    case DXT5:
        bytes = (w + 3) / 4 * ((h + 3) / 4) * 16;
        break;
    case RGB_PVRTC_GL_2BPP:
    case RGBA_PVRTC_GL_2BPP:
        // PVRTC data has a smallest size, here 16x8 pixels at 2 bits and 8x8 at 4 bits, so a 4x4
        // image takes 32 bytes in either.
        bytes = std::max<std::int64_t>(w, 16) * std::max<std::int64_t>(h, 8) * 2 / 8;
        break;
    case RGB_PVRTC_GL_4BPP:
    case RGBA_PVRTC_GL_4BPP:
        bytes = std::max<std::int64_t>(w, 8) * std::max<std::int64_t>(h, 8) * 4 / 8;
        break;
    case ETC1_RGB_4BPP:
        // Whole 4x4 blocks of 8 bytes.
        bytes = (std::max<std::int64_t>(w, 4) + 3) / 4 * ((std::max<std::int64_t>(h, 4) + 3) / 4) * 8;
        break;
    default:
        bytes = w * h * bitsPerPixel() / 8;
        break;
    }
    return static_cast<int>(std::min<std::int64_t>(bytes, std::numeric_limits<int>::max()));
}

// Converts one run of `count` pixels to this format. The result tells whether the converter
// supports the pair of formats.
bool SurfaceFormat::copyPixels(void* dst, const SurfaceFormat& dstPaletteFormat, const void* dstPalette,
                               const SurfaceFormat& srcFormat, const void* src,
                               const SurfaceFormat& srcPaletteFormat, const void* srcPalette,
                               int count) const {
    const detail::PixelConverter converter(*this, dstPaletteFormat, dstPalette, srcFormat, srcPaletteFormat,
                                           srcPalette);
    converter.convert(dst, src, count);
    return converter.converts();
}

// Converts a whole image to this format, with both pitches in bytes. For DXT sources srcPitch
// spans one row of blocks, which is what getMemoryUsage(width, 1) returns: 200 bytes for DXT1 at a
// width of 100.
bool SurfaceFormat::copyPixels(void* dst, int dstPitch, const SurfaceFormat& dstPaletteFormat,
                               const void* dstPalette, const SurfaceFormat& srcFormat, const void* src,
                               int srcPitch, const SurfaceFormat& srcPaletteFormat, const void* srcPalette,
                               int width, int height) const {
    // There is no block encoder here, so a compressed target is refused with dst untouched.
    if (isCompressed())
        return false;
    // An empty image counts as copied, and neither pointer is used.
    if (width <= 0 || height <= 0)
        return true;

    const auto* in = static_cast<const std::uint8_t*>(src);
    auto* out = static_cast<std::uint8_t*>(dst);
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);

    switch (srcFormat.type()) {
    case ETC1_RGB_4BPP:
    case RGB_PVRTC_GL_2BPP:
    case RGBA_PVRTC_GL_2BPP:
    case RGB_PVRTC_GL_4BPP:
    case RGBA_PVRTC_GL_4BPP: {
        // These types are decoded as a whole into 4 bytes a pixel, and srcPitch plays no part.
        std::vector<std::uint8_t> decoded(pixels * 4, 0);
        if (srcFormat.type() == ETC1_RGB_4BPP)
            detail::decompressETC(in, width, height, decoded.data());
        else
            detail::decompressPVRTC(
                in, srcFormat.type() == RGB_PVRTC_GL_2BPP || srcFormat.type() == RGBA_PVRTC_GL_2BPP, width,
                height, decoded.data());
        // The decoded pixels are an ordinary A8B8G8R8 image, so the second call takes the default
        // branch and does not recurse further.
        return copyPixels(dst, dstPitch, dstPaletteFormat, dstPalette, SurfaceFormat(A8B8G8R8),
                          decoded.data(), width * 4, SurfaceFormat(), nullptr, width, height);
    }
    case DXT1:
    case DXT3:
    case DXT5: {
        // One row of blocks at a time, decoded to A8R8G8B8 and converted row by row.
        const detail::PixelConverter converter(*this, dstPaletteFormat, dstPalette, SurfaceFormat(A8R8G8B8),
                                               SurfaceFormat(), nullptr);
        const int blockBytes = srcFormat.type() == DXT1 ? 8 : 16;
        const int blocksAcross = (width + 3) / 4;
        // One block contributes 4 pixels of 4 bytes to each of the strip's four rows. The strip
        // covers whole blocks, so it can be wider than the image.
        const std::size_t stripPitch = static_cast<std::size_t>(blocksAcross) * 16;
        std::vector<std::uint8_t> strip(stripPitch * 4);
        std::uint32_t block[16];
        for (int by = 0; by * 4 < height; ++by) {
            const std::uint8_t* blockRow = in + static_cast<std::ptrdiff_t>(by) * srcPitch;
            for (int bx = 0; bx < blocksAcross; ++bx) {
                const std::uint8_t* data = blockRow + static_cast<std::ptrdiff_t>(bx) * blockBytes;
                if (srcFormat.type() == DXT1)
                    detail::decodeBlockDXT1(data, block);
                else if (srcFormat.type() == DXT3)
                    detail::decodeBlockDXT3(data, block);
                else
                    detail::decodeBlockDXT5(data, block);
                for (int i = 0; i < 16; ++i) {
                    // Pixel i of a block lies in row i / 4, column i % 4. For block 1, pixel 6
                    // goes to row 1, column 6, which is byte 24 of that row.
                    std::uint8_t* p =
                        strip.data() + (i / 4) * stripPitch + (static_cast<std::size_t>(bx) * 4 + i % 4) * 4;
                    // Storing the bytes one by one from the lowest gives B, G, R, A in memory on
                    // any machine, as A8R8G8B8 requires.
                    p[0] = static_cast<std::uint8_t>(block[i]);
                    p[1] = static_cast<std::uint8_t>(block[i] >> 8);
                    p[2] = static_cast<std::uint8_t>(block[i] >> 16);
                    p[3] = static_cast<std::uint8_t>(block[i] >> 24);
                }
            }
            // The last strip may be cut: at a height of 10, the third one has 10 - 8 = 2 rows.
            // Surplus columns are dropped by converting only `width` pixels.
            const int rows = std::min(4, height - by * 4);
            for (int r = 0; r < rows; ++r)
                converter.convert(out + static_cast<std::ptrdiff_t>(by * 4 + r) * dstPitch,
                                  strip.data() + static_cast<std::size_t>(r) * stripPitch, width);
        }
        return true;
    }
    default: {
        const detail::PixelConverter converter(*this, dstPaletteFormat, dstPalette, srcFormat,
                                               srcPaletteFormat, srcPalette);
        // Rows are placed by their pitches, so padding bytes at the end of a target row are not
        // passed to the converter.
        for (int y = 0; y < height; ++y)
            converter.convert(out + static_cast<std::ptrdiff_t>(y) * dstPitch,
                              in + static_cast<std::ptrdiff_t>(y) * srcPitch, width);
        return converter.converts();
    }
    }
}

} // namespace img
