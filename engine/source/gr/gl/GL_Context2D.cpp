/*
 * Draws lines, filled rectangles and circles by turning pixel coordinates into clip-space quads.
 * Each shape method maps its points through m_renderState2D and m_viewport, picks the plain or the
 * plain alpha shader through isBlended, and hands its corners to drawShape. That method drops a
 * shape lying outside the clip square and passes the others to the batcher one quad at a time.
 */
#include <algorithm>
#include <cmath>
#include <gr/Color.h>
#include <gr/RenderBatcher.h>
#include <gr/gles2/GL_Context.h>

namespace gr::gles2 {

namespace {

constexpr int CIRCLE_SEGMENTS = 16;
// Pi / 8, or 22.5 degrees, so 16 steps make a full turn; a change to CIRCLE_SEGMENTS needs a
// matching change here.
const float CIRCLE_STEP = 3.14159265358979323846f * 0.125f;

} // namespace

void GL_Context::drawShape(Shader* shader, const math::float3* corners, int quads, std::uint32_t color) {
    // The bounds start from corner 0, so `quads` must be at least 1.
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (int i = 1; i < quads * 4; ++i) {
        minX = std::min(minX, corners[i].x);
        maxX = std::max(maxX, corners[i].x);
        minY = std::min(minY, corners[i].y);
        maxY = std::max(maxY, corners[i].y);
    }
    // Written as a negated test so that a NaN bound, which fails its comparison, drops the shape
    // too.
    if (!(maxX >= -1.0f && maxY >= -1.0f && minX < 1.0f && minY < 1.0f))
        return;
    const math::float4 rgba = Color(color).getColorAsFloat4();
    const math::float4 value(rgba.x * 255.0f, rgba.y * 255.0f, rgba.z * 255.0f, rgba.w * 255.0f);
    const math::float4 colors[4] = {value, value, value, value};
    for (int quad = 0; quad < quads; ++quad)
        batcher()->render(RenderBatcher::TYPE_FILL, shader, corners + quad * 4, nullptr, colors, nullptr);
}

void GL_Context::drawLine2D(std::uint32_t color, int x0, int y0, int x1, int y1, int width) {
    const int dx = x1 - x0;
    const int dy = y1 - y0;
    // A line without length has no direction and would divide by zero below.
    if (dx == 0 && dy == 0)
        return;
    const RenderState2D& state = m_renderState2D;
    const float fx = static_cast<float>(x0);
    const float fy = static_cast<float>(y0);
    const math::float3 p0 = state.mapToClip(fx, fy, 0.0f, 0.0f, m_viewport);
    const math::float3 p1 =
        state.mapToClip(fx, fy, static_cast<float>(dx), static_cast<float>(dy), m_viewport);

    float nx = p1.x - p0.x;
    float ny = p1.y - p0.y;
    const float clipLength = std::sqrt(nx * nx + ny * ny);
    if (clipLength > 0.0f) {
        nx /= clipLength;
        ny /= clipLength;
    }
    const float length = std::sqrt(static_cast<float>(dx) * dx + static_cast<float>(dy) * dy);
    const float sin = static_cast<float>(dy) / length;
    const float cos = static_cast<float>(dx) / length;
    // The width follows the scale across the line: a horizontal line (sin 0, cos 1) uses scale.y,
    // so width 3 at scale.y 1.5 gives 4.5, cut to 4. Results below 1 are raised to 1.
    float w = std::trunc(static_cast<float>(width) * (state.scale.x * sin * sin + state.scale.y * cos * cos));
    if (w <= 1.0f)
        w = 1.0f;
    // Clip space is 2 units wide, so w / targetWidth() is half the line's width, applied to each
    // side: 4 pixels on an 800 pixel target give 0.005, which is 2 pixels a side.
    const float ox = ny * w / static_cast<float>(targetWidth());
    const float oy = nx * w / static_cast<float>(targetHeight());
    const math::float3 corners[4] = {{p0.x - ox, p0.y + oy, p0.z},
                                     {p0.x + ox, p0.y - oy, p0.z},
                                     {p1.x - ox, p1.y + oy, p1.z},
                                     {p1.x + ox, p1.y - oy, p1.z}};
    drawShape(isBlended(BLEND_AUTO, color, state.alphaFactor) ? getPlainAlphaShader() : getPlainShader(),
              corners, 1, color);
}

void GL_Context::fillRect2D(std::uint32_t color, int x, int y, int width, int height, Blend blend) {
    const RenderState2D& state = m_renderState2D;
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const math::float3 corners[4] = {
        state.mapToClip(fx, fy, 0.0f, 0.0f, m_viewport), state.mapToClip(fx, fy, w, 0.0f, m_viewport),
        state.mapToClip(fx, fy, 0.0f, h, m_viewport), state.mapToClip(fx, fy, w, h, m_viewport)};
    drawShape(isBlended(blend, color, state.alphaFactor) ? getPlainAlphaShader() : getPlainShader(), corners,
              1, color);
}

void GL_Context::fillCircle2D(std::uint32_t color, int x, int y, int radius) {
    const RenderState2D& state = m_renderState2D;
    const math::float3 center =
        state.mapToClip(static_cast<float>(x), static_cast<float>(y), 0.0f, 0.0f, m_viewport);
    // The factor 2 is the extent of clip space: radius 10 at scale 1 in a viewport 400 wide gives
    // 0.05.
    const float rx =
        static_cast<float>(radius) * 2.0f * state.scale.x / static_cast<float>(m_viewport.width());
    const float ry =
        -static_cast<float>(radius) * 2.0f * state.scale.y / static_cast<float>(m_viewport.height());
    const auto at = [&](float angle) {
        return math::float3(center.x + rx * std::cos(angle), center.y + ry * std::sin(angle), center.z);
    };
    math::float3 corners[CIRCLE_SEGMENTS * 4];
    float angle = 0.0f;
    for (int segment = 0; segment < CIRCLE_SEGMENTS; ++segment) {
        math::float3* quad = corners + segment * 4;
        // A quad is a wedge with the center opposite the middle rim point, so 16 quads give a rim
        // of 32 sides.
        quad[0] = at(angle);
        quad[1] = center;
        quad[2] = at(angle + CIRCLE_STEP * 0.5f);
        quad[3] = at(angle + CIRCLE_STEP);
        angle += CIRCLE_STEP;
    }
    drawShape(isBlended(BLEND_AUTO, color, state.alphaFactor) ? getPlainAlphaShader() : getPlainShader(),
              corners, CIRCLE_SEGMENTS, color);
}

} // namespace gr::gles2
