#pragma once

// Helpers shared by the image readers and writers: codec state, checked sizes and block-format tests.

#include <cstdint>
#include <img/ImageReader.h>
#include <img/SurfaceFormat.h>
#include <io/IOException.h>
#include <limits>
#include <string>

namespace img {

/// The state a library codec keeps between the header and the surface step.
struct ImageReader::Codec {
    virtual ~Codec() = default;
};

namespace detail {

/// format.getMemoryUsage(width, height), refused with io::IOException when the size is negative or the
/// bytes do not fit an int (getMemoryUsage() then saturates).
inline int memoryUsage(const SurfaceFormat& format, int64_t width, int64_t height, const std::string& name) {
    constexpr int64_t MAX = std::numeric_limits<int>::max();
    const bool fits = width >= 0 && height >= 0 && width < MAX && height < MAX &&
                      format.getMemoryUsage(static_cast<int>(width), static_cast<int>(height)) < MAX;
    if (!fits) {
        throw io::IOException(lang::Format("Image {0} is too large ({1}x{2})", name, std::to_string(width),
                                           std::to_string(height)));
    }
    return format.getMemoryUsage(static_cast<int>(width), static_cast<int>(height));
}

/// The largest surface the PNG and WebP readers decode: sides up to 16384 pixels (the largest texture GL
/// ES devices take), 64 Mi pixels in all.
constexpr int64_t MAX_SURFACE_SIDE = 16384;
constexpr int64_t MAX_SURFACE_PIXELS = int64_t(1) << 26;

/// Refuses a surface beyond the limits above with io::IOException, before anything is allocated for it.
inline void checkSurfaceSize(int64_t width, int64_t height, const std::string& name) {
    if (width > MAX_SURFACE_SIDE || height > MAX_SURFACE_SIDE || width * height > MAX_SURFACE_PIXELS) {
        throw io::IOException(lang::Format("Image {0} is too large ({1}x{2})", name, std::to_string(width),
                                           std::to_string(height)));
    }
}

/// Refuses source formats a writer cannot read colours from: palette types, whose palette it is not given.
inline void requireWritable(const SurfaceFormat& format, const char* fileType, const std::string& name) {
    if (format.isPalette()) {
        throw io::IOException(lang::Format("Cannot write {0} surface as {1} to {2}: no palette given",
                                           format.toString(), fileType, name));
    }
}

/// The surface format of uncompressed BMP or TGA pixels `depth` bits deep, and the palette's format for
/// the palette depths (an empty format otherwise).
struct PixelFormats {
    SurfaceFormat format;
    SurfaceFormat palette;
};

/// `wide` is the format of 32-bit pixels, which the file types read differently.
inline PixelFormats pixelFormats(int depth, SurfaceFormat::SurfaceFormatType wide) {
    switch (depth) {
    case 4:
        return {SurfaceFormat::P4, SurfaceFormat::X8B8G8R8};
    case 8:
        return {SurfaceFormat::P8, SurfaceFormat::X8B8G8R8};
    case 16:
        return {SurfaceFormat::R5G5B5, SurfaceFormat()};
    case 24:
        return {SurfaceFormat::R8G8B8, SurfaceFormat()};
    default:
        return {wide, SurfaceFormat()};
    }
}

} // namespace detail
} // namespace img
