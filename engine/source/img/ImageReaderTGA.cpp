/*
 * Reads the header of a Targa file into the reader's fields and unpacks its run-length rows. The
 * header step checks the file's type and depth against the surface formats at hand, skips the
 * image id and loads the colour map, which leaves the stream at the first pixel byte. The row step
 * continues from that position and relies on the width and depth that the header step stored, so
 * the header has to be read first.
 */
#include <algorithm>
#include <cstring>
#include <img/ImageReader.h>
#include <img/ReaderSupport.h>
#include <io/IOException.h>

namespace img {

namespace {

constexpr int TGA_HEADER_SIZE = 18;
constexpr int IMAGE_TYPE_COLOR_MAPPED = 1;
constexpr int IMAGE_TYPE_TRUE_COLOR = 2;
constexpr int IMAGE_TYPE_GREY = 3;
constexpr int RUN_LENGTH = 8; // added to the type of run-length files

/// Reads `count` colour-map entries of 15 or 16 bits (A1R5G5B5, little-endian) as X8B8G8R8 entries.
void readColorMap16(io::InputStream& in, int count, uint8_t* palette) {
    uint8_t entry[2];
    for (int i = 0; i < count; ++i) {
        ImageReader::readFully(in, entry, 2);
        const unsigned value = ImageReader::getUInt16LE(entry, 0);
        uint8_t* out = palette + 4 * i;
        for (int channel = 0; channel < 3; ++channel) {
            // The shifts are 10, 5 and 0, so red, green and blue land in bytes 0, 1 and 2, the
            // order of X8B8G8R8.
            const unsigned bits = value >> (10 - 5 * channel) & 0x1F;
            // Repeating the top bits in the low ones spreads 0 to 31 over the full range 0 to 255:
            // 31 gives 248 | 7 = 255 and 16 gives 128 | 4 = 132.
            out[channel] = static_cast<uint8_t>(bits << 3 | bits >> 2);
        }
        out[3] = 0;
    }
}

} // namespace

// Most fields are assigned at the end, once the checks have passed, but m_scanlineBytes and
// m_palette change earlier, so a bad colour map throws with those two already overwritten.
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

    // The depth test turns away 15-bit pixels among others. The two top descriptor bits mark
    // interleaved rows, which are not read.
    if (colorMapType > 1 || depth % 8 != 0 || (descriptor & 0xC0) != 0)
        throw io::IOException(lang::Format("Invalid bits per pixel in {0}", name));
    if (imageType > RUN_LENGTH && depth < 8)
        throw io::IOException(lang::Format("RLE Targa ({0}) not supported with 4-bit images", name));
    // Depths without a surface format (0, 40 and up) cannot be decoded.
    if (depth < 8 || depth > 32)
        throw io::IOException(lang::Format("Invalid bits per pixel in {0}", name));

    // Colour-mapped, true-colour and greyscale pixels, plain or run-length encoded, are read: each at the
    // depths that have a surface format here.
    const int kind = imageType > RUN_LENGTH ? imageType - RUN_LENGTH : imageType;
    detail::PixelFormats formats;
    // Types 9, 10 and 11 become 1, 2 and 3 here. Type 8 is not above RUN_LENGTH, stays 8 and is
    // refused by the default case, as is type 0.
    switch (kind) {
    case IMAGE_TYPE_COLOR_MAPPED:
        if (depth == 8)
            formats = detail::pixelFormats(8, SurfaceFormat::UNKNOWN);
        break;
    case IMAGE_TYPE_TRUE_COLOR:
        // Only 16, 24 and 32 remain at this point, so the wide format A8R8G8B8 is what 32-bit
        // pixels get.
        if (depth > 8)
            formats = detail::pixelFormats(depth, SurfaceFormat::A8R8G8B8);
        break;
    case IMAGE_TYPE_GREY:
        if (depth == 8)
            formats = detail::pixelFormats(8, SurfaceFormat::UNKNOWN);
        else if (depth == 16)
            formats.format = SurfaceFormat(SurfaceFormat::A8L8);
        break;
    default:
        throw io::IOException(lang::Format("Unsupported Targa image type {1} in {0}", name, imageType));
    }
    // A depth that does not suit its image type leaves `formats` unset above and ends here, for
    // example 24-bit greyscale.
    if (formats.format.type() == SurfaceFormat::UNKNOWN) {
        throw io::IOException(
            lang::Format("Unsupported {1}-bit Targa of image type {2} in {0}", name, depth, imageType));
    }
    if (kind == IMAGE_TYPE_COLOR_MAPPED && colorMapLength == 0)
        throw io::IOException(lang::Format("Invalid color map type in {0}", name));

    // Rows are packed without padding: 100 pixels of 24 bits take 300 bytes. Width is at most
    // 65535 and a pixel at most 4 bytes, so the product fits an int.
    m_scanlineBytes = width * ((depth + 7) / 8);
    uint8_t id[256];
    // The id is read only to move the stream past it. Its length comes from one byte, so 255 is
    // the most and the buffer holds it.
    readFully(in, id, idLength);

    // Entries beyond the end of a short colour map stay zero.
    std::memset(m_palette, 0, sizeof m_palette);
    // The map is read for true-colour and greyscale files too, because it lies between the id and
    // the pixels.
    if (colorMapLength != 0) {
        // A map starting at 0 lets entry i go straight to palette slot i, and the limit of 256
        // matches what an 8-bit index can reach.
        if (colorMapLength > 256 || colorMapFirst != 0)
            throw io::IOException(lang::Format("Invalid color map length in {0}", name));
        // Entries are 15 or 16 bits (A1R5G5B5), 24 bits (B, G, R) or 32 bits (B, G, R, A).
        if (colorMapEntryBits == 15 || colorMapEntryBits == 16)
            readColorMap16(in, static_cast<int>(colorMapLength), m_palette);
        else if (colorMapEntryBits == 24 || colorMapEntryBits == 32)
            readColorMap(in, colorMapEntryBits / 8, static_cast<int>(colorMapLength), m_palette);
        else
            throw io::IOException(lang::Format("Invalid color map entry size in {0}", name));
    } else if (colorMapType == 1) {
        throw io::IOException(lang::Format("Invalid color map type in {0}", name));
    }
    if (kind == IMAGE_TYPE_GREY && depth == 8) {
        // Greyscale pixels are their own value, whatever map the file carries: their palette is the ramp.
        for (int i = 0; i < 256; ++i) {
            m_palette[4 * i] = m_palette[4 * i + 1] = m_palette[4 * i + 2] = static_cast<uint8_t>(i);
            m_palette[4 * i + 3] = 0xFF;
        }
    }

    m_width = width;
    m_height = height;
    m_surfaceCount = 1;
    m_bitsPerPixel = depth;
    // Descriptor bit 0x20 marks rows stored from the top down; when it is clear, the first row in
    // the file is the bottom one.
    m_bottomUp = (descriptor & 0x20) == 0;
    m_runLength = imageType > RUN_LENGTH;
    m_format = formats.format;
    m_paletteFormat = formats.palette;
}

// Unpacks one row of m_width pixels into `row`, which must hold m_width * pixelSize bytes. Every
// call begins by reading a packet byte, so no part of a packet is carried over from the row
// before.
void ImageReader::readTGARunLengthRow(uint8_t* row) {
    io::InputStream& in = *m_stream;
    const int pixelSize = m_bitsPerPixel / 8;
    // Four bytes are enough because readTGAHeader() refuses depths above 32.
    uint8_t pixel[4];
    uint8_t discard[4];
    int x = 0;
    while (x < m_width) {
        uint8_t packet;
        readFully(in, &packet, 1);
        // The low seven bits hold the count less one, giving 1 to 128 pixels. 0x83 repeats one
        // pixel 4 times, while 0x03 is followed by 4 separate pixels.
        const int count = (packet & 0x7F) + 1;
        if (packet & 0x80) {
            readFully(in, pixel, pixelSize);
            const int n = std::min(count, m_width - x);
            for (int i = 0; i < n; ++i, ++x)
                std::memcpy(row + x * pixelSize, pixel, static_cast<size_t>(pixelSize));
        } else {
            // A packet may claim more pixels than the row has left. With 3 left and a count of 5,
            // three are stored and two are read and dropped, so the stream stands at the next
            // packet byte.
            const int n = std::min(count, m_width - x);
            readFully(in, row + x * pixelSize, n * pixelSize);
            x += n;
            for (int i = n; i < count; ++i)
                readFully(in, discard, pixelSize);
        }
    }
}

} // namespace img
