#pragma once
// A GL render context for shader and primitive tests: it holds the sort inputs and counts draws like the
// real one, counts flushes, and draws nothing of its own.

#include "gr/NullContext.h"

#include <gr/gles2/GL_Context.h>
#include <string>

namespace gr::test {

class TestGLContext : public NullContext<gles2::GL_Context> {
public:
    TestGLContext() : NullContext(Rect{0, 0, 64, 64}) {}

    /// The number of flush() calls.
    int flushes = 0;

    float time() const override { return 0.0f; }
    const math::float3x4& customModelTransform() const override { return m_model; }
    const math::float4x4& projectionTransform() const override { return m_identity; }
    const math::float4x4& viewTransform() const override { return m_identity; }
    const math::float2& getFovScaleBias() const override { return m_fov; }

    void setFovScaleBias(const math::float2&) override {}
    void setCustomModelTransform(const math::float3x4&) override {}
    void setProjection(const math::float4x4&) override {}
    void setViewTransform(const math::float4x4&) override {}
    void setTime(float) override {}

    void beginScene() override {}
    void endScene() override {}
    void clear(std::uint32_t, bool, bool, bool) override {}
    void flush() override { ++flushes; }

private:
    math::float3x4 m_model;
    math::float4x4 m_identity;
    math::float2 m_fov{1.0f, 0.0f};
};

} // namespace gr::test
