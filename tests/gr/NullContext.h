#pragma once

#include <gr/Context.h>
#include <string>

namespace gr::test {

/// The part of a test context that makes and draws nothing: the factories return null and the 2D drawing
/// calls are ignored. `Base` is gr::Context or one of its platform contexts.
template <class Base>
class NullContext : public Base {
public:
    Shader* createShader(const std::string&, int) override { return nullptr; }
    Texture* createTexture(const std::string&) override { return nullptr; }
    Texture* createTexture(int, int, int, const img::SurfaceFormat&, int) override { return nullptr; }
    Texture* createCubeTexture(const std::string&) override { return nullptr; }
    Image* createImage(io::InputStream&, const std::string&) override { return nullptr; }
    Image* createImage(int, int, int, const img::SurfaceFormat&, Context::UsageFlags) override {
        return nullptr;
    }
    Primitive* createPrimitive(Primitive::PrimType, const VertexFormat&, int, int,
                               Context::UsageFlags) override {
        return nullptr;
    }
    Primitive* getDynamicPrimitive(Primitive::PrimType, const VertexFormat&, int, int) override {
        return nullptr;
    }

    void begin2D() override {}
    void end2D() override {}
    void drawLine2D(std::uint32_t, int, int, int, int, int) override {}
    void drawLine2D(std::uint32_t, int*, int, int) override {}
    void drawCircle2D(std::uint32_t, int, int, int, int) override {}
    void fillTriangle2D(std::uint32_t, int, int, int, int, int, int) override {}
    void fillRect2D(std::uint32_t, int, int, int, int, Context::Blend) override {}
    void fillCircle2D(std::uint32_t, int, int, int) override {}
    void texturizeTriangle2D(Image*, const math::float4&, int, int, int, int, int, int) override {}
    void texturizeRect2D(Image*, const math::float4&, int, int, int, int) override {}
    void texturizeCircle2D(Image*, const math::float4&, int, int, int) override {}
};

} // namespace gr::test
