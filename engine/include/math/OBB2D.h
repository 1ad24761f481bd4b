#pragma once

#include <math/float2.h>
#include <math/float2x3.h>

namespace math {

/// A 2D oriented box, for hit tests and visual bounds: a frame whose two axes have
/// unit length, centred on the frame's translation, and its half extents along them.
class OBB2D {
public:
    /// The identity frame with zero half extents.
    OBB2D() = default;

    /// The box of half extents e in the space that `frame` maps from.
    ///
    /// The frame's axes are normalised and their lengths folded into the half extents:
    /// a frame that scales x by 2 gives a unit x axis and twice e.x. A frame that
    /// flattens an axis to zero length gives a flat box (a segment): that axis becomes
    /// the unit vector perpendicular to the other one, with a zero extent along it.
    OBB2D(const float2x3& frame, const float2& e);

    /// True when p lies inside the box or on its border; false when any coordinate
    /// involved is not a number.
    bool overlaps(const float2& p) const;

    const float2& getExtents() const { return m_extents; }
    const float2x3& getTransform() const { return m_frame; }

private:
    float2x3 m_frame;
    float2 m_extents;
};

} // namespace math
