/*
 * Chooses the encoder for a file format and writes one image through it. JPEG and WebP are written
 * at quality 100. Raw output is just the pixel bytes without a header, so whoever reads it must
 * already know the size and format. File formats without a case throw an IOException.
 */
#include <img/ImageWriter.h>
#include <img/ReaderSupport.h>
#include <io/IOException.h>

namespace img {

void ImageWriter::write(io::OutputStream& out, io::FileFormat fileFormat, const void* pixels, int width,
                        int height, const SurfaceFormat& format, const SurfaceFormat& /*paletteFormat*/) {
    switch (fileFormat) {
    case io::FILEFORMAT_JPG:
        writeJPG(out, pixels, width, height, format, 100);
        break;
    case io::FILEFORMAT_PNG:
        writePNG(out, pixels, width, height, format);
        break;
    case io::FILEFORMAT_RAW:
        out.write(pixels, detail::memoryUsage(format, width, height, out.toString()));
        break;
    case io::FILEFORMAT_WEBP:
        writeLossyWebP(out, pixels, width, height, format, 100.0f);
        break;
    default:
        throw io::IOException(
            lang::Format("Unsupported ImageWriter file format {0}", io::toString(fileFormat)));
    }
}

} // namespace img
