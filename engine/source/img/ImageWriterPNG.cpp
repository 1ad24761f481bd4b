/*
 * Writes an image as an 8-bit RGB or RGBA PNG through libpng. writePNG() checks sizes, chooses the
 * row format and allocates all buffers, and encode() then converts and writes one row at a time.
 * libpng hands its output to a callback that forwards it to the engine stream. A stream exception
 * is stored, turned into a libpng error that jumps back to encode(), and rethrown by writePNG().
 */
#include <csetjmp>
#include <cstdio>
#include <exception>
#include <img/ImageWriter.h>
#include <img/ReaderSupport.h>
#include <io/IOException.h>
#include <png.h>
#include <vector>

namespace img {

namespace {

/// The libpng write structures with the stream and what went wrong. libpng reports errors by jumping back
/// to png_jmpbuf(), so every call into it runs inside a function that set that point and holds nothing that
/// needs destroying.
struct Encoder {
    png_structp png = nullptr;
    png_infop info = nullptr;
    io::OutputStream* stream = nullptr;
    // Set only when the stream threw; other libpng errors leave it empty and fill `error` alone.
    std::exception_ptr failure;
    // A fixed array, so the error callback creates nothing that its jump would skip destroying.
    // Longer messages are cut to 127 characters.
    char error[128] = {};

    ~Encoder() {
        // `info` is still null if creating it failed, and then only the write struct is destroyed.
        if (png)
            png_destroy_write_struct(&png, info ? &info : nullptr);
    }
};

void writerErrorCallback(png_structp png, png_const_charp message) {
    auto* encoder = static_cast<Encoder*>(png_get_error_ptr(png));
    std::snprintf(encoder->error, sizeof encoder->error, "%s", message ? message : "");
    // Returning would let libpng go on; jump back to the caller instead.
    png_longjmp(png, 1);
}

void writerWarningCallback(png_structp, png_const_charp) {}

/// One stream write; false when the stream failed, its exception kept.
bool writeOutput(Encoder& encoder, png_bytep data, size_t length) {
    // The try block ends before writeCallback() calls png_error(), so no exception passes through
    // libpng and no jump leaves a handler.
    try {
        encoder.stream->write(data, static_cast<int>(length));
        return true;
    } catch (...) {
        encoder.failure = std::current_exception();
        return false;
    }
}

void writeCallback(png_structp png, png_bytep data, size_t length) {
    auto* encoder = static_cast<Encoder*>(png_get_io_ptr(png));
    // The stream takes an int count, so a larger block is reported as an error and not cut short.
    if (length > static_cast<size_t>(std::numeric_limits<int>::max()) || !writeOutput(*encoder, data, length))
        png_error(png, "stream write failed");
}

// Has to exist although it does nothing: given no flush function, libpng may use its own, which
// treats the io pointer as a FILE.
void flushCallback(png_structp) {}

/// What one row needs: the source row and the conversion into `rowFormat`.
struct RowSource {
    const uint8_t* pixels;
    int sourcePitch;
    SurfaceFormat sourceFormat;
    SurfaceFormat rowFormat;
    // Points into a vector held by writePNG(), so a jump out of encode() leaks nothing.
    uint8_t* row;
    int rowBytes;
};

bool encode(Encoder& encoder, const RowSource& source, int width, int height, int colorType) {
    // Errors in the calls below come back here with a nonzero value; the structs are then freed by
    // the Encoder's destructor in writePNG().
    if (setjmp(png_jmpbuf(encoder.png)))
        return false;
    png_set_write_fn(encoder.png, &encoder, writeCallback, flushCallback);
    png_set_IHDR(encoder.png, encoder.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                 8, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Both row formats store blue first while PNG stores red first, so libpng swaps them.
    png_set_bgr(encoder.png);
    png_write_info(encoder.png, encoder.info);
    for (int y = 0; y < height; ++y) {
        // The buffer is reused for each row; clearing it keeps the previous row from showing
        // through where the conversion writes nothing.
        std::fill(source.row, source.row + source.rowBytes, 0);
        source.rowFormat.copyPixels(source.row, SurfaceFormat(), nullptr, source.sourceFormat,
                                    source.pixels + static_cast<ptrdiff_t>(y) * source.sourcePitch,
                                    SurfaceFormat(), nullptr, width);
        png_write_row(encoder.png, source.row);
    }
    png_write_end(encoder.png, encoder.info);
    return true;
}

} // namespace

void ImageWriter::writePNG(io::OutputStream& out, const void* pixels, int width, int height,
                           const SurfaceFormat& format) {
    const std::string name = out.toString();
    detail::requireWritable(format, "PNG", name);
    // Follows the format and not the pixels: a DXT1 source counts as having alpha and is written
    // as RGBA.
    const bool alpha = format.hasAlpha();
    const SurfaceFormat rowFormat(alpha ? SurfaceFormat::A8R8G8B8 : SurfaceFormat::R8G8B8);
    const int rowBytes = detail::memoryUsage(rowFormat, width, 1, name);
    // This call and the next are made for their checks; they throw if the image does not fit an
    // int in either format.
    detail::memoryUsage(rowFormat, width, height, name);
    detail::memoryUsage(format, width, height, name);

    // Block-compressed surfaces are decoded whole first: their rows are not rows of pixels.
    std::vector<uint8_t> decoded;
    RowSource source{static_cast<const uint8_t*>(pixels),
                     format.getMemoryUsage(width, 1),
                     format,
                     rowFormat,
                     nullptr,
                     rowBytes};
    if (format.isCompressed()) {
        decoded.assign(static_cast<size_t>(rowBytes) * static_cast<size_t>(height), 0);
        rowFormat.copyPixels(decoded.data(), rowBytes, SurfaceFormat(), nullptr, format, pixels,
                             format.getMemoryUsage(width, 1), SurfaceFormat(), nullptr, width, height);
        // From here on the decoded copy is the source, already in rowFormat, with a pitch of one
        // pixel row in place of one row of blocks.
        source.pixels = decoded.data();
        source.sourcePitch = rowBytes;
        source.sourceFormat = rowFormat;
    }
    // The extra byte keeps the buffer from being empty when the width is 0.
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes) + 1, 0);
    source.row = row.data();

    // Declared here and not in encode(), so that its destructor runs on each way out, including
    // the throws below.
    Encoder encoder;
    encoder.stream = &out;
    encoder.png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &encoder, writerErrorCallback, writerWarningCallback);
    if (!encoder.png) {
        throw io::IOException(
            lang::Format("png_create_write_struct failed while saving \"{0}\" ({1}x{2}, srcformat {3})", name,
                         std::to_string(width), std::to_string(height), format.toString()));
    }
    encoder.info = png_create_info_struct(encoder.png);
    if (!encoder.info) {
        throw io::IOException(
            lang::Format("png_create_info_struct failed while saving \"{0}\" ({1}x{2}, format {3})", name,
                         std::to_string(width), std::to_string(height), format.toString()));
    }
    // The colour type must agree with rowFormat: four bytes a pixel for RGBA, three for RGB.
    if (!encode(encoder, source, width, height, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB)) {
        if (encoder.failure)
            std::rethrow_exception(encoder.failure);
        throw io::IOException(lang::Format("PNG {0} writing failed: {1}", name, encoder.error));
    }
}

} // namespace img
