#pragma once

#include <img/SurfaceFormat.h>
#include <io/FileFormat.h>
#include <io/OutputStream.h>

namespace img {

/// Encodes one surface held in memory into an output stream as JPEG, PNG, lossy WebP or raw bytes.
///
/// The pixels are rows without gaps: each row is `format.getMemoryUsage(width, 1)` bytes. The surface is
/// converted with SurfaceFormat::copyPixels into the layout each encoder takes:
///
/// ```
/// io::FileOutputStream out("shot.png");
/// img::ImageWriter::write(out, io::FILEFORMAT_PNG, pixels, w, h, img::SurfaceFormat::A8B8G8R8);
/// ```
///
/// Encoder failures throw io::IOException and never end the process; stream failures propagate from the
/// stream's write().
class ImageWriter {
public:
    /// Writes the surface in `fileFormat`: JPG (quality 100), PNG, RAW (the bytes unchanged) or WEBP (lossy,
    /// quality 100). `paletteFormat` is accepted for symmetry with the readers and not consulted.
    /// @throws io::IOException "Unsupported ImageWriter file format {0}" for any other file format.
    static void write(io::OutputStream& out, io::FileFormat fileFormat, const void* pixels, int width,
                      int height, const SurfaceFormat& format,
                      const SurfaceFormat& paletteFormat = SurfaceFormat());

    /// A baseline JPEG of the surface at `quality` (0 to 100); alpha is dropped.
    /// @throws io::IOException when the encoder fails (an empty image, for instance).
    static void writeJPG(io::OutputStream& out, const void* pixels, int width, int height,
                         const SurfaceFormat& format, int quality);

    /// An 8-bit RGBA PNG when `format` has alpha, else an RGB one.
    /// @throws io::IOException when the encoder fails.
    static void writePNG(io::OutputStream& out, const void* pixels, int width, int height,
                         const SurfaceFormat& format);

    /// A lossy WebP of an R8G8B8, B8G8R8, A8R8G8B8 or A8B8G8R8 surface at `quality` (0 to 100).
    /// @throws lang::Exception "WebP does not support given surface format: {0}" for other formats.
    static void writeLossyWebP(io::OutputStream& out, const void* pixels, int width, int height,
                               const SurfaceFormat& format, float quality);
};

} // namespace img
