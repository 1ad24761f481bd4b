#include "img/detail/PixelConverter.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <img/ImageReader.h>
#include <img/ReaderSupport.h>
#include <io/IOException.h>
#include <jerror.h>
#include <jpeglib.h>

namespace img {

namespace {

constexpr int INPUT_BUFFER_SIZE = 4096;

/// libjpeg's error manager with the place its error exit jumps back to. Every call into libjpeg that can
/// fail runs inside a function that set the jump point and holds nothing that needs destroying.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

/// Feeds libjpeg from an engine stream.
struct SourceManager {
    jpeg_source_mgr pub;
    io::InputStream* stream;
    JOCTET* buffer;
    bool startOfFile;
};

void errorExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void outputMessage(j_common_ptr) {}

void initSource(j_decompress_ptr info) {
    reinterpret_cast<SourceManager*>(info->src)->startOfFile = true;
}

/// One stream read into the buffer; false when the stream failed.
bool readInput(SourceManager& source, size_t& got) {
    try {
        const int n = source.stream->read(source.buffer, INPUT_BUFFER_SIZE);
        got = n > 0 ? static_cast<size_t>(std::min(n, INPUT_BUFFER_SIZE)) : 0;
        return true;
    } catch (...) {
        return false;
    }
}

boolean fillInputBuffer(j_decompress_ptr info) {
    SourceManager& source = *reinterpret_cast<SourceManager*>(info->src);
    size_t got = 0;
    if (!readInput(source, got))
        ERREXIT(info, JERR_FILE_READ);
    if (got == 0) {
        if (source.startOfFile)
            ERREXIT(info, JERR_INPUT_EMPTY);
        WARNMS(info, JWRN_JPEG_EOF);
        source.buffer[0] = 0xFF;
        source.buffer[1] = JPEG_EOI;
        got = 2;
    }
    source.pub.next_input_byte = source.buffer;
    source.pub.bytes_in_buffer = got;
    source.startOfFile = false;
    return TRUE;
}

void skipInputData(j_decompress_ptr info, long count) {
    if (count <= 0)
        return;
    jpeg_source_mgr& source = *info->src;
    while (count > static_cast<long>(source.bytes_in_buffer)) {
        count -= static_cast<long>(source.bytes_in_buffer);
        source.fill_input_buffer(info);
    }
    source.next_input_byte += count;
    source.bytes_in_buffer -= static_cast<size_t>(count);
}

void termSource(j_decompress_ptr) {}

/// The decompressor, destroyed with the codec state.
struct JPGCodec : ImageReader::Codec {
    jpeg_decompress_struct info;
    ErrorManager error;
    SourceManager source;
    bool created = false;

    JPGCodec() {
        std::memset(&info, 0, sizeof info);
        std::memset(&error, 0, sizeof error);
        std::memset(&source, 0, sizeof source);
    }
    ~JPGCodec() override { destroy(); }

    void destroy() {
        if (created) {
            jpeg_destroy_decompress(&info);
            created = false;
        }
    }
};

/// Creates the decompressor over `stream`, reads the header and works out the output size.
bool decodeHeader(JPGCodec& codec, io::InputStream& stream) {
    codec.info.err = jpeg_std_error(&codec.error.pub);
    codec.error.pub.error_exit = errorExit;
    codec.error.pub.output_message = outputMessage;
    if (setjmp(codec.error.jump))
        return false;
    jpeg_create_decompress(&codec.info);
    codec.created = true;

    codec.source.stream = &stream;
    codec.source.buffer = static_cast<JOCTET*>((*codec.info.mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(&codec.info), JPOOL_PERMANENT, INPUT_BUFFER_SIZE * sizeof(JOCTET)));
    codec.source.pub.init_source = initSource;
    codec.source.pub.fill_input_buffer = fillInputBuffer;
    codec.source.pub.skip_input_data = skipInputData;
    codec.source.pub.resync_to_restart = jpeg_resync_to_restart;
    codec.source.pub.term_source = termSource;
    codec.source.pub.bytes_in_buffer = 0;
    codec.source.pub.next_input_byte = nullptr;
    codec.info.src = &codec.source.pub;

    jpeg_read_header(&codec.info, TRUE);
    jpeg_calc_output_dimensions(&codec.info);
    return true;
}

/// Decodes every row: straight into the destination rows when `direct`, else through `scanline`, each row
/// then handed to `convert`. Nothing here may need destroying when libjpeg jumps back.
template <class Convert>
bool readRows(JPGCodec& codec, J_COLOR_SPACE space, uint8_t* bits, int pitch, bool direct, uint8_t* scanline,
              const Convert& convert) {
    if (setjmp(codec.error.jump))
        return false;
    codec.info.out_color_space = space;
    jpeg_start_decompress(&codec.info);
    while (codec.info.output_scanline < codec.info.output_height) {
        const JDIMENSION y = codec.info.output_scanline;
        JSAMPROW row = direct ? bits + static_cast<ptrdiff_t>(y) * pitch : scanline;
        if (jpeg_read_scanlines(&codec.info, &row, 1) != 1)
            return false;
        if (!direct)
            convert(bits + static_cast<ptrdiff_t>(y) * pitch);
    }
    return true;
}

/// The libjpeg output layout that is the destination format byte for byte, or JCS_UNKNOWN.
J_COLOR_SPACE outputSpaceFor(const SurfaceFormat& format) {
    switch (format.type()) {
    case SurfaceFormat::B8G8R8:
        return JCS_RGB;
    case SurfaceFormat::R8G8B8:
        return JCS_EXT_BGR;
    case SurfaceFormat::A8B8G8R8:
    case SurfaceFormat::X8B8G8R8:
        return JCS_EXT_RGBA;
    case SurfaceFormat::A8R8G8B8:
    case SurfaceFormat::X8R8G8B8:
        return JCS_EXT_BGRA;
    default:
        return JCS_UNKNOWN;
    }
}

} // namespace

void ImageReader::readJPGHeader() {
    auto codec = std::make_unique<JPGCodec>();
    const bool ok = decodeHeader(*codec, *m_stream) && codec->info.out_color_components == 3;
    if (!ok)
        throw io::IOException(lang::Format("JPEG {0} reading failed", m_stream->toString()));

    const jpeg_decompress_struct& info = codec->info;
    m_width = static_cast<int>(info.output_width);
    m_height = static_cast<int>(info.output_height);
    m_bitsPerPixel = 8 * info.out_color_components;
    m_scanlineBytes = info.out_color_components * m_width;
    m_surfaceCount = 1;
    m_bottomUp = false;
    m_format = SurfaceFormat(SurfaceFormat::B8G8R8);
    m_paletteFormat = SurfaceFormat();
    m_codec = std::move(codec);
}

void ImageReader::readJPGSurface(uint8_t* bits, int pitch, const SurfaceFormat& format, const void* palette,
                                 const SurfaceFormat& paletteFormat) {
    auto* codec = dynamic_cast<JPGCodec*>(m_codec.get());
    bool ok = codec && codec->created;
    if (ok) {
        // libjpeg writes the destination's own layout where it has one; other formats convert each row.
        const J_COLOR_SPACE direct = outputSpaceFor(format);
        const J_COLOR_SPACE space = direct != JCS_UNKNOWN ? direct : JCS_RGB;
        m_scanline.assign(static_cast<size_t>(m_scanlineBytes) * 2, 0);
        const uint8_t* scanline = m_scanline.data();
        const detail::PixelConverter converter(format, paletteFormat, palette, m_format, m_paletteFormat,
                                               m_palette);
        ok = readRows(*codec, space, bits, pitch, direct != JCS_UNKNOWN, m_scanline.data(),
                      [&](uint8_t* row) { converter.convert(row, scanline, m_width); });
        codec->destroy();
    }
    ++m_currentSurface;
    if (!ok)
        throw io::IOException(lang::Format("JPEG {0} reading failed", m_stream->toString()));
}

} // namespace img
