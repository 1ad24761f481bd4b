#pragma once

#include <gr/Context.h>
#include <gr/SortBuffer.h>
#include <math/float4.h>
#include <math/float4x4.h>
#include <vector>

namespace gr::gles2 {

/// The OpenGL ES 2 render context, as the GL shaders and primitives see it: the render context interface
/// plus the depth-sort inputs and the scratch buffer of the sorts.
///
/// Shaders whose sort mode is not "none" copy the camera position, the world transform and the bone
/// matrices they are given into the sort inputs; a primitive drawn with such a shader sorts its triangles
/// with them. The context holds one set; the last sorting shader to set them wins.
///
/// Main thread only, like the GL context it drives.
class GL_Context : public Context {
public:
    /// The camera position of the sorts; (0, 0, 0, 0) until a sorting shader sets it.
    math::float4& sortCameraPosition() { return m_sortCameraPosition; }
    const math::float4& sortCameraPosition() const { return m_sortCameraPosition; }
    /// The world transform of the sorts; the identity until a sorting shader sets it.
    math::float4x4& sortWorldTransform() { return m_sortWorldTransform; }
    const math::float4x4& sortWorldTransform() const { return m_sortWorldTransform; }
    /// The bone matrices of the sorts; empty until a sorting shader sets them.
    std::vector<math::float4x4>& sortBones() { return m_sortBones; }
    const std::vector<math::float4x4>& sortBones() const { return m_sortBones; }
    /// The scratch memory every sort of the context's primitives reuses.
    SortBuffer& sortBuffer() { return m_sortBuffer; }

private:
    std::vector<math::float4x4> m_sortBones;
    math::float4x4 m_sortWorldTransform;
    math::float4 m_sortCameraPosition;
    SortBuffer m_sortBuffer;
};

} // namespace gr::gles2
