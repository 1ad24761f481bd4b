#pragma once

#include <cstdint>
#include <gr/Image.h>
#include <gr/Primitive.h>
#include <gr/Rect.h>
#include <gr/RenderBatcher.h>
#include <gr/RenderState2D.h>
#include <gr/Texture.h>
#include <gr/VertexFormat.h>
#include <gr/dev/Device.h>
#include <img/SurfaceFormat.h>
#include <io/FileFormat.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <math/float2.h>
#include <math/float3x4.h>
#include <math/float4.h>
#include <math/float4x4.h>
#include <string>

namespace io {
class InputStream;
class OutputStream;
} // namespace io

namespace gr {

class Shader;

/// The names of the platforms, indexed by Context::PlatformType: "gles1", "gles2", "gl1", "gl2", "dx11",
/// "xna".
extern const char* const PLATFORM_NAME[6];

/// The one object through which the engine draws: factories for the GPU objects, immediate 2D drawing,
/// the current 2D state, viewport, clip rectangle and render target, orientation and transforms, the
/// context's clock and shader folder, scene begin and end, clear, present and screen capture.
///
/// Abstract: a back end implements every pure operation. Callers hold a plain Context* and keep the
/// objects the factories return in a lang::Ptr. The context and everything it creates belong to the main
/// thread; nothing here locks.
///
/// A frame, as the application drives it:
///
/// ```
/// { gr::Context::RenderScene scene(context); context->clear(0xFFFFFFFF, true, true, true); }
/// context->setRenderState2D(gr::RenderState2D());
/// // ... the scene's draw calls ...
/// context->present();
/// ```
class Context : public lang::Object {
public:
    /// Graphics interfaces; the value indexes PLATFORM_NAME.
    enum PlatformType { gles1 = 0, gles2 = 1, gl1 = 2, gl2 = 3, dx11 = 4, xna = 5 };

    /// The display turned by 0, 90, 180 or 270 degrees. Wherever a pixel size comes with an orientation,
    /// width and height are exchanged for the sideways ones (see isSideways()).
    enum OrientationType { ORIENTATION_0 = 0, ORIENTATION_90 = 1, ORIENTATION_180 = 2, ORIENTATION_270 = 3 };

    /// Blending of fillRect2D().
    enum Blend {
        /// Blend only when the fill colour's alpha or the 2D alpha factor is not full.
        BLEND_AUTO = 0,
        /// Always blend.
        BLEND_ALWAYS = 1,
        /// Never blend; so does any other value.
        BLEND_NEVER = 2,
    };

    /// Bits describing how a GPU object is used, given at creation.
    enum UsageFlags {
        USAGE_DEFAULT = 0,
        /// Contents loaded from a file.
        USAGE_FROM_FILE = 2,
        /// A primitive refilled every frame.
        USAGE_DYNAMIC = 4,
        /// A render target.
        USAGE_RENDER_TARGET = 8,
    };

    /// Usage counters that the implementation and its GPU objects add to; all 0 at construction.
    struct Statistics {
        /// The counters by index; 0 and 1 count nothing.
        enum Counter {
            VERTICES = 2,      ///< vertices submitted in draw calls
            TRIANGLES = 3,     ///< triangles submitted in draw calls
            DRAW_CALLS = 4,    ///< draw calls
            IMAGE_QUADS = 5,   ///< image quads handed to the 2D batcher
            IMAGE_BATCHES = 6, ///< image batches drawn
            TEXTURE_BYTES = 7, ///< bytes of texture memory created
            TEXTURES = 8,      ///< textures created
            IMAGE_BYTES = 9,   ///< bytes of image memory created
            IMAGES = 10,       ///< images created
            COUNTER_COUNT = 11,
        };

        std::int32_t counters[COUNTER_COUNT] = {};

        /// Adds `amount` to a counter. A counter that passes 2^31 - 1 wraps around to negative values.
        void add(Counter counter, int amount) {
            counters[counter] = static_cast<std::int32_t>(static_cast<std::uint32_t>(counters[counter]) +
                                                          static_cast<std::uint32_t>(amount));
        }
        std::int32_t operator[](Counter counter) const { return counters[counter]; }
    };

    /// Brackets a scene: the constructor keeps a reference to the context and calls beginScene(); the
    /// destructor calls endScene(), also when the scope is left by an exception, then drops the reference.
    /// When beginScene() throws, the reference is dropped and the exception propagates. endScene() runs
    /// inside a destructor here, so an implementation must not let it throw.
    class RenderScene {
    public:
        /// `context` must not be null.
        explicit RenderScene(Context* context);
        ~RenderScene();

        RenderScene(const RenderScene&) = delete;
        RenderScene& operator=(const RenderScene&) = delete;

    private:
        lang::Ptr<Context> m_context;
    };

    /// Counters 0, the 2D batcher made for this context, no device, texture shadowing off.
    Context();
    /// Drops the device and the batcher, then cuts the tie of every GPU object still bound to the context
    /// (see ContextObject::context()).
    ~Context() override;

    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // Factories. Failures (unreadable files, formats without a reader, effect errors) pass through as the
    // readers' and the effect parser's exceptions.

    /// A shader made from the effect file named after `name`'s base name.
    virtual Shader* createShader(const std::string& name, int flags) = 0;
    /// A texture read from the bundle file `name`, all mip levels.
    virtual Texture* createTexture(const std::string& name) = 0;
    /// An empty texture in a format the device can hold.
    virtual Texture* createTexture(int width, int height, int mipLevels, const img::SurfaceFormat& format,
                                   int usage) = 0;
    virtual Texture* createCubeTexture(const std::string& name) = 0;
    /// An image decoded from `stream`; `name` picks the decoder. The caller keeps the stream.
    virtual Image* createImage(io::InputStream& stream, const std::string& name) = 0;
    /// An empty image.
    virtual Image* createImage(int width, int height, int mipLevels, const img::SurfaceFormat& format,
                               UsageFlags usage) = 0;
    virtual Primitive* createPrimitive(Primitive::PrimType type, const VertexFormat& format, int vertices,
                                       int indices, UsageFlags usage) = 0;
    /// A primitive of at least the given counts that the context keeps in a pool and hands out again:
    /// fill and draw it within one use.
    virtual Primitive* getDynamicPrimitive(Primitive::PrimType type, const VertexFormat& format, int vertices,
                                           int indices) = 0;

    // Immediate 2D drawing. Colours are 0xAARRGGBB; coordinates are viewport pixels.

    virtual void begin2D() = 0;
    virtual void end2D() = 0;
    virtual void drawLine2D(std::uint32_t color, int x0, int y0, int x1, int y1, int width) = 0;
    /// A polyline of `count` points, x and y interleaved.
    virtual void drawLine2D(std::uint32_t color, int* points, int count, int width) = 0;
    virtual void drawCircle2D(std::uint32_t color, int x, int y, int radius, int width) = 0;
    virtual void fillTriangle2D(std::uint32_t color, int x0, int y0, int x1, int y1, int x2, int y2) = 0;
    virtual void fillRect2D(std::uint32_t color, int x, int y, int width, int height, Blend blend) = 0;
    virtual void fillCircle2D(std::uint32_t color, int x, int y, int radius) = 0;
    virtual void texturizeTriangle2D(Image* image, const math::float4& uv, int x0, int y0, int x1, int y1,
                                     int x2, int y2) = 0;
    virtual void texturizeRect2D(Image* image, const math::float4& uv, int x, int y, int width,
                                 int height) = 0;
    virtual void texturizeCircle2D(Image* image, const math::float4& uv, int x, int y, int radius) = 0;

    // State queries.

    /// The current 2D state, modifiable in place.
    virtual RenderState2D& getRenderState2D() = 0;
    /// The last rectangle given to setViewport().
    virtual const Rect& viewport() const = 0;
    /// The back buffer's pixel format.
    virtual img::SurfaceFormat SurfaceFormat() const = 0;
    /// Back-buffer width in pixels, after the orientation exchange.
    virtual int width() const = 0;
    /// Back-buffer height in pixels, after the orientation exchange.
    virtual int height() const = 0;
    /// The last value given to setTime().
    virtual float time() const = 0;
    virtual const math::float3x4& customModelTransform() const = 0;
    virtual bool customModelTransformEnabled() const = 0;
    virtual const math::float4x4& projectionTransform() const = 0;
    virtual const math::float4x4& viewTransform() const = 0;
    virtual const math::float2& getFovScaleBias() const = 0;
    virtual PlatformType platform() const = 0;
    virtual OrientationType orientation() const = 0;
    virtual bool ready() const = 0;
    /// The folder of the effect files: a folder of the bundle, or of the file system when it starts with "/".
    virtual const std::string& shaderPath() const = 0;

    // State changes. Those that a pending 2D batch depends on flush it first.

    /// Copies the whole record; no flush.
    virtual void setRenderState2D(const RenderState2D& state) = 0;
    virtual void setViewport(const Rect& rect) = 0;
    virtual void setClipRect(const Rect& rect) = 0;
    /// Draws into `target`, or into the screen when it is null. The caller keeps the target alive while it
    /// is set.
    virtual void setRenderTarget(Texture* target) = 0;
    virtual void setWireframeEnabled(bool enabled) = 0;
    /// Stores the orientation; size and viewport stay.
    virtual void setOrientation(OrientationType orientation) = 0;
    virtual void setFovScaleBias(const math::float2& scaleBias) = 0;
    virtual void setCustomModelTransform(const math::float3x4& transform) = 0;
    virtual void setCustomModelTransformEnabled(bool enabled) = 0;
    /// setProjection() of math::float4x4::setPerspectiveProjection() with the same arguments.
    virtual void setPerspectiveProjection(float fov, float zNear, float zFar, float aspect) = 0;
    /// setProjection() of the identity.
    virtual void setOrthographicProjection() = 0;
    virtual void setProjection(const math::float4x4& projection) = 0;
    virtual void setViewTransform(const math::float4x4& view) = 0;
    virtual void setTime(float seconds) = 0;
    virtual void setShaderPath(const std::string& path) = 0;
    /// A new back-buffer size, exchanged for a sideways orientation.
    virtual void reset(int width, int height) = 0;

    // Frames.

    virtual void beginScene() = 0;
    virtual void endScene() = 0;
    virtual void reloadShaders() = 0;
    /// Draws the pending 2D batch and shows the frame.
    virtual void present() = 0;
    /// Clears the chosen buffers within the 2D clip rectangle; `color` is 0xAARRGGBB.
    virtual void clear(std::uint32_t color, bool clearColor, bool clearDepth, bool clearStencil) = 0;
    /// Writes the screen to a file.
    virtual void capture(const std::string& fileName) = 0;
    /// Writes the screen to a stream in `format`.
    virtual void capture(io::OutputStream& stream, io::FileFormat format) = 0;
    /// Copies the screen into an image (`image`, or a new one when it is null) and returns it.
    virtual lang::Ptr<Image> capture(lang::Ptr<Image> image) = 0;
    virtual void flipWindingOrder() = 0;
    /// Draws the pending 2D batch.
    virtual void flush() = 0;

    // Lost and restored GPU contexts; by default they do nothing.

    virtual void hibernateContext();
    virtual void resumeContext();
    virtual void saveCachedState(const std::string& name);
    virtual void restoreCachedState(const std::string& name);
    virtual void resetCachedState();
    /// The back buffer as a texture; null by default.
    virtual Texture* getBackbuffer() const;

    /// The PLATFORM_NAME entry, or "" for a value outside the table.
    static const char* getString(PlatformType platform);
    /// getString(platform()).
    const char* platformString() const;

    /// True for the sideways orientations, 90 and 270 degrees.
    static bool isSideways(OrientationType orientation) {
        return orientation == ORIENTATION_90 || orientation == ORIENTATION_270;
    }

    /// Whether fillRect2D() of `color` (0xAARRGGBB) blends under `blend` when the 2D alpha factor is
    /// `alphaFactor`.
    static bool isBlended(Blend blend, std::uint32_t color, float alphaFactor);

    bool isTextureShadowingEnabled() const { return m_textureShadowing; }

    /// createImage() of the bundle file `name`; the file is closed when the call returns, also when
    /// createImage() throws.
    /// @throws io::IOException when the file cannot be opened or read.
    Image* createImagefromBundle(const std::string& name);

    Statistics& statistics() { return m_statistics; }
    const Statistics& statistics() const { return m_statistics; }

    /// The number of frames presented so far: caches that keep what the current frame draws (the label
    /// cache of the system fonts) tell frames apart by it.
    int presentedFrames() const { return m_presentedFrames; }

    /// The one 2D batcher that every 2D draw of the context ends in.
    RenderBatcher* batcher() const { return m_batcher.get(); }
    /// The low-level drawing device; null until the implementation installs one.
    dev::Device* device() const { return m_device.get(); }

protected:
    void setTextureShadowingEnabled(bool enabled) { m_textureShadowing = enabled; }
    void setDevice(dev::Device* device) { m_device = device; }
    /// Implementations call this from present().
    void countPresentedFrame() { ++m_presentedFrames; }

private:
    friend class ContextObject;

    Statistics m_statistics;
    ContextObject* m_boundObjects = nullptr; ///< the objects bound to the context, newest first
    lang::Ptr<RenderBatcher> m_batcher;
    lang::Ptr<dev::Device> m_device;
    bool m_textureShadowing = false;
    int m_presentedFrames = 0;
};

} // namespace gr
