/*
 * Compresses an image to lossy WebP with libwebp and writes the result to the stream in a single
 * call. The pixels are not converted: the surface format selects the libwebp function that reads
 * its byte order, and formats without such a function are refused.
 */
#include <img/ImageWriter.h>
#include <img/ReaderSupport.h>
#include <io/IOException.h>
#include <lang/Exception.h>
#include <webp/encode.h>

namespace img {

namespace {

/// Frees the encoder's buffer however the write ends.
struct EncodedBytes {
    // Allocated by libwebp, which is why WebPFree() releases it, also when out.write() throws.
    uint8_t* data = nullptr;
    ~EncodedBytes() { WebPFree(data); }
};

} // namespace

void ImageWriter::writeLossyWebP(io::OutputStream& out, const void* pixels, int width, int height,
                                 const SurfaceFormat& format, float quality) {
    using Encode = size_t (*)(const uint8_t*, int, int, int, float, uint8_t**);
    Encode encode = nullptr;
    switch (format.type()) {
    case SurfaceFormat::R8G8B8:
        // Format names run from the highest byte to the lowest, so R8G8B8 lies in memory as B, G,
        // R.
        encode = WebPEncodeBGR;
        break;
    case SurfaceFormat::B8G8R8:
        encode = WebPEncodeRGB;
        break;
    case SurfaceFormat::A8R8G8B8:
        encode = WebPEncodeBGRA;
        break;
    case SurfaceFormat::A8B8G8R8:
        encode = WebPEncodeRGBA;
        break;
    default:
        throw lang::Exception(
            lang::Format("WebP does not support given surface format: {0}", format.toString()));
    }
    const std::string name = out.toString();
    const int stride = detail::memoryUsage(format, width, 1, name);
    // Checks that the whole image fits an int; the result is not needed.
    detail::memoryUsage(format, width, height, name);

    EncodedBytes encoded;
    const size_t size =
        encode(static_cast<const uint8_t*>(pixels), width, height, stride, quality, &encoded.data);
    // libwebp returns 0 on failure, and the stream takes an int count, so larger results are
    // refused too.
    if (size == 0 || size > static_cast<size_t>(std::numeric_limits<int>::max()))
        throw io::IOException(lang::Format("WebP {0} writing failed ({1}x{2})", name, std::to_string(width),
                                           std::to_string(height)));
    out.write(encoded.data, static_cast<int>(size));
}

} // namespace img
