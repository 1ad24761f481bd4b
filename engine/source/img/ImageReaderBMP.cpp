/*
 * Reads a BMP's headers and palette and leaves the stream at the first pixel row, where
 * readScanlines() takes over. Fields are checked in local variables, and the size and format
 * members are set at the end, from values that passed.
 */
#include <cstring>
#include <img/ImageReader.h>
#include <img/ReaderSupport.h>
#include <io/IOException.h>

namespace img {

namespace {

constexpr int FILE_HEADER_SIZE = 14;
constexpr int MAX_INFO_HEADER_SIZE = 64;

[[noreturn]] void corrupted(const std::string& name, const char* what) {
    throw io::IOException(lang::Format(std::string("BMP {0} header corrupted, ") + what, name));
}

[[noreturn]] void corrupted(const std::string& name, const char* what, int64_t value) {
    throw io::IOException(lang::Format(std::string("BMP {0} header corrupted, ") + what + " ({1})", name,
                                       std::to_string(value)));
}

} // namespace

void ImageReader::readBMPHeader() {
    io::InputStream& in = *m_stream;
    const std::string name = in.toString();

    uint8_t fileHeader[FILE_HEADER_SIZE];
    readFully(in, fileHeader, FILE_HEADER_SIZE);
    if (getUInt16LE(fileHeader, 0) != 0x4D42)
        corrupted(name, "id invalid");
    const uint32_t dataOffset = getUInt32LE(fileHeader, 10);

    uint8_t info[MAX_INFO_HEADER_SIZE] = {};
    readFully(in, info, 4);
    const uint32_t infoSize = getUInt32LE(info, 0);
    // Keeps the read below within `info` and its count positive; sizes in this range other than
    // 12, 40 and 64 are turned down further on.
    if (infoSize < 12 || infoSize > MAX_INFO_HEADER_SIZE)
        corrupted(name, "header wrong size");
    readFully(in, info + 4, static_cast<int>(infoSize) - 4);

    int64_t width = 0;
    int64_t height = 0;
    int depth = 0;
    uint32_t colorsUsed = 0;
    int entrySize = 4;
    // This header has unsigned 16-bit sizes, which need no range test, and no colour count, so 256
    // entries of 3 bytes are assumed.
    if (infoSize == 12) {
        width = getUInt16LE(info, 4);
        height = getUInt16LE(info, 6);
        depth = static_cast<int>(getUInt16LE(info, 10));
        if (depth != 8 && depth != 24)
            corrupted(name, "invalid bits per pixel", depth);
        colorsUsed = 256;
        entrySize = 3;
    } else if (infoSize == 40 || infoSize == 64) {
        // Read as signed, so that a top-down file's negative height reaches the test below as
        // negative.
        width = static_cast<int32_t>(getUInt32LE(info, 4));
        height = static_cast<int32_t>(getUInt32LE(info, 8));
        const unsigned planes = getUInt16LE(info, 12);
        depth = static_cast<int>(getUInt16LE(info, 14));
        const uint32_t compression = getUInt32LE(info, 16);
        colorsUsed = getUInt32LE(info, 32);
        if (depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32)
            corrupted(name, "invalid bits per pixel", depth);
        if (planes != 1)
            corrupted(name, "invalid planes", planes);
        if (compression != 0)
            corrupted(name, "invalid compression", compression);
        // Sizes beyond 16 bits, and top-down files with their negative height, are not read.
        if (width < 0 || width > 0xFFFF || height < 0 || height > 0xFFFF) {
            throw io::IOException(lang::Format("BMP {0} header corrupted, invalid size ({1}x{2})", name,
                                               std::to_string(width), std::to_string(height)));
        }
        // Zero stands for a full palette: 16 entries at 4 bits, 256 at 8.
        if (depth <= 8 && colorsUsed == 0)
            colorsUsed = 1u << depth;
    } else {
        corrupted(name, "header wrong size");
    }

    // With a 40-byte header and 256 colours, 14 + 40 + 1024 = 1078 bytes come before the pixels.
    // Above 8 bits a palette is not read, and falls into the gap skipped below.
    int64_t consumed = FILE_HEADER_SIZE + infoSize;
    if (depth <= 8) {
        // Tested before readColorMap(), which would cut the count to 256 and leave `consumed` out
        // of step with the stream.
        if (colorsUsed > 256)
            corrupted(name, "invalid no of used colors", colorsUsed);
        // Entries past colorsUsed stay zero, so a pixel with such an index still finds a defined
        // colour.
        std::memset(m_palette, 0, sizeof m_palette);
        readColorMap(in, entrySize, static_cast<int>(colorsUsed), m_palette);
        consumed += static_cast<int64_t>(colorsUsed) * entrySize;
    }
    // The pixels follow the headers and the palette; an offset that points back into them is corrupt.
    if (dataOffset < consumed)
        corrupted(name, "invalid pixel data offset", dataOffset);
    const int64_t gap = static_cast<int64_t>(dataOffset) - consumed;
    for (int64_t left = gap; left > 0;) {
        // skip() takes an int while the gap can near 4 GiB, hence the steps. A stream that moves
        // no further ends the loop.
        const int skipped = in.skip(static_cast<int>(std::min<int64_t>(left, 1 << 30)));
        if (skipped <= 0)
            break;
        left -= skipped;
    }

    m_width = static_cast<int>(width);
    m_height = static_cast<int>(height);
    m_surfaceCount = 1;
    m_bitsPerPixel = depth;
    // Rows are padded to 4 bytes: 5 pixels at 24 bits make 120 bits, (120 + 31) / 32 = 4 words, 16
    // bytes.
    m_scanlineBytes = static_cast<int>((static_cast<int64_t>(depth) * width + 31) / 32 * 4);
    m_bottomUp = true;
    const detail::PixelFormats formats = detail::pixelFormats(depth, SurfaceFormat::X8R8G8B8);
    m_format = formats.format;
    m_paletteFormat = formats.palette;
}

} // namespace img
