#pragma once

#include <GLES2/gl2.h>
#include <gr/Context.h>
#include <gr/SortBuffer.h>
#include <gr/gles2/GL_Primitive.h>
#include <gr/gles2/GL_State.h>
#include <lang/Ptr.h>
#include <map>
#include <math/float2.h>
#include <math/float3x4.h>
#include <math/float4.h>
#include <math/float4x4.h>
#include <string>
#include <vector>

namespace gr::gles2 {

class GL_Shader;
class GL_Texture;

/// The OpenGL ES 2 render context: the render context interface turned into OpenGL ES 2 calls, made
/// through the process-wide GL state cache (GL_State::sm_current) wherever a cached setter exists.
///
/// It owns the shader cache (one shader per effect base name; later requests get clones), the pool of
/// dynamic primitives the 2D batcher draws with, the four built-in 2D shaders, the current 2D state, the
/// transforms, viewport and render target, and the present callback through which the shell shows a
/// finished frame. The screen is the framebuffer that was bound when the context was made (the window's
/// framebuffer 0, or the headless host's framebuffer object).
///
/// ```
/// gr::gles2::HeadlessGLHost host(320, 480);
/// lang::Ptr<gr::Context> context = gr::gles2::GL_createContext(320, 480, gr::Context::ORIENTATION_0, swap);
/// context->setShaderPath("data/shaders/gles2");
/// { gr::Context::RenderScene scene(context.get()); context->clear(0xFFFFFFFF, true, true, true); }
/// context->fillRect2D(0xFF0000FF, 10, 10, 100, 50, gr::Context::BLEND_AUTO);
/// context->present();
/// ```
///
/// It also holds the depth-sort inputs: shaders whose sort mode is not "none" copy the camera position,
/// the world transform and the bone matrices they are given into them, and a primitive drawn with such a
/// shader sorts its triangles with them; the last sorting shader to set them wins.
///
/// Main thread only, with its GL context current. GL errors are logged under "opengl", never thrown.
class GL_Context : public Context {
public:
    /// The function that shows a finished frame.
    using PresentCallback = void (*)();

    /// A context drawing into the currently bound framebuffer of `width` x `height` pixels. Sets front
    /// face GL_CW and the depth test, sends the default pass state to GL, installs the GL device and sets
    /// the viewport to the whole back buffer. `present` must not be null.
    GL_Context(int width, int height, OrientationType orientation, PresentCallback present);
    /// Drops the pending 2D batch without drawing it, then releases the built-in shaders, the capture
    /// image, the pooled primitives and the shader cache.
    ~GL_Context() override;

    // Factories.

    /// The shader of the effect file named after `name`'s base name in `name`'s folder. Without flag 4 the
    /// first request loads the file and shares the shader with the cache; later requests of the same base
    /// name get clones. Flag 4 loads a new shader and leaves the cache alone.
    /// @throws io::IOException, gr::GraphicsException from reading the effect.
    Shader* createShader(const std::string& name, int flags) override;
    /// @throws io::IOException and the image readers' exceptions.
    Texture* createTexture(const std::string& name) override;
    Texture* createTexture(int width, int height, int mipLevels, const img::SurfaceFormat& format,
                           int usage) override;
    /// @throws gr::GraphicsException "Cube textures not supported".
    Texture* createCubeTexture(const std::string& name) override;
    /// The image read from `stream`, or the pixels decodeImageAhead() decoded from that file, if any.
    /// @throws io::IOException and the image readers' exceptions.
    Image* createImage(io::InputStream& stream, const std::string& name) override;
    Image* createImage(int width, int height, int mipLevels, const img::SurfaceFormat& format,
                       UsageFlags usage) override;
    Primitive* createPrimitive(Primitive::PrimType type, const VertexFormat& format, int vertices,
                               int indices, UsageFlags usage) override;
    /// The first pooled primitive of the same format and type with at least the given counts; otherwise a
    /// new dynamic one, its counts rounded up to multiples of 32, added to the pool.
    Primitive* getDynamicPrimitive(Primitive::PrimType type, const VertexFormat& format, int vertices,
                                   int indices) override;

    // 2D drawing. Lines, rectangles and circles go to the batcher as quads in clip space; the other
    // shapes draw nothing.

    void begin2D() override {}
    void end2D() override {}
    /// A line `width` pixels wide (at least 1) as one quad.
    void drawLine2D(std::uint32_t color, int x0, int y0, int x1, int y1, int width) override;
    void drawLine2D(std::uint32_t, int*, int, int) override {}
    void drawCircle2D(std::uint32_t, int, int, int, int) override {}
    void fillTriangle2D(std::uint32_t, int, int, int, int, int, int) override {}
    void fillRect2D(std::uint32_t color, int x, int y, int width, int height, Blend blend) override;
    /// A circle as a fan of sixteen quads (32 triangles).
    void fillCircle2D(std::uint32_t color, int x, int y, int radius) override;
    void texturizeTriangle2D(Image*, const math::float4&, int, int, int, int, int, int) override {}
    void texturizeRect2D(Image*, const math::float4&, int, int, int, int) override {}
    void texturizeCircle2D(Image*, const math::float4&, int, int, int) override {}

    // State queries.

    RenderState2D& getRenderState2D() override { return m_renderState2D; }
    const Rect& viewport() const override { return m_viewport; }
    /// B8G8R8.
    img::SurfaceFormat SurfaceFormat() const override;
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    float time() const override { return m_time; }
    const math::float3x4& customModelTransform() const override { return m_customModelTransform; }
    bool customModelTransformEnabled() const override { return m_customModelTransformEnabled; }
    const math::float4x4& projectionTransform() const override { return m_projection; }
    const math::float4x4& viewTransform() const override { return m_view; }
    const math::float2& getFovScaleBias() const override { return m_fovScaleBias; }
    PlatformType platform() const override { return gles2; }
    OrientationType orientation() const override { return m_orientation; }
    bool ready() const override { return true; }
    const std::string& shaderPath() const override { return m_shaderPath; }

    // State changes.

    void setRenderState2D(const RenderState2D& state) override { m_renderState2D = state; }
    /// Flushes, stores the rectangle and sets the GL viewport (bottom-left origin).
    void setViewport(const Rect& rect) override;
    /// Flushes, switches the scissor test on and sets the GL scissor rectangle (bottom-left origin).
    void setClipRect(const Rect& rect) override;
    /// Flushes and binds the target's framebuffer, or the screen's for null; the viewport becomes the
    /// whole target. Switching between screen and texture mirrors the projection in y and flips the
    /// winding, so that pictures drawn into textures come out the right way up.
    void setRenderTarget(Texture* target) override;
    void setWireframeEnabled(bool) override {}
    void setOrientation(OrientationType orientation) override { m_orientation = orientation; }
    void setFovScaleBias(const math::float2& scaleBias) override { m_fovScaleBias = scaleBias; }
    void setCustomModelTransform(const math::float3x4& transform) override {
        m_customModelTransform = transform;
    }
    void setCustomModelTransformEnabled(bool enabled) override { m_customModelTransformEnabled = enabled; }
    void setPerspectiveProjection(float fov, float zNear, float zFar, float aspect) override;
    void setOrthographicProjection() override;
    /// Stores the projection, mirrored in y while a render target is set.
    void setProjection(const math::float4x4& projection) override;
    void setViewTransform(const math::float4x4& view) override { m_view = view; }
    void setTime(float seconds) override { m_time = seconds; }
    void setShaderPath(const std::string& path) override { m_shaderPath = path; }
    /// A new back-buffer size (exchanged for a sideways orientation); when it differs, the viewport
    /// becomes the whole back buffer.
    void reset(int width, int height) override;

    // Frames.

    void beginScene() override {}
    void endScene() override {}
    void reloadShaders() override {}
    /// Draws the pending 2D batch, then calls the present callback.
    void present() override;
    void clear(std::uint32_t color, bool clearColor, bool clearDepth, bool clearStencil) override;
    /// Writes the current target (screen or texture) to the file `fileName`, its format guessed from the
    /// name. The picture goes to "<fileName>.tmp" first and replaces `fileName` only once it is complete;
    /// a failed capture leaves an existing file as it was.
    /// @throws io::IOException from the writer, and "Failed to write <fileName> with errno <n> (<text>)".
    void capture(const std::string& fileName) override;
    /// Writes the current target to `stream` in `format`, top row first, opaque (alpha 255).
    /// @throws io::IOException from the stream and the writer.
    void capture(io::OutputStream& stream, io::FileFormat format) override;
    /// Copies the current target into `image` (a new B8G8R8 image when null), the right way up, and
    /// returns it; drawing continues on the screen afterwards.
    /// @throws lang::Exception "Wrong size capture target image" when `image` has another size.
    lang::Ptr<Image> capture(lang::Ptr<Image> image) override;
    /// Flushes and swaps the front-face winding between GL_CW and GL_CCW.
    void flipWindingOrder() override;
    void flush() override;

    // Lost contexts and saved GL states.

    /// While texture shadowing is on: unbinds every texture unit and deallocates every texture.
    void hibernateContext() override;
    /// While texture shadowing is on: reallocates every texture and replays its recorded uploads.
    void resumeContext() override;
    /// Saves a copy of the GL state cache under `name`, replacing an earlier one.
    void saveCachedState(const std::string& name) override;
    /// Makes the state saved under `name` the GL state cache; nothing when none is saved. No GL call.
    void restoreCachedState(const std::string& name) override;
    /// Makes a default GL_State the GL state cache. No GL call.
    void resetCachedState() override;

    // The OpenGL ES 2 context's own operations.

    /// The built-in shaders "2d-vertexcolor", "2d-vertexcolor-alpha", "2d-sprite" and "2d-sprite-alpha"
    /// of the shader path, made on first use and kept.
    /// @throws what createShader() throws.
    Shader* getPlainShader();
    Shader* getPlainAlphaShader();
    Shader* getSpriteShader();
    Shader* getSpriteAlphaShader();

    /// Removes every entry of `texture` from the list of shadowed textures.
    void removeTexture(Texture* texture);
    /// Whether the GL driver is a software rasteriser (llvmpipe and the like), which keeps textures in this
    /// process's memory: read from GL_RENDERER once, as the context was made. Only then does a new large
    /// texture level reserve its storage in the heap first (GL_Texture). False for a test double.
    bool rendersInSoftware() const { return m_rendersInSoftware; }
    /// Whether the current GL context lists the extension `name` as a whole word.
    static bool isExtensionSupported(const char* name);

    /// Queues the bundle image `fileName` for decoding on the one thread that decodes ahead, in the order
    /// the files were asked for, before any context may exist, so that a start can decode the images of its
    /// first frames while the GL driver loads and the first frame draws: the first createImage() of that
    /// file takes its pixels instead of reading the file, waiting for the decode when the thread is at it
    /// and making it at once when the thread has not reached it yet. A file that cannot be decoded ahead
    /// (missing, broken, with mip levels or compressed) is read by that load as any other. Any thread; a
    /// file already queued is not decoded twice.
    static void decodeImageAhead(const std::string& fileName);
    /// Drops the decodes that decodeImageAhead() queued and no load took, waiting for the one under way. A
    /// program calls it before it ends, so that no decode runs while the process tears down.
    static void dropDecodesAhead();

    /// The framebuffer that stands for the screen.
    GLuint screenFramebuffer() const { return m_screenFramebuffer; }
    /// Makes `framebuffer` the screen's framebuffer, for a shell whose window framebuffer changes or that
    /// draws a frame nobody looks at elsewhere; binds it at once while the screen is the render target.
    void setScreenFramebuffer(GLuint framebuffer);
    /// The current render target; null while drawing to the screen.
    Texture* renderTarget() const { return m_renderTarget; }
    /// The front-face winding, GL_CW or GL_CCW.
    GLenum windingOrder() const { return m_winding; }
    /// The pooled dynamic primitives, in creation order.
    const std::vector<lang::Ptr<GL_Primitive>>& dynamicPrimitives() const { return m_dynamicPrimitives; }
    /// The image that image captures draw through; null before the first one.
    Image* captureScratchImage() const { return m_captureImage.get(); }
    /// The GL states saved by saveCachedState(), by name.
    const std::map<std::string, GL_State>& savedStates() const { return m_savedStates; }

    /// The camera position of the sorts; (0, 0, 0, 0) until a sorting shader sets it.
    math::float4& sortCameraPosition() { return m_sortCameraPosition; }
    const math::float4& sortCameraPosition() const { return m_sortCameraPosition; }
    /// The world transform of the sorts; the identity until a sorting shader sets it.
    math::float4x4& sortWorldTransform() { return m_sortWorldTransform; }
    const math::float4x4& sortWorldTransform() const { return m_sortWorldTransform; }
    /// The bone matrices of the sorts; empty until a sorting shader sets them.
    std::vector<math::float4x4>& sortBones() { return m_sortBones; }
    const std::vector<math::float4x4>& sortBones() const { return m_sortBones; }
    /// The scratch memory every sort of the context's primitives reuses.
    SortBuffer& sortBuffer() { return m_sortBuffer; }

protected:
    /// For subclasses that replace the drawing (test doubles): no GL call is made, no device is
    /// installed, the size is 0 x 0 and there is no present callback.
    GL_Context();

private:
    Shader* builtInShader(lang::Ptr<Shader>& slot, const char* name);
    void applyViewport(const Rect& rect, bool scissor);
    int targetWidth() const;
    int targetHeight() const;
    void drawShape(Shader* shader, const math::float3* corners, int quads, std::uint32_t color);

    std::vector<math::float4x4> m_sortBones;
    math::float4x4 m_sortWorldTransform;
    math::float4 m_sortCameraPosition;
    SortBuffer m_sortBuffer;
    std::map<std::string, lang::Ptr<GL_Shader>> m_shaders;
    std::vector<lang::Ptr<GL_Primitive>> m_dynamicPrimitives;
    std::map<std::string, GL_State> m_savedStates;
    RenderState2D m_renderState2D;
    math::float4x4 m_projection;
    math::float4x4 m_view;
    math::float3x4 m_customModelTransform;
    bool m_customModelTransformEnabled = false;
    Rect m_viewport{-32000, -32000, 32000, 32000};
    int m_width = 0;
    int m_height = 0;
    GLenum m_winding = GL_CW;
    OrientationType m_orientation = ORIENTATION_0;
    Texture* m_renderTarget = nullptr;
    float m_time = 0.0f;
    math::float2 m_fovScaleBias{1.0f, 0.0f};
    std::string m_shaderPath;
    lang::Ptr<Shader> m_plainShader;
    lang::Ptr<Shader> m_plainAlphaShader;
    lang::Ptr<Shader> m_spriteShader;
    lang::Ptr<Shader> m_spriteAlphaShader;
    lang::Ptr<Image> m_captureImage;
    std::vector<GL_Texture*> m_textures;
    PresentCallback m_present = nullptr;
    GLuint m_screenFramebuffer = 0;
    bool m_rendersInSoftware = false;
};

/// A new OpenGL ES 2 context for a display of `width` x `height` pixels in `orientation`; the sideways
/// orientations exchange width and height. `present` must not be null.
GL_Context* GL_createContext(int width, int height, Context::OrientationType orientation,
                             GL_Context::PresentCallback present);

} // namespace gr::gles2
