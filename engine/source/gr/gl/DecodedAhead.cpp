#include "gr/gl/DecodedAhead.h"

#include <exception>
#include <future>
#include <gr/gles2/GL_Texture.h>
#include <img/ImageReader.h>
#include <io/BundleFileSystem.h>
#include <io/BundleInputStream.h>
#include <io/FileFormat.h>
#include <lang/Ptr.h>
#include <map>
#include <mutex>
#include <system_error>
#include <utility>

namespace gr::gles2::detail {

namespace {

/// The decodes started and not yet taken, by stream name. A decode nobody takes stays until
/// dropDecodesAhead() or the table's destruction at exit, which wait for the decodes still running.
struct Decodes {
    std::mutex mutex;
    std::map<std::string, std::future<std::unique_ptr<DecodedImage>>> byName;
};

Decodes& decodes() {
    static Decodes table;
    return table;
}

std::unique_ptr<DecodedImage> decode(io::InputStream& stream, const std::string& name) {
    try {
        img::ImageReader reader(stream, io::guessFileFormat(name));
        if (reader.mipLevels() != 1 || reader.format().isCompressed())
            return nullptr;
        auto image = std::make_unique<DecodedImage>();
        image->width = reader.surfaceWidth();
        image->height = reader.surfaceHeight();
        image->read = reader.format();
        image->held = GL_Texture::compatibleFormat(image->read);
        const int pitch = image->held.getMemoryUsage(image->width, 1);
        const int bytes = image->held.getMemoryUsage(image->width, image->height);
        unsigned char* pixels = image->pixels.reserve(static_cast<std::size_t>(bytes > 1 ? bytes : 1));
        reader.readSurface(pixels, pitch, image->width, image->height, image->held, nullptr,
                           img::SurfaceFormat());
        return image;
    } catch (const std::exception&) {
        return nullptr;
    }
}

} // namespace

void decodeAhead(const std::string& fileName) {
    if (!io::BundleFileSystem::exists(fileName))
        return;
    lang::Ptr<io::InputStream> stream;
    try {
        stream = new io::BundleInputStream(fileName);
    } catch (const std::exception&) {
        return;
    }
    const std::string name = stream->toString();
    Decodes& table = decodes();
    const std::lock_guard<std::mutex> lock(table.mutex);
    if (table.byName.count(name) != 0)
        return;
    try {
        table.byName.emplace(
            name, std::async(std::launch::async, [stream, name] { return decode(*stream, name); }));
    } catch (const std::system_error&) {
        // No thread to spare: the load reads the file.
    }
}

std::unique_ptr<DecodedImage> takeDecodedAhead(const std::string& name) {
    std::future<std::unique_ptr<DecodedImage>> pending;
    {
        Decodes& table = decodes();
        const std::lock_guard<std::mutex> lock(table.mutex);
        const auto found = table.byName.find(name);
        if (found == table.byName.end())
            return nullptr;
        pending = std::move(found->second);
        table.byName.erase(found);
    }
    return pending.get();
}

void dropDecodesAhead() {
    std::map<std::string, std::future<std::unique_ptr<DecodedImage>>> dropped;
    {
        Decodes& table = decodes();
        const std::lock_guard<std::mutex> lock(table.mutex);
        dropped.swap(table.byName);
    }
    // The futures of std::async wait for their decodes as they go.
}

} // namespace gr::gles2::detail
