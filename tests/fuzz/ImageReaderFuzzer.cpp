// Reads arbitrary bytes as one image file format through img::ImageReader: the header, then every surface
// twice over, once in the file's own format and once converted to A8B8G8R8, each into a buffer of exactly
// the size the reader announces (so that a write past it is caught). The format comes from the build
// (ZELMAR_FUZZ_IMAGE_FORMAT, one target per format). A bad file must fail with lang::Exception
// (io::IOException included); any other exception escapes and counts as a crash.

#include <cstddef>
#include <cstdint>
#include <img/ImageReader.h>
#include <img/SurfaceFormat.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Exception.h>
#include <memory>

namespace {

/// Surfaces larger than this are not read: the reader only checks what the caller asks for, and a
/// 65535 x 65535 BMP header would make the target itself allocate gigabytes.
constexpr int64_t MAX_PIXELS = int64_t(1) << 22;

void readAll(const std::uint8_t* data, std::size_t size, bool ownFormat) {
    io::ByteArrayInputStream stream(data, static_cast<int>(size));
    lang::Ptr<img::ImageReader> reader = new img::ImageReader(stream, ZELMAR_FUZZ_IMAGE_FORMAT);
    const img::SurfaceFormat target =
        ownFormat ? reader->format() : img::SurfaceFormat(img::SurfaceFormat::A8B8G8R8);
    for (int i = 0; i < reader->surfaceCount(); ++i) {
        const int width = reader->surfaceWidth();
        const int height = reader->surfaceHeight();
        if (width < 0 || height < 0 || static_cast<int64_t>(width) * height > MAX_PIXELS)
            return;
        const std::size_t bytes = static_cast<std::size_t>(target.getMemoryUsage(width, height));
        std::unique_ptr<std::uint8_t[]> pixels(new std::uint8_t[bytes == 0 ? 1 : bytes]);
        reader->readSurface(pixels.get(), target.getMemoryUsage(width, 1), width, height, target, nullptr,
                            img::SurfaceFormat());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const bool ownFormat : {true, false}) {
        try {
            readAll(data, size, ownFormat);
        } catch (const lang::Exception&) {
        }
    }
    return 0;
}
