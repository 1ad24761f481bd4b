/*
 * Compresses an image to JPEG with libjpeg and sends the bytes to an engine stream. The pixels are
 * first converted to packed RGB, then fed to libjpeg row by row, while destination callbacks pass
 * each filled buffer on to the stream. Errors cross the C library in two steps: a stream exception
 * is caught and stored, libjpeg's error exit jumps back to compress(), and writeJPG() then throws
 * from ordinary C++ code.
 */
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <exception>
#include <img/ImageWriter.h>
#include <img/ReaderSupport.h>
#include <io/IOException.h>
#include <jerror.h>
#include <jpeglib.h>
#include <vector>

namespace img {

namespace {

constexpr int OUTPUT_BUFFER_SIZE = 16384;

/// libjpeg's error manager with the place its error exit jumps back to, and the stream failure that made
/// the destination give up, if any. Every call into libjpeg runs inside a function that set the jump point
/// and holds nothing that needs destroying.
struct WriterErrorManager {
    // Must stay the first member: writerErrorExit() casts libjpeg's pointer to this part back to
    // the whole struct.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

/// Hands libjpeg's output to an engine stream.
struct DestinationManager {
    // Must stay the first member, since the callbacks cast info->dest back to DestinationManager.
    jpeg_destination_mgr pub;
    io::OutputStream* stream;
    // Allocated from libjpeg's image pool and released by libjpeg, so nothing here frees it.
    JOCTET* buffer;
    std::exception_ptr failure;
};

// libjpeg requires that its error exit does not return; the jump makes setjmp() in compress()
// return 1.
void writerErrorExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<WriterErrorManager*>(info->err)->jump, 1);
}

// Keeps libjpeg from printing to stderr; writeJPG() fetches the error text itself.
void writerOutputMessage(j_common_ptr) {}

/// One stream write; false when the stream failed, its exception kept.
bool writeOutput(DestinationManager& destination, size_t count) {
    // An exception must not unwind through libjpeg's C frames. Callers raise the libjpeg error
    // after this function has returned, so the jump does not leave a catch block half finished.
    try {
        destination.stream->write(destination.buffer, static_cast<int>(count));
        return true;
    } catch (...) {
        destination.failure = std::current_exception();
        return false;
    }
}

void initDestination(j_compress_ptr info) {
    auto& destination = *reinterpret_cast<DestinationManager*>(info->dest);
    destination.buffer = static_cast<JOCTET*>((*info->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE, OUTPUT_BUFFER_SIZE * sizeof(JOCTET)));
    destination.pub.next_output_byte = destination.buffer;
    destination.pub.free_in_buffer = OUTPUT_BUFFER_SIZE;
}

boolean emptyOutputBuffer(j_compress_ptr info) {
    auto& destination = *reinterpret_cast<DestinationManager*>(info->dest);
    // libjpeg calls this when the buffer is full, and the whole buffer has to be written whatever
    // free_in_buffer says.
    if (!writeOutput(destination, OUTPUT_BUFFER_SIZE))
        ERREXIT(info, JERR_FILE_WRITE);
    destination.pub.next_output_byte = destination.buffer;
    destination.pub.free_in_buffer = OUTPUT_BUFFER_SIZE;
    // TRUE tells libjpeg that the buffer is empty again; FALSE would suspend the compression.
    return TRUE;
}

void termDestination(j_compress_ptr info) {
    auto& destination = *reinterpret_cast<DestinationManager*>(info->dest);
    // Writes the last, partly filled buffer: with 16000 bytes still free, 384 are left to write.
    const size_t count = OUTPUT_BUFFER_SIZE - destination.pub.free_in_buffer;
    if (count > 0 && !writeOutput(destination, count))
        ERREXIT(info, JERR_FILE_WRITE);
}

// Owned by writeJPG() and not by compress(), so its destructor runs normally after an error jump.
struct Compressor {
    jpeg_compress_struct info;
    WriterErrorManager error;
    DestinationManager destination;
    // Set once jpeg_create_compress() has returned, so the destructor leaves a struct that was
    // never created alone.
    bool created = false;

    Compressor() {
        std::memset(&info, 0, sizeof info);
        std::memset(&error, 0, sizeof error);
        // Only `pub` is cleared this way, because `failure` is a C++ object that memset must not
        // overwrite.
        std::memset(&destination.pub, 0, sizeof destination.pub);
        destination.stream = nullptr;
        destination.buffer = nullptr;
    }
    ~Compressor() {
        if (created)
            jpeg_destroy_compress(&info);
    }
};

/// Runs the whole compression; false when libjpeg failed.
bool compress(Compressor& c, const uint8_t* rgb, int width, int height, int quality) {
    // The error manager has to be in place before jpeg_create_compress(), which already reports
    // errors through it.
    c.info.err = jpeg_std_error(&c.error.pub);
    c.error.pub.error_exit = writerErrorExit;
    c.error.pub.output_message = writerOutputMessage;
    // Returns 0 when the jump point is set and 1 when writerErrorExit() jumps back here.
    if (setjmp(c.error.jump))
        return false;
    jpeg_create_compress(&c.info);
    c.created = true;
    c.destination.pub.init_destination = initDestination;
    c.destination.pub.empty_output_buffer = emptyOutputBuffer;
    c.destination.pub.term_destination = termDestination;
    // Set after creation, because jpeg_create_compress() clears the struct and would wipe the
    // pointer.
    c.info.dest = &c.destination.pub;

    c.info.image_width = static_cast<JDIMENSION>(width);
    c.info.image_height = static_cast<JDIMENSION>(height);
    c.info.input_components = 3;
    c.info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set before; they also choose a quality, so
    // jpeg_set_quality() comes after.
    jpeg_set_defaults(&c.info);
    jpeg_set_quality(&c.info, quality, TRUE);
    jpeg_start_compress(&c.info, TRUE);
    while (c.info.next_scanline < c.info.image_height) {
        // jpeg_write_scanlines() advances next_scanline, which ends the loop. At a width of 100,
        // row 2 starts at byte 600.
        JSAMPROW row = const_cast<uint8_t*>(rgb) + static_cast<size_t>(c.info.next_scanline) * 3 * width;
        jpeg_write_scanlines(&c.info, &row, 1);
    }
    jpeg_finish_compress(&c.info);
    return true;
}

} // namespace

void ImageWriter::writeJPG(io::OutputStream& out, const void* pixels, int width, int height,
                           const SurfaceFormat& format, int quality) {
    const std::string name = out.toString();
    detail::requireWritable(format, "JPEG", name);
    const SurfaceFormat rgb(SurfaceFormat::B8G8R8);
    const int size = detail::memoryUsage(rgb, width, height, name);
    const int sourcePitch = detail::memoryUsage(format, width, 1, name);
    // Only the check matters here: the source image as a whole must fit an int as well.
    detail::memoryUsage(format, width, height, name);

    std::vector<uint8_t> converted(static_cast<size_t>(size), 0);
    // The target has no alpha, so any alpha of the source is dropped. Its red byte comes first, as
    // JCS_RGB expects.
    rgb.copyPixels(converted.data(), 3 * width, SurfaceFormat(), nullptr, format, pixels, sourcePitch,
                   SurfaceFormat(), nullptr, width, height);

    Compressor compressor;
    compressor.destination.stream = &out;
    if (!compress(compressor, converted.data(), width, height, quality)) {
        // A stored stream exception is the real cause, so it goes out unchanged in place of
        // libjpeg's general write error.
        if (compressor.destination.failure)
            std::rethrow_exception(compressor.destination.failure);
        char message[JMSG_LENGTH_MAX] = {};
        (*compressor.error.pub.format_message)(reinterpret_cast<j_common_ptr>(&compressor.info), message);
        throw io::IOException(lang::Format("JPEG {0} writing failed: {1}", name, message));
    }
}

} // namespace img
