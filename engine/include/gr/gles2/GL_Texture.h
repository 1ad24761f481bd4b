#pragma once

#include <GLES2/gl2.h>
#include <gr/Texture.h>
#include <gr/gles2/ShadowingSurfaceData.h>
#include <img/SurfaceFormat.h>
#include <lang/Ptr.h>
#include <cstdint>
#include <string>
#include <vector>

namespace gr {
class Context;
}

namespace gr::gles2 {

/// The OpenGL ES 2 texture: one 2D GL texture object with an optional mip chain; as a render target
/// also a framebuffer with a 16-bit depth buffer of its own.
///
/// The render context creates it (Context::createTexture) in a format the device can hold
/// (compatibleFormat()). Pixels reach it only through blt(); nothing can be read back. Block-compressed
/// pixels (DXT, PVRTC, ETC1) go to GL as they are where the device lists their extension, and are
/// decoded in software otherwise: a texture created with such a format then holds the decoded format
/// (format() says which), and blt() decodes what it is given.
///
/// While the context shadows its textures, every upload is also kept in CPU memory (shadows()) so that
/// the context can rebuild the texture after losing the GL context: deallocate(), then allocate() with
/// the creation parameters and a replay of the shadows with setRestoring(true).
///
/// Main thread only, with the GL context current; GL errors are logged, never thrown.
class GL_Texture : public Texture {
public:
    /// Usage bits that make a texture a render target; either does.
    static constexpr int RENDER_TARGET_USAGE = 8 | 16;

    /// What the texture was created with, for rebuilding it.
    struct CreationParameters {
        int width;
        int height;
        int mipLevels;
        img::SurfaceFormat format;
        int usage;
    };

    /// Creates the GL objects (allocate()). `mipLevels` counts the levels below the base level; level i
    /// is max(1, width >> i) by max(1, height >> i). `context` may be null (no shadowing); it is not
    /// owned, and a texture that outlives it no longer reaches it.
    /// @throws gr::GraphicsException as allocate() does; nothing of the texture is left in GL then.
    GL_Texture(Context* context, int width, int height, int mipLevels, const img::SurfaceFormat& format,
               int usage);
    /// deallocate(), then the shadows go.
    ~GL_Texture() override;

    /// Deletes the GL objects (deallocate()) and creates them anew for the texture's own format: the
    /// texture name with its levels (none for a block-compressed format, whose levels come from blt(), and
    /// none for a texture whose usage holds Context::USAGE_FROM_FILE: the loader's first blt() of each
    /// level creates it with its pixels, so that no level is allocated empty and then filled),
    /// filters, and, for a render target, the framebuffer and depth buffer, cleared to the colour
    /// (1, 0, 1, 0). The framebuffer bound before the call stays bound. `context` and `format` are not
    /// consulted.
    /// @throws gr::GraphicsException "Texture is too large: <w>x<h>, maximum supported size: <m>x<m>"
    ///         before any GL object is made; "Mipmapping is not supported with non power-of-two
    ///         textures" where the device lacks "GL_OES_texture_npot"; "Unsupported texture format:
    ///         <name>".
    void allocate(Context* context, int width, int height, int mipLevels, const img::SurfaceFormat& format,
                  int usage);
    /// Unbinds every texture from units 0 to 7 (the cache's units, at most the device's) and deletes the GL
    /// objects, without waiting for GL: the driver keeps them until the draws that use them are done. Unit 0
    /// is left active.
    void deallocate();

    int width() const override { return m_width; }
    int height() const override { return m_height; }
    /// The format the texture holds: the one it was created with, or the decoded format of a
    /// block-compressed one that the device cannot take.
    img::SurfaceFormat format() const override { return m_format; }
    Rect rect() const override { return Rect(m_width, m_height); }

    /// Uploads width x height pixels of `format` from `data` into mip `level` at (x, y). Rows are tightly
    /// packed; `pitch` is only recorded. A level not created yet (USAGE_FROM_FILE) is created with these
    /// pixels when they fill it in the texture's own format, else created empty first. A block-compressed
    /// `format` gives one whole level (x and y are ignored), handed to GL compressed where the device takes
    /// it, decoded into the texture's format otherwise.
    /// @throws gr::GraphicsException "Unsupported texture format: <name>" for a format without a GL form.
    void blt(int x, int y, const void* data, int pitch, int level, int width, int height,
             const img::SurfaceFormat& format) override;
    /// Does nothing.
    void clear() override;
    /// Always throws: lang::Exception "Texture readback is not supported by OpenGL ES".
    void getData(void** data, int* size) const override;
    std::string getName() const override { return m_name; }
    void setName(const std::string& name) override { m_name = name; }
    /// Sets both filters of a texture without mip levels to GL_NEAREST or back to GL_LINEAR, binding it to
    /// unit 0; no GL call when they are so already.
    void setNearestFiltering(bool nearest) override;
    /// Whether setNearestFiltering(true) holds.
    bool nearestFiltering() const { return m_nearest; }

    /// Accepts only LOCK_READ, and records the lock.
    /// @throws lang::Exception "Only LOCK_READ is supported when locking texture" for any other type.
    void lock(LockType type) override;
    void unlock() override;
    /// Whether lock() was called without a matching unlock(); it does not guard blt().
    bool isLocked() const { return m_locked; }

    /// The GL texture object; 0 while deallocated.
    GLuint textureName() const { return m_texture; }
    /// The render target's framebuffer object; 0 for other textures.
    GLuint framebufferName() const { return m_framebuffer; }
    /// The render target's depth renderbuffer; 0 for other textures.
    GLuint depthBufferName() const { return m_depthBuffer; }
    bool isRenderTarget() const { return (m_creation.usage & RENDER_TARGET_USAGE) != 0; }

    const CreationParameters& creationParameters() const { return m_creation; }
    /// The uploads recorded while the context shadows its textures, in order.
    const std::vector<lang::Ptr<ShadowingSurfaceData>>& shadows() const { return m_shadows; }
    /// While restoring, blt() records nothing.
    void setRestoring(bool restoring) { m_restoring = restoring; }
    bool isRestoring() const { return m_restoring; }

    /// The GL pixel transfer format and type of `surfaceFormat` (the format is also the internal
    /// format): R8G8B8 and B8G8R8 GL_RGB; A8R8G8B8 and A8B8G8R8 GL_RGBA; R5G6B5, R4G4B4A4 and R5G5B5A1
    /// the packed types; L8, A8L8, A8 luminance and alpha; the PVRTC, DXT and ETC1 types their
    /// compressed formats with type 0. Bytes are never swizzled.
    /// @throws gr::GraphicsException "Unsupported texture format: <name>" for any other format.
    static void getGLFormat(const img::SurfaceFormat& surfaceFormat, unsigned* type, unsigned* format);

    /// Whether the current device takes pixels of `format` as they are: every format of getGLFormat()
    /// that is not block-compressed, and a block-compressed one where its extension is listed.
    static bool isFormatSupported(const img::SurfaceFormat& format);

    /// The format that block-compressed pixels are decoded into: R5G6B5 for ETC1 and the RGB PVRTC
    /// types, A8B8G8R8 for DXT and the RGBA PVRTC types. Other formats are answered unchanged.
    static img::SurfaceFormat decodedFormat(const img::SurfaceFormat& format);

    /// The format a texture requested in `format` gets on the current device: R8G8B8 and X8R8G8B8 become
    /// B8G8R8, R5G5B5 becomes R5G6B5, A8R8G8B8, P4 and P8 become A8B8G8R8 (layouts GL reads), a
    /// block-compressed format the device cannot take becomes its decodedFormat(); every other format stays.
    static img::SurfaceFormat compatibleFormat(const img::SurfaceFormat& format);

private:
    bool isShadowing() const;
    /// Creates mip `level` empty, unless it exists.
    void createLevel(int level);
    /// Whether mip `level` awaits its creation by blt().
    bool levelPending(int level) const;

    GLuint m_texture = 0;
    GLuint m_framebuffer = 0;
    GLuint m_depthBuffer = 0;
    int m_width;
    int m_height;
    img::SurfaceFormat m_format;
    std::string m_name;
    bool m_locked = false;
    CreationParameters m_creation;
    std::vector<lang::Ptr<ShadowingSurfaceData>> m_shadows;
    bool m_restoring = false;
    bool m_nearest = false;
    std::uint32_t m_pendingLevels = 0; // bit i: mip level i is not created yet
};

} // namespace gr::gles2
