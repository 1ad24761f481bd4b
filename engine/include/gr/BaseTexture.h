#pragma once

#include <gr/ContextObject.h>
#include <img/SurfaceFormat.h>

namespace gr {

/// What every texture answers: its size and pixel format.
class BaseTexture : public ContextObject {
public:
    explicit BaseTexture(ClassId classId) : ContextObject(classId) {}

    /// Width in pixels.
    virtual int width() const = 0;
    /// Height in pixels.
    virtual int height() const = 0;
    /// The pixel format the texture holds.
    virtual img::SurfaceFormat format() const = 0;
};

} // namespace gr
