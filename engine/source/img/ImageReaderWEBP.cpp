/*
 * Decodes a complete WebP stream in one step and appends the result to the reader as its single
 * surface. The stream is first gathered in memory, then libwebp reports size and alpha, the size
 * is checked, and only then is the pixel buffer allocated. The reader's fields are set last, so a
 * failed decode leaves them unchanged.
 */
#include <img/ImageReader.h>
#include <img/ReaderSupport.h>
#include <io/InputStream.h>
#include <lang/Exception.h>
#include <webp/decode.h>

namespace img {

void ImageReader::readWEBP() {
    const std::string name = m_stream->toString();
    std::vector<uint8_t> data = io::toVector(*m_stream);

    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data.data(), data.size(), &features) != VP8_STATUS_OK)
        throw lang::Exception(lang::Format("Loading WebP image failed"));

    // Both formats keep red in the lowest byte, which is the R, G, B order the two decode calls
    // below write.
    const SurfaceFormat format(features.has_alpha ? SurfaceFormat::A8B8G8R8 : SurfaceFormat::B8G8R8);
    const int scanlineBytes = detail::memoryUsage(format, features.width, 1, name);
    // Called for its check alone: it throws if the whole image does not fit an int.
    detail::memoryUsage(format, features.width, features.height, name);
    detail::checkSurfaceSize(features.width, features.height, name);

    Surface surface;
    surface.width = features.width;
    surface.height = features.height;
    surface.data.assign(static_cast<size_t>(features.height) * static_cast<size_t>(scanlineBytes), 0);
    const uint8_t* decoded = features.has_alpha
                                 ? WebPDecodeRGBAInto(data.data(), data.size(), surface.data.data(),
                                                      surface.data.size(), scanlineBytes)
                                 : WebPDecodeRGBInto(data.data(), data.size(), surface.data.data(),
                                                     surface.data.size(), scanlineBytes);
    // libwebp returns null when the data is damaged or the buffer is too small.
    if (!decoded)
        throw lang::Exception(lang::Format("Loading WebP image failed"));

    m_width = surface.width;
    m_height = surface.height;
    m_format = format;
    m_paletteFormat = SurfaceFormat();
    m_bitsPerPixel = format.bitsPerPixel();
    m_scanlineBytes = scanlineBytes;
    m_mipLevels = 1;
    m_surfaceCount = 1;
    m_surfaces.push_back(std::move(surface));
}

} // namespace img
