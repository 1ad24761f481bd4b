/*
 * Checks the vertex and index storage of a primitive through subclasses that draw nothing. A
 * format and two counts lay out the streams and the indices in one block; setters convert values
 * into the stored encoding and getters convert them back to float4. Sorting measures the distance
 * of each triangle's centroid and rearranges the index triples by it, with a SortBuffer as
 * reusable work space. Skinned sorting first moves vertices by bone matrices, and packBones
 * renumbers bone indices against a table of the bones in use. Data is written after setFormat,
 * which lays the block out anew.
 */
#include <support/AllocationCount.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gr/DIPrimitive.h>
#include <gtest/gtest.h>
#include <vector>

using gr::DIPrimitive;
using gr::VertexFormat;

namespace {

/// A primitive that keeps its data and draws nothing.
class CpuPrimitive : public DIPrimitive {
public:
    CpuPrimitive(const VertexFormat& format, int vertices, int indices) {
        setFormat(format, vertices, indices);
    }

    void setShader(gr::Shader* shader) override { m_shader = shader; }
    void render() override {}
    PrimType type() const override { return PRIM_TRIANGLES; }
    gr::Shader* shader() const override { return m_shader; }

private:
    gr::Shader* m_shader = nullptr;
};

VertexFormat positionsAnd(VertexFormat::DataFormat texture = VertexFormat::DF_NONE) {
    VertexFormat format;
    format.addPosition(VertexFormat::DF_FLOAT3);
    if (texture != VertexFormat::DF_NONE)
        format.addTextureCoordinate(texture);
    return format;
}

std::vector<int> indicesOf(const DIPrimitive& primitive, int count) {
    std::vector<int> out(count);
    primitive.getIndices(0, out.data(), count);
    return out;
}

/// A primitive of triangles whose centroids lie at the given points: triangle t has the vertices
/// 3t, 3t + 1, 3t + 2 around centroids[t] and the indices in that order.
lang::Ptr<CpuPrimitive> trianglesAround(const std::vector<math::float3>& centroids, int extraIndices = 0,
                                        VertexFormat format = positionsAnd()) {
    const int triangles = static_cast<int>(centroids.size());
    lang::Ptr<CpuPrimitive> primitive = new CpuPrimitive(format, 3 * triangles, 3 * triangles + extraIndices);
    std::vector<int> indices;
    for (int t = 0; t < triangles; ++t) {
        const math::float3& c = centroids[t];
        // The x offsets -1, 2 and -1 add up to 0, and so do the y offsets -1, -1 and 2, so the
        // corners average to c.
        const math::float4 corners[3] = {
            {c.x - 1, c.y - 1, c.z, 1}, {c.x + 2, c.y - 1, c.z, 1}, {c.x - 1, c.y + 2, c.z, 1}};
        primitive->setVertexPositions(3 * t, corners, 3);
        for (int k = 0; k < 3; ++k)
            indices.push_back(3 * t + k);
    }
    // Extra indices start at 100 so that a test can tell them from triangle indices. They name no
    // vertex in the small primitives that use them, so sorting must not look up positions through
    // them.
    for (int i = 0; i < extraIndices; ++i)
        indices.push_back(100 + i);
    primitive->setIndices(0, indices.data(), static_cast<int>(indices.size()));
    return primitive;
}

// A default float4x4 is the identity, and column 3 holds the offset, so the result adds (x, y, z)
// to a point.
math::float4x4 translation(float x, float y, float z) {
    math::float4x4 m;
    m(0, 3) = x;
    m(1, 3) = y;
    m(2, 3) = z;
    return m;
}

} // namespace

TEST(DIPrimitive, StreamsFollowEachOtherInOneBlock) {
    VertexFormat format = positionsAnd(VertexFormat::DF_FLOAT2);
    format.setAlignEach(4);
    lang::Ptr<CpuPrimitive> primitive = new CpuPrimitive(format, 10, 6);

    // Each vertex takes 12 bytes of position and 8 of texture coordinates, and six 16-bit indices
    // take 12, so the block is 200 + 12 + 240 = 452 bytes. The 240 does not depend on the format
    // or the counts.
    EXPECT_EQ(primitive->storageSize(), 20u * 10 + 12 + 240);
    unsigned char* positions;
    unsigned char* texture;
    unsigned char* diffuse;
    unsigned short* indices;
    int positionStride, textureStride, diffuseStride, indexStride;
    primitive->getVertexDataPtr(VertexFormat::DT_POSITION, &positions, &positionStride);
    primitive->getVertexDataPtr(VertexFormat::DT_TEX0, &texture, &textureStride);
    primitive->getVertexDataPtr(VertexFormat::DT_DIFFUSE, &diffuse, &diffuseStride);
    primitive->getIndexDataPtr(&indices, &indexStride);
    EXPECT_EQ(positionStride, 12);
    EXPECT_EQ(textureStride, 8);
    EXPECT_EQ(diffuse, nullptr);
    EXPECT_EQ(indexStride, 2);
    // Streams lie one after the other and are not interleaved: texture coordinates begin 120 bytes
    // after the start of the positions, and indices at byte 200.
    EXPECT_EQ(texture, positions + 12 * 10);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(indices), texture + 8 * 10);

    EXPECT_EQ(primitive->vertices(), 10);
    EXPECT_EQ(primitive->indices(), 6);
    EXPECT_EQ(primitive->vertexRangeBegin(), 0);
    EXPECT_EQ(primitive->vertexRangeEnd(), 10);
    EXPECT_EQ(primitive->indexRangeBegin(), 0);
    EXPECT_EQ(primitive->indexRangeEnd(), 6);
    EXPECT_EQ(primitive->vertexFormat(), format);
    EXPECT_EQ(primitive->vertexFormat().alignEach(), 4);
}

TEST(DIPrimitive, AlignedStreamsRoundEachElement) {
    VertexFormat format;
    format.addPosition(VertexFormat::DF_BYTE3).addDiffuse(VertexFormat::DF_SHORT3);
    format.setAlignEach(4);
    lang::Ptr<CpuPrimitive> primitive = new CpuPrimitive(format, 3, 0);
    // With an alignment of 4, the 3 bytes of DF_BYTE3 take 4 and the 6 bytes of DF_SHORT3 take 8.
    // That makes 12 per vertex and 36 + 240 = 276 in all, as there are no indices.
    EXPECT_EQ(primitive->storageSize(), 12u * 3 + 240);

    const math::float4 values[3] = {{1, 2, 3, 4}, {-5, 6, -7, 8}, {9, 10, 11, 12}};
    primitive->setVertexDiffuseColors(0, values, 3);
    primitive->setVertexPositions(0, values, 3);
    math::float4 diffuse[3];
    math::float4 positions[3];
    primitive->getVertexDiffuseColors(0, diffuse, 3);
    primitive->getVertexPositions(0, positions, 3);
    for (int i = 0; i < 3; ++i) {
        const math::float4 xyz(values[i].xyz(), 0);
        EXPECT_EQ(diffuse[i], xyz) << i;
        EXPECT_EQ(positions[i], xyz) << i;
    }
    unsigned short* indices;
    int stride;
    primitive->getIndexDataPtr(&indices, &stride);
    EXPECT_EQ(indices, nullptr);
}

TEST(DIPrimitive, VertexDataConvertsIntoTheStreamEncoding) {
    VertexFormat format = positionsAnd();
    format.addDiffuse(VertexFormat::DF_BYTE4);
    lang::Ptr<CpuPrimitive> primitive = new CpuPrimitive(format, 4, 0);

    // As half floats these are 1, -2, 3 and 0.5, 0, 4: two positions that go to vertices 1 and 2.
    const unsigned short halves[] = {0x3C00, 0xC000, 0x4200, 0x3800, 0x0000, 0x4400};
    primitive->setVertexData(VertexFormat::DT_POSITION, 1, halves, VertexFormat::DF_HALF3, 2);
    const math::float4 colours[] = {{255, 128, 0, 1}};
    primitive->setVertexDiffuseColors(3, colours, 1);

    math::float4 positions[4];
    primitive->getVertexPositions(0, positions, 4);
    // Vertices 0 and 3 got no position, so they show that new storage is filled with zeros.
    EXPECT_EQ(positions[0], math::float4(0, 0, 0, 0));
    EXPECT_EQ(positions[1], math::float4(1, -2, 3, 0));
    EXPECT_EQ(positions[2], math::float4(0.5f, 0, 4, 0));
    EXPECT_EQ(positions[3], math::float4(0, 0, 0, 0));

    unsigned char* diffuse;
    int stride;
    primitive->getVertexDataPtr(VertexFormat::DT_DIFFUSE, &diffuse, &stride);
    // DF_BYTE4 takes 4 bytes a vertex, so vertex 3 lies at bytes 12 to 15. Its components are
    // stored as whole numbers, not scaled from 0..1.
    EXPECT_EQ(std::vector<unsigned char>(diffuse + 12, diffuse + 16),
              (std::vector<unsigned char>{255, 128, 0, 1}));
}

TEST(DIPrimitive, MissingStreamIsNeitherWrittenNorRead) {
    lang::Ptr<CpuPrimitive> primitive = new CpuPrimitive(positionsAnd(VertexFormat::DF_FLOAT2), 4, 6);
    unsigned char* block;
    int stride;
    primitive->getVertexDataPtr(VertexFormat::DT_POSITION, &block, &stride);
    // Position is the first stream, so its pointer is the start of the block. Leaving out the 240
    // keeps the copy to the streams and indices, 20 * 4 + 12 = 92 bytes.
    const std::vector<unsigned char> before(block, block + primitive->storageSize() - 240);

    const math::float4 colours[4] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
    primitive->setVertexDiffuseColors(0, colours, 4);
    primitive->setVertexTextureCoordinates(0, 1, colours, 4); // only set 0 exists
    EXPECT_EQ(std::vector<unsigned char>(block, block + before.size()), before);

    // Filled with 9 so that the check fails if the getter merely returned: for a missing stream it
    // has to write zeros.
    math::float4 out[4] = {{9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}};
    primitive->getVertexDiffuseColors(0, out, 4);
    for (const auto& value : out)
        EXPECT_EQ(value, math::float4(0, 0, 0, 0));
}

TEST(DIPrimitive, IndexDataKeepsTheLowSixteenBits) {
    const std::uint32_t wide[] = {70000, 3};
    const std::uint16_t narrow[] = {65535, 4};
    const std::uint8_t bytes[] = {200, 5};
    // The third stored index stays 0 because two are written. Of 70000 the low 16 bits remain,
    // 70000 - 65536 = 4464, and the index sizes 3 and 8 leave the storage at zero.
    const struct {
        const void* data;
        int bytesPerIndex;
        std::vector<int> stored;
    } cases[] = {
        {wide, 4, {4464, 3, 0}}, {narrow, 2, {65535, 4, 0}}, {bytes, 1, {200, 5, 0}},
        {wide, 3, {0, 0, 0}},    {wide, 8, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        lang::Ptr<CpuPrimitive> primitive = new CpuPrimitive(positionsAnd(), 3, 3);
        primitive->setIndexData(0, c.data, c.bytesPerIndex, 2);
        EXPECT_EQ(indicesOf(*primitive, 3), c.stored) << c.bytesPerIndex;
    }

    lang::Ptr<CpuPrimitive> primitive = new CpuPrimitive(positionsAnd(), 3, 3);
    const int ints[] = {-1, 65536 + 7};
    primitive->setIndices(1, ints, 2);
    EXPECT_EQ(indicesOf(*primitive, 3), (std::vector<int>{0, 65535, 7}));
}

TEST(DIPrimitive, IndexCountBeyondSixteenBitsIsStoredTruncatedButFullyWritable) {
    lang::Ptr<CpuPrimitive> primitive = new CpuPrimitive(positionsAnd(), 3, 70000);
    // The reported count keeps 16 bits, 70000 - 65536 = 4464, while the storage is sized from the
    // full 70000. Code that loops up to indices() therefore sees just the first 4464.
    EXPECT_EQ(primitive->indices(), 4464);
    EXPECT_EQ(primitive->indexRangeEnd(), 4464);
    const std::vector<int> indices(70000, 2);
    primitive->setIndices(0, indices.data(), 70000); // within the count given: no overrun
    EXPECT_EQ(indicesOf(*primitive, 3), (std::vector<int>{2, 2, 2}));
}

TEST(DIPrimitive, RangesBoundsAndScaleBiasAreStored) {
    lang::Ptr<CpuPrimitive> primitive = new CpuPrimitive(positionsAnd(), 8, 12);
    primitive->setVertexRangeBegin(2);
    // The vertex range keeps values above 65535, while the index range holds 16 bits: 65542 comes
    // back as 6.
    primitive->setVertexRangeEnd(70000);
    primitive->setIndexRangeBegin(65536 + 6);
    primitive->setIndexRangeEnd(12);
    EXPECT_EQ(primitive->vertexRangeBegin(), 2);
    EXPECT_EQ(primitive->vertexRangeEnd(), 70000);
    EXPECT_EQ(primitive->indexRangeBegin(), 6);
    EXPECT_EQ(primitive->indexRangeEnd(), 12);

    primitive->setBound({-1, -2, -3}, {4, 5, 6}, 7);
    EXPECT_EQ(primitive->boundMin(), math::float3(-1, -2, -3));
    EXPECT_EQ(primitive->boundMax(), math::float3(4, 5, 6));
    EXPECT_EQ(primitive->boundRadius(), 7.0f);

    EXPECT_EQ(primitive->vertexPositionScaleBias(), math::float4(1, 0, 0, 0));
    primitive->setVertexPositionScaleBias({2, 3, 4, 5});
    EXPECT_EQ(primitive->vertexPositionScaleBias(), math::float4(2, 3, 4, 5));
}

TEST(DIPrimitive, TextureScaleBiasIsIdentityOnlyForOneAndZeros) {
    const struct {
        math::float4 value;
        bool identity;
    } cases[] = {
        {{1, 0, 0, 0}, true},  {{1, -0.0f, 0, -0.0f}, true}, {{1, 0, 0, 1}, false},
        {{2, 0, 0, 0}, false}, {{1, NAN, 0, 0}, false},
    };
    lang::Ptr<CpuPrimitive> primitive = new CpuPrimitive(positionsAnd(), 1, 0);
    EXPECT_TRUE(primitive->vertexTextureCoordinateScaleBiasIsIdentity());
    for (const auto& c : cases) {
        primitive->setVertexTextureCoordinateScaleBias(c.value);
        EXPECT_EQ(primitive->vertexTextureCoordinateScaleBiasIsIdentity(), c.identity)
            << c.value.x << " " << c.value.y << " " << c.value.z << " " << c.value.w;
        // Compared as bytes, since NaN is unequal to itself and -0.0f equals 0: the value must be
        // stored exactly as given, whatever the identity test says.
        EXPECT_TRUE(std::memcmp(&primitive->vertexTextureCoordinateScaleBias(), &c.value, sizeof c.value) ==
                    0);
    }
}

namespace {

/// A primitive with position, bone weights and bone indices streams, all as DF_FLOAT4.
class SkinnedPrimitive : public CpuPrimitive {
public:
    SkinnedPrimitive(int vertices, int indices, bool withIndices = true)
        : CpuPrimitive(formatWith(withIndices), vertices, indices) {}

    static VertexFormat formatWith(bool withIndices) {
        // DT_BONEWEIGHTS and DT_BONEINDICES share byte 1 of the format.
        VertexFormat format;
        format.addPosition(VertexFormat::DF_FLOAT3);
        unsigned char raw[sizeof(VertexFormat)];
        std::memcpy(raw, &format, sizeof raw);
        // Weights occupy the low four bits and indices the high four; without indices the high
        // bits stay 0, which reads as DF_NONE.
        raw[1] = static_cast<unsigned char>(VertexFormat::DF_FLOAT4 |
                                            (withIndices ? VertexFormat::DF_FLOAT4 << 4 : 0));
        std::memcpy(static_cast<void*>(&format), raw, sizeof raw);
        return format;
    }
};

} // namespace

// Confirms the hand-written format byte, on which the bone tests below depend: a wrong layout
// would make them run without the bone streams.
TEST(DIPrimitive, SkinnedTestFormatHasTheBoneStreams) {
    const VertexFormat format = SkinnedPrimitive::formatWith(true);
    EXPECT_EQ(format.getDataFormat(VertexFormat::DT_BONEWEIGHTS), VertexFormat::DF_FLOAT4);
    EXPECT_EQ(format.getDataFormat(VertexFormat::DT_BONEINDICES), VertexFormat::DF_FLOAT4);
    EXPECT_EQ(SkinnedPrimitive::formatWith(false).getDataFormat(VertexFormat::DT_BONEINDICES),
              VertexFormat::DF_NONE);
}

TEST(DIPrimitive, PackBonesKeepsOnlyWeightedBones) {
    // Each case gives weights and bone indices per vertex, then the expected table of bones and
    // the renumbered indices. In the second, bones 2, 4 and 9 carry weight and become 0, 1 and 2,
    // so (9, 2, 4, 0) turns into (2, 0, 1, 0). Vertex 1 refers to bone 1 with weight 0, and as no
    // vertex gives that bone any weight, it becomes 0.
    const struct {
        const char* name;
        std::vector<math::float4> weights;
        std::vector<math::float4> bones;
        std::vector<unsigned char> table;
        std::vector<math::float4> packed;
    } cases[] = {
        {"one bone everywhere",
         {{1, 0, 0, 0}, {1, 0, 0, 0}},
         {{7, 3, 0, 0}, {7, 3, 0, 0}},
         {7},
         {{0, 0, 0, 0}, {0, 0, 0, 0}}},
        {"ascending table, unweighted indices of used bones renumbered too",
         {{0.5f, 0.5f, 0, 0}, {1, 0, 0, 0}},
         {{9, 2, 4, 0}, {4, 9, 1, 0}},
         {2, 4, 9},
         {{2, 0, 1, 0}, {1, 2, 0, 0}}},
        {"indices outside 0..254 count as no bone",
         {{0.25f, 0.25f, 0.25f, 0.25f}},
         {{-1, 255, 300, NAN}},
         {},
         {{0, 0, 0, 0}}},
        {"fractional indices truncate", {{1, 1, 0, 0}}, {{5.9f, 254.5f, 0, 0}}, {5, 254}, {{0, 1, 0, 0}}},
    };
    for (const auto& c : cases) {
        const int vertices = static_cast<int>(c.weights.size());
        lang::Ptr<SkinnedPrimitive> primitive = new SkinnedPrimitive(vertices, 0);
        primitive->setVertexBoneWeights(0, c.weights.data(), vertices);
        primitive->setVertexBoneIndices(0, c.bones.data(), vertices);
        primitive->packBones();

        EXPECT_EQ(primitive->usedBones(), static_cast<int>(c.table.size())) << c.name;
        const unsigned char* table = primitive->usedBoneArray();
        if (c.table.empty()) {
            EXPECT_EQ(table, nullptr) << c.name;
        } else {
            ASSERT_NE(table, nullptr) << c.name;
            EXPECT_EQ(std::vector<unsigned char>(table, table + c.table.size()), c.table) << c.name;
        }
        std::vector<math::float4> packed(vertices);
        primitive->getVertexBoneIndices(0, packed.data(), vertices);
        for (int v = 0; v < vertices; ++v)
            EXPECT_EQ(packed[v], c.packed[v]) << c.name << ", vertex " << v;
    }
}

TEST(DIPrimitive, PackBonesWithoutBoneIndicesChangesNothing) {
    lang::Ptr<SkinnedPrimitive> primitive = new SkinnedPrimitive(1, 0, false);
    const unsigned char bones[] = {3, 4};
    // A table set by hand must survive, because packBones has no indices to build a new one from.
    primitive->setUsedBones(bones, 2);
    primitive->packBones();
    EXPECT_EQ(primitive->usedBones(), 2);
}

TEST(DIPrimitive, UsedBonesAreCopiedAndClearedBySetFormat) {
    lang::Ptr<CpuPrimitive> primitive = new CpuPrimitive(positionsAnd(), 1, 0);
    unsigned char bones[] = {1, 5, 9};
    primitive->setUsedBones(bones, 3);
    bones[0] = 77;
    EXPECT_EQ(primitive->usedBones(), 3);
    EXPECT_EQ(primitive->usedBoneArray()[0], 1);

    primitive->setUsedBones(bones, 0);
    EXPECT_EQ(primitive->usedBones(), 0);
    EXPECT_EQ(primitive->usedBoneArray(), nullptr);

    primitive->setUsedBones(bones, 2);
    // A new format replaces the counts and the storage and drops the bone table. 5 vertices of 20
    // bytes and 3 indices of 2 make 106, plus 240.
    primitive->setFormat(positionsAnd(VertexFormat::DF_FLOAT2), 5, 3);
    EXPECT_EQ(primitive->usedBones(), 0);
    EXPECT_EQ(primitive->usedBoneArray(), nullptr);
    EXPECT_EQ(primitive->vertices(), 5);
    EXPECT_EQ(primitive->indices(), 3);
    EXPECT_EQ(primitive->storageSize(), 20u * 5 + 6 + 240);
}

TEST(DIPrimitive, CenterIsTheMidpointOfThePositionBox) {
    lang::Ptr<CpuPrimitive> empty = new CpuPrimitive(positionsAnd(), 0, 0);
    EXPECT_EQ(empty->center(), math::float3(0, 0, 0));

    lang::Ptr<CpuPrimitive> primitive = new CpuPrimitive(positionsAnd(), 3, 0);
    const math::float4 positions[] = {{-4, 1, 10, 1}, {2, 5, 10, 1}, {0, -3, 20, 1}};
    primitive->setVertexPositions(0, positions, 3);
    // The box runs from (-4, -3, 10) to (2, 5, 20), whose midpoint is (-1, 1, 15). The mean of the
    // positions would differ, with a z of 40 / 3.
    EXPECT_EQ(primitive->center(), math::float3(-1, 1, 15));
}

TEST(DIPrimitive, SortsOrderTrianglesByDistance) {
    // Centroids at squared distances 4 and 1 from the eye at the origin.
    const std::vector<math::float3> centroids = {{0, 0, 2}, {0, 0, 1}};
    const std::vector<int> stored = {0, 1, 2, 3, 4, 5};
    const std::vector<int> swapped = {3, 4, 5, 0, 1, 2};
    gr::SortBuffer buffer;
    const math::float4x4 identity;

    auto frontToBack = trianglesAround(centroids);
    frontToBack->sortFrontToBack({0, 0, 0}, identity, nullptr, 0, buffer);
    EXPECT_EQ(indicesOf(*frontToBack, 6), swapped);

    auto backToFront = trianglesAround(centroids);
    backToFront->sortBackToFront({0, 0, 0}, identity, nullptr, 0, buffer);
    EXPECT_EQ(indicesOf(*backToFront, 6), stored);

    // The world transform moves the centroids before they are measured.
    auto moved = trianglesAround(centroids);
    // Shifted by -2, the centroids lie at z 0 and -1, at squared distances 0 and 1, so now
    // triangle 0 is nearer and the stored order holds.
    moved->sortFrontToBack({0, 0, 0}, translation(0, 0, -2), nullptr, 0, buffer);
    EXPECT_EQ(indicesOf(*moved, 6), stored);
}

TEST(DIPrimitive, CenterSortsMeasureFromTheMiddle) {
    // The box of all positions is centred on (0, 0, 5); triangle 1 is nearest to that point.
    const std::vector<math::float3> centroids = {{0, 0, 0}, {0, 0, 5}, {0, 0, 10}};
    gr::SortBuffer buffer;

    auto insideOut = trianglesAround(centroids);
    insideOut->sortInsideOut(buffer);
    const std::vector<int> sorted = indicesOf(*insideOut, 9);
    // Triangles 0 and 2 lie 5 units in z on either side of the middle and tie, so their order is
    // left open and just the place of triangle 1 is checked.
    EXPECT_EQ(std::vector<int>(sorted.begin(), sorted.begin() + 3), (std::vector<int>{3, 4, 5}));

    auto outsideIn = trianglesAround(centroids);
    outsideIn->sortOutsideIn(buffer);
    const std::vector<int> last = indicesOf(*outsideIn, 9);
    EXPECT_EQ(std::vector<int>(last.begin() + 6, last.end()), (std::vector<int>{3, 4, 5}));
}

TEST(DIPrimitive, SortLeavesIndicesAfterTheLastWholeTriangle) {
    gr::SortBuffer buffer;
    auto primitive = trianglesAround({{0, 0, 2}, {0, 0, 1}}, 1);
    EXPECT_EQ(primitive->indices(), 7);
    // 7 indices hold two whole triangles, as 7 / 3 = 2. The seventh index, 100, keeps its place,
    // and it must not be used as a vertex number because there are 6 vertices.
    primitive->sortFrontToBack({0, 0, 0}, math::float4x4(), nullptr, 0, buffer);
    EXPECT_EQ(indicesOf(*primitive, 7), (std::vector<int>{3, 4, 5, 0, 1, 2, 100}));
}

TEST(DIPrimitive, SortWithoutTrianglesChangesNothing) {
    gr::SortBuffer buffer;
    lang::Ptr<CpuPrimitive> none = new CpuPrimitive(positionsAnd(), 3, 0);
    none->sortBackToFront({0, 0, 0}, math::float4x4(), nullptr, 0, buffer);
    // Two indices make 2 / 3 = 0 triangles, so the sort has to leave the pair as it is; the
    // primitive before has no index storage at all.
    lang::Ptr<CpuPrimitive> pair = new CpuPrimitive(positionsAnd(), 3, 2);
    const int indices[] = {0, 1};
    pair->setIndices(0, indices, 2);
    pair->sortOutsideIn(buffer);
    EXPECT_EQ(indicesOf(*pair, 2), (std::vector<int>{0, 1}));
}

TEST(DIPrimitive, SkinnedSortMovesVerticesByTheirBones) {
    // Triangle 0 lies nearer the eye, but its bone carries it far away; the world transform is not used.
    lang::Ptr<SkinnedPrimitive> primitive = new SkinnedPrimitive(6, 6);
    const math::float4 positions[] = {{0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1},
                                      {0, 0, 3, 1}, {0, 0, 3, 1}, {0, 0, 3, 1}};
    const math::float4 weights[] = {{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0},
                                    {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    // Triangle 1 weighs bone x by 0, so bone y (index 0, the identity) moves it entirely.
    const math::float4 bones[] = {{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0},
                                  {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
    primitive->setVertexPositions(0, positions, 6);
    primitive->setVertexBoneWeights(0, weights, 6);
    primitive->setVertexBoneIndices(0, bones, 6);
    const int indices[] = {0, 1, 2, 3, 4, 5};
    primitive->setIndices(0, indices, 6);

    const math::float4x4 matrices[2] = {math::float4x4(), translation(0, 0, 10)};
    gr::SortBuffer buffer;
    // Bone 1 adds 10 to z, so triangle 0 goes from z 1 to 11 while triangle 1 stays at 3 and comes
    // first. Sorting changes the indices alone; the stored positions are not moved.
    primitive->sortFrontToBack({0, 0, 0}, translation(0, 0, 100), matrices, 2, buffer);
    EXPECT_EQ(indicesOf(*primitive, 6), (std::vector<int>{3, 4, 5, 0, 1, 2}));

    std::vector<unsigned short> order(2);
    std::vector<float> distances(2);
    // Distances follow the current index order, which the sort above has changed. The order array
    // is filled with 0, 1, the starting state for a sort.
    primitive->getTriangleDistances({0, 0, 0}, math::float4x4(), matrices, 2, order.data(), distances.data(),
                                    2);
    EXPECT_EQ(order, (std::vector<unsigned short>{0, 1}));
    EXPECT_FLOAT_EQ(distances[0], 3 * 3);   // triangle 3-4-5 now comes first: unmoved at z 3
    EXPECT_FLOAT_EQ(distances[1], 11 * 11); // moved from z 1 to z 11
}

TEST(DIPrimitive, SkinnedSortLeavesVerticesOfUnknownBonesInPlace) {
    lang::Ptr<SkinnedPrimitive> primitive = new SkinnedPrimitive(3, 3);
    const math::float4 positions[] = {{0, 0, 2, 1}, {0, 0, 2, 1}, {0, 0, 2, 1}};
    const math::float4 weights[] = {{1, 0, 0, 0}, {0.5f, 0, 0, 0}, {1, 0, 0, 0}};
    // There is one matrix, so index 0 is the only valid one. 5, -2, 9 and NaN name no bone, and
    // their share must keep the vertex where it is: moving one by the matrix would raise its z
    // from 2 to 3 and the distance above 4.
    const math::float4 bones[] = {{5, 0, 0, 0}, {-2, 9, 0, 0}, {NAN, 0, 0, 0}};
    primitive->setVertexPositions(0, positions, 3);
    primitive->setVertexBoneWeights(0, weights, 3);
    primitive->setVertexBoneIndices(0, bones, 3);
    const int indices[] = {0, 1, 2};
    primitive->setIndices(0, indices, 3);

    const math::float4x4 matrices[1] = {translation(0, 0, 1)};
    unsigned short order;
    float distance;
    primitive->getTriangleDistances({0, 0, 0}, math::float4x4(), matrices, 1, &order, &distance, 1);
    EXPECT_FLOAT_EQ(distance, 2 * 2);
}

TEST(DIPrimitive, SortWithNaNPositionsKeepsEveryTriangle) {
    std::vector<math::float3> centroids;
    // Every third triangle, 100 of 300, has a NaN centroid. NaN compares false with everything,
    // which breaks the ordering a comparison sort requires, so such distances need a defined
    // place. The modulo 17 also gives many equal distances.
    for (int t = 0; t < 300; ++t)
        centroids.push_back(t % 3 == 0 ? math::float3(NAN, 0, 0)
                                       : math::float3(0, 0, static_cast<float>(t % 17)));
    auto primitive = trianglesAround(centroids);
    gr::SortBuffer buffer;
    primitive->sortFrontToBack({0, 0, 0}, math::float4x4(), nullptr, 0, buffer);

    const std::vector<int> sorted = indicesOf(*primitive, 900);
    std::vector<int> firsts;
    for (int t = 0; t < 300; ++t) {
        // A whole triple begins at a multiple of 3 and counts up by one, so these checks show that
        // triangles moved as units with their corner order kept.
        EXPECT_EQ(sorted[3 * t] % 3, 0);
        EXPECT_EQ(sorted[3 * t + 1], sorted[3 * t] + 1);
        EXPECT_EQ(sorted[3 * t + 2], sorted[3 * t] + 2);
        firsts.push_back(sorted[3 * t] / 3);
    }
    std::vector<int> all(300);
    for (int t = 0; t < 300; ++t)
        all[t] = t;
    std::vector<int> seen = firsts;
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, all);
    for (int t = 200; t < 300; ++t) // the 100 NaN triangles count as farthest
        EXPECT_EQ(firsts[t] % 3, 0) << t;
}

TEST(DIPrimitive, ReorderTrianglesCopiesTriplesInTheGivenOrder) {
    auto primitive = trianglesAround({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, 2);
    // order[i] names the triangle that lands at place i, so triangle 2 with indices 6, 7, 8 comes
    // first. The scratch space has three entries per whole triangle, 9 here; the two trailing
    // indices stay.
    const unsigned short order[] = {2, 0, 1};
    std::vector<unsigned short> scratch(9);
    primitive->reorderTriangles(order, scratch.data());
    EXPECT_EQ(indicesOf(*primitive, 11), (std::vector<int>{6, 7, 8, 0, 1, 2, 3, 4, 5, 100, 101}));
}

TEST(DIPrimitive, SortsReuseTheBufferWithoutAllocating) {
    std::vector<math::float3> centroids;
    // 37 is odd and so shares no factor with 64, which makes the z values a permutation of 0 to 63
    // without ties.
    for (int t = 0; t < 64; ++t)
        centroids.push_back({0, 0, static_cast<float>((t * 37) % 64)});
    auto primitive = trianglesAround(centroids);
    gr::SortBuffer buffer;
    primitive->sortFrontToBack({0, 0, 0}, math::float4x4(), nullptr, 0, buffer);

    // The first sort lets the buffer grow to 64 triangles, so the allocation count is taken after
    // it.
    const std::size_t before = test::allocationCount();
    primitive->sortBackToFront({0, 0, 0}, math::float4x4(), nullptr, 0, buffer);
    primitive->sortInsideOut(buffer);
    primitive->sortOutsideIn(buffer);
    primitive->sortFrontToBack({0, 0, 0}, math::float4x4(), nullptr, 0, buffer);
    EXPECT_EQ(test::allocationCount(), before);

    // Read after the count is compared, because indicesOf allocates a vector itself.
    const std::vector<int> sorted = indicesOf(*primitive, 3);
    EXPECT_EQ(sorted[0], 0); // the triangle at z 0 is nearest
}
