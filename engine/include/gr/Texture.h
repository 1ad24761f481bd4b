#pragma once

#include <gr/BaseTexture.h>
#include <gr/Rect.h>
#include <img/SurfaceFormat.h>
#include <string>

namespace gr {

/// A 2D texture with an optional mip chain, as the engine sees it whatever the back end; made by the
/// render context (Context::createTexture).
class Texture : public BaseTexture {
public:
    Texture() : BaseTexture(CLASSID_TEXTURE) {}

    /// Copies a width x height rectangle of pixels of `format` (or a whole compressed mip level) from
    /// `data`, rows `pitch` bytes apart, into mip `level` at (x, y).
    virtual void blt(int x, int y, const void* data, int pitch, int level, int width, int height,
                     const img::SurfaceFormat& format) = 0;
    /// Clears the pixels.
    virtual void clear() = 0;
    /// (0, 0, width(), height()).
    virtual Rect rect() const = 0;
    /// Reads the pixels back into CPU memory, where the back end can.
    virtual void getData(void** data, int* size) const = 0;
    /// The file the texture was loaded from, or empty.
    virtual std::string getName() const = 0;
    virtual void setName(const std::string& name) = 0;
    /// Makes draws sample the nearest texel (true) or filter between texels (false, the state of a new
    /// texture). A texture with mip levels keeps its filtering. The base does nothing.
    virtual void setNearestFiltering(bool) {}
};

} // namespace gr
