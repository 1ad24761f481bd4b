#pragma once

#include <gr/ContextObject.h>
#include <gr/VertexFormat.h>
#include <math/float3.h>
#include <math/float4.h>

namespace gr {

class Shader;

/// An indexed or non-indexed vertex buffer with a topology and a shader, as the rest of the engine sees
/// it, whatever the back end.
///
/// The render context creates primitives (Context::createPrimitive, Context::getDynamicPrimitive) with
/// their topology, format and counts fixed; callers reach the data only through these operations. Write
/// vertex data under a Lock with LOCK_WRITE so that the back end uploads it when the lock ends:
///
/// ```
/// lang::Ptr<gr::Primitive> quad = context->createPrimitive(gr::Primitive::PRIM_TRIANGLES, format, 4, 6, 0);
/// {
///     gr::ContextObject::Lock lock(quad.get(), gr::ContextObject::LOCK_WRITE);
///     quad->setVertexPositions(0, corners, 4);
///     quad->setIndices(0, indices, 6);
/// }
/// quad->setShader(shader);
/// ```
///
/// Callers keep first + count within the counts the primitive was created with; nothing here checks.
class Primitive : public ContextObject {
public:
    /// Topologies.
    enum PrimType {
        PRIM_POINTS = 0,
        PRIM_LINES = 1,
        PRIM_LINESTRIP = 2,
        PRIM_TRIANGLES = 3,
        PRIM_TRIANGLESTRIP = 4,
        PRIM_TRIANGLEFAN = 5,
    };

    Primitive() : ContextObject(CLASSID_PRIMITIVE) {}

    /// The shader to draw with; the primitive holds a reference.
    virtual void setShader(Shader* shader) = 0;
    /// Does nothing unless a back end overrides it.
    virtual void setPerspectiveCorrection(int enabled);
    /// Does nothing unless a back end overrides it.
    virtual void setOpacity(int opacity);

    /// Writes `count` positions from vertex `first` on.
    virtual void setVertexPositions(int first, const math::float4* values, int count) = 0;
    virtual void setVertexPositionScaleBias(const math::float4& scaleBias) = 0;
    virtual void setVertexTransformedPositions(int first, const math::float4* values, int count) = 0;
    virtual void setVertexNormals(int first, const math::float4* values, int count) = 0;
    virtual void setVertexDiffuseColors(int first, const math::float4* values, int count) = 0;
    virtual void setVertexSpecularColors(int first, const math::float4* values, int count) = 0;
    virtual void setVertexTangents(int first, const math::float4* values, int count) = 0;
    virtual void setVertexBoneWeights(int first, const math::float4* values, int count) = 0;
    virtual void setVertexBoneIndices(int first, const math::float4* values, int count) = 0;
    /// Writes texture coordinate set `set` (0 to 3).
    virtual void setVertexTextureCoordinates(int first, int set, const math::float4* values, int count) = 0;
    virtual void setVertexTextureCoordinateScaleBias(const math::float4& scaleBias) = 0;
    /// Writes `count` tightly packed elements of `format` into stream `type` from vertex `first` on,
    /// converting to the stream's encoding; nothing when the primitive lacks the stream.
    virtual void setVertexData(VertexFormat::DataType type, int first, const void* data,
                               VertexFormat::DataFormat format, int count) = 0;
    /// Writes `count` indices of `bytesPerIndex` bytes (4, 2, or 1 unsigned) from position `first` on.
    virtual void setIndexData(int first, const void* data, int bytesPerIndex, int count) = 0;
    virtual void setIndices(int first, const int* indices, int count) = 0;
    /// Renumbers the skinning bone indices to the bones that carry weight.
    virtual void packBones() = 0;
    virtual void setUsedBones(const unsigned char* bones, int count) = 0;
    /// Draws the primitive with its shader's current pass.
    virtual void render() = 0;
    /// Does nothing unless a back end overrides it.
    virtual void setWireframeColor(int color);
    /// The start and stride of a stream's array; null data when the primitive lacks the stream.
    virtual void getVertexDataPtr(VertexFormat::DataType type, unsigned char** data, int* stride) = 0;
    /// The start and stride (2) of the index array; null data without indices.
    virtual void getIndexDataPtr(unsigned short** data, int* stride) = 0;
    virtual void setVertexRangeBegin(int begin) = 0;
    virtual void setVertexRangeEnd(int end) = 0;
    virtual void setIndexRangeBegin(int begin) = 0;
    virtual void setIndexRangeEnd(int end) = 0;
    /// Stores a bounding box and radius for callers; nothing computes them from the vertices.
    virtual void setBound(const math::float3& min, const math::float3& max, float radius) = 0;

    virtual int vertexRangeBegin() const = 0;
    virtual int vertexRangeEnd() const = 0;
    virtual int indexRangeBegin() const = 0;
    virtual int indexRangeEnd() const = 0;
    /// The bone numbers in use, ascending (see packBones()).
    virtual const unsigned char* usedBoneArray() const = 0;
    virtual PrimType type() const = 0;
    virtual int usedBones() const = 0;
    virtual Shader* shader() const = 0;
    /// The vertex count.
    virtual int vertices() const = 0;
    /// The index count.
    virtual int indices() const = 0;
    virtual const VertexFormat& vertexFormat() const = 0;

    virtual void getVertexPositions(int first, math::float4* out, int count) const = 0;
    virtual void getVertexNormals(int first, math::float4* out, int count) const = 0;
    virtual void getVertexDiffuseColors(int first, math::float4* out, int count) const = 0;
    virtual void getVertexSpecularColors(int first, math::float4* out, int count) const = 0;
    virtual void getVertexTangents(int first, math::float4* out, int count) const = 0;
    virtual void getVertexBoneWeights(int first, math::float4* out, int count) const = 0;
    virtual void getVertexBoneIndices(int first, math::float4* out, int count) const = 0;
    virtual void getVertexTextureCoordinates(int first, int set, math::float4* out, int count) const = 0;
    /// Reads `count` elements of stream `type` as float4 values; (0, 0, 0, 0) for a missing stream.
    virtual void getVertexData(VertexFormat::DataType type, int first, math::float4* out,
                               int count) const = 0;
    virtual void getIndices(int first, int* out, int count) const = 0;

    virtual bool vertexTextureCoordinateScaleBiasIsIdentity() const = 0;
    virtual const math::float4& vertexTextureCoordinateScaleBias() const = 0;
    virtual const math::float4& vertexPositionScaleBias() const = 0;
    virtual const math::float3& boundMin() const = 0;
    virtual const math::float3& boundMax() const = 0;
    virtual float boundRadius() const = 0;
};

} // namespace gr
