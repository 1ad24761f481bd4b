// The scene benchmarks' render context: it keeps the transforms it is given and draws nothing.
#pragma once

#include "../../tests/gr/NullContext.h"

#include <cstdint>
#include <gr/Context.h>

namespace bench {

/// A 1024 × 768 context that keeps the transforms it is given and draws nothing.
class BlankContext : public gr::test::NullContext<gr::Context> {
public:
    BlankContext() : NullContext(gr::Rect(1024, 768)) {}

    float time() const override { return 0; }
    const math::float3x4& customModelTransform() const override { return m_model; }
    const math::float4x4& projectionTransform() const override { return m_projection; }
    const math::float4x4& viewTransform() const override { return m_view; }
    const math::float2& getFovScaleBias() const override { return m_fov; }
    void setFovScaleBias(const math::float2& scaleBias) override { m_fov = scaleBias; }
    void setCustomModelTransform(const math::float3x4& transform) override { m_model = transform; }
    void setProjection(const math::float4x4& projection) override { m_projection = projection; }
    void setViewTransform(const math::float4x4& view) override { m_view = view; }
    void setTime(float) override {}
    void beginScene() override {}
    void endScene() override {}
    void clear(std::uint32_t, bool, bool, bool) override {}
    void flush() override {}

private:
    math::float3x4 m_model;
    math::float4x4 m_projection;
    math::float4x4 m_view;
    math::float2 m_fov;
};

} // namespace bench
