/*
 * Maps 2D pixel positions to clip space and compares render states. A local point goes through the
 * 2x2 matrix about the pivot, then translation and scale, and ends in the viewport mapping.
 */
#include <gr/RenderState2D.h>

namespace gr {

namespace {

constexpr float CLIP_Z_2D = 0.001f;

} // namespace

// Scale comes last and so multiplies the position and translation too. With x 10, pivot 5, no
// translation, unit scale and matrix[0] = 2, the pivot u = 5 stays at 15, while u = 0 moves from
// 10 to 5.
math::float3 RenderState2D::mapToClip(float x, float y, float u, float v, const Rect& viewport) const {
    const float du = u - pivot.x;
    const float dv = v - pivot.y;
    const float sx = x + translation.x + pivot.x + matrix[0] * du + matrix[2] * dv;
    const float sy = y + translation.y + pivot.y + matrix[1] * du + matrix[3] * dv;
    return pixelToClip(sx * scale.x, sy * scale.y, CLIP_Z_2D, viewport);
}

// The viewport's width and height are divisors and must not be zero. The top edge maps to y = 1,
// the bottom edge to -1.
math::float3 RenderState2D::pixelToClip(float x, float y, float z, const Rect& viewport) {
    const float width = static_cast<float>(viewport.width());
    const float height = static_cast<float>(viewport.height());
    return {(x - static_cast<float>(viewport.left)) * 2.0f / width - 1.0f,
            1.0f - (y - static_cast<float>(viewport.top)) * 2.0f / height, z};
}

bool operator==(const RenderState2D& a, const RenderState2D& b) {
    return a.clipRect == b.clipRect && a.matrix[0] == b.matrix[0] && a.matrix[1] == b.matrix[1] &&
           a.matrix[2] == b.matrix[2] && a.matrix[3] == b.matrix[3] && a.translation == b.translation &&
           a.scale == b.scale && a.pivot == b.pivot && a.reserved == b.reserved &&
           a.alphaFactor == b.alphaFactor && a.colorSaturation == b.colorSaturation &&
           a.rotation == b.rotation && a.pretransformed == b.pretransformed && a.transform == b.transform &&
           a.reservedFlag == b.reservedFlag && a.reservedFirst == b.reservedFirst &&
           a.reservedSecond == b.reservedSecond;
}

} // namespace gr
