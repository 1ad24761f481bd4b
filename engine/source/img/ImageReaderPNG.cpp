#include "img/detail/PixelConverter.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <img/ImageReader.h>
#include <img/ReaderSupport.h>
#include <io/IOException.h>
#include <png.h>
#include <string>

namespace img {

namespace {

constexpr int SIGNATURE_SIZE = 8;

/// The largest ancillary chunk libpng may allocate (text, colour profiles and the like).
constexpr png_alloc_size_t MAX_CHUNK_BYTES = 8 << 20;

/// The most bytes a deflate stream can expand to per byte it holds.
constexpr int64_t MAX_DEFLATE_RATIO = 1032;

/// The libpng read and info structures. libpng reports errors by jumping back to png_jmpbuf(), so every call
/// into it runs inside a function that set that point and holds nothing that needs destroying.
struct PNGCodec : ImageReader::Codec {
    png_structp png = nullptr;
    png_infop info = nullptr;
    io::InputStream* stream = nullptr;
    bool interlaced = false;
    char error[128] = {};

    ~PNGCodec() override { destroy(); }

    void destroy() {
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        png = nullptr;
        info = nullptr;
    }
};

void errorCallback(png_structp png, png_const_charp message) {
    auto* codec = static_cast<PNGCodec*>(png_get_error_ptr(png));
    std::snprintf(codec->error, sizeof codec->error, "%s", message ? message : "");
    // Returning would let libpng go on; jump back to the caller instead.
    png_longjmp(png, 1);
}

void warningCallback(png_structp, png_const_charp) {}

/// One stream read; false when the stream failed.
bool readInput(io::InputStream& stream, png_bytep data, size_t length, int& got) {
    try {
        got = stream.read(data, static_cast<int>(length));
        return true;
    } catch (...) {
        return false;
    }
}

void readCallback(png_structp png, png_bytep data, size_t length) {
    auto* codec = static_cast<PNGCodec*>(png_get_io_ptr(png));
    int got = 0;
    const bool ok = length <= static_cast<size_t>(std::numeric_limits<int>::max()) &&
                    readInput(*codec->stream, data, length, got);
    if (!ok)
        png_error(png, "stream read failed");
    if (got < 0 || static_cast<size_t>(got) != length)
        png_error(png, "unexpected end of data");
}

/// What the header step learns.
struct Header {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    int fileBitDepth = 0;
    int fileColorType = 0;
    int channels = 0;
    size_t rowBytes = 0;
    png_colorp plte = nullptr;
    int plteCount = 0;
    png_bytep trns = nullptr;
    int trnsCount = 0;
};

bool readInfo(PNGCodec& codec, Header& header) {
    if (setjmp(png_jmpbuf(codec.png)))
        return false;
    png_set_read_fn(codec.png, &codec, readCallback);
    png_set_sig_bytes(codec.png, SIGNATURE_SIZE);
    png_read_info(codec.png, codec.info);
    png_get_IHDR(codec.png, codec.info, &header.width, &header.height, &header.bitDepth, &header.colorType,
                 nullptr, nullptr, nullptr);
    header.fileBitDepth = header.bitDepth;
    header.fileColorType = header.colorType;
    const bool hasTRNS = png_get_valid(codec.png, codec.info, PNG_INFO_tRNS) != 0;

    if (header.bitDepth < 8)
        png_set_expand(codec.png);
    if (header.bitDepth > 8)
        png_set_scale_16(codec.png); // sixteen-bit channels are scaled to eight bits
    // The transparent colour of grey and RGB images becomes alpha at every depth. Palette images keep
    // their indices, the tRNS entries going to the palette's alpha (expansion takes care of smaller ones).
    if (hasTRNS && header.colorType != PNG_COLOR_TYPE_PALETTE)
        png_set_tRNS_to_alpha(codec.png);
    codec.interlaced = png_set_interlace_handling(codec.png) > 1;
    png_read_update_info(codec.png, codec.info);
    png_get_IHDR(codec.png, codec.info, &header.width, &header.height, &header.bitDepth, &header.colorType,
                 nullptr, nullptr, nullptr);
    header.channels = png_get_channels(codec.png, codec.info);
    header.rowBytes = png_get_rowbytes(codec.png, codec.info);

    if (header.colorType == PNG_COLOR_TYPE_PALETTE) {
        if (!png_get_PLTE(codec.png, codec.info, &header.plte, &header.plteCount))
            header.plteCount = 0;
        if (hasTRNS && !png_get_tRNS(codec.png, codec.info, &header.trns, &header.trnsCount, nullptr))
            header.trnsCount = 0;
    }
    return true;
}

bool readImage(PNGCodec& codec, png_bytepp rows) {
    if (setjmp(png_jmpbuf(codec.png)))
        return false;
    png_read_image(codec.png, rows);
    return true;
}

/// Reads the first `rows` rows of a plain (not interlaced) image one at a time into `scanline`, handing
/// each to `converter`, which writes it to `destination` row `y`.
bool readRows(PNGCodec& codec, png_bytep scanline, int rows, const detail::PixelConverter& converter,
              uint8_t* destination, int pitch, int width) {
    if (setjmp(png_jmpbuf(codec.png)))
        return false;
    for (int y = 0; y < rows; ++y) {
        png_read_row(codec.png, scanline, nullptr);
        converter.convert(destination + static_cast<ptrdiff_t>(y) * pitch, scanline, width);
    }
    return true;
}

/// The channels of a pixel as the file stores it.
int fileChannels(int colorType) {
    switch (colorType) {
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    default:
        return 1;
    }
}

[[noreturn]] void readFailed(const PNGCodec& codec, const std::string& name) {
    throw io::IOException(lang::Format("PNG {0} reading failed: {1}", name, codec.error));
}

} // namespace

void ImageReader::readPNGHeader() {
    io::InputStream& in = *m_stream;
    const std::string name = in.toString();

    png_byte signature[SIGNATURE_SIZE] = {};
    const int got = in.read(signature, SIGNATURE_SIZE);
    if (got != SIGNATURE_SIZE || png_sig_cmp(signature, 0, SIGNATURE_SIZE) != 0)
        throw io::IOException(
            lang::Format("png_check_sig failed while loading \"{0}\". File is not png?", name));

    auto codec = std::make_unique<PNGCodec>();
    codec->stream = &in;
    codec->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, codec.get(), errorCallback, warningCallback);
    if (!codec->png)
        throw io::IOException(lang::Format("png_create_read_struct failed while loading \"{0}\"", name));
    codec->info = png_create_info_struct(codec->png);
    if (!codec->info)
        throw io::IOException(lang::Format("png_create_info_struct failed while loading \"{0}\"", name));
    // A header or chunk that asks for more than these is refused as it is read, before libpng allocates.
    png_set_user_limits(codec->png, static_cast<png_uint_32>(detail::MAX_SURFACE_SIDE),
                        static_cast<png_uint_32>(detail::MAX_SURFACE_SIDE));
    png_set_chunk_malloc_max(codec->png, MAX_CHUNK_BYTES);
    // Only tRNS among the ancillary chunks is used: every other one is skipped as it streams past instead
    // of being allocated and kept (libpng only warns about one beyond the limit above, and then reads it).
    static const png_byte unused[] =
        "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0"
        "sPLT\0sRGB\0tEXt\0tIME\0zTXt";
    png_set_keep_unknown_chunks(codec->png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(codec->png, PNG_HANDLE_CHUNK_NEVER, unused,
                                static_cast<int>(sizeof unused / 5));

    Header header;
    if (!readInfo(*codec, header))
        readFailed(*codec, name);

    SurfaceFormat format;
    switch (header.colorType) {
    case PNG_COLOR_TYPE_GRAY:
        format = SurfaceFormat(SurfaceFormat::L8);
        break;
    case PNG_COLOR_TYPE_RGB:
        format = SurfaceFormat(SurfaceFormat::B8G8R8);
        break;
    case PNG_COLOR_TYPE_PALETTE:
        format = SurfaceFormat(SurfaceFormat::P8);
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        format = SurfaceFormat(SurfaceFormat::A8L8);
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        format = SurfaceFormat(SurfaceFormat::A8B8G8R8);
        break;
    default:
        break;
    }
    // After the transformations every row must be exactly what the format says, or the rows would overrun.
    const int64_t width = header.width;
    const int64_t height = header.height;
    if (format.type() == SurfaceFormat::UNKNOWN || header.bitDepth != 8 ||
        header.channels * 8 != format.bitsPerPixel() ||
        static_cast<int64_t>(header.rowBytes) != width * header.channels ||
        width > std::numeric_limits<int>::max() || height > std::numeric_limits<int>::max()) {
        throw io::IOException(lang::Format("PNG {0} has an unsupported layout (colour type {1}, {2} bits)",
                                           name, header.colorType, header.fileBitDepth));
    }
    detail::memoryUsage(format, width, height, name);
    detail::checkSurfaceSize(width, height, name);
    // The compressed rows still to come cannot hold more than the rest of the stream expands to.
    const int64_t rawRowBytes =
        (width * fileChannels(header.fileColorType) * header.fileBitDepth + 7) / 8 + 1;
    const int64_t left = in.available();
    if (left >= 0 && rawRowBytes * height > (left + 1) * MAX_DEFLATE_RATIO) {
        throw io::IOException(
            lang::Format("PNG {0} header corrupted, its image needs more data than the file holds", name));
    }

    m_paletteFormat = SurfaceFormat();
    if (format.type() == SurfaceFormat::P8) {
        std::memset(m_palette, 0xFF, sizeof m_palette);
        for (int i = 0; i < header.plteCount && i < 256; ++i) {
            m_palette[4 * i] = header.plte[i].blue;
            m_palette[4 * i + 1] = header.plte[i].green;
            m_palette[4 * i + 2] = header.plte[i].red;
        }
        for (int i = 0; i < header.trnsCount && i < 256; ++i)
            m_palette[4 * i + 3] = header.trns[i];
        m_paletteFormat = SurfaceFormat(SurfaceFormat::A8R8G8B8);
    }

    m_format = format;
    m_width = static_cast<int>(width);
    m_height = static_cast<int>(height);
    m_bitsPerPixel = format.bitsPerPixel();
    m_scanlineBytes = format.getMemoryUsage(m_width, 1);
    m_mipLevels = 1;
    m_surfaceCount = 1;
    m_codec = std::move(codec);
}

void ImageReader::readPNGSurface(uint8_t* bits, int pitch, int width, int height, const SurfaceFormat& format,
                                 const void* palette, const SurfaceFormat& paletteFormat) {
    auto* codec = dynamic_cast<PNGCodec*>(m_codec.get());
    if (!codec || !codec->png)
        throw io::IOException(
            lang::Format("PNG {0} reading failed: {1}", m_stream->toString(), "no decoder"));

    // Never write more than the image holds, whatever the caller passes.
    width = std::clamp(width, 0, m_width);
    height = std::clamp(height, 0, m_height);
    const size_t rowBytes = static_cast<size_t>(m_scanlineBytes);
    bool ok = true;
    if (format == m_format && width == m_width && height == m_height && pitch >= static_cast<int>(rowBytes)) {
        // The caller asks for the file's own layout: libpng writes straight into its rows.
        std::vector<png_bytep> rows(static_cast<size_t>(m_height));
        for (size_t y = 0; y < rows.size(); ++y)
            rows[y] = bits + y * static_cast<size_t>(pitch);
        ok = readImage(*codec, rows.data());
    } else if (!codec->interlaced) {
        // One row at a time, converted as it comes.
        m_scanline.resize(rowBytes);
        const detail::PixelConverter converter(format, paletteFormat, palette, m_format, m_paletteFormat,
                                               m_palette);
        ok = readRows(*codec, m_scanline.data(), height, converter, bits, pitch, width);
    } else {
        // Interlaced passes each fill part of every row: the whole image is decoded before converting it.
        std::unique_ptr<uint8_t[]> image(new uint8_t[rowBytes * static_cast<size_t>(m_height)]);
        std::vector<png_bytep> rows(static_cast<size_t>(m_height));
        for (size_t y = 0; y < rows.size(); ++y)
            rows[y] = image.get() + y * rowBytes;
        ok = readImage(*codec, rows.data());
        if (ok) {
            format.copyPixels(bits, pitch, paletteFormat, palette, m_format, image.get(),
                              static_cast<int>(rowBytes), m_paletteFormat, m_palette, width, height);
        }
    }
    codec->destroy();
    ++m_currentSurface;
    if (!ok)
        readFailed(*codec, m_stream->toString());
}

} // namespace img
