#pragma once

#include <gr/ContextObject.h>
#include <gr/Rect.h>
#include <img/SurfaceFormat.h>
#include <math/float2.h>
#include <math/float3.h>
#include <math/float4.h>

namespace gr {

class Context;
class Shader;
class Texture;

/// A 2D drawable picture that owns a texture; made by the render context (Context::createImage). Its
/// draws go through the context's 2D batcher.
class Image : public ContextObject {
public:
    Image() : ContextObject(CLASSID_IMAGE) {}

    /// Draws the sub-rectangle (srcX, srcY, srcWidth, srcHeight) of the image, in texels, as a
    /// screen-aligned quad at (x, y) of width x height pixels.
    virtual void draw(Context* context, float x, float y, int srcX, int srcY, int srcWidth, int srcHeight,
                      float width, float height) = 0;
    /// Draws a quad at (x, y) of width x height pixels with four explicit texture coordinates.
    virtual void draw(Context* context, float x, float y, float width, float height,
                      const math::float2* uv) = 0;
    /// Draws a quad of four given corners (top-left, top-right, bottom-left, bottom-right) with `shader`,
    /// or a built-in one when it is null.
    virtual void draw(Context* context, const math::float3* positions, const math::float2* uvs,
                      Shader* shader) = 0;
    /// As the previous, with four per-corner colours.
    virtual void draw(Context* context, const math::float3* positions, const math::float2* uvs,
                      const math::float4* colors, Shader* shader) = 0;
    /// As Texture::blt().
    virtual void blt(int x, int y, const void* data, int pitch, int level, int width, int height,
                     const img::SurfaceFormat& format) = 0;
    virtual void clear() = 0;
    /// Width in pixels.
    virtual int width() const = 0;
    /// Height in pixels.
    virtual int height() const = 0;
    virtual img::SurfaceFormat format() const = 0;
    virtual void getData(void** data, int* size) const = 0;
    /// The texture behind the image; null unless the back end overrides this.
    virtual Texture* getTexture() const;
    /// Whether every texel of `texels` (level 0, in texels of the texture from its top-left corner) has
    /// full alpha, as far as the image knows from the pixels given to blt(). The answer may be false for an
    /// opaque rectangle, never true for one with a translucent texel; it is false for an empty rectangle or
    /// one that leaves the texture. The base answers false.
    virtual bool opaque(const Rect& texels) const;
};

} // namespace gr
