#pragma once

#include <gr/Image.h>
#include <gr/RenderState2D.h>
#include <gr/Shader.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <math/float2.h>
#include <math/float3.h>
#include <math/float4.h>
#include <vector>

namespace gr {

class Context;

/// Collects the 2D items of the render context (lines, filled quads, image quads) into one vertex list
/// and draws runs of compatible items with one dynamic primitive.
///
/// Items arrive in clip space. Consecutive items join the pending batch while they share the kind, shader,
/// image, the 2D state's clip rectangle, alpha factor, colour saturation and transform, and the use of
/// texture coordinates and colours; any difference, a full batch (VERTEX_CAPACITY), a context operation
/// that changes the GL state the batch depends on, or present() draws the pending batch first. Each
/// batch copies the context's 2D state when its first item arrives and is drawn with it.
///
/// A batch of image quads that each show their texels one to one on whole pixels (texelExact()) is drawn
/// with nearest filtering, which reads one texel per pixel where linear filtering reads four to the same
/// result; one other quad in the batch makes it linear. The filtering never splits a batch.
///
/// ```
/// gr::RenderBatcher* batcher = context->batcher();
/// batcher->render(gr::RenderBatcher::TYPE_IMAGE, shader, corners, uvs, nullptr, image);
/// batcher->render(gr::RenderBatcher::TYPE_IMAGE, shader, corners2, uvs2, nullptr, image); // same batch
/// context->present(); // one draw of 12 vertices
/// ```
///
/// The vertex lists keep their capacity between batches and the primitive comes from the context's
/// pool, so steady frames allocate nothing. Main thread only.
class RenderBatcher : public lang::Object {
public:
    /// The kind of a batch.
    enum Type {
        /// Two points per item, drawn as a line.
        TYPE_LINE = 0,
        /// Four corners per item without a texture (counted as nothing in the statistics).
        TYPE_FILL = 1,
        /// Four corners per item of an image; counted in the context's IMAGE_QUADS and IMAGE_BATCHES.
        TYPE_IMAGE = 2,
    };

    /// One quad item as drawables build it: the corners top-left, top-right, bottom-left, bottom-right in
    /// clip space, their texture coordinates and their colours (channels 0 to 255).
    struct Quad {
        math::float3 positions[4];
        math::float2 texCoords[4];
        math::float4 colors[4];
    };

    /// The most vertices one batch holds: 2048 quads of six vertices. An item that would pass it starts
    /// a new batch.
    static constexpr int VERTEX_CAPACITY = 6 * 2048;

    /// `context` owns the batcher and must outlive it.
    explicit RenderBatcher(Context* context);
    /// Drops the pending batch without drawing it.
    ~RenderBatcher() override;

    RenderBatcher(const RenderBatcher&) = delete;
    RenderBatcher& operator=(const RenderBatcher&) = delete;

    /// Adds one item, drawing the pending batch first when the item cannot join it. `positions` holds 2
    /// points for TYPE_LINE and 4 corners otherwise (top-left, top-right, bottom-left, bottom-right, drawn
    /// as the triangles 0-1-2 and 2-1-3); `texCoords` and `colors` (channels 0 to 255) are null or
    /// parallel to `positions`; `image` may be null. `shader` must not be null.
    /// @throws what flush() throws.
    void render(Type type, Shader* shader, const math::float3* positions, const math::float2* texCoords,
                const math::float4* colors, Image* image);

    /// render(type, shader, the quad's positions, texture coordinates and colours, image).
    void render(Type type, Shader* shader, const Quad& quad, Image* image) {
        render(type, shader, quad.positions, quad.texCoords, quad.colors, image);
    }

    /// Appends an item to the pending batch without any test; a first item starts the batch with its
    /// kind, shader, image and a copy of the context's 2D state. Callers keep the batch consistent (see
    /// render()).
    void add(Type type, Shader* shader, const math::float3* positions, const math::float2* texCoords,
             const math::float4* colors, Image* image);

    /// Draws the pending batch and empties it; nothing when no batch is pending or a flush is already
    /// running (the context calls back into the batcher while it draws). When drawing throws, the batch
    /// is dropped, batching stays usable and the exception propagates.
    /// @throws gr::GraphicsException and the shader's and primitive's exceptions.
    void flush();

    /// Empties the pending batch without drawing it.
    void reset();

    /// Whether a quad of `image` with these clip-space corners (top-left, top-right, bottom-left,
    /// bottom-right) and texture coordinates shows each texel on one whole pixel: the context's view and
    /// projection and the 2D state's transform are the identity, the corners fall on whole pixels of the
    /// viewport and on whole texels of the image's texture, upright and unmirrored, one texel per pixel.
    /// Each pixel centre then lies on a texel centre of the quad's own texel rectangle. False without an
    /// image, texture or texture coordinates.
    bool texelExact(const math::float3* positions, const math::float2* texCoords, const Image* image) const;

    /// The pending batch's image, or null.
    Image* getImage() const { return m_image.get(); }
    /// The pending batch's shader, or null.
    Shader* getShader() const { return m_shader.get(); }
    /// The pending batch's kind; meaningful while pending() is true.
    Type type() const { return m_type; }
    /// Whether the pending batch is drawn with nearest filtering: each of its quads is texelExact().
    bool nearest() const { return m_nearest; }
    /// Whether a batch is pending.
    bool pending() const { return !m_positions.empty(); }
    /// The pending batch's vertices.
    int vertexCount() const { return static_cast<int>(m_positions.size()); }
    /// The 2D state the pending batch copied.
    const RenderState2D& state() const { return m_state; }
    const std::vector<math::float3>& positions() const { return m_positions; }
    const std::vector<math::float2>& texCoords() const { return m_texCoords; }
    const std::vector<math::float4>& colors() const { return m_colors; }

private:
    bool joins(Type type, Shader* shader, const math::float2* texCoords, const math::float4* colors,
               Image* image) const;
    void draw();
    void clear();

    RenderState2D m_state;
    Type m_type = TYPE_IMAGE;
    bool m_nearest = false;
    Context* m_context;
    lang::Ptr<Image> m_image;
    lang::Ptr<Shader> m_shader;
    std::vector<math::float3> m_positions;
    std::vector<math::float2> m_texCoords;
    std::vector<math::float4> m_colors;
    bool m_flushAllowed = true;
};

} // namespace gr
