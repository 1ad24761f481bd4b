#pragma once

#include <cstdint>
#include <img/SurfaceFormat.h>
#include <lang/Object.h>
#include <vector>

namespace gr::gles2 {

/// One upload into a texture, kept in CPU memory while the context shadows its textures, so that the
/// texture can be rebuilt after the GL context was lost. The arguments are those of GL_Texture::blt();
/// `pixels` owns a copy of the format's getMemoryUsage(width, height) bytes.
class ShadowingSurfaceData : public lang::Object {
public:
    int x = 0;
    int y = 0;
    std::vector<std::uint8_t> pixels;
    int pitch = 0;
    int level = 0;
    int width = 0;
    int height = 0;
    img::SurfaceFormat format;
};

} // namespace gr::gles2
