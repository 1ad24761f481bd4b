#include <math/OBB2D.h>

namespace math {

namespace {

/// The frame's axes made unit length. A frame that flattens an axis to zero length
/// flattens the box to a segment (or to a point when both vanish): that axis becomes
/// the unit vector perpendicular to the other, and its zero extent does the rest.
float2x3 unitFrame(const float2x3& frame) {
    float2 axisX = normalize0(frame.getColumn(0));
    float2 axisY = normalize0(frame.getColumn(1));
    if (axisX == float2()) {
        axisX = axisY == float2() ? float2(1, 0) : float2(axisY.y, -axisY.x);
    }
    if (axisY == float2()) {
        axisY = float2(-axisX.y, axisX.x);
    }
    return float2x3(axisX, axisY, frame.getTranslation());
}

} // namespace

OBB2D::OBB2D(const float2x3& frame, const float2& e)
    : m_frame(unitFrame(frame)),
      m_extents(e.x * length(frame.getColumn(0)), e.y * length(frame.getColumn(1))) {}

bool OBB2D::overlaps(const float2& p) const {
    const float2 d = p - m_frame.getTranslation();
    const float u = dot(d, m_frame.getColumn(0));
    const float v = dot(d, m_frame.getColumn(1));
    return -m_extents.x <= u && u <= m_extents.x && -m_extents.y <= v && v <= m_extents.y;
}

} // namespace math
