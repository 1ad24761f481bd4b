#include <cmath>
#include <cstring>
#include <gr/VertexFormat.h>

namespace gr {

namespace {

struct FormatInfo {
    int size;
    int dim;
};

constexpr FormatInfo FORMAT_INFO[VertexFormat::DF_SIZE] = {
    {0, 0}, {4, 1},  {2, 1}, {1, 1}, {8, 2}, {4, 2}, {2, 2}, {12, 3}, {6, 3},
    {3, 3}, {16, 4}, {8, 4}, {4, 4}, {2, 4}, {4, 2}, {6, 3}, {8, 4},
};

constexpr const char* DATA_TYPE_NAMES[VertexFormat::DT_SIZE] = {
    "DT_POSITION", "DT_POSITIONT", "DT_BONEWEIGHTS", "DT_BONEINDICES", "DT_NORMAL", "DT_DIFFUSE",
    "DT_SPECULAR", "DT_TEX0",      "DT_TEX1",        "DT_TEX2",        "DT_TEX3",   "DT_TANGENT",
};

bool isKnown(int format) {
    return format > VertexFormat::DF_NONE && format < VertexFormat::DF_SIZE;
}

// The low `bits` bits of `value` truncated toward zero, as two's complement. Exact for every finite
// float: a float at or beyond 2^24 is an integer, and fmod of it by a power of two is exact.
std::uint32_t truncatedLowBits(float value, int bits) {
    if (std::fabs(value) < 2147483648.0f)
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
    if (!std::isfinite(value))
        return 0;
    const double modulus = std::ldexp(1.0, bits);
    double low = std::fmod(static_cast<double>(value), modulus);
    if (low < 0)
        low += modulus;
    return static_cast<std::uint32_t>(low);
}

std::uint16_t floatToHalf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const std::uint32_t sign = (bits >> 16) & 0x8000u;
    int exponent = static_cast<int>((bits >> 23) & 0xFFu);
    std::uint32_t mantissa = bits & 0x7FFFFFu;

    if (exponent == 0xFF && mantissa != 0) {
        const std::uint32_t top = mantissa >> 13;
        return static_cast<std::uint16_t>(sign | 0x7C00u | (top != 0 ? top : 1u));
    }
    if (exponent < 102)
        return 0;
    if (exponent <= 112) {
        mantissa = (mantissa | 0x800000u) >> (113 - exponent);
        if (mantissa & 0x1000u)
            mantissa += 0x2000u;
        return static_cast<std::uint16_t>(sign | (mantissa >> 13));
    }
    if (mantissa & 0x1000u) {
        mantissa += 0x2000u;
        if (mantissa & 0x800000u) {
            mantissa &= 0x7FFFFFu;
            ++exponent;
        }
    }
    exponent -= 112;
    if (exponent >= 31)
        return static_cast<std::uint16_t>(sign | 0x7C00u);
    return static_cast<std::uint16_t>(sign | static_cast<std::uint32_t>(exponent) << 10 | mantissa >> 13);
}

float halfToFloat(std::uint16_t half) {
    const std::uint32_t sign = static_cast<std::uint32_t>(half & 0x8000u) << 16;
    std::uint32_t exponent = (half >> 10) & 0x1Fu;
    std::uint32_t mantissa = half & 0x3FFu;
    std::uint32_t bits;
    if (exponent == 0x1F) {
        bits = sign | 0x7F800000u | mantissa << 13;
    } else if (exponent != 0) {
        bits = sign | (exponent + 112) << 23 | mantissa << 13;
    } else if (mantissa == 0) {
        bits = sign;
    } else {
        // Subnormal: shift the leading one into the implicit bit.
        exponent = 113;
        while ((mantissa & 0x400u) == 0) {
            mantissa <<= 1;
            --exponent;
        }
        bits = sign | exponent << 23 | (mantissa & 0x3FFu) << 13;
    }
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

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

int VertexFormat::vertexSize() const {
    int size = 0;
    for (int type = 0; type < DT_SIZE; ++type)
        size += getDataSizeAligned(getDataFormat(static_cast<DataType>(type)), m_alignEachStream);
    const int align = m_alignVertex;
    return (size + align - 1) & ~(align - 1);
}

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

int VertexFormat::getDataSizeAligned(DataFormat format, int align) {
    return (getDataSize(format) + align - 1) & ~(align - 1);
}

void VertexFormat::getData(DataFormat format, const void* src, math::float4* out) {
    if (!isKnown(format))
        return;
    const auto* p = static_cast<const unsigned char*>(src);
    const int dim = FORMAT_INFO[format].dim;
    float c[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    switch (format) {
    case DF_FLOAT1:
    case DF_FLOAT2:
    case DF_FLOAT3:
    case DF_FLOAT4:
        for (int i = 0; i < dim; ++i)
            c[i] = load<float>(p + 4 * i);
        break;
    case DF_SHORT1:
    case DF_SHORT2:
    case DF_SHORT3:
    case DF_SHORT4:
        for (int i = 0; i < dim; ++i)
            c[i] = load<std::int16_t>(p + 2 * i);
        break;
    case DF_BYTE1:
    case DF_BYTE2:
    case DF_BYTE3:
    case DF_BYTE4:
        for (int i = 0; i < dim; ++i)
            c[i] = static_cast<std::int8_t>(p[i]);
        break;
    case DF_PACKED5551: {
        const auto word = load<std::uint16_t>(p);
        c[0] = static_cast<float>(word & 0x1Fu);
        c[1] = static_cast<float>((word >> 5) & 0x1Fu);
        c[2] = static_cast<float>((word >> 10) & 0x1Fu);
        c[3] = static_cast<float>(word >> 15);
        break;
    }
    default: // halves
        for (int i = 0; i < dim; ++i)
            c[i] = halfToFloat(load<std::uint16_t>(p + 2 * i));
        break;
    }
    *out = math::float4(c[0], c[1], c[2], c[3]);
}

void VertexFormat::setData(DataFormat format, void* dst, const math::float4& value) {
    if (!isKnown(format))
        return;
    auto* p = static_cast<unsigned char*>(dst);
    const int dim = FORMAT_INFO[format].dim;
    float c[4];
    components(value, c);
    switch (format) {
    case DF_FLOAT1:
    case DF_FLOAT2:
    case DF_FLOAT3:
    case DF_FLOAT4:
        for (int i = 0; i < dim; ++i)
            store(p + 4 * i, c[i]);
        break;
    case DF_SHORT1:
    case DF_SHORT2:
    case DF_SHORT3:
    case DF_SHORT4:
        for (int i = 0; i < dim; ++i)
            store(p + 2 * i, static_cast<std::uint16_t>(truncatedLowBits(c[i], 16)));
        break;
    case DF_BYTE1:
    case DF_BYTE2:
    case DF_BYTE3:
    case DF_BYTE4:
        for (int i = 0; i < dim; ++i)
            p[i] = static_cast<unsigned char>(truncatedLowBits(c[i], 8));
        break;
    case DF_PACKED5551: {
        const std::uint32_t word =
            (truncatedLowBits(c[0], 5) & 0x1Fu) | (truncatedLowBits(c[1], 5) & 0x1Fu) << 5 |
            (truncatedLowBits(c[2], 5) & 0x1Fu) << 10 | (std::fabs(c[3]) >= 1.0f ? 0x8000u : 0u);
        store(p, static_cast<std::uint16_t>(word));
        break;
    }
    default: // halves
        for (int i = 0; i < dim; ++i)
            store(p + 2 * i, floatToHalf(c[i]));
        break;
    }
}

void VertexFormat::copyData(void* dst, int dstStride, DataFormat dstFormat, const void* src, int srcStride,
                            DataFormat srcFormat, int count) {
    if (count <= 0)
        return;
    auto* out = static_cast<unsigned char*>(dst);
    const auto* in = static_cast<const unsigned char*>(src);
    if (dstFormat == srcFormat) {
        const int size = getDataSize(dstFormat);
        if (size == 0)
            return;
        if (dstStride == size && srcStride == size) {
            std::memcpy(out, in, static_cast<std::size_t>(size) * static_cast<std::size_t>(count));
        } else {
            for (int i = 0; i < count; ++i)
                std::memcpy(out + static_cast<std::ptrdiff_t>(i) * dstStride,
                            in + static_cast<std::ptrdiff_t>(i) * srcStride, static_cast<std::size_t>(size));
        }
        return;
    }
    for (int i = 0; i < count; ++i) {
        math::float4 value;
        getData(srcFormat, in + static_cast<std::ptrdiff_t>(i) * srcStride, &value);
        setData(dstFormat, out + static_cast<std::ptrdiff_t>(i) * dstStride, value);
    }
}

} // namespace gr
