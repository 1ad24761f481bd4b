#pragma once

#include <cstdint>

namespace img {

/// The pixel layout of a surface: decoded images, texture uploads, captures and
/// single colours.
///
/// Type names spell the channels from the most significant bits of the pixel
/// value down, the value being read little-endian: A8R8G8B8 is 0xAARRGGBB and
/// lies in memory as the bytes B, G, R, A. Besides the integer types with
/// channel masks there are palette types (P4, P8: indices into a palette whose
/// entries have a format of their own), block-compressed types (DXT1 to
/// ETC1_RGB_4BPP), float types (R16F to A32B32G32R32F, components in memory in
/// the order R, G, B, A) and depth types (sizes only).
///
/// A small value type, copied by value.
class SurfaceFormat {
public:
    enum SurfaceFormatType : std::int32_t {
        UNKNOWN,
        R8G8B8,
        B8G8R8,
        A8R8G8B8,
        X8R8G8B8,
        X8B8G8R8,
        A8B8G8R8,
        R5G6B5,
        R5G5B5,
        R6G6B6,
        P4,
        P8,
        L8,
        A8L8,
        A1R5G5B5,
        X4R4G4B4,
        A4R4G4B4,
        A4B4G4R4,
        R4G4B4A4,
        A1B5G5R5,
        R5G5B5A1,
        R3G3B2,
        R3G2B3,
        A8,
        A8R3G3B2,
        A8R3G2B3,
        DXT1,
        DXT3,
        DXT5,
        RGB_PVRTC_GL_2BPP,
        RGBA_PVRTC_GL_2BPP,
        RGB_PVRTC_GL_4BPP,
        RGBA_PVRTC_GL_4BPP,
        ETC1_RGB_4BPP,
        R16F,
        G16R16F,
        A16B16G16R16F,
        R32F,
        G32R32F,
        A32B32G32R32F,
        D32,
        D24,
        D16,
        D24S8,
    };

    /// Number of members of SurfaceFormatType.
    static constexpr int TYPE_COUNT = D24S8 + 1;

    /// UNKNOWN.
    constexpr SurfaceFormat() = default;
    constexpr SurfaceFormat(SurfaceFormatType type) : m_type(type) {}

    constexpr SurfaceFormatType type() const { return m_type; }

    /// Bits of one pixel (for the block-compressed types, the average).
    int bitsPerPixel() const;

    /// True when the type has an alpha channel; DXT1, DXT3, DXT5 and the two
    /// RGBA PVRTC types count as having one, ETC1, palette and float types not.
    bool hasAlpha() const;

    /// The type's name, such as "A8R8G8B8"; an out-of-range type gives "UNKNOWN".
    const char* toString() const;

    /// Masks of the channels over the pixel value; 0 when the type has no such
    /// channel (always 0 for palette, compressed, float and depth types).
    std::uint32_t redMask() const;
    std::uint32_t greenMask() const;
    std::uint32_t blueMask() const;
    std::uint32_t alphaMask() const;

    /// P4 or P8.
    bool isPalette() const;
    /// DXT1 to ETC1_RGB_4BPP: stored in blocks, never produced by copyPixels.
    bool isCompressed() const;
    /// R16F to A32B32G32R32F.
    bool isFloat() const;
    /// D32, D24, D16 or D24S8.
    bool isDepth() const;

    /// Bytes of one width x height surface of this format. For the DXT and ETC1
    /// types whole 4x4 blocks, for the PVRTC types at least 16x8 (2 bpp) or 8x8
    /// (4 bpp) pixels; otherwise width x height x bits / 8. getMemoryUsage(width, 1)
    /// is a row pitch: for the DXT types that of one row of 4x4 blocks.
    int getMemoryUsage(int width, int height) const;

    /// Converts count consecutive pixels of srcFormat at src into this format at dst.
    ///
    /// The palette arguments are consulted only for palette types: a palette
    /// source reads its colours from srcPalette (16 or 256 entries of
    /// srcPaletteFormat), a palette destination gets the index of the nearest
    /// entry of dstPalette (dstPaletteFormat), the first of equally near ones.
    /// Equal source and destination types copy the bytes unchanged.
    ///
    /// Channels the source lacks come out at full intensity in an integer
    /// destination (an opaque alpha, an X byte of 0xFF) and as 0.0 in a float one.
    /// Float channels go to integer ones clamped to 0..1, NaN giving 0.
    ///
    /// Block-compressed types are neither encoded nor decoded here: when either
    /// type is block-compressed (and the two differ) nothing is written and the
    /// result is false. Otherwise the result is true.
    bool copyPixels(void* dst, const SurfaceFormat& dstPaletteFormat, const void* dstPalette,
                    const SurfaceFormat& srcFormat, const void* src, const SurfaceFormat& srcPaletteFormat,
                    const void* srcPalette, int count) const;

    /// Converts a width x height surface of srcFormat at src into this format at
    /// dst; pitches are the bytes from one row to the next (for a DXT source, from
    /// one row of 4x4 blocks to the next).
    ///
    /// Block-compressed sources are decoded: DXT1, DXT3 and DXT5 block by block,
    /// ETC1 and PVRTC into a temporary surface that is then converted. A PVRTC or
    /// ETC1 source holds getMemoryUsage(width, height) bytes.
    ///
    /// A block-compressed destination is never produced: the destination is left
    /// untouched and the result is false. Otherwise the result is true.
    bool copyPixels(void* dst, int dstPitch, const SurfaceFormat& dstPaletteFormat, const void* dstPalette,
                    const SurfaceFormat& srcFormat, const void* src, int srcPitch,
                    const SurfaceFormat& srcPaletteFormat, const void* srcPalette, int width,
                    int height) const;

private:
    SurfaceFormatType m_type = UNKNOWN;
};

constexpr bool operator==(const SurfaceFormat& a, const SurfaceFormat& b) {
    return a.type() == b.type();
}
constexpr bool operator!=(const SurfaceFormat& a, const SurfaceFormat& b) {
    return a.type() != b.type();
}

} // namespace img
