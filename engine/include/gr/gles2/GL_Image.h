#pragma once

#include <gr/Image.h>
#include <gr/Texture.h>
#include <img/SurfaceFormat.h>
#include <lang/Ptr.h>
#include <vector>

namespace gr::gles2 {

class GL_Context;

/// The OpenGL ES 2 image: a 2D picture backed by one texture, drawn as textured quads through the
/// context's 2D batcher.
///
/// Each draw turns its request into four corners in clip space (through the context's 2D state and
/// viewport), drops quads that lie wholly outside the clip square, and hands the rest to the batcher as
/// image quads, where consecutive quads of the same image, shader and state share one draw call. The
/// shader is the context's "2d-sprite-alpha" when the texture's format has alpha or the 2D alpha factor
/// is below 1, else "2d-sprite".
///
/// The image notes which blocks of OPACITY_BLOCK x OPACITY_BLOCK texels of level 0 hold only opaque
/// texels as blt() hands it their pixels, so that drawables can draw opaque parts without blending (see
/// opaque()). A blt that covers part of a block makes the block count as translucent.
///
/// ```
/// lang::Ptr<gr::Image> sheet = context->createImagefromBundle("data/sheet.png");
/// sheet->draw(context, 10.0f, 20.0f, 0, 0, 32, 32, 32.0f, 32.0f); // the sheet's first 32 x 32 cell
/// ```
///
/// Main thread only.
class GL_Image : public Image {
public:
    /// The side, in texels, of the blocks whose opacity the image keeps.
    static constexpr int OPACITY_BLOCK = 4;

    /// An image of `width` x `height` pixels whose texture comes from the context's createTexture(). An
    /// image that outlives its context draws nothing.
    /// @throws what the texture's creation throws; no image is made then.
    GL_Image(GL_Context* context, int width, int height, int mipLevels, const img::SurfaceFormat& format,
             int usage);
    /// Draws the batcher's pending quads first when they are this image's (and the context still lives).
    ~GL_Image() override;

    /// A `width` x `height` quad at (x, y) showing the source rectangle of srcWidth x srcHeight texels at
    /// (srcX, srcY), through the full 2D transform.
    void draw(Context* context, float x, float y, int srcX, int srcY, int srcWidth, int srcHeight,
              float width, float height) override;
    /// A `width` x `height` quad at (x, y) with four given texture coordinates; with the 2D state's
    /// `pretransformed` set the corners are taken as clip coordinates and not culled.
    void draw(Context* context, float x, float y, float width, float height, const math::float2* uv) override;
    /// Four given corners in viewport pixels (only mapped to clip space), with `shader` or a built-in one.
    void draw(Context* context, const math::float3* positions, const math::float2* uvs,
              Shader* shader) override;
    /// As the previous, with four per-corner colours (channels 0 to 255; may be null).
    void draw(Context* context, const math::float3* positions, const math::float2* uvs,
              const math::float4* colors, Shader* shader) override;

    void blt(int x, int y, const void* data, int pitch, int level, int width, int height,
             const img::SurfaceFormat& format) override;
    /// Does nothing.
    void clear() override {}
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    img::SurfaceFormat format() const override;
    /// Always throws, as the texture does.
    void getData(void** data, int* size) const override;
    void lock(LockType type) override;
    void unlock() override;
    Texture* getTexture() const override { return m_texture.get(); }
    /// True when every block of OPACITY_BLOCK texels that `texels` touches was last written whole by a blt
    /// of level 0 whose texels there all have full alpha (any texel of a format without alpha).
    bool opaque(const Rect& texels) const override;

private:
    void corners(float x, float y, float width, float height, math::float3* out) const;
    void noteOpacity(int x, int y, const void* data, int pitch, int width, int height,
                     const img::SurfaceFormat& format);
    Shader* chooseShader() const;
    void submit(Shader* shader, const math::float3* positions, const math::float2* uvs,
                const math::float4* colors);

    GL_Context* glContext() const;

    lang::Ptr<Texture> m_texture;
    int m_width;
    int m_height;
    /// One flag per block of OPACITY_BLOCK texels, row by row: whether all its texels are opaque.
    std::vector<bool> m_opaqueBlocks;
    int m_blockColumns = 0;
    int m_blockRows = 0;
};

} // namespace gr::gles2
