/*
 * Describes which data a vertex holds and in what encoding, and converts elements between
 * encodings. The formats are packed two to a byte, and setDataFormat and getDataFormat are the
 * access path the other methods use to reach single entries. Sizes and component counts come from
 * one table, which also selects the branch in getData and setData. copyData builds on these two,
 * passing each element through a float4 when the encodings differ.
 */
#include <cmath>
#include <cstring>
#include <gr/VertexFormat.h>
#include <math/HalfFloat.h>

namespace gr {

namespace {

/// How the components of an encoding are stored.
enum class Kind { NONE, FLOAT, SHORT, BYTE, PACKED5551, HALF };

// Here size is the bytes of the whole element and dim its number of components, so three floats
// are {12, 3}. The packed kind fits four components into 2 bytes.
struct FormatInfo {
    int size;
    int dim;
    Kind kind;
};

// Indexed by DataFormat, so the rows must keep the order of that enum.
constexpr FormatInfo FORMAT_INFO[VertexFormat::DF_SIZE] = {
    {0, 0, Kind::NONE},  {4, 1, Kind::FLOAT},      {2, 1, Kind::SHORT},  {1, 1, Kind::BYTE},
    {8, 2, Kind::FLOAT}, {4, 2, Kind::SHORT},      {2, 2, Kind::BYTE},   {12, 3, Kind::FLOAT},
    {6, 3, Kind::SHORT}, {3, 3, Kind::BYTE},       {16, 4, Kind::FLOAT}, {8, 4, Kind::SHORT},
    {4, 4, Kind::BYTE},  {2, 4, Kind::PACKED5551}, {4, 2, Kind::HALF},   {6, 3, Kind::HALF},
    {8, 4, Kind::HALF},
};

constexpr const char* DATA_TYPE_NAMES[VertexFormat::DT_SIZE] = {
    "DT_POSITION", "DT_POSITIONT", "DT_BONEWEIGHTS", "DT_BONEINDICES", "DT_NORMAL", "DT_DIFFUSE",
    "DT_SPECULAR", "DT_TEX0",      "DT_TEX1",        "DT_TEX2",        "DT_TEX3",   "DT_TANGENT",
};

// Guards every index into FORMAT_INFO; DF_NONE counts as unknown.
bool isKnown(int format) {
    return format > VertexFormat::DF_NONE && format < VertexFormat::DF_SIZE;
}

// The low `bits` bits of `value` truncated toward zero, as two's complement. Exact for every finite
// float: a float at or beyond 2^24 is an integer, and fmod of it by a power of two is exact.
std::uint32_t truncatedLowBits(float value, int bits) {
    // In this range the cast to a signed integer is defined; beyond it the cast would be undefined
    // behaviour. The result is not cut to the requested bits: -1.7 gives 0xFFFFFFFF, and callers
    // mask or narrow it.
    if (std::fabs(value) < 2147483648.0f)
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
    // NaN arrives here as well, because it fails the comparison above.
    if (!std::isfinite(value))
        return 0;
    const double modulus = std::ldexp(1.0, bits);
    double low = std::fmod(static_cast<double>(value), modulus);
    // fmod keeps the sign of the value. For -2147483904 and 16 bits it gives -256, and adding
    // 65536 yields 65280, or 0xFF00.
    if (low < 0)
        low += modulus;
    return static_cast<std::uint32_t>(low);
}

// Copying bytes instead of casting the pointer permits elements at unaligned addresses.
template <class T>
T load(const unsigned char* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

template <class T>
void store(unsigned char* p, T value) {
    std::memcpy(p, &value, sizeof value);
}

void components(const math::float4& v, float (&out)[4]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
    out[3] = v.w;
}

} // namespace

// Even types use the low half of a byte and odd types the high half, so type 5 sits in the high
// half of byte 2. The neighbour's half is preserved. The type is not range-checked here, unlike in
// getDataFormat.
void VertexFormat::setDataFormat(DataType type, DataFormat format) {
    std::uint8_t& field = m_formats[type / 2];
    const std::uint8_t value = static_cast<std::uint8_t>(format) & 0x0Fu;
    if (type % 2 == 0)
        field = static_cast<std::uint8_t>((field & 0xF0u) | value);
    else
        field = static_cast<std::uint8_t>((field & 0x0Fu) | value << 4);
}

VertexFormat& VertexFormat::addPosition(DataFormat format) {
    setDataFormat(DT_POSITION, format);
    return *this;
}

VertexFormat& VertexFormat::addDiffuse(DataFormat format) {
    setDataFormat(DT_DIFFUSE, format);
    return *this;
}

// Takes the first free texture slot, so the order of calls decides which set becomes DT_TEX0. When
// all slots are taken the format stays unchanged.
VertexFormat& VertexFormat::addTextureCoordinate(DataFormat format) {
    for (int type = DT_TEX0; type <= DT_TEX3; ++type) {
        if (getDataFormat(static_cast<DataType>(type)) == DF_NONE) {
            setDataFormat(static_cast<DataType>(type), format);
            break;
        }
    }
    return *this;
}

VertexFormat::DataFormat VertexFormat::getDataFormat(DataType type) const {
    if (type < 0 || type >= DT_SIZE)
        return DF_NONE;
    const std::uint8_t field = m_formats[type / 2];
    return static_cast<DataFormat>(type % 2 == 0 ? field & 0x0Fu : field >> 4);
}

// Each element is padded first, then the sum. Absent types add nothing, as a size of 0 stays 0
// after rounding.
int VertexFormat::vertexSize() const {
    int size = 0;
    for (int type = 0; type < DT_SIZE; ++type)
        size += getDataSizeAligned(getDataFormat(static_cast<DataType>(type)), m_alignEachStream);
    const int align = m_alignVertex;
    return (size + align - 1) & ~(align - 1);
}

// Compares the packed formats only; the alignment settings take no part.
bool VertexFormat::operator==(const VertexFormat& other) const {
    return std::memcmp(m_formats, other.m_formats, sizeof m_formats) == 0;
}

const char* VertexFormat::toString(DataType type) {
    return type >= 0 && type < DT_SIZE ? DATA_TYPE_NAMES[type] : "";
}

int VertexFormat::getDataSize(DataFormat format) {
    return isKnown(format) ? FORMAT_INFO[format].size : 0;
}

int VertexFormat::getDataDim(DataFormat format) {
    return isKnown(format) ? FORMAT_INFO[format].dim : 0;
}

// Rounds up to a multiple of align, which must be a power of two for the mask to work: 3 bytes
// aligned to 4 give (3 + 3) & ~3 = 4.
int VertexFormat::getDataSizeAligned(DataFormat format, int align) {
    return (getDataSize(format) + align - 1) & ~(align - 1);
}

// Integers are returned at face value, not scaled to a unit range, and components the format lacks
// become 0, including w. An unknown format leaves the output untouched.
void VertexFormat::getData(DataFormat format, const void* src, math::float4* out) {
    if (!isKnown(format))
        return;
    const auto* p = static_cast<const unsigned char*>(src);
    const int dim = FORMAT_INFO[format].dim;
    float c[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    switch (FORMAT_INFO[format].kind) {
    case Kind::FLOAT:
        for (int i = 0; i < dim; ++i)
            c[i] = load<float>(p + 4 * i);
        break;
    case Kind::SHORT:
        for (int i = 0; i < dim; ++i)
            c[i] = load<std::int16_t>(p + 2 * i);
        break;
    case Kind::BYTE:
        // Bytes are read as signed, so 0xFF becomes -1.
        for (int i = 0; i < dim; ++i)
            c[i] = static_cast<std::int8_t>(p[i]);
        break;
    // Three 5-bit fields from the low end, then one top bit: 0x8421 unpacks to 1, 1, 1, 1.
    case Kind::PACKED5551: {
        const auto word = load<std::uint16_t>(p);
        c[0] = static_cast<float>(word & 0x1Fu);
        c[1] = static_cast<float>((word >> 5) & 0x1Fu);
        c[2] = static_cast<float>((word >> 10) & 0x1Fu);
        c[3] = static_cast<float>(word >> 15);
        break;
    }
    default: // halves
        for (int i = 0; i < dim; ++i)
            c[i] = math::halfToFloat(load<std::uint16_t>(p + 2 * i));
        break;
    }
    *out = math::float4(c[0], c[1], c[2], c[3]);
}

// Integer encodings drop the fraction and wrap instead of clamping: 70000 stored as a short
// becomes 4464, and 300 stored as a byte becomes 44.
void VertexFormat::setData(DataFormat format, void* dst, const math::float4& value) {
    if (!isKnown(format))
        return;
    auto* p = static_cast<unsigned char*>(dst);
    const int dim = FORMAT_INFO[format].dim;
    float c[4];
    components(value, c);
    switch (FORMAT_INFO[format].kind) {
    case Kind::FLOAT:
        for (int i = 0; i < dim; ++i)
            store(p + 4 * i, c[i]);
        break;
    case Kind::SHORT:
        for (int i = 0; i < dim; ++i)
            store(p + 2 * i, static_cast<std::uint16_t>(truncatedLowBits(c[i], 16)));
        break;
    case Kind::BYTE:
        for (int i = 0; i < dim; ++i)
            p[i] = static_cast<unsigned char>(truncatedLowBits(c[i], 8));
        break;
    case Kind::PACKED5551: {
        // The masks keep higher bits from spilling into the next field, so 33 is stored as 1. The
        // top bit is set once the fourth component reaches a magnitude of 1; 0.5 leaves it clear.
        const std::uint32_t word =
            (truncatedLowBits(c[0], 5) & 0x1Fu) | (truncatedLowBits(c[1], 5) & 0x1Fu) << 5 |
            (truncatedLowBits(c[2], 5) & 0x1Fu) << 10 | (std::fabs(c[3]) >= 1.0f ? 0x8000u : 0u);
        store(p, static_cast<std::uint16_t>(word));
        break;
    }
    default: // halves
        for (int i = 0; i < dim; ++i)
            store(p + 2 * i, math::floatToHalf(c[i]));
        break;
    }
}

void VertexFormat::copyData(void* dst, int dstStride, DataFormat dstFormat, const void* src, int srcStride,
                            DataFormat srcFormat, int count) {
    if (count <= 0)
        return;
    auto* out = static_cast<unsigned char*>(dst);
    const auto* in = static_cast<const unsigned char*>(src);
    // Equal formats are copied as raw bytes, which avoids any change through the float conversion.
    // Source and destination must not overlap, as memcpy requires.
    if (dstFormat == srcFormat) {
        const int size = getDataSize(dstFormat);
        if (size == 0)
            return;
        // Without gaps on either side one block copy suffices. Otherwise elements are copied
        // singly, and the bytes between them in the destination stay as they were.
        if (dstStride == size && srcStride == size) {
            std::memcpy(out, in, static_cast<std::size_t>(size) * static_cast<std::size_t>(count));
        } else {
            for (int i = 0; i < count; ++i)
                std::memcpy(out + static_cast<std::ptrdiff_t>(i) * dstStride,
                            in + static_cast<std::ptrdiff_t>(i) * srcStride, static_cast<std::size_t>(size));
        }
        return;
    }
    // Components missing in the source are written as 0: three floats copied to four bytes get a
    // fourth byte of 0. Offsets are computed in ptrdiff_t so that large buffers do not overflow an
    // int.
    for (int i = 0; i < count; ++i) {
        math::float4 value;
        getData(srcFormat, in + static_cast<std::ptrdiff_t>(i) * srcStride, &value);
        setData(dstFormat, out + static_cast<std::ptrdiff_t>(i) * dstStride, value);
    }
}

} // namespace gr
