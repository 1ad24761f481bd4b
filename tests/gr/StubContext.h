#pragma once

#include "gr/NullContext.h"

#include <functional>
#include <gr/Context.h>
#include <gr/GraphicsException.h>
#include <gr/RenderState2D.h>
#include <string>
#include <vector>

namespace gr::test {

/// A render context that draws nothing: every operation of the interface is implemented, the state is
/// stored, and scene brackets and image loads are recorded so that tests can see the base class's
/// portable logic at work.
class StubContext : public NullContext<Context> {
public:
    std::vector<std::string> calls;
    /// Called by createImage(stream, name) with the stream; its result is returned.
    std::function<Image*(io::InputStream&, const std::string&)> onCreateImage;
    /// Thrown by beginScene() when set.
    bool failBeginScene = false;

    using NullContext::createImage;
    Image* createImage(io::InputStream& stream, const std::string& name) override {
        return onCreateImage ? onCreateImage(stream, name) : nullptr;
    }
    RenderState2D& getRenderState2D() override { return m_state; }
    const Rect& viewport() const override { return m_viewport; }
    img::SurfaceFormat SurfaceFormat() const override { return img::SurfaceFormat::B8G8R8; }
    int width() const override { return m_viewport.width(); }
    int height() const override { return m_viewport.height(); }
    float time() const override { return m_time; }
    const math::float3x4& customModelTransform() const override { return m_model; }
    bool customModelTransformEnabled() const override { return false; }
    const math::float4x4& projectionTransform() const override { return m_projection; }
    const math::float4x4& viewTransform() const override { return m_view; }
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
    void setFovScaleBias(const math::float2& scaleBias) override { m_fov = scaleBias; }
    void setCustomModelTransform(const math::float3x4& transform) override { m_model = transform; }
    void setCustomModelTransformEnabled(bool) override {}
    void setPerspectiveProjection(float, float, float, float) override {}
    void setOrthographicProjection() override {}
    void setProjection(const math::float4x4& projection) override { m_projection = projection; }
    void setViewTransform(const math::float4x4& view) override { m_view = view; }
    void setTime(float seconds) override { m_time = seconds; }
    void setShaderPath(const std::string& path) override { m_shaderPath = path; }
    void reset(int, int) override {}

    void beginScene() override {
        calls.push_back("beginScene");
        if (failBeginScene)
            throw GraphicsException(lang::Format("no scene"));
    }
    void endScene() override { calls.push_back("endScene"); }
    void reloadShaders() override {}
    void present() override {}
    void clear(std::uint32_t, bool, bool, bool) override { calls.push_back("clear"); }
    void capture(const std::string&) override {}
    void capture(io::OutputStream&, io::FileFormat) override {}
    lang::Ptr<Image> capture(lang::Ptr<Image> image) override { return image; }
    void flipWindingOrder() override {}
    void flush() override {}

    using Context::setTextureShadowingEnabled;

private:
    RenderState2D m_state;
    Rect m_viewport{0, 0, 320, 480};
    float m_time = 0.0f;
    math::float3x4 m_model;
    math::float4x4 m_projection;
    math::float4x4 m_view;
    math::float2 m_fov{1.0f, 0.0f};
    std::string m_shaderPath;
};

} // namespace gr::test
