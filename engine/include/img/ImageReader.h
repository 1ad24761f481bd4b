#pragma once

#include <cstdint>
#include <img/SurfaceFormat.h>
#include <io/FileFormat.h>
#include <io/InputStream.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <memory>
#include <string>
#include <vector>

namespace img {

/// Decodes one image file from an input stream into one or more surfaces (mip levels, cube faces) and hands
/// each out converted to the pixel format, pitch and palette the caller asks for.
///
/// The caller names the file format (normally from the file name with io::guessFileFormat); the data is never
/// sniffed. BMP, TGA, JPG, PNG, PVR and WEBP are read. The header is read by the constructor, so a reader
/// that exists knows its size, format and mip-level count:
///
/// ```
/// io::FileInputStream file("title.png");
/// lang::Ptr<img::ImageReader> reader = new img::ImageReader(file, io::FILEFORMAT_PNG);
/// const int w = reader->surfaceWidth(), h = reader->surfaceHeight();
/// const img::SurfaceFormat rgba(img::SurfaceFormat::A8B8G8R8);
/// std::vector<uint8_t> pixels(rgba.getMemoryUsage(w, h));
/// reader->readSurface(pixels.data(), rgba.getMemoryUsage(w, 1), w, h, rgba, nullptr, img::SurfaceFormat());
/// ```
///
/// Failures are exceptions whose message names the stream: io::IOException for stream, header and codec
/// failures, lang::Exception for content the reader does not support. Bad data never crashes the reader and
/// never makes it read or write outside its buffers or the caller's. PNG and WebP images above 16384 pixels
/// a side or 64 Mi pixels in all, and PNG headers whose image the rest of the file cannot hold, are refused
/// by the constructor ("Image {0} is too large ({1}x{2})"), before anything is allocated for them.
class ImageReader : public lang::Object {
public:
    /// One decoded surface (WebP, PVR): its bytes in the reader's format, rows without gaps.
    struct Surface {
        std::vector<uint8_t> data;
        int width = 0;
        int height = 0;
    };

    /// Reads the header of `stream` as `format`; the reader keeps the stream referenced while it lives.
    /// @throws io::IOException "Unsupported image file format while reading {0}" for a format other than BMP,
    ///         TGA, JPG, PNG, PVR or WEBP, or the format's header error.
    /// @throws lang::Exception for content of a supported format that the reader does not decode.
    ImageReader(lang::Ptr<io::InputStream> stream, io::FileFormat format);

    /// As above over a borrowed stream, which must outlive the reader.
    ImageReader(io::InputStream& stream, io::FileFormat format);

    ~ImageReader() override;

    ImageReader(const ImageReader&) = delete;
    ImageReader& operator=(const ImageReader&) = delete;

    /// The pixel format of the file's surfaces.
    const SurfaceFormat& format() const { return m_format; }

    /// The format of the palette entries of a palette format (P4, P8), else UNKNOWN.
    const SurfaceFormat& paletteFormat() const { return m_paletteFormat; }

    /// The 256 palette entries of 4 bytes each, in paletteFormat().
    const uint8_t* palette() const { return m_palette; }

    /// The width of the surface that readSurface() hands out next.
    int surfaceWidth() const { return m_width; }

    /// The height of the surface that readSurface() hands out next.
    int surfaceHeight() const { return m_height; }

    /// The number of mip levels: 1 unless a PVR file stores more.
    int mipLevels() const { return m_mipLevels; }

    /// The number of surfaces the file holds (mip levels times cube faces for PVR, else 1).
    int surfaceCount() const { return m_surfaceCount; }

    /// The bits of one pixel as the file stores it.
    int bitsPerPixel() const { return m_bitsPerPixel; }

    /// Writes the next surface to `bits`, rows `pitch` bytes apart, converted to `format` (with `palette`,
    /// 256 entries in `paletteFormat`, when `format` is a palette type). Pass surfaceWidth() and
    /// surfaceHeight() as `width` and `height`; the destination must hold that many rows of that many pixels.
    /// Call once per surface, in order. Block-compressed surfaces read into their own format are copied
    /// unchanged.
    /// @throws io::IOException for a short read, a codec failure or when no surface is left.
    void readSurface(void* bits, int pitch, int width, int height, const SurfaceFormat& format,
                     const void* palette, const SurfaceFormat& paletteFormat);

    /// Reads exactly `count` bytes of `stream` with one read() call.
    /// @throws io::IOException "Failed to read {0} bytes from {1}" when fewer arrive.
    static void readFully(io::InputStream& stream, void* buffer, int count);

    /// Reads `count` colour-map entries of `entrySize` bytes (at most 4) into `palette`, each stored as 4
    /// bytes in the order file byte 2, 1, 0, 3 (missing bytes give 0): B, G, R files give X8B8G8R8 entries.
    static void readColorMap(io::InputStream& stream, int entrySize, int count, uint8_t* palette);

    /// The little-endian 16-bit number at `offset` of `bytes`.
    static unsigned getUInt16LE(const uint8_t* bytes, int offset);

    /// The little-endian 32-bit number at `offset` of `bytes`.
    static uint32_t getUInt32LE(const uint8_t* bytes, int offset);

    /// The library decoder state kept between the header and the surface step (JPEG, PNG); internal.
    struct Codec;

private:
    void readHeader();
    void readBMPHeader();
    void readTGAHeader();
    void readJPGHeader();
    void readPNGHeader();
    void readPVRHeader();
    void readPVRLegacyHeader(uint32_t headerSize);
    void readWEBP();

    void readScanlines(uint8_t* bits, int pitch, const SurfaceFormat& format, const void* palette,
                       const SurfaceFormat& paletteFormat);
    void readTGARunLengthRow(uint8_t* row);
    void readJPGSurface(uint8_t* bits, int pitch, const SurfaceFormat& format, const void* palette,
                        const SurfaceFormat& paletteFormat);
    void readPNGSurface(uint8_t* bits, int pitch, int width, int height, const SurfaceFormat& format,
                        const void* palette, const SurfaceFormat& paletteFormat);
    void readSurfaceBuffer(uint8_t* bits, int pitch, int width, int height, const SurfaceFormat& format,
                           const void* palette, const SurfaceFormat& paletteFormat);

    lang::Ptr<io::InputStream> m_stream;
    int m_width = 0;
    int m_height = 0;
    int m_bitsPerPixel = 0;
    int m_scanlineBytes = 0;
    int m_mipLevels = 1;
    int m_surfaceCount = 0;
    int m_currentSurface = 0;
    alignas(4) uint8_t m_palette[256 * 4] = {};
    SurfaceFormat m_format;
    SurfaceFormat m_paletteFormat;
    io::FileFormat m_fileFormat;
    bool m_bottomUp = false;
    bool m_runLength = false;
    std::unique_ptr<Codec> m_codec;
    std::vector<Surface> m_surfaces;
    std::vector<uint8_t> m_scanline;
};

} // namespace img
