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

/// Opens the bundle file `fileName` and queues its decode on the one thread that decodes ahead, which takes
/// the files in the order they were asked for, for takeDecodedAhead() with the name of the stream the file's
/// load opens. A file that cannot be opened is left to that load.
void decodeAhead(const std::string& fileName);

/// The decode that decodeAhead() queued for the stream named `name`, handed over once: waited for when the
/// thread is at it, made here from the stream opened then when the thread has not reached it yet; null when
/// none was queued, when it failed, or when the file has more than one level or a compressed format: the
/// load then reads the file itself, and meets whatever made the decode fail.
std::unique_ptr<DecodedImage> takeDecodedAhead(const std::string& name);

/// Drops the queued decodes, waits for the one under way and drops those that takeDecodedAhead() did not
/// take.
void dropDecodesAhead();

} // namespace gr::gles2::detail
