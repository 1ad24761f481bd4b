/*
 * Holds mesh data in one block of memory, with a separate stream for each vertex data type and a
 * table of 16-bit indices, and can reorder the triangles by distance. setFormat() lays out the
 * block and has to come before any data is written, since writes to an absent stream are dropped.
 * The accessors convert between caller data and the stream formats through VertexFormat::copyData.
 * The sorts compute one distance per triangle, sort the triangle numbers and then rewrite the
 * index table.
 */
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <gr/DIPrimitive.h>
#include <new>

namespace gr {

namespace {

// The index table takes the pointer slot after the last vertex data type.
constexpr int INDEX_TABLE_ENTRY = VertexFormat::DT_SIZE;

const math::float4x4 IDENTITY;

// The bone number a float bone index names, or -1 when it names none of 0..limit - 1.
int boneNumber(float index, int limit) {
    // The negated test also rejects NaN. With a limit of 3, an index of 2.7 names bone 2 and 3.0
    // names none.
    if (!(index >= 0.0f) || index >= static_cast<float>(limit))
        return -1;
    return static_cast<int>(index);
}

// A point whose index names no bone stays where it is.
math::float3 moveByBone(const math::float4x4* bones, int boneCount, float index, const math::float3& p) {
    const int bone = boneNumber(index, boneCount);
    return bone < 0 ? p : bones[bone].transform(p);
}

} // namespace

// Sits at the start of the storage block and points to the streams behind it; a null entry means
// that stream is absent.
struct DIPrimitive::StorageHeader {
    unsigned char* arrays[VertexFormat::DT_SIZE + 1] = {};
};

static_assert(sizeof(void*) * (VertexFormat::DT_SIZE + 1) <= DIPrimitive::STORAGE_HEADER_SIZE,
              "the pointer table fits its header");

DIPrimitive::~DIPrimitive() {
    DIPrimitive::deallocate();
}

// Resets format, counts, ranges and bone list, but neither the storage nor the bounds and texture
// scale; setFormat() releases the storage itself.
void DIPrimitive::clear() {
    m_format = VertexFormat();
    m_vertexCount = 0;
    m_indexCount = 0;
    m_vertexRangeBegin = 0;
    m_vertexRangeEnd = 0;
    m_indexRangeBegin = 0;
    m_indexRangeEnd = 0;
    m_usedBones.clear();
}

void DIPrimitive::setFormat(const VertexFormat& format, int vertexCount, int indexCount) {
    clear();
    deallocate();
    // Must be set before allocate(), which reads m_format and ignores its format argument.
    m_format = format;
    m_vertexCount = vertexCount;
    m_indexCount = indexCount & 0xFFFF;
    m_vertexRangeBegin = 0;
    m_vertexRangeEnd = vertexCount;
    m_indexRangeBegin = 0;
    m_indexRangeEnd = indexCount & 0xFFFF;
    allocate(format, vertexCount, indexCount);
}

void DIPrimitive::allocate(const VertexFormat&, int vertexCount, int indexCount) {
    const std::size_t vertices = static_cast<std::size_t>(std::max(vertexCount, 0));
    const std::size_t indices = static_cast<std::size_t>(std::max(indexCount, 0));
    // Vertices of 24 bytes, 4 of them, with 6 indices take 96 + 12 bytes plus the header.
    // vertexSize() has to equal the sum of the aligned sizes handed out below, or the last streams
    // would run past the block.
    const std::size_t size = static_cast<std::size_t>(m_format.vertexSize()) * vertices +
                             sizeof(std::uint16_t) * indices + STORAGE_HEADER_SIZE;

    // The parentheses zero the block, so elements that were never set read as zero bytes.
    std::unique_ptr<unsigned char[]> storage(new unsigned char[size]());
    auto* header = ::new (static_cast<void*>(storage.get())) StorageHeader();
    unsigned char* next = storage.get() + STORAGE_HEADER_SIZE;
    for (int type = 0; type < VertexFormat::DT_SIZE; ++type) {
        const auto format = m_format.getDataFormat(static_cast<VertexFormat::DataType>(type));
        if (format == VertexFormat::DF_NONE)
            continue;
        // Streams follow one another in the order of the data types, each one contiguous and not
        // interleaved with the others.
        header->arrays[type] = next;
        next += static_cast<std::size_t>(VertexFormat::getDataSizeAligned(format, m_format.alignEach())) *
                vertices;
    }
    // Without indices the entry stays null, which is how indexData() reports that there is no
    // table.
    if (indices > 0)
        header->arrays[INDEX_TABLE_ENTRY] = next;

    // Moving the pointer does not move the block, so `header` and the addresses stored in it
    // remain valid.
    m_storage = std::move(storage);
    m_storageSize = size;
    m_header = header;
}

void DIPrimitive::deallocate() {
    // The header lies inside the storage, so the two must go together.
    m_header = nullptr;
    m_storage.reset();
    m_storageSize = 0;
}

// Null for a missing block, an absent stream or a type out of range; the accessors depend on this
// one check.
const unsigned char* DIPrimitive::streamData(VertexFormat::DataType type) const {
    if (!m_header || type < 0 || type >= VertexFormat::DT_SIZE)
        return nullptr;
    return m_header->arrays[type];
}

const unsigned short* DIPrimitive::indexData() const {
    return m_header ? reinterpret_cast<const unsigned short*>(m_header->arrays[INDEX_TABLE_ENTRY]) : nullptr;
}

// The storage itself is not const, so casting away the const added by streamData() is valid.
void DIPrimitive::getVertexDataPtr(VertexFormat::DataType type, unsigned char** data, int* stride) {
    *data = const_cast<unsigned char*>(streamData(type));
    *stride = VertexFormat::getDataSizeAligned(m_format.getDataFormat(type), m_format.alignEach());
}

void DIPrimitive::getIndexDataPtr(unsigned short** data, int* stride) {
    *data = const_cast<unsigned short*>(indexData());
    *stride = sizeof(std::uint16_t);
}

// The caller must keep first and first + count within the vertex count, as neither is checked.
// With a stride of 12, vertex 5 starts 60 bytes into the stream. The source elements must be
// tightly packed, without the alignment the stream may have.
void DIPrimitive::setVertexData(VertexFormat::DataType type, int first, const void* data,
                                VertexFormat::DataFormat format, int count) {
    auto* stream = const_cast<unsigned char*>(streamData(type));
    if (!stream)
        return;
    const auto streamFormat = m_format.getDataFormat(type);
    const int stride = VertexFormat::getDataSizeAligned(streamFormat, m_format.alignEach());
    VertexFormat::copyData(stream + static_cast<std::ptrdiff_t>(first) * stride, stride, streamFormat, data,
                           VertexFormat::getDataSize(format), format, count);
}

void DIPrimitive::getVertexData(VertexFormat::DataType type, int first, math::float4* out, int count) const {
    const unsigned char* stream = streamData(type);
    if (!stream) {
        // An absent stream reads as default values, so callers need not test the format first. The
        // max keeps a negative count from forming a reversed range.
        std::fill(out, out + std::max(count, 0), math::float4());
        return;
    }
    const auto streamFormat = m_format.getDataFormat(type);
    const int stride = VertexFormat::getDataSizeAligned(streamFormat, m_format.alignEach());
    VertexFormat::copyData(out, sizeof(math::float4), VertexFormat::DF_FLOAT4,
                           stream + static_cast<std::ptrdiff_t>(first) * stride, stride, streamFormat, count);
}

void DIPrimitive::setVertexPositions(int first, const math::float4* values, int count) {
    setVertexData(VertexFormat::DT_POSITION, first, values, VertexFormat::DF_FLOAT4, count);
}

void DIPrimitive::setVertexTransformedPositions(int first, const math::float4* values, int count) {
    setVertexData(VertexFormat::DT_POSITIONT, first, values, VertexFormat::DF_FLOAT4, count);
}

void DIPrimitive::setVertexNormals(int first, const math::float4* values, int count) {
    setVertexData(VertexFormat::DT_NORMAL, first, values, VertexFormat::DF_FLOAT4, count);
}

void DIPrimitive::setVertexDiffuseColors(int first, const math::float4* values, int count) {
    setVertexData(VertexFormat::DT_DIFFUSE, first, values, VertexFormat::DF_FLOAT4, count);
}

void DIPrimitive::setVertexSpecularColors(int first, const math::float4* values, int count) {
    setVertexData(VertexFormat::DT_SPECULAR, first, values, VertexFormat::DF_FLOAT4, count);
}

void DIPrimitive::setVertexTangents(int first, const math::float4* values, int count) {
    setVertexData(VertexFormat::DT_TANGENT, first, values, VertexFormat::DF_FLOAT4, count);
}

void DIPrimitive::setVertexBoneWeights(int first, const math::float4* values, int count) {
    setVertexData(VertexFormat::DT_BONEWEIGHTS, first, values, VertexFormat::DF_FLOAT4, count);
}

void DIPrimitive::setVertexBoneIndices(int first, const math::float4* values, int count) {
    setVertexData(VertexFormat::DT_BONEINDICES, first, values, VertexFormat::DF_FLOAT4, count);
}

// Relies on the texture coordinate types following DT_TEX0 one by one in the enum.
void DIPrimitive::setVertexTextureCoordinates(int first, int set, const math::float4* values, int count) {
    setVertexData(static_cast<VertexFormat::DataType>(VertexFormat::DT_TEX0 + set), first, values,
                  VertexFormat::DF_FLOAT4, count);
}

void DIPrimitive::getVertexPositions(int first, math::float4* out, int count) const {
    getVertexData(VertexFormat::DT_POSITION, first, out, count);
}

void DIPrimitive::getVertexNormals(int first, math::float4* out, int count) const {
    getVertexData(VertexFormat::DT_NORMAL, first, out, count);
}

void DIPrimitive::getVertexDiffuseColors(int first, math::float4* out, int count) const {
    getVertexData(VertexFormat::DT_DIFFUSE, first, out, count);
}

void DIPrimitive::getVertexSpecularColors(int first, math::float4* out, int count) const {
    getVertexData(VertexFormat::DT_SPECULAR, first, out, count);
}

void DIPrimitive::getVertexTangents(int first, math::float4* out, int count) const {
    getVertexData(VertexFormat::DT_TANGENT, first, out, count);
}

void DIPrimitive::getVertexBoneWeights(int first, math::float4* out, int count) const {
    getVertexData(VertexFormat::DT_BONEWEIGHTS, first, out, count);
}

void DIPrimitive::getVertexBoneIndices(int first, math::float4* out, int count) const {
    getVertexData(VertexFormat::DT_BONEINDICES, first, out, count);
}

void DIPrimitive::getVertexTextureCoordinates(int first, int set, math::float4* out, int count) const {
    getVertexData(static_cast<VertexFormat::DataType>(VertexFormat::DT_TEX0 + set), first, out, count);
}

// Narrows or widens the caller's indices to the 16 bits of the table. The range is not checked, so
// first + count must stay within the allocated indices; widths other than 1, 2 and 4 change
// nothing.
void DIPrimitive::setIndexData(int first, const void* data, int bytesPerIndex, int count) {
    unsigned short* indices;
    int stride;
    getIndexDataPtr(&indices, &stride);
    if (!indices || count <= 0)
        return;
    indices += first;
    const auto* in = static_cast<const unsigned char*>(data);
    switch (bytesPerIndex) {
    case 4:
        for (int i = 0; i < count; ++i) {
            std::uint32_t value;
            // Copied bytewise because the source need not be aligned for a 32-bit read. Only the
            // low 16 bits are kept, so 65537 would become 1.
            std::memcpy(&value, in + 4 * i, sizeof value);
            indices[i] = static_cast<unsigned short>(value);
        }
        break;
    case 2:
        std::memcpy(indices, in, sizeof(unsigned short) * static_cast<std::size_t>(count));
        break;
    case 1:
        for (int i = 0; i < count; ++i)
            indices[i] = in[i];
        break;
    default:
        break;
    }
}

void DIPrimitive::setIndices(int first, const int* indices, int count) {
    setIndexData(first, indices, sizeof(int), count);
}

void DIPrimitive::getIndices(int first, int* out, int count) const {
    // Without an index table `out` is left as it was, unlike getVertexData(), which fills in
    // defaults.
    const unsigned short* indices = indexData();
    if (!indices)
        return;
    for (int i = 0; i < count; ++i)
        out[i] = indices[first + i];
}

void DIPrimitive::setBound(const math::float3& min, const math::float3& max, float radius) {
    m_boundMin = min;
    m_boundMax = max;
    m_boundRadius = radius;
}

void DIPrimitive::setVertexTextureCoordinateScaleBias(const math::float4& scaleBias) {
    m_texCoordScaleBias = scaleBias;
    m_texCoordScaleBiasIdentity = scaleBias == math::float4(1.0f, 0.0f, 0.0f, 0.0f);
}

// Renumbers the bones in use without gaps and records their old numbers in m_usedBones. If 2, 7
// and 9 carry weight, the vertices then refer to 0, 1 and 2 and the list holds 2, 7, 9. Run it
// once for a set of indices: a second run would see the packed numbers and lose the old ones.
void DIPrimitive::packBones() {
    if (m_format.getDataFormat(VertexFormat::DT_BONEINDICES) == VertexFormat::DF_NONE)
        return;

    bool used[MAX_BONES] = {};
    for (int v = 0; v < m_vertexCount; ++v) {
        math::float4 weights;
        math::float4 bones;
        getVertexBoneWeights(v, &weights, 1);
        getVertexBoneIndices(v, &bones, 1);
        const float w[4] = {weights.x, weights.y, weights.z, weights.w};
        const float b[4] = {bones.x, bones.y, bones.z, bones.w};
        for (int i = 0; i < 4; ++i) {
            const int bone = boneNumber(b[i], MAX_BONES);
            // A bone counts only where its weight is positive, so indices in unused slots do not
            // take up a place.
            if (w[i] > 0.0f && bone >= 0)
                used[bone] = true;
        }
    }

    m_usedBones.clear();
    std::uint8_t remap[MAX_BONES] = {};
    for (int bone = 0; bone < MAX_BONES; ++bone) {
        if (used[bone]) {
            // The list's size before the push is the new number, so a packed index is also the
            // position in m_usedBones. Both casts need bone numbers that fit in a byte.
            remap[bone] = static_cast<std::uint8_t>(m_usedBones.size());
            m_usedBones.push_back(static_cast<unsigned char>(bone));
        }
    }

    for (int v = 0; v < m_vertexCount; ++v) {
        math::float4 bones;
        getVertexBoneIndices(v, &bones, 1);
        const auto renumber = [&remap](float index) {
            const int bone = boneNumber(index, MAX_BONES);
            // Indices that name no bone become 0, as do bones that carry no weight anywhere,
            // through the zeroed table.
            return bone < 0 ? 0.0f : static_cast<float>(remap[bone]);
        };
        const math::float4 packed(renumber(bones.x), renumber(bones.y), renumber(bones.z), renumber(bones.w));
        setVertexBoneIndices(v, &packed, 1);
    }
}

void DIPrimitive::setUsedBones(const unsigned char* bones, int count) {
    // Clamped so that a negative count empties the list and a large one stops at MAX_BONES.
    const int n = std::clamp(count, 0, MAX_BONES);
    m_usedBones.assign(bones, bones + n);
}

const unsigned char* DIPrimitive::usedBoneArray() const {
    return m_usedBones.empty() ? nullptr : m_usedBones.data();
}

// The index table can name a vertex that does not exist; such a vertex gives a default point
// instead of a read outside the stream.
math::float3 DIPrimitive::position(int vertex) const {
    if (vertex < 0 || vertex >= m_vertexCount)
        return {};
    math::float4 p;
    getVertexPositions(vertex, &p, 1);
    return p.xyz();
}

// The middle of the bounding box, not the average of the vertices. Without vertices the two
// extremes cancel out and the result is the origin.
math::float3 DIPrimitive::center() const {
    math::float3 min(FLT_MAX, FLT_MAX, FLT_MAX);
    math::float3 max(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (int v = 0; v < m_vertexCount; ++v) {
        const math::float3 p = position(v);
        min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
    }
    return (min + max) * 0.5f;
}

// Fills `order` with 0, 1, 2 and so on, and `distances` with the squared distance from `point` to
// each triangle's centroid. Both need room for triangleCount entries and stay untouched when there
// is no index table.
void DIPrimitive::getTriangleDistances(const math::float3& point, const math::float4x4& world,
                                       const math::float4x4* bones, int boneCount, unsigned short* order,
                                       float* distances, int triangleCount) const {
    const unsigned short* indices = indexData();
    if (!indices)
        return;
    const bool skinned =
        bones && m_format.getDataFormat(VertexFormat::DT_BONEWEIGHTS) != VertexFormat::DF_NONE;
    const math::float4 eye(point, 1.0f);

    for (int t = 0; t < triangleCount; ++t) {
        order[t] = static_cast<unsigned short>(t);
        math::float3 sum;
        for (int k = 0; k < 3; ++k) {
            const int vertex = indices[3 * t + k];
            const math::float3 p = position(vertex);
            if (!skinned) {
                sum += p;
                continue;
            }
            math::float4 weights;
            math::float4 boneIndices;
            if (vertex < m_vertexCount) {
                getVertexBoneWeights(vertex, &weights, 1);
                getVertexBoneIndices(vertex, &boneIndices, 1);
            }
            // Only two bones count: the first weight goes to the first bone and the remainder to
            // the second, so 0.75 splits as 0.75 and 0.25.
            const float wa = weights.x;
            sum += moveByBone(bones, boneCount, boneIndices.x, p) * wa +
                   moveByBone(bones, boneCount, boneIndices.y, p) * (1.0f - wa);
        }
        const math::float4 centroid(sum * (1.0f / 3.0f), 1.0f);
        // Skinned positions are used as the bones leave them, so the world matrix applies only to
        // unskinned ones.
        const math::float4 c = skinned ? centroid : world.transform(centroid);
        const float dx = c.x - eye.x;
        const float dy = c.y - eye.y;
        const float dz = c.z - eye.z;
        const float dw = c.w - eye.w;
        // No square root is taken because only the order matters: an offset of 1, 2, 2 with equal
        // w gives 9.
        const float distance = dx * dx + dy * dy + dz * dz + dw * dw;
        // NaN would break the strict ordering std::sort requires, so such a triangle counts as
        // infinitely far.
        distances[t] = std::isnan(distance) ? INFINITY : distance;
    }
}

// Entry t of `order` names the old triangle that moves to place t, so 2, 0, 1 puts old indices 6
// to 8 first. The copy goes through `scratch`, which needs three entries per triangle, because
// writing in place would overwrite triangles not yet moved. Indices left over after the last full
// triangle stay put.
void DIPrimitive::reorderTriangles(const unsigned short* order, unsigned short* scratch) {
    const int triangles = m_indexCount / 3;
    unsigned short* indices;
    int stride;
    getIndexDataPtr(&indices, &stride);
    if (triangles == 0 || !indices)
        return;
    for (int t = 0; t < triangles; ++t)
        std::memcpy(scratch + 3 * t, indices + 3 * order[t], 3 * sizeof(unsigned short));
    std::memcpy(indices, scratch, 3 * sizeof(unsigned short) * static_cast<std::size_t>(triangles));
}

template <class Compare>
void DIPrimitive::sort(const math::float3& point, const math::float4x4& world, const math::float4x4* bones,
                       int boneCount, SortBuffer& buffer) {
    const int triangles = m_indexCount / 3;
    // One array serves both the order and the scratch copy: 12 indices make 4 triangles and 16
    // entries, with the order in 0 to 3 and the scratch in 4 to 15.
    buffer.reset(m_indexCount + triangles, triangles);
    std::uint16_t* order = buffer.triangleOrder;
    std::uint16_t* scratch = order + triangles;
    getTriangleDistances(point, world, bones, boneCount, order, buffer.distances, triangles);
    // Sorts triangle numbers and leaves the distances in place, indexed by the old number.
    // Triangles at equal distance may end up in any order.
    std::sort(order, order + triangles, Compare{buffer.distances});
    reorderTriangles(order, scratch);
}

void DIPrimitive::sortFrontToBack(const math::float3& eye, const math::float4x4& world,
                                  const math::float4x4* bones, int boneCount, SortBuffer& buffer) {
    sort<SortLess>(eye, world, bones, boneCount, buffer);
}

// The farthest triangle comes first, the order in which blended surfaces are laid over one
// another.
void DIPrimitive::sortBackToFront(const math::float3& eye, const math::float4x4& world,
                                  const math::float4x4* bones, int boneCount, SortBuffer& buffer) {
    sort<SortGreater>(eye, world, bones, boneCount, buffer);
}

// The center is computed from the stored positions, so the distances are taken there too, without
// a world matrix or bones.
void DIPrimitive::sortInsideOut(SortBuffer& buffer) {
    sort<SortLess>(center(), IDENTITY, nullptr, 0, buffer);
}

void DIPrimitive::sortOutsideIn(SortBuffer& buffer) {
    sort<SortGreater>(center(), IDENTITY, nullptr, 0, buffer);
}

} // namespace gr
