/*
 * Loads PVR texture files, in the version 3 layout or the older one, fully into memory while the
 * header is read. The first four bytes choose the layout: the version 3 reader carries on itself
 * or hands over to the legacy reader, which continues from the fifth byte. Both then map the pixel
 * format, work out the bytes of each mip level and compare the total with what the stream holds,
 * and only then allocate and fill m_surfaces. That list keeps all levels of one face or surface
 * together, so an entry is found at level + mipLevels * face, whichever order the file uses.
 */
#include <algorithm>
#include <img/ImageReader.h>
#include <img/ReaderSupport.h>
#include <io/ByteArrayInputStream.h>
#include <io/IOException.h>
#include <lang/Exception.h>

namespace img {

namespace {

// Read as a little-endian word, this is the bytes 'P', 'V', 'R', 3 at the start of the file.
constexpr uint32_t VERSION_3 = 0x03525650;
// Both layouts use this size. A legacy file also stores it as its first word, where version 3 has
// its signature.
constexpr int HEADER_SIZE = 52;
constexpr uint32_t LEGACY_ALPHA_FLAG = 0x8000;
constexpr uint32_t LEGACY_TAG = 0x21525650; // "PVR!"

// Packs channel letters with the first in the lowest byte, so the result compares directly with a
// little-endian header word: channels('r', 'g', 'b') is 0x00626772. Going through uint8_t keeps a
// negative char from spreading its sign into the higher bytes.
constexpr uint32_t channels(char c0, char c1 = 0, char c2 = 0, char c3 = 0) {
    return static_cast<uint32_t>(static_cast<uint8_t>(c0)) |
           static_cast<uint32_t>(static_cast<uint8_t>(c1)) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(c2)) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(c3)) << 24;
}

// Packs the channel sizes in the same order as the letters, so bits(5, 6, 5) is 0x00050605. Absent
// channels stay zero.
constexpr uint32_t bits(int b0, int b1 = 0, int b2 = 0, int b3 = 0) {
    return static_cast<uint32_t>(b0) | static_cast<uint32_t>(b1) << 8 | static_cast<uint32_t>(b2) << 16 |
           static_cast<uint32_t>(b3) << 24;
}

// Maps the format numbers used when the high format word is zero. UNKNOWN is not an error here;
// the caller turns it into an exception naming the number.
SurfaceFormat::SurfaceFormatType predefinedFormat(uint32_t number) {
    switch (number) {
    case 0:
        return SurfaceFormat::RGB_PVRTC_GL_2BPP;
    case 1:
        return SurfaceFormat::RGBA_PVRTC_GL_2BPP;
    case 2:
        return SurfaceFormat::RGB_PVRTC_GL_4BPP;
    case 3:
        return SurfaceFormat::RGBA_PVRTC_GL_4BPP;
    case 6:
        return SurfaceFormat::ETC1_RGB_4BPP;
    case 7:
        return SurfaceFormat::DXT1;
    case 9:
        return SurfaceFormat::DXT3;
    case 11:
        return SurfaceFormat::DXT5;
    default:
        return SurfaceFormat::UNKNOWN;
    }
}

// Both words must match a table row exactly, so the same letters with other sizes, or the same
// sizes with letters in another order, give another format or UNKNOWN. The 8-bit-per-channel
// colour formats carry engine names that run opposite to the file's letters: 'r', 'g', 'b', 'a'
// becomes A8B8G8R8.
SurfaceFormat::SurfaceFormatType channelFormat(uint32_t letters, uint32_t sizes) {
    struct Layout {
        uint32_t letters;
        uint32_t sizes;
        SurfaceFormat::SurfaceFormatType format;
    };
    static const Layout layouts[] = {
        {channels('a'), bits(8), SurfaceFormat::A8},
        {channels('l'), bits(8), SurfaceFormat::L8},
        {channels('l', 'a'), bits(8, 8), SurfaceFormat::A8L8},
        {channels('r', 'g', 'b'), bits(5, 6, 5), SurfaceFormat::R5G6B5},
        {channels('r', 'g', 'b'), bits(8, 8, 8), SurfaceFormat::B8G8R8},
        {channels('r', 'g', 'b', 'a'), bits(5, 5, 5, 1), SurfaceFormat::R5G5B5A1},
        {channels('r', 'g', 'b', 'a'), bits(4, 4, 4, 4), SurfaceFormat::R4G4B4A4},
        {channels('r', 'g', 'b', 'a'), bits(8, 8, 8, 8), SurfaceFormat::A8B8G8R8},
        {channels('b', 'g', 'r', 'a'), bits(8, 8, 8, 8), SurfaceFormat::A8R8G8B8},
    };
    for (const Layout& layout : layouts) {
        if (layout.letters == letters && layout.sizes == sizes)
            return layout.format;
    }
    return SurfaceFormat::UNKNOWN;
}

// Only the low byte selects the format. The alpha flag matters just for the two PVRTC codes:
// 0x8019 gives the RGBA 4BPP format and 0x0019 the RGB one.
SurfaceFormat::SurfaceFormatType legacyFormat(uint32_t flags) {
    switch (flags & 0xFF) {
    case 0x10:
        return SurfaceFormat::R4G4B4A4;
    case 0x11:
        return SurfaceFormat::R5G5B5A1;
    case 0x12:
        return SurfaceFormat::A8B8G8R8;
    case 0x13:
        return SurfaceFormat::R5G6B5;
    case 0x15:
        return SurfaceFormat::B8G8R8;
    case 0x16:
        return SurfaceFormat::L8;
    case 0x17:
        return SurfaceFormat::A8L8;
    case 0x18:
        return flags & LEGACY_ALPHA_FLAG ? SurfaceFormat::RGBA_PVRTC_GL_2BPP
                                         : SurfaceFormat::RGB_PVRTC_GL_2BPP;
    case 0x19:
        return flags & LEGACY_ALPHA_FLAG ? SurfaceFormat::RGBA_PVRTC_GL_4BPP
                                         : SurfaceFormat::RGB_PVRTC_GL_4BPP;
    case 0x1A:
        return SurfaceFormat::A8R8G8B8;
    case 0x20:
        return SurfaceFormat::DXT1;
    case 0x22:
        return SurfaceFormat::DXT3;
    case 0x24:
        return SurfaceFormat::DXT5;
    case 0x36:
        return SurfaceFormat::ETC1_RGB_4BPP;
    default:
        return SurfaceFormat::UNKNOWN;
    }
}

/// A header count or size as an int, refused when it does not fit.
int headerNumber(uint32_t value, const char* what, const std::string& name) {
    // The test is made on the unsigned value, because 0x80000000 and above would turn negative in
    // the cast and slip past later size arithmetic.
    if (value > static_cast<uint32_t>(std::numeric_limits<int>::max()))
        throw io::IOException(
            lang::Format("PVR {0} header corrupted, invalid {1} ({2})", name, what, std::to_string(value)));
    return static_cast<int>(value);
}

/// The size of mip level `m` of a `size` wide or high surface.
int levelSize(int size, int m) {
    // Shifting an int by 32 or more is undefined, and 31 already leaves nothing of a non-negative
    // size, so such levels go straight to the minimum of 1. A size of 20 gives 2 at level 3 and 1
    // at level 5; a size of 0 also gives 1.
    return std::max(1, m < 31 ? size >> m : 0);
}

/// The bytes of each mip level when `copies` blocks of every level follow in the file; empty when nothing
/// follows. Sizes that do not fit, and data that the stream does not hold, are refused.
std::vector<int> levelSizes(const SurfaceFormat& format, int width, int height, int levels, int64_t copies,
                            int64_t available, const std::string& name) {
    std::vector<int> sizes;
    if (copies <= 0)
        return sizes;
    int64_t total = 0;
    for (int m = 0; m < levels; ++m) {
        sizes.push_back(detail::memoryUsage(format, levelSize(width, m), levelSize(height, m), name));
        // The product is 64-bit: an int size times at most 2^31 copies stays within 2^62. Level
        // sizes of 64, 16 and 4 bytes with 6 copies bring the total to 384, 480 and then 504.
        total += sizes.back() * copies;
        // Checking inside the loop stops a huge level count from growing the list once the data
        // has run out, and it happens before the callers allocate any pixels.
        if (total > available) {
            throw io::IOException(lang::Format(
                "PVR {0} header corrupted, its surfaces need more data than the file holds", name));
        }
    }
    return sizes;
}

/// The stream to read the surface data from, and the bytes it holds: `in` itself when it tells its size,
/// else a copy of its rest in `memory`.
io::InputStream& dataSource(io::InputStream& in, lang::Ptr<io::InputStream>& memory, int64_t& available) {
    // A negative result means the stream cannot tell its size. The copy is then owned by the
    // caller's `memory`, which must outlive the returned reference.
    available = in.available();
    if (available >= 0)
        return in;
    memory = new io::ByteArrayInputStream(in);
    available = memory->available();
    return *memory;
}

// A stream may skip fewer bytes than asked, so the request is repeated for the rest. A result of
// zero or less ends the loop, and whatever is still left becomes an exception. A count of zero
// does nothing.
void skipFully(io::InputStream& in, int count) {
    int left = count;
    while (left > 0) {
        const int skipped = in.skip(left);
        if (skipped <= 0)
            break;
        left -= skipped;
    }
    if (left > 0)
        throw io::IOException(
            lang::Format("Failed to read {0} bytes from {1}", std::to_string(count), in.toString()));
}

} // namespace

void ImageReader::readPVRHeader() {
    io::InputStream& in = *m_stream;
    uint8_t header[HEADER_SIZE] = {};
    // Only the first word is taken here, so that the legacy reader finds the stream at offset 4.
    readFully(in, header, 4);
    const uint32_t version = getUInt32LE(header, 0);
    if (version != VERSION_3) {
        readPVRLegacyHeader(version);
        return;
    }

    const std::string name = in.toString();
    readFully(in, header + 4, HEADER_SIZE - 4);
    // The pixel format is two words. With a zero high word the low one is a format number;
    // otherwise the low word holds the channel letters and the high word their bit sizes.
    const uint32_t formatLow = getUInt32LE(header, 8);
    const uint32_t formatHigh = getUInt32LE(header, 12);
    const int height = headerNumber(getUInt32LE(header, 24), "height", name);
    const int width = headerNumber(getUInt32LE(header, 28), "width", name);
    const int depth = headerNumber(getUInt32LE(header, 32), "depth", name);
    const int surfaces = headerNumber(getUInt32LE(header, 36), "number of surfaces", name);
    const int faces = headerNumber(getUInt32LE(header, 40), "number of faces", name);
    const int mipLevels = headerNumber(getUInt32LE(header, 44), "mip-map count", name);
    const int metadataSize = headerNumber(getUInt32LE(header, 48), "metadata size", name);
    // The count includes the full-size level: a file without it holds no texture.
    if (mipLevels == 0)
        throw io::IOException(lang::Format("PVR {0} header corrupted, invalid mip-map count (0)", name));

    SurfaceFormat::SurfaceFormatType type;
    if (formatHigh == 0) {
        type = predefinedFormat(formatLow);
        if (type == SurfaceFormat::UNKNOWN) {
            throw lang::Exception(
                lang::Format("Unsupported surface format {0} while reading PVR texture: {1}",
                             std::to_string(formatLow), name));
        }
    } else {
        type = channelFormat(formatLow, formatHigh);
        if (type == SurfaceFormat::UNKNOWN) {
            throw lang::Exception(lang::Format(
                "Unsupported surface format 0x{0,x} (channels 0x{1,x}) while reading PVR texture: {2}",
                formatHigh, formatLow, name));
        }
    }
    const SurfaceFormat format(type);
    m_scanlineBytes = detail::memoryUsage(format, width, 1, name);

    // The metadata must be passed before dataSource() is called, so that the available count
    // covers surface data alone.
    skipFully(in, metadataSize);
    // Every surface and depth slice of a level and face is read in file order; the list keeps one entry per
    // level and face, the last slice read.
    lang::Ptr<io::InputStream> memory;
    int64_t available = 0;
    io::InputStream& data = dataSource(in, memory, available);
    // Capping after the first product keeps the second within 64 bits, as each factor is then at
    // most 2^31. One surface with 6 faces and depth 1 gives 6; a zero in any of the three gives 0,
    // and no surfaces are read.
    const int64_t copies = std::min<int64_t>(
        std::min<int64_t>(static_cast<int64_t>(surfaces) * faces, 1LL << 31) * depth, 1LL << 31);
    const std::vector<int> sizes = levelSizes(format, width, height, mipLevels, copies, available, name);
    // Surfaces and depth are left out on purpose, as they share entries: 10 levels and 6 faces
    // make 60.
    const size_t entries = sizes.empty() ? 0 : sizes.size() * static_cast<size_t>(faces);

    m_width = levelSize(width, 0);
    m_height = levelSize(height, 0);
    m_mipLevels = mipLevels;
    m_format = format;
    m_paletteFormat = SurfaceFormat();
    m_bitsPerPixel = format.bitsPerPixel();
    m_surfaces.assign(entries, Surface());
    m_surfaceCount = static_cast<int>(entries);
    // The file nests level, surface, face and slice in this order, and the loops must follow it
    // because the stream is only read forwards.
    for (int m = 0; m < static_cast<int>(sizes.size()); ++m) {
        const int size = sizes[static_cast<size_t>(m)];
        for (int s = 0; s < surfaces; ++s) {
            for (int f = 0; f < faces; ++f) {
                for (int d = 0; d < depth; ++d) {
                    // With 3 levels, level 1 of face 2 lands at 1 + 3 * 2 = 7.
                    Surface& surface = m_surfaces[static_cast<size_t>(m + mipLevels * f)];
                    surface.width = levelSize(width, m);
                    surface.height = levelSize(height, m);
                    surface.data.resize(static_cast<size_t>(size));
                    // Slices that a later one overwrites must still be read, since reading is what
                    // moves the stream on to the next.
                    readFully(data, surface.data.data(), size);
                }
            }
        }
    }
}

// Takes over after readPVRHeader() has consumed the first word, passed in as `headerSize`.
void ImageReader::readPVRLegacyHeader(uint32_t headerSize) {
    io::InputStream& in = *m_stream;
    const std::string name = in.toString();
    // Older 44-byte headers and larger ones are not read.
    if (headerSize != HEADER_SIZE)
        throw io::IOException(lang::Format("PVR {0} header corrupted, header wrong size ({1})", name,
                                           std::to_string(headerSize)));

    uint8_t header[HEADER_SIZE] = {};
    // The first four bytes of the buffer stay zero; leaving room for them keeps the offsets below
    // counted from the start of the file.
    readFully(in, header + 4, HEADER_SIZE - 4);
    if (getUInt32LE(header, 44) != LEGACY_TAG)
        throw io::IOException(lang::Format("PVR {0} header corrupted, tag invalid", name));
    const int height = headerNumber(getUInt32LE(header, 4), "height", name);
    const int width = headerNumber(getUInt32LE(header, 8), "width", name);
    const uint32_t mipCount = getUInt32LE(header, 12);
    const uint32_t flags = getUInt32LE(header, 16);
    const int bitCount = headerNumber(getUInt32LE(header, 24), "bit count", name);
    const int surfaces = headerNumber(getUInt32LE(header, 48), "number of surfaces", name);
    // The largest int is refused too, because adding one below would overflow. The call is given a
    // value that cannot fit, so it throws with the usual message, showing 4294967295 instead of
    // the file's count.
    if (mipCount >= static_cast<uint32_t>(std::numeric_limits<int>::max()))
        headerNumber(0xFFFFFFFFu, "mip-map count", name);
    // This layout counts only the levels below the full-size one, so a stored 0 means one level.
    const int mipLevels = static_cast<int>(mipCount) + 1;

    const SurfaceFormat::SurfaceFormatType type = legacyFormat(flags);
    if (type == SurfaceFormat::UNKNOWN) {
        throw lang::Exception(lang::Format("Unsupported surface format {0} while reading PVR texture: {1}",
                                           std::to_string(flags & 0xFF), name));
    }
    const SurfaceFormat format(type);
    m_scanlineBytes = detail::memoryUsage(format, width, 1, name);

    lang::Ptr<io::InputStream> memory;
    int64_t available = 0;
    io::InputStream& data = dataSource(in, memory, available);
    const std::vector<int> sizes = levelSizes(format, width, height, mipLevels, surfaces, available, name);
    const size_t entries = sizes.size() * static_cast<size_t>(surfaces);

    m_width = levelSize(width, 0);
    m_height = levelSize(height, 0);
    m_mipLevels = mipLevels;
    m_format = format;
    m_paletteFormat = SurfaceFormat();
    // Comes from the header's own field, where the version 3 reader asks the format.
    m_bitsPerPixel = bitCount;
    m_surfaces.assign(entries, Surface());
    m_surfaceCount = static_cast<int>(entries);
    // Here each surface is stored with its whole mip chain before the next, the reverse of version
    // 3, so entries are filled in list order.
    for (int s = 0; s < surfaces && !sizes.empty(); ++s) {
        for (int m = 0; m < mipLevels; ++m) {
            const int size = sizes[static_cast<size_t>(m)];
            Surface& surface = m_surfaces[static_cast<size_t>(m + mipLevels * s)];
            surface.width = levelSize(width, m);
            surface.height = levelSize(height, m);
            surface.data.resize(static_cast<size_t>(size));
            readFully(data, surface.data.data(), size);
        }
    }
}

} // namespace img
