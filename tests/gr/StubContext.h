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
    StubContext() : NullContext(Rect{0, 0, 320, 480}) {}

    std::vector<std::string> calls;
    /// Called by createImage(stream, name) with the stream; its result is returned.
    std::function<Image*(io::InputStream&, const std::string&)> onCreateImage;
    /// Thrown by beginScene() when set.
    bool failBeginScene = false;

    using NullContext::createImage;
    Image* createImage(io::InputStream& stream, const std::string& name) override {
        return onCreateImage ? onCreateImage(stream, name) : nullptr;
    }

    float time() const override { return m_time; }
    const math::float3x4& customModelTransform() const override { return m_model; }
    const math::float4x4& projectionTransform() const override { return m_projection; }
    const math::float4x4& viewTransform() const override { return m_view; }
    const math::float2& getFovScaleBias() const override { return m_fov; }

    void setFovScaleBias(const math::float2& scaleBias) override { m_fov = scaleBias; }
    void setCustomModelTransform(const math::float3x4& transform) override { m_model = transform; }
    void setProjection(const math::float4x4& projection) override { m_projection = projection; }
    void setViewTransform(const math::float4x4& view) override { m_view = view; }
    void setTime(float seconds) override { m_time = seconds; }

    void beginScene() override {
        calls.push_back("beginScene");
        if (failBeginScene)
            throw GraphicsException(lang::Format("no scene"));
    }
    void endScene() override { calls.push_back("endScene"); }
    void clear(std::uint32_t, bool, bool, bool) override { calls.push_back("clear"); }
    void flush() override {}

    using Context::setTextureShadowingEnabled;

private:
    float m_time = 0.0f;
    math::float3x4 m_model;
    math::float4x4 m_projection;
    math::float4x4 m_view;
    math::float2 m_fov{1.0f, 0.0f};
};

} // namespace gr::test
