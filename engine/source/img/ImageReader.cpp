/*
 * Reads an image's header at construction, then hands out its surfaces one by one in the pixel
 * format the caller asks for. The file format picks the header reader and, later, the way
 * readSurface() gets its pixels: BMP and TGA rows are streamed from the file, PVR and WEBP
 * surfaces come from m_surfaces, and JPG and PNG have readers of their own. m_currentSurface marks
 * the next surface, so readSurface() has to be called in order.
 */
#include "img/detail/PixelConverter.h"

#include <algorithm>
#include <cstring>
#include <img/ImageReader.h>
#include <img/ReaderSupport.h>
#include <io/IOException.h>

namespace img {

ImageReader::ImageReader(lang::Ptr<io::InputStream> stream, io::FileFormat format)
    : m_stream(std::move(stream)), m_fileFormat(format) {
    if (!m_stream)
        throw io::IOException(lang::Format("No stream to read an image from"));
    readHeader();
}

// Constructs an InputStream from the caller's, so that m_stream has an object of its own to hold.
ImageReader::ImageReader(io::InputStream& stream, io::FileFormat format)
    : m_stream(new io::InputStream(stream)), m_fileFormat(format) {
    readHeader();
}

ImageReader::~ImageReader() = default;

void ImageReader::readHeader() {
    switch (m_fileFormat) {
    case io::FILEFORMAT_BMP:
        readBMPHeader();
        break;
    case io::FILEFORMAT_TGA:
        readTGAHeader();
        break;
    case io::FILEFORMAT_JPG:
        readJPGHeader();
        break;
    case io::FILEFORMAT_PNG:
        readPNGHeader();
        break;
    case io::FILEFORMAT_PVR:
        readPVRHeader();
        break;
    case io::FILEFORMAT_WEBP:
        readWEBP();
        break;
    default:
        throw io::IOException(
            lang::Format("Unsupported image file format while reading {0}", m_stream->toString()));
    }
}

// A call past the last surface throws before the buffer is touched. BMP and TGA ignore `width` and
// `height`: their rows follow m_width and m_height, so `bits` must have room for those.
void ImageReader::readSurface(void* bits, int pitch, int width, int height, const SurfaceFormat& format,
                              const void* palette, const SurfaceFormat& paletteFormat) {
    if (m_currentSurface >= m_surfaceCount)
        throw io::IOException(lang::Format("No surface left to read in {0}", m_stream->toString()));
    uint8_t* destination = static_cast<uint8_t*>(bits);
    switch (m_fileFormat) {
    case io::FILEFORMAT_BMP:
    case io::FILEFORMAT_TGA:
        readScanlines(destination, pitch, format, palette, paletteFormat);
        break;
    case io::FILEFORMAT_JPG:
        readJPGSurface(destination, pitch, format, palette, paletteFormat);
        break;
    case io::FILEFORMAT_PNG:
        readPNGSurface(destination, pitch, width, height, format, palette, paletteFormat);
        break;
    case io::FILEFORMAT_PVR:
    case io::FILEFORMAT_WEBP:
        readSurfaceBuffer(destination, pitch, width, height, format, palette, paletteFormat);
        break;
    default:
        throw io::IOException(
            lang::Format("Unsupported image file format while reading {0}", m_stream->toString()));
    }
}

void ImageReader::readScanlines(uint8_t* bits, int pitch, const SurfaceFormat& format, const void* palette,
                                const SurfaceFormat& paletteFormat) {
    m_scanline.assign(static_cast<size_t>(m_scanlineBytes) * 2, 0);
    const detail::PixelConverter converter(format, paletteFormat, palette, m_format, m_paletteFormat,
                                           m_palette);
    // A 4-bit row of odd width ends in half a byte, which a pitch of getMemoryUsage(width, 1) leaves out.
    size_t rowBytes = (static_cast<size_t>(m_width) * static_cast<size_t>(m_bitsPerPixel) + 7) / 8;
    if (pitch > 0)
        rowBytes = std::min(rowBytes, static_cast<size_t>(pitch));
    for (int i = 0; i < m_height; ++i) {
        if (m_runLength)
            readTGARunLengthRow(m_scanline.data());
        else
            readFully(*m_stream, m_scanline.data(), m_scanlineBytes);

        // A bottom-up file of 3 rows fills rows 2, 1 and 0 in turn. The row is widened before the
        // product, which could outgrow an int.
        const int row = m_bottomUp ? m_height - 1 - i : i;
        uint8_t* destination = bits + static_cast<ptrdiff_t>(row) * pitch;
        // Equal formats need no conversion. rowBytes leaves the file's padding out of the copy: 5
        // pixels at 24 bits are read as 16 bytes from a BMP and copied as 15.
        if (format == m_format) {
            if (rowBytes > 0)
                std::memcpy(destination, m_scanline.data(), std::min(rowBytes, m_scanline.size()));
        } else {
            converter.convert(destination, m_scanline.data(), m_width);
        }
    }
    ++m_currentSurface;
}

// Relies on the check in readSurface(): m_surfaceCount must not exceed the size of m_surfaces, or
// the index below runs past its end.
void ImageReader::readSurfaceBuffer(uint8_t* bits, int pitch, int width, int height,
                                    const SurfaceFormat& format, const void* palette,
                                    const SurfaceFormat& paletteFormat) {
    const Surface& surface = m_surfaces[static_cast<size_t>(m_currentSurface)];
    // Compressed data in the wanted format goes over as one block, without regard to `pitch`; the
    // rest goes through copyPixels().
    if (m_format.isCompressed() && format == m_format) {
        // The caller's buffer holds a surface of the size it passes; never copy more than that.
        const size_t size =
            std::min(surface.data.size(), static_cast<size_t>(m_format.getMemoryUsage(width, height)));
        if (size > 0)
            std::memcpy(bits, surface.data.data(), size);
    } else {
        // Never convert more than the surface holds, whatever the caller passes.
        width = std::clamp(width, 0, surface.width);
        height = std::clamp(height, 0, surface.height);
        // Follows the surface's full width, not the clamped one: a caller that takes 10 of 16
        // pixels still has to step over 16 in each row.
        const int sourcePitch = m_format.getMemoryUsage(surface.width, 1);
        format.copyPixels(bits, pitch, paletteFormat, palette, m_format, surface.data.data(), sourcePitch,
                          m_paletteFormat, m_palette, width, height);
    }
    ++m_currentSurface;
    // The size members move on to the next surface, so they describe what the next call will read;
    // after the last surface they keep its size.
    if (m_currentSurface < static_cast<int>(m_surfaces.size())) {
        m_width = m_surfaces[static_cast<size_t>(m_currentSurface)].width;
        m_height = m_surfaces[static_cast<size_t>(m_currentSurface)].height;
    }
}

// A short read counts as a failure, so a caller may use the whole buffer on return. A count of
// zero or less reads nothing and succeeds.
void ImageReader::readFully(io::InputStream& stream, void* buffer, int count) {
    if (count <= 0)
        return;
    if (stream.read(buffer, count) != count)
        throw io::IOException(
            lang::Format("Failed to read {0} bytes from {1}", std::to_string(count), stream.toString()));
}

// Swaps the first and third bytes of each entry: 10 20 30 in the file becomes 30 20 10 0 in
// `palette`, the fourth byte staying zero for 3-byte entries. The clamps keep reads within `entry`
// and writes within 1024 bytes.
void ImageReader::readColorMap(io::InputStream& stream, int entrySize, int count, uint8_t* palette) {
    entrySize = std::clamp(entrySize, 0, 4);
    count = std::clamp(count, 0, 256);
    uint8_t entry[4];
    for (int i = 0; i < count; ++i) {
        std::memset(entry, 0, sizeof entry);
        readFully(stream, entry, entrySize);
        uint8_t* out = palette + 4 * i;
        out[0] = entry[2];
        out[1] = entry[1];
        out[2] = entry[0];
        out[3] = entry[3];
    }
}

// The low byte comes first: 0x42 0x4D gives 0x4D42. The caller must make sure that both bytes
// exist.
unsigned ImageReader::getUInt16LE(const uint8_t* bytes, int offset) {
    return static_cast<unsigned>(bytes[offset]) | static_cast<unsigned>(bytes[offset + 1]) << 8;
}

// Widened to unsigned before the shift: as a plain int, a top byte of 0x80 or more would reach the
// sign bit.
uint32_t ImageReader::getUInt32LE(const uint8_t* bytes, int offset) {
    return static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<uint32_t>(bytes[offset + 2]) << 16 | static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

} // namespace img
