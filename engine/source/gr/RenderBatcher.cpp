/*
 * Gathers consecutive 2D lines and quads that share shader, image and render state, and draws them
 * as one primitive. Control enters at render, which flushes the pending batch if the new item
 * cannot join it, settles the texture filter and lets add append the vertices. A flush runs draw
 * and then empties the batch, even when draw throws, while reset empties it without drawing. The
 * render state is captured when a batch starts, but view and projection transforms are read from
 * the context during draw, so a pending batch takes the values in force at that moment.
 */
#include <cmath>
#include <gr/Context.h>
#include <gr/ContextObject.h>
#include <gr/GraphicsException.h>
#include <gr/Primitive.h>
#include <gr/RenderBatcher.h>
#include <gr/Texture.h>
#include <gr/VertexFormat.h>
#include <lang/Format.h>
#include <math/float4x4.h>
#include <utility>

namespace gr {

namespace {

// Two triangles sharing the edge 1-2.
constexpr int QUAD_ORDER[6] = {0, 1, 2, 2, 1, 3};

// How far from a whole pixel or texel a mapped corner may lie and still count as on it: far below the
// rasteriser's sub-pixel precision, above the rounding of the clip-space mapping.
constexpr float WHOLE_TOLERANCE = 1.0f / 1024.0f;

// NaN and infinity fail the comparison and so count as not whole. 200.0005 passes, 200.25 does
// not.
bool whole(float value) {
    return std::fabs(value - std::nearbyint(value)) <= WHOLE_TOLERANCE;
}

bool same(float a, float b) {
    return std::fabs(a - b) <= WHOLE_TOLERANCE;
}

// A line's two items are stored as given, while a quad's corners a, b, c, d become the six
// vertices a, b, c, c, b, d, so no index buffer is needed. The source array must hold four items
// for every type but TYPE_LINE.
template <class T>
void append(std::vector<T>& list, const T* items, RenderBatcher::Type type) {
    const std::size_t first = list.size();
    if (type == RenderBatcher::TYPE_LINE) {
        list.resize(first + 2);
        list[first] = items[0];
        list[first + 1] = items[1];
        return;
    }
    list.resize(first + 6);
    T* out = list.data() + first;
    for (int corner : QUAD_ORDER)
        *out++ = items[corner];
}

} // namespace

RenderBatcher::RenderBatcher(Context* context) : m_context(context) {}

RenderBatcher::~RenderBatcher() = default;

// Only the state fields that draw uses are compared; a different pivot, for instance, does not
// split the batch. Colours and texture coordinates must be given for all items or for none,
// because draw passes one vertex count for every stream and a shorter list would be read past its
// end. The capacity test counts expanded vertices, 6 for a quad, and allows an exact fit.
bool RenderBatcher::joins(Type type, Shader* shader, const math::float2* texCoords,
                          const math::float4* colors, Image* image) const {
    const RenderState2D& current = m_context->getRenderState2D();
    const int incoming = type == TYPE_LINE ? 2 : 6;
    return image == m_image.get() && shader == m_shader.get() && type == m_type &&
           current.clipRect == m_state.clipRect && current.alphaFactor == m_state.alphaFactor &&
           current.colorSaturation == m_state.colorSaturation && current.transform == m_state.transform &&
           (colors != nullptr) == !m_colors.empty() && (texCoords != nullptr) == !m_texCoords.empty() &&
           vertexCount() + incoming <= VERTEX_CAPACITY;
}

void RenderBatcher::render(Type type, Shader* shader, const math::float3* positions,
                           const math::float2* texCoords, const math::float4* colors, Image* image) {
    if (type == TYPE_IMAGE)
        m_context->statistics().add(Context::Statistics::IMAGE_QUADS, 1);
    if (pending() && !joins(type, shader, texCoords, colors, image))
        flush();
    // Linear filtering draws every quad right: one that is not texel-exact makes its batch linear rather
    // than start a batch of its own.
    if (!pending() || m_nearest)
        m_nearest = type == TYPE_IMAGE && texelExact(positions, texCoords, image);
    add(type, shader, positions, texCoords, colors, image);
}

// Nearest filtering is only chosen when each texel lands on exactly one pixel. An image without a
// texture, or a quad without texture coordinates, gives false.
bool RenderBatcher::texelExact(const math::float3* positions, const math::float2* texCoords,
                               const Image* image) const {
    const Texture* texture = image && texCoords ? image->getTexture() : nullptr;
    if (!texture)
        return false;
    const Rect& viewport = m_context->viewport();
    const float halfWidth = 0.5f * static_cast<float>(viewport.width());
    const float halfHeight = 0.5f * static_cast<float>(viewport.height());
    const auto textureWidth = static_cast<float>(texture->width());
    const auto textureHeight = static_cast<float>(texture->height());
    float x[4], y[4], u[4], v[4];
    for (int i = 0; i < 4; ++i) {
        // Inverse of RenderState2D::pixelToClip: with left 0 and width 800, a clip x of -0.5 gives
        // 0.5 * 400 = pixel 200. The y term is subtracted because clip space points up and pixels
        // count down.
        x[i] = static_cast<float>(viewport.left) + (positions[i].x + 1.0f) * halfWidth;
        y[i] = static_cast<float>(viewport.top) + (1.0f - positions[i].y) * halfHeight;
        u[i] = texCoords[i].x * textureWidth;
        v[i] = texCoords[i].y * textureHeight;
        if (!whole(x[i]) || !whole(y[i]) || !whole(u[i]) || !whole(v[i]))
            return false;
    }
    // Corners run top left, top right, bottom left, bottom right. Matching edges rule out rotation
    // and shear in both the pixel and the texel rectangle.
    const bool upright = same(y[0], y[1]) && same(y[2], y[3]) && same(x[0], x[2]) && same(x[1], x[3]) &&
                         same(v[0], v[1]) && same(v[2], v[3]) && same(u[0], u[2]) && same(u[1], u[3]);
    // A quad 64 pixels wide showing 64 texels passes; stretched to 128 pixels it fails. Mirrored
    // quads fail too, since the pixel extents must be positive and equal the texel extents with
    // their sign.
    const bool oneToOne = x[1] > x[0] && y[2] > y[0] && same(x[1] - x[0], u[1] - u[0]) &&
                          same(y[2] - y[0], v[2] - v[0]);
    if (!upright || !oneToOne)
        return false;
    // The pixel positions above were computed from the untransformed input, so they hold only if
    // no transform is applied at draw time.
    const math::float4x4 identity;
    return m_context->getRenderState2D().transform == identity && m_context->viewTransform() == identity &&
           m_context->projectionTransform() == identity;
}

void RenderBatcher::add(Type type, Shader* shader, const math::float3* positions,
                        const math::float2* texCoords, const math::float4* colors, Image* image) {
    // The first item fixes type, shader, image and state for the whole batch. Later items have
    // passed joins, so they add vertices only.
    if (!pending()) {
        m_type = type;
        m_shader = shader;
        m_image = image;
        m_state = m_context->getRenderState2D();
    }
    append(m_positions, positions, type);
    if (texCoords)
        append(m_texCoords, texCoords, type);
    if (colors)
        append(m_colors, colors, type);
}

void RenderBatcher::flush() {
    // The flag is down while a batch is being drawn or cleared, so a nested flush returns here
    // instead of drawing the same vertices again.
    if (!m_flushAllowed || !pending())
        return;
    if (m_type == TYPE_IMAGE)
        m_context->statistics().add(Context::Statistics::IMAGE_BATCHES, 1);
    // Runs on a normal return and on an exception alike, so a batch that failed to draw is dropped
    // and not retried by the next flush. The flag is raised only after clear, which may release
    // the last reference to an image or shader.
    struct Scope {
        RenderBatcher* batcher;
        ~Scope() {
            batcher->clear();
            batcher->m_flushAllowed = true;
        }
    } scope{this};
    m_flushAllowed = false;
    draw();
}

// Discards the pending vertices. Flushing is blocked meanwhile so that releasing the references
// cannot trigger a draw.
void RenderBatcher::reset() {
    m_flushAllowed = false;
    clear();
    m_flushAllowed = true;
}

void RenderBatcher::draw() {
    if (!m_shader)
        throw GraphicsException(lang::Format("2D batch has no shader"));
    const int count = vertexCount();
    const bool hasTexCoords = !m_texCoords.empty();
    const bool hasColors = !m_colors.empty();

    VertexFormat format;
    format.addPosition(VertexFormat::DF_FLOAT3);
    if (hasTexCoords)
        format.addTextureCoordinate(VertexFormat::DF_FLOAT2);
    if (hasColors) {
        // Only the stored vertex format depends on the platform. The source colours are float4 in
        // either case, which is why setVertexData is told DF_FLOAT4 below.
        const Context::PlatformType platform = m_context->platform();
        format.addDiffuse(platform == Context::dx11 || platform == Context::xna ? VertexFormat::DF_FLOAT4
                                                                                : VertexFormat::DF_BYTE4);
    }

    const lang::Ptr<Primitive> primitive = m_context->getDynamicPrimitive(
        m_type == TYPE_LINE ? Primitive::PRIM_LINES : Primitive::PRIM_TRIANGLES, format, count, 0);
    if (!primitive)
        throw GraphicsException(lang::Format("No primitive for a 2D batch of {0} vertices", count));
    {
        // The lock lives in its own block so that it is released before the primitive is rendered.
        ContextObject::Lock lock(primitive.get(), ContextObject::LOCK_WRITE);
        primitive->setVertexData(VertexFormat::DT_POSITION, 0, m_positions.data(), VertexFormat::DF_FLOAT3,
                                 count);
        if (hasTexCoords)
            primitive->setVertexData(VertexFormat::DT_TEX0, 0, m_texCoords.data(), VertexFormat::DF_FLOAT2,
                                     count);
        if (hasColors)
            primitive->setVertexData(VertexFormat::DT_DIFFUSE, 0, m_colors.data(), VertexFormat::DF_FLOAT4,
                                     count);
        primitive->setVertexRangeBegin(0);
        primitive->setVertexRangeEnd(count);
    }

    m_context->setClipRect(m_state.clipRect);

    Shader* shader = m_shader.get();
    shader->setFloat("ALPHA_FACTOR", m_state.alphaFactor);
    shader->setFloat("COLOR_SATURATION", m_state.colorSaturation);
    if (m_image) {
        // The filter is a setting of the texture, not of the batch, so it is written for both
        // outcomes; otherwise a choice made by an earlier batch would persist. The texture may be
        // null, as with the base Image, and then only the filter is skipped.
        if (Texture* texture = m_image->getTexture())
            texture->setNearestFiltering(m_nearest);
        shader->setTexture("BASEMAP", m_image->getTexture());
    }
    primitive->setShader(shader);

    const int passes = shader->begin();
    const math::float4x4& world = m_state.transform;
    const math::float4x4& view = m_context->viewTransform();
    const math::float4x4& projection = m_context->projectionTransform();
    shader->setMatrix(Shader::WORLDTM, world);
    shader->setMatrix(Shader::VIEWTM, view);
    shader->setMatrix(Shader::PROJTM, projection);
    shader->setMatrix(Shader::TOTALTM, projection * view * world);
    // On an exception the shader is still ended, and the exception travels on to flush, whose
    // scope object empties the batch.
    try {
        for (int pass = 0; pass < passes; ++pass) {
            shader->beginPass(pass);
            primitive->render();
            shader->endPass();
        }
    } catch (...) {
        shader->endPass();
        shader->end();
        throw;
    }
    shader->end();
}

// Type and state keep their old values, which is harmless because add overwrites them when the
// next batch starts. The references are moved into locals so that they are released last, on
// return.
void RenderBatcher::clear() {
    m_positions.clear();
    m_texCoords.clear();
    m_colors.clear();
    m_nearest = false;
    // The image may die with this reference and ask whether it is still pending: it is not.
    lang::Ptr<Image> image = std::move(m_image);
    lang::Ptr<Shader> shader = std::move(m_shader);
}

} // namespace gr
