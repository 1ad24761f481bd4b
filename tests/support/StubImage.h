#pragma once

#include <gr/Image.h>
#include <lang/Ptr.h>
#include <support/SizedTexture.h>

namespace support {

/// An image of a given size that draws and keeps nothing, over a texture of a given size or none: for code
/// that only asks an image its size and its texture's. Tests that watch draws or blits override those.
class StubImage : public gr::Image {
public:
    /// With a texture size of 0 the image has no texture.
    StubImage(int width, int height, int textureWidth = 0, int textureHeight = 0)
        : m_width(width), m_height(height),
          m_texture(textureWidth > 0 ? new SizedTexture(textureWidth, textureHeight) : nullptr) {}

    void draw(gr::Context*, float, float, int, int, int, int, float, float) override {}
    void draw(gr::Context*, float, float, float, float, const math::float2*) override {}
    void draw(gr::Context*, const math::float3*, const math::float2*, gr::Shader*) override {}
    void draw(gr::Context*, const math::float3*, const math::float2*, const math::float4*,
              gr::Shader*) override {}
    void blt(int, int, const void*, int, int, int, int, const img::SurfaceFormat&) override {}
    void clear() override {}
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    img::SurfaceFormat format() const override { return img::SurfaceFormat::A8B8G8R8; }
    void getData(void**, int*) const override {}
    gr::Texture* getTexture() const override { return m_texture.get(); }

private:
    int m_width;
    int m_height;
    lang::Ptr<SizedTexture> m_texture;
};

} // namespace support
