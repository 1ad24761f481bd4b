#include <img/SurfaceFormat.h>

#include <cstdint>

namespace img {

namespace {

struct Description {
    const char* name;
    int bits;
    std::uint32_t red;
    std::uint32_t green;
    std::uint32_t blue;
    std::uint32_t alpha;
};

constexpr Description kDescriptions[SurfaceFormat::TYPE_COUNT] = {
    {"UNKNOWN", 0, 0, 0, 0, 0},
    {"R8G8B8", 24, 0xFF0000, 0xFF00, 0xFF, 0},
    {"B8G8R8", 24, 0xFF, 0xFF00, 0xFF0000, 0},
    {"A8R8G8B8", 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
    {"X8R8G8B8", 32, 0xFF0000, 0xFF00, 0xFF, 0},
    {"X8B8G8R8", 32, 0xFF, 0xFF00, 0xFF0000, 0},
    {"A8B8G8R8", 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000},
    {"R5G6B5", 16, 0xF800, 0x7E0, 0x1F, 0},
    {"R5G5B5", 16, 0x7C00, 0x3E0, 0x1F, 0},
    {"R6G6B6", 32, 0x3F000, 0xFC0, 0x3F, 0},
    {"P4", 4, 0, 0, 0, 0},
    {"P8", 8, 0, 0, 0, 0},
    {"L8", 8, 0xFF, 0xFF, 0xFF, 0},
    {"A8L8", 16, 0xFF, 0xFF, 0xFF, 0xFF00},
    {"A1R5G5B5", 16, 0x7C00, 0x3E0, 0x1F, 0x8000},
    {"X4R4G4B4", 16, 0xF00, 0xF0, 0xF, 0},
    {"A4R4G4B4", 16, 0xF00, 0xF0, 0xF, 0xF000},
    {"A4B4G4R4", 16, 0xF, 0xF0, 0xF00, 0xF000},
    {"R4G4B4A4", 16, 0xF000, 0xF00, 0xF0, 0xF},
    {"A1B5G5R5", 16, 0x1F, 0x3E0, 0x7C00, 0x8000},
    {"R5G5B5A1", 16, 0xF800, 0x7C0, 0x3E, 0x1},
    {"R3G3B2", 8, 0xE0, 0x1C, 0x3, 0},
    {"R3G2B3", 8, 0xE0, 0x18, 0x7, 0},
    {"A8", 8, 0, 0, 0, 0xFF},
    {"A8R3G3B2", 16, 0xE0, 0x1C, 0x3, 0xFF00},
    {"A8R3G2B3", 16, 0xE0, 0x18, 0x7, 0xFF00},
    {"DXT1", 4, 0, 0, 0, 0},
    {"DXT3", 8, 0, 0, 0, 0},
    {"DXT5", 8, 0, 0, 0, 0},
    {"RGB_PVRTC_GL_2BPP", 2, 0, 0, 0, 0},
    {"RGBA_PVRTC_GL_2BPP", 2, 0, 0, 0, 0},
    {"RGB_PVRTC_GL_4BPP", 4, 0, 0, 0, 0},
    {"RGBA_PVRTC_GL_4BPP", 4, 0, 0, 0, 0},
    {"ETC1_RGB_4BPP", 4, 0, 0, 0, 0},
    {"R16F", 16, 0, 0, 0, 0},
    {"G16R16F", 32, 0, 0, 0, 0},
    {"A16B16G16R16F", 64, 0, 0, 0, 0},
    {"R32F", 32, 0, 0, 0, 0},
    {"G32R32F", 64, 0, 0, 0, 0},
    {"A32B32G32R32F", 128, 0, 0, 0, 0},
    {"D32", 32, 0, 0, 0, 0},
    {"D24", 24, 0, 0, 0, 0},
    {"D16", 16, 0, 0, 0, 0},
    {"D24S8", 32, 0, 0, 0, 0},
};

const Description& describe(SurfaceFormat::SurfaceFormatType type) {
    const int index = static_cast<int>(type);
    return kDescriptions[index >= 0 && index < SurfaceFormat::TYPE_COUNT ? index : 0];
}

} // namespace

int SurfaceFormat::bitsPerPixel() const {
    return describe(m_type).bits;
}

bool SurfaceFormat::hasAlpha() const {
    switch (m_type) {
    case DXT1:
    case DXT3:
    case DXT5:
    case RGBA_PVRTC_GL_2BPP:
    case RGBA_PVRTC_GL_4BPP:
        return true;
    default:
        return describe(m_type).alpha != 0;
    }
}

const char* SurfaceFormat::toString() const {
    return describe(m_type).name;
}

std::uint32_t SurfaceFormat::redMask() const {
    return describe(m_type).red;
}
std::uint32_t SurfaceFormat::greenMask() const {
    return describe(m_type).green;
}
std::uint32_t SurfaceFormat::blueMask() const {
    return describe(m_type).blue;
}
std::uint32_t SurfaceFormat::alphaMask() const {
    return describe(m_type).alpha;
}

bool SurfaceFormat::isPalette() const {
    return m_type == P4 || m_type == P8;
}
bool SurfaceFormat::isCompressed() const {
    return m_type >= DXT1 && m_type <= ETC1_RGB_4BPP;
}
bool SurfaceFormat::isFloat() const {
    return m_type >= R16F && m_type <= A32B32G32R32F;
}
bool SurfaceFormat::isDepth() const {
    return m_type >= D32 && m_type <= D24S8;
}

int SurfaceFormat::getMemoryUsage(int width, int height) const {
    (void)width;
    (void)height;
    return 0;
}

bool SurfaceFormat::copyPixels(void*, const SurfaceFormat&, const void*, const SurfaceFormat&, const void*,
                               const SurfaceFormat&, const void*, int) const {
    return false;
}

bool SurfaceFormat::copyPixels(void*, int, const SurfaceFormat&, const void*, const SurfaceFormat&, const void*,
                               int, const SurfaceFormat&, const void*, int, int) const {
    return false;
}

} // namespace img
