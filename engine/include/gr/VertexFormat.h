#pragma once

#include <cstdint>
#include <math/float4.h>

namespace gr {

/// The layout of a vertex: an encoding for each of twelve fixed streams, plus two alignments.
///
/// A small value type, copied and compared by value. It also owns the table of encodings and the routines
/// that move vertex data between any encoding and math::float4. The stream names double as the GLSL
/// attribute names of the shader programs.
///
/// ```
/// gr::VertexFormat format;
/// format.addPosition(gr::VertexFormat::DF_FLOAT3).addTextureCoordinate(gr::VertexFormat::DF_FLOAT2);
/// int stride = format.vertexSize(); // 20
/// ```
class VertexFormat {
public:
    /// The vertex streams. The value is the stream's index in every per-stream table.
    enum DataType {
        DT_POSITION = 0,    ///< position
        DT_POSITIONT = 1,   ///< transformed (screen) position
        DT_BONEWEIGHTS = 2, ///< skinning weights
        DT_BONEINDICES = 3, ///< skinning bone indices
        DT_NORMAL = 4,      ///< normal
        DT_DIFFUSE = 5,     ///< diffuse colour
        DT_SPECULAR = 6,    ///< specular colour
        DT_TEX0 = 7,        ///< texture coordinate set 0
        DT_TEX1 = 8,        ///< texture coordinate set 1
        DT_TEX2 = 9,        ///< texture coordinate set 2
        DT_TEX3 = 10,       ///< texture coordinate set 3
        DT_TANGENT = 11,    ///< tangent
        DT_SIZE = 12,       ///< the number of streams
    };

    /// Encodings of one stream element. Integer components are signed and unnormalised; components lie in
    /// memory in x, y, z, w order, little-endian.
    enum DataFormat {
        DF_NONE = 0,        ///< stream absent
        DF_FLOAT1 = 1,      ///< 32-bit float
        DF_SHORT1 = 2,      ///< signed 16-bit integer
        DF_BYTE1 = 3,       ///< signed 8-bit integer
        DF_FLOAT2 = 4,      ///< 2 floats
        DF_SHORT2 = 5,      ///< 2 signed 16-bit integers
        DF_BYTE2 = 6,       ///< 2 signed 8-bit integers
        DF_FLOAT3 = 7,      ///< 3 floats
        DF_SHORT3 = 8,      ///< 3 signed 16-bit integers
        DF_BYTE3 = 9,       ///< 3 signed 8-bit integers
        DF_FLOAT4 = 10,     ///< 4 floats
        DF_SHORT4 = 11,     ///< 4 signed 16-bit integers
        DF_BYTE4 = 12,      ///< 4 signed 8-bit integers
        DF_PACKED5551 = 13, ///< one 16-bit word: x bits 0-4, y bits 5-9, z bits 10-14, w bit 15
        DF_HALF2 = 14,      ///< 2 IEEE 754 half floats
        DF_HALF3 = 15,      ///< 3 half floats
        DF_HALF4 = 16,      ///< 4 half floats; a conversion source or target only, see addPosition()
        DF_SIZE = 17,       ///< the number of encodings
    };

    /// Every stream absent, both alignments 1.
    VertexFormat() = default;

    /// Sets the DT_POSITION stream's encoding. A stream field holds four bits: only DF_NONE to DF_HALF3
    /// can be stored, and a larger value is stored as its low four bits.
    VertexFormat& addPosition(DataFormat format);
    /// Sets the DT_DIFFUSE stream's encoding, as addPosition().
    VertexFormat& addDiffuse(DataFormat format);
    /// Sets the first of DT_TEX0 to DT_TEX3 that is absent; does nothing when all four are in use.
    VertexFormat& addTextureCoordinate(DataFormat format);

    /// The stream's encoding; DF_NONE for a value outside DT_POSITION..DT_TANGENT.
    DataFormat getDataFormat(DataType type) const;

    /// Each stream element's size is rounded up to a multiple of `align`, a power of two of at least 1
    /// and at most 128.
    void setAlignEach(int align) { m_alignEachStream = static_cast<std::uint8_t>(align); }
    int alignEach() const { return m_alignEachStream; }

    /// The whole vertex's size is rounded up to a multiple of `align`, a power of two of at least 1 and
    /// at most 128.
    void setAlignVertex(int align) { m_alignVertex = static_cast<std::uint8_t>(align); }
    int alignVertex() const { return m_alignVertex; }

    /// The sum of the sizes of the streams present, each rounded up to alignEach(), rounded up to
    /// alignVertex().
    int vertexSize() const;

    /// True when all twelve streams have the same encodings; the alignments are not compared.
    bool operator==(const VertexFormat& other) const;
    bool operator!=(const VertexFormat& other) const { return !(*this == other); }

    /// The stream's name, "DT_POSITION" to "DT_TANGENT", which is also its GLSL attribute name; "" for a
    /// value outside the table.
    static const char* toString(DataType type);

    /// Bytes per element: 0 for DF_NONE and for values outside the table.
    static int getDataSize(DataFormat format);
    /// Components per element: 0 for DF_NONE and for values outside the table.
    static int getDataDim(DataFormat format);
    /// getDataSize() rounded up to a multiple of `align` (a power of two of at least 1).
    static int getDataSizeAligned(DataFormat format, int align);

    /// Decodes one element at `src` into `out`. Components the format lacks become 0 (w included);
    /// integers convert exactly, without scaling; halves widen exactly. DF_NONE and values outside the
    /// table write nothing.
    static void getData(DataFormat format, const void* src, math::float4* out);

    /// Encodes the components of `value` that the format has into one element at `dst`. Integers store
    /// the low 8 or 16 bits of the value truncated toward zero (NaN and infinities store 0); DF_PACKED5551
    /// keeps the low five bits of x, y and z and sets bit 15 when the truncated w is not 0; halves round
    /// half up, overflow to infinity and flush magnitudes under 2^-25 to +0. DF_NONE and values outside
    /// the table write nothing.
    static void setData(DataFormat format, void* dst, const math::float4& value);

    /// Copies `count` elements, the i-th from src + i × srcStride to dst + i × dstStride, converting
    /// between the two encodings through math::float4 (missing components read as 0). Equal encodings
    /// are copied byte for byte, in one block when both strides equal the element size. A count of 0 or
    /// less copies nothing.
    static void copyData(void* dst, int dstStride, DataFormat dstFormat, const void* src, int srcStride,
                         DataFormat srcFormat, int count);

private:
    void setDataFormat(DataType type, DataFormat format);

    /// Two 4-bit stream fields per byte: stream 2k in the low bits of byte k, stream 2k + 1 in the high.
    std::uint8_t m_formats[DT_SIZE / 2] = {};
    std::uint8_t m_alignVertex = 1;
    std::uint8_t m_alignEachStream = 1;
};

} // namespace gr
