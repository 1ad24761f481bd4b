#pragma once
// A GL render context for shader and primitive tests: it holds the sort inputs and counts draws like the
// real one, counts flushes, and draws nothing of its own.

#include "gr/NullContext.h"

#include <gr/gles2/GL_Context.h>
#include <string>

namespace gr::test {

class TestGLContext : public NullContext<gles2::GL_Context> {
public:
    /// The number of flush() calls.
    int flushes = 0;

    RenderState2D& getRenderState2D() override { return m_state; }
    const Rect& viewport() const override { return m_viewport; }
    img::SurfaceFormat SurfaceFormat() const override { return img::SurfaceFormat::B8G8R8; }
    int width() const override { return m_viewport.width(); }
    int height() const override { return m_viewport.height(); }
    float time() const override { return 0.0f; }
    const math::float3x4& customModelTransform() const override { return m_model; }
    bool customModelTransformEnabled() const override { return false; }
    const math::float4x4& projectionTransform() const override { return m_identity; }
    const math::float4x4& viewTransform() const override { return m_identity; }
    const math::float2& getFovScaleBias() const override { return m_fov; }
    PlatformType platform() const override { return gles2; }
    OrientationType orientation() const override { return ORIENTATION_0; }
    bool ready() const override { return true; }
    const std::string& shaderPath() const override { return m_shaderPath; }

    void setRenderState2D(const RenderState2D& state) override { m_state = state; }
    void setViewport(const Rect& rect) override { m_viewport = rect; }
    void setClipRect(const Rect&) override {}
    void setRenderTarget(Texture*) override {}
    void setWireframeEnabled(bool) override {}
    void setOrientation(OrientationType) override {}
    void setFovScaleBias(const math::float2&) override {}
    void setCustomModelTransform(const math::float3x4&) override {}
    void setCustomModelTransformEnabled(bool) override {}
    void setPerspectiveProjection(float, float, float, float) override {}
    void setOrthographicProjection() override {}
    void setProjection(const math::float4x4&) override {}
    void setViewTransform(const math::float4x4&) override {}
    void setTime(float) override {}
    void setShaderPath(const std::string& path) override { m_shaderPath = path; }
    void reset(int, int) override {}

    void beginScene() override {}
    void endScene() override {}
    void reloadShaders() override {}
    void present() override {}
    void clear(std::uint32_t, bool, bool, bool) override {}
    void capture(const std::string&) override {}
    void capture(io::OutputStream&, io::FileFormat) override {}
    lang::Ptr<Image> capture(lang::Ptr<Image> image) override { return image; }
    void flipWindingOrder() override {}
    void flush() override { ++flushes; }

private:
    RenderState2D m_state;
    Rect m_viewport{0, 0, 64, 64};
    math::float3x4 m_model;
    math::float4x4 m_identity;
    math::float2 m_fov{1.0f, 0.0f};
    std::string m_shaderPath;
};

} // namespace gr::test
