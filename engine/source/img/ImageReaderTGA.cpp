#include <algorithm>
#include <cstring>
#include <img/ImageReader.h>
#include <img/ReaderSupport.h>
#include <io/IOException.h>

namespace img {

namespace {

constexpr int TGA_HEADER_SIZE = 18;
constexpr int IMAGE_TYPE_GREY = 3;
constexpr int IMAGE_TYPE_GREY_RLE = 11;

} // namespace

void ImageReader::readTGAHeader() {
    io::InputStream& in = *m_stream;
    const std::string name = in.toString();

    uint8_t header[TGA_HEADER_SIZE];
    readFully(in, header, TGA_HEADER_SIZE);
    const int idLength = header[0];
    const int colorMapType = header[1];
    const int imageType = header[2];
    const unsigned colorMapFirst = getUInt16LE(header, 3);
    const unsigned colorMapLength = getUInt16LE(header, 5);
    const int colorMapEntryBits = header[7];
    const int width = static_cast<int>(getUInt16LE(header, 12));
    const int height = static_cast<int>(getUInt16LE(header, 14));
    const int depth = header[16];
    const int descriptor = header[17];

    if (colorMapType > 1 || depth % 8 != 0 || (descriptor & 0xC0) != 0)
        throw io::IOException(lang::Format("Invalid bits per pixel in {0}", name));
    if (imageType > 8 && depth < 8)
        throw io::IOException(lang::Format("RLE Targa ({0}) not supported with 4-bit images", name));
    // Depths without a surface format (0, 40 and up) cannot be decoded.
    if (depth < 8 || depth > 32)
        throw io::IOException(lang::Format("Invalid bits per pixel in {0}", name));

    m_scanlineBytes = width * ((depth + 7) / 8);
    uint8_t id[256];
    readFully(in, id, idLength);

    std::memset(m_palette, 0, sizeof m_palette);
    if (colorMapLength != 0) {
        if (colorMapLength > 256 || colorMapFirst != 0)
            throw io::IOException(lang::Format("Invalid color map length in {0}", name));
        // Entries wider than the 4 bytes a palette entry holds are not read.
        if (colorMapEntryBits > 32)
            throw io::IOException(lang::Format("Invalid color map entry size in {0}", name));
        readColorMap(in, colorMapEntryBits / 8, static_cast<int>(colorMapLength), m_palette);
    } else if (colorMapType == 1) {
        throw io::IOException(lang::Format("Invalid color map type in {0}", name));
    } else if (depth == 8 && (imageType == IMAGE_TYPE_GREY || imageType == IMAGE_TYPE_GREY_RLE)) {
        // Greyscale files carry no map: their palette is the grey ramp.
        for (int i = 0; i < 256; ++i) {
            m_palette[4 * i] = m_palette[4 * i + 1] = m_palette[4 * i + 2] = static_cast<uint8_t>(i);
            m_palette[4 * i + 3] = 0xFF;
        }
    }

    m_width = width;
    m_height = height;
    m_surfaceCount = 1;
    m_bitsPerPixel = depth;
    m_bottomUp = (descriptor & 0x20) == 0;
    m_runLength = imageType > 8;
    const detail::PixelFormats formats = detail::pixelFormats(depth, SurfaceFormat::A8R8G8B8);
    m_format = formats.format;
    m_paletteFormat = formats.palette;
}

void ImageReader::readTGARunLengthRow(uint8_t* row) {
    io::InputStream& in = *m_stream;
    const int pixelSize = m_bitsPerPixel / 8;
    uint8_t pixel[4];
    uint8_t discard[4];
    int x = 0;
    while (x < m_width) {
        uint8_t packet;
        readFully(in, &packet, 1);
        const int count = (packet & 0x7F) + 1;
        if (packet & 0x80) {
            readFully(in, pixel, pixelSize);
            const int n = std::min(count, m_width - x);
            for (int i = 0; i < n; ++i, ++x)
                std::memcpy(row + x * pixelSize, pixel, static_cast<size_t>(pixelSize));
        } else {
            const int n = std::min(count, m_width - x);
            readFully(in, row + x * pixelSize, n * pixelSize);
            x += n;
            for (int i = n; i < count; ++i)
                readFully(in, discard, pixelSize);
        }
    }
}

} // namespace img
