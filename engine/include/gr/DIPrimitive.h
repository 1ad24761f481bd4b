#pragma once

#include <cstddef>
#include <cstdint>
#include <gr/Primitive.h>
#include <gr/SortBuffer.h>
#include <gr/VertexFormat.h>
#include <math/float3.h>
#include <math/float4.h>
#include <math/float4x4.h>
#include <memory>
#include <vector>

namespace gr {

/// The CPU half of every primitive: the whole data interface of gr::Primitive over vertex and index
/// arrays in main memory, laid out by a gr::VertexFormat.
///
/// Each stream is its own tightly strided array (stride: the element size rounded up to the format's
/// alignEach()); indices are uint16. All of it lives in one zero-filled allocation that starts with the
/// table of array pointers. Bone indices can be renumbered to the bones in use (packBones()) and the
/// triangles reordered by distance for blended drawing (the sorts).
///
/// It does not draw: a back end derives from it, adds the shader, the topology, GPU buffers and render(),
/// and follows setFormat() through the virtual allocate() and deallocate().
///
/// Callers keep first + count within the counts given to setFormat(); nothing here checks them.
class DIPrimitive : public Primitive {
public:
    /// Bytes at the start of the storage block reserved for its table of array pointers.
    static constexpr int STORAGE_HEADER_SIZE = 240;
    /// The most bones a primitive uses; bone numbers are 0 to 254.
    static constexpr int MAX_BONES = 255;

    /// Nothing allocated, counts and ranges 0, the default format.
    DIPrimitive() = default;
    ~DIPrimitive() override;

    DIPrimitive(const DIPrimitive&) = delete;
    DIPrimitive& operator=(const DIPrimitive&) = delete;

    /// Drops the used-bone table and the storage, then takes the format and the counts: vertex range
    /// [0, vertexCount), index range [0, indexCount), the index count and index range kept in 16 bits.
    /// Ends with allocate(format, vertexCount, indexCount).
    void setFormat(const VertexFormat& format, int vertexCount, int indexCount);

    /// Builds the storage block for the stored format: STORAGE_HEADER_SIZE bytes of pointer table, then
    /// each stream present, in DataType order, vertexCount elements long, then indexCount uint16 indices.
    virtual void allocate(const VertexFormat& format, int vertexCount, int indexCount);
    /// Frees the storage block.
    virtual void deallocate();

    /// The bytes of the storage block, 0 when none is allocated.
    std::size_t storageSize() const { return m_storageSize; }

    void getVertexDataPtr(VertexFormat::DataType type, unsigned char** data, int* stride) override;
    void getIndexDataPtr(unsigned short** data, int* stride) override;
    int vertices() const override { return m_vertexCount; }
    int indices() const override { return m_indexCount; }
    const VertexFormat& vertexFormat() const override { return m_format; }

    void setVertexData(VertexFormat::DataType type, int first, const void* data,
                       VertexFormat::DataFormat format, int count) override;
    void setVertexPositions(int first, const math::float4* values, int count) override;
    void setVertexTransformedPositions(int first, const math::float4* values, int count) override;
    void setVertexNormals(int first, const math::float4* values, int count) override;
    void setVertexDiffuseColors(int first, const math::float4* values, int count) override;
    void setVertexSpecularColors(int first, const math::float4* values, int count) override;
    void setVertexTangents(int first, const math::float4* values, int count) override;
    void setVertexBoneWeights(int first, const math::float4* values, int count) override;
    void setVertexBoneIndices(int first, const math::float4* values, int count) override;
    void setVertexTextureCoordinates(int first, int set, const math::float4* values, int count) override;

    void getVertexData(VertexFormat::DataType type, int first, math::float4* out, int count) const override;
    void getVertexPositions(int first, math::float4* out, int count) const override;
    void getVertexNormals(int first, math::float4* out, int count) const override;
    void getVertexDiffuseColors(int first, math::float4* out, int count) const override;
    void getVertexSpecularColors(int first, math::float4* out, int count) const override;
    void getVertexTangents(int first, math::float4* out, int count) const override;
    void getVertexBoneWeights(int first, math::float4* out, int count) const override;
    void getVertexBoneIndices(int first, math::float4* out, int count) const override;
    void getVertexTextureCoordinates(int first, int set, math::float4* out, int count) const override;

    /// Copies indices of 4, 2 or 1 (unsigned) bytes, keeping their low 16 bits; any other size, or a
    /// primitive without indices, copies nothing.
    void setIndexData(int first, const void* data, int bytesPerIndex, int count) override;
    void setIndices(int first, const int* indices, int count) override;
    void getIndices(int first, int* out, int count) const override;

    void setVertexRangeBegin(int begin) override { m_vertexRangeBegin = begin; }
    void setVertexRangeEnd(int end) override { m_vertexRangeEnd = end; }
    /// Stores the low 16 bits.
    void setIndexRangeBegin(int begin) override { m_indexRangeBegin = begin & 0xFFFF; }
    /// Stores the low 16 bits.
    void setIndexRangeEnd(int end) override { m_indexRangeEnd = end & 0xFFFF; }
    int vertexRangeBegin() const override { return m_vertexRangeBegin; }
    int vertexRangeEnd() const override { return m_vertexRangeEnd; }
    int indexRangeBegin() const override { return m_indexRangeBegin; }
    int indexRangeEnd() const override { return m_indexRangeEnd; }

    void setBound(const math::float3& min, const math::float3& max, float radius) override;
    const math::float3& boundMin() const override { return m_boundMin; }
    const math::float3& boundMax() const override { return m_boundMax; }
    float boundRadius() const override { return m_boundRadius; }

    void setVertexPositionScaleBias(const math::float4& scaleBias) override {
        m_positionScaleBias = scaleBias;
    }
    const math::float4& vertexPositionScaleBias() const override { return m_positionScaleBias; }
    /// Stores the value; it counts as identity exactly when it is (1, 0, 0, 0), either sign of zero.
    void setVertexTextureCoordinateScaleBias(const math::float4& scaleBias) override;
    const math::float4& vertexTextureCoordinateScaleBias() const override { return m_texCoordScaleBias; }
    bool vertexTextureCoordinateScaleBiasIsIdentity() const override { return m_texCoordScaleBiasIdentity; }

    /// With a DT_BONEINDICES stream: collects the bones that carry weight (weight above 0) in any vertex,
    /// in ascending order, as the used-bone table, then rewrites every bone index as its position in that
    /// table. Indices of bones that carry no weight, and indices outside 0..254, become 0.
    void packBones() override;
    /// Replaces the used-bone table with a copy of `count` bones (at most MAX_BONES; none when count is 0
    /// or less).
    void setUsedBones(const unsigned char* bones, int count) override;
    /// The used-bone table; null when it is empty.
    const unsigned char* usedBoneArray() const override;
    int usedBones() const override { return static_cast<int>(m_usedBones.size()); }

    /// The midpoint of the axis-aligned box of all vertex positions; (0, 0, 0) without vertices.
    math::float3 center() const;

    /// Reorders the triangles (index triples) so that the nearest to `eye` come first. Skinned
    /// positions are used when the format has DT_BONEWEIGHTS and `bones` is not null.
    void sortFrontToBack(const math::float3& eye, const math::float4x4& world, const math::float4x4* bones,
                         int boneCount, SortBuffer& buffer);
    /// As sortFrontToBack(), farthest first.
    void sortBackToFront(const math::float3& eye, const math::float4x4& world, const math::float4x4* bones,
                         int boneCount, SortBuffer& buffer);
    /// Nearest to center() first.
    void sortInsideOut(SortBuffer& buffer);
    /// Farthest from center() first.
    void sortOutsideIn(SortBuffer& buffer);

    /// For each of the first `triangleCount` triangles t: order[t] = t, and distances[t] = the squared
    /// distance between (point, 1) and the triangle's centroid with w = 1, the centroid mapped by `world`
    /// (over all four components). With skinning (the format has DT_BONEWEIGHTS and `bones` is not null)
    /// each vertex is instead moved by two bones, the x and y components of its bone indices, weighted by
    /// the x component of its bone weights and one minus it; `world` is then not applied, and a bone index
    /// outside 0..boneCount - 1 leaves the vertex where it is. A distance that is NaN counts as infinite.
    void getTriangleDistances(const math::float3& point, const math::float4x4& world,
                              const math::float4x4* bones, int boneCount, unsigned short* order,
                              float* distances, int triangleCount) const;
    /// Rewrites the first index count / 3 triangles in the order given by `order` (triangle numbers),
    /// through `scratch` (room for that many triples). Indices beyond the last whole triangle stay.
    void reorderTriangles(const unsigned short* order, unsigned short* scratch);

private:
    struct StorageHeader;

    math::float3 position(int vertex) const;
    const unsigned char* streamData(VertexFormat::DataType type) const;
    const unsigned short* indexData() const;
    template <class Compare>
    void sort(const math::float3& point, const math::float4x4& world, const math::float4x4* bones,
              int boneCount, SortBuffer& buffer);
    void clear();

    math::float4 m_positionScaleBias{1.0f, 0.0f, 0.0f, 0.0f};
    math::float4 m_texCoordScaleBias{1.0f, 0.0f, 0.0f, 0.0f};
    math::float3 m_boundMin;
    math::float3 m_boundMax;
    float m_boundRadius = 0.0f;
    std::unique_ptr<unsigned char[]> m_storage;
    std::size_t m_storageSize = 0;
    StorageHeader* m_header = nullptr;
    std::vector<unsigned char> m_usedBones;
    int m_vertexCount = 0;
    int m_indexCount = 0;
    int m_vertexRangeBegin = 0;
    int m_vertexRangeEnd = 0;
    int m_indexRangeBegin = 0;
    int m_indexRangeEnd = 0;
    VertexFormat m_format;
    bool m_texCoordScaleBiasIdentity = true;
};

} // namespace gr
