#pragma once

#include <gr/Rect.h>
#include <math/float2.h>
#include <math/float3.h>
#include <math/float4x4.h>

namespace gr {

/// The 2D drawing state: the render context holds the current one and every 2D batch keeps a copy.
///
/// A default-constructed record holds the defaults that the context starts with and that the application
/// restores every frame. Pixel coordinates reach clip space through mapToClip().
struct RenderState2D {
    /// Scissor rectangle in viewport pixels, applied when a batch is drawn and before a clear.
    Rect clipRect{-32000, -32000, 32000, 32000};
    /// 2x2 matrix: (m[0], m[1]) is the image of the local x axis, (m[2], m[3]) that of the local y axis.
    float matrix[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    /// Offset in pixels added after the matrix.
    math::float2 translation{0.0f, 0.0f};
    /// Scale applied to pixel coordinates when they are turned into clip space.
    math::float2 scale{1.0f, 1.0f};
    /// Point about which the matrix acts.
    math::float2 pivot{0.0f, 0.0f};
    /// Kept with the record; no drawing reads it.
    math::float2 reserved{0.0f, 0.0f};
    /// Global opacity, the shader parameter "ALPHA_FACTOR".
    float alphaFactor = 1.0f;
    /// The shader parameter "COLOR_SATURATION".
    float colorSaturation = 1.0f;
    /// Non-zero when the 2D matrix is in use; image drawing skips the matrix and pivot while it is 0.
    float rotation = 0.0f;
    /// Image drawing takes its coordinates as they are, without the 2D mapping.
    bool pretransformed = false;
    /// World matrix of 2D batches (shader parameter "WORLDTM").
    math::float4x4 transform;
    /// Kept with the record; no drawing reads them.
    bool reservedFlag = true;
    int reservedFirst = 1;
    int reservedSecond = 5;

    /// The full 2D mapping of a point (u, v), given relative to the anchor (x, y) in pixels, into clip
    /// space for a viewport of the given rectangle:
    ///
    ///     sx = x + translation.x + pivot.x + m0 (u - pivot.x) + m2 (v - pivot.y)
    ///     sy = y + translation.y + pivot.y + m1 (u - pivot.x) + m3 (v - pivot.y)
    ///     clip = pixelToClip(sx * scale.x, sy * scale.y, 0.001, viewport)
    ///
    /// The mapping is applied whatever `rotation` holds.
    math::float3 mapToClip(float x, float y, float u, float v, const Rect& viewport) const;

    /// The clip-space point of the screen pixel (x, y) for a viewport of the given rectangle, at depth z:
    ///
    ///     clip = ((x - left) * 2 / width - 1, 1 - (y - top) * 2 / height, z)
    ///
    /// Pixel y grows downwards and clip y upwards; the viewport's top-left pixel maps to (-1, 1). Every
    /// drawing that turns screen pixels into clip space goes through it, so that 2D drawing and the scene's
    /// drawables agree. A viewport of zero width or height gives coordinates that are not finite.
    static math::float3 pixelToClip(float x, float y, float z, const Rect& viewport);
};

/// True when every field is equal (a NaN equals nothing).
bool operator==(const RenderState2D& a, const RenderState2D& b);
inline bool operator!=(const RenderState2D& a, const RenderState2D& b) {
    return !(a == b);
}

} // namespace gr
