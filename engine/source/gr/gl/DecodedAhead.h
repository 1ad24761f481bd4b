#pragma once

#include "gr/gl/MappedPixels.h"

#include <img/SurfaceFormat.h>
#include <memory>
#include <string>

namespace gr::gles2::detail {

/// An image file decoded before the context loads it: its one level's pixels, in the format of the texture
/// that will hold them.
struct DecodedImage {
    int width = 0;
    int height = 0;
    img::SurfaceFormat read; ///< the file's own format
    img::SurfaceFormat held; ///< the texture's: GL_Texture::compatibleFormat(read)
    MappedPixels pixels;
};

/// Opens the bundle file `fileName` and decodes it on a thread of its own, for takeDecodedAhead() with the
/// name of the stream the file's load opens. A file that cannot be opened is left to that load.
void decodeAhead(const std::string& fileName);

/// The decode that decodeAhead() started for the stream named `name`, waited for and handed over once;
/// null when none was started, when it failed, or when the file has more than one level or a compressed
/// format: the load then reads the file itself, and meets whatever made the decode fail.
std::unique_ptr<DecodedImage> takeDecodedAhead(const std::string& name);

/// Waits for every decode under way and drops those that takeDecodedAhead() did not take.
void dropDecodesAhead();

} // namespace gr::gles2::detail
