/*
 * Answers the context interface with no-ops, constants and a few stored values. What a caller
 * passes to setRenderState2D(), setViewport() or setShaderPath() lands in the three private
 * members and is read back by the matching getters. The other setters drop their argument, so the
 * getters paired with them keep returning constants. Scene brackets, clear, flush, time and camera
 * transforms are left to the derived class, as StubContext does for gr::Context.
 */
#pragma once

#include <gr/Context.h>
#include <gr/RenderState2D.h>
#include <string>

namespace gr::test {

/// The part of a test context that makes and draws nothing: the factories return null, the 2D drawing
/// and frame calls are ignored, and only the 2D state, viewport and shader path are kept. `Base` is
/// gr::Context or one of its platform contexts.
template <class Base>
class NullContext : public Base {
public:
    // Base is default-constructed, so it needs a constructor without arguments. The 2D state
    // starts with its own defaults.
    explicit NullContext(const Rect& viewport) : m_viewport(viewport) {}

    Shader* createShader(const std::string&, int) override { return nullptr; }
    Texture* createTexture(const std::string&) override { return nullptr; }
    Texture* createTexture(int, int, int, const img::SurfaceFormat&, int) override { return nullptr; }
    Texture* createCubeTexture(const std::string&) override { return nullptr; }
    Image* createImage(io::InputStream&, const std::string&) override { return nullptr; }
    // The flags are named through gr::Context because unqualified lookup does not search Base,
    // which depends on the template argument.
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

    // Hands out the stored object itself: a caller can change single fields in place, without
    // going through setRenderState2D().
    RenderState2D& getRenderState2D() override { return m_state; }
    const Rect& viewport() const override { return m_viewport; }
    img::SurfaceFormat SurfaceFormat() const override { return img::SurfaceFormat::B8G8R8; }
    // Derived on each call, so setViewport() changes the reported size at once; a viewport of (0,
    // 0, 320, 480) gives 320 by 480.
    int width() const override { return m_viewport.width(); }
    int height() const override { return m_viewport.height(); }
    bool customModelTransformEnabled() const override { return false; }
    Context::PlatformType platform() const override { return Context::gles2; }
    Context::OrientationType orientation() const override { return Context::ORIENTATION_0; }
    bool ready() const override { return true; }
    const std::string& shaderPath() const override { return m_shaderPath; }

    void setRenderState2D(const RenderState2D& state) override { m_state = state; }
    void setViewport(const Rect& rect) override { m_viewport = rect; }
    // The rectangle is not copied into m_state, whose clipRect keeps its earlier value.
    void setClipRect(const Rect&) override {}
    void setRenderTarget(Texture*) override {}
    void setWireframeEnabled(bool) override {}
    void setOrientation(Context::OrientationType) override {}
    void setCustomModelTransformEnabled(bool) override {}
    void setPerspectiveProjection(float, float, float, float) override {}
    void setOrthographicProjection() override {}
    void setShaderPath(const std::string& path) override { m_shaderPath = path; }
    // The new size is dropped too: width() and height() go on following the viewport.
    void reset(int, int) override {}

    void reloadShaders() override {}
    void present() override {}
    void capture(const std::string&) override {}
    void capture(io::OutputStream&, io::FileFormat) override {}
    // Hands back the caller's own pointer with the image untouched, so null in gives null out.
    lang::Ptr<Image> capture(lang::Ptr<Image> image) override { return image; }
    void flipWindingOrder() override {}

private:
    RenderState2D m_state;
    Rect m_viewport;
    std::string m_shaderPath;
};

} // namespace gr::test
