/*
 * Feeds randomly damaged copies of small valid images to ImageReader and accepts two outcomes: a
 * finished read or an engine exception. fixtures() builds the valid files, mutate() damages a
 * copy, and readEverything() opens it and reads its surfaces, reporting which outcome occurred.
 * Seeds are fixed, so a failing copy turns up again at the same place on the next run. An
 * exception of another type is not caught and fails the test.
 */
#include "ImageFixtures.h"

#include <gtest/gtest.h>
#include <img/ImageReader.h>
#include <lang/Exception.h>
#include <random>
#include <webp/encode.h>

// Corrupt files never crash the readers: every mutated copy of a valid file either decodes or throws an
// engine exception. Run under the sanitizers, a stray read or write anywhere fails the run.

namespace img::test {
namespace {

// Counted per fixture, so each file in the list gets a thousand damaged copies.
constexpr int COPIES = 1000;
constexpr int64_t MAX_DESTINATION_BYTES = 64 << 20;

struct Fixture {
    const char* name;
    io::FileFormat format;
    Bytes file;
};

// The same count and seed give the same bytes on each run. The mask leaves 16 possible values,
// 0x00 to 0xF0.
Bytes noise(size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (uint8_t& byte : bytes)
        byte = static_cast<uint8_t>(random() & 0xF0); // some repetition, so the encoders find runs
    return bytes;
}

// Each entry has to decode undamaged, because the test asserts that before it starts mutating. The
// data sizes below therefore match the headers exactly.
std::vector<Fixture> fixtures() {
    std::vector<Fixture> all;

    BMP bmp4;
    bmp4.width = 9;
    bmp4.height = 3;
    bmp4.depth = 4;
    bmp4.colorsUsed = 16;
    // Sixteen colours of four bytes make 64. A row of nine 4-bit pixels needs 5 bytes and is
    // padded to 8, so three rows take 24.
    bmp4.palette = noise(64, 1);
    bmp4.pixels = noise(24, 2);
    all.push_back({"4-bit BMP", io::FILEFORMAT_BMP, bmp4.build()});
    BMP bmp8;
    bmp8.infoSize = 12;
    bmp8.width = 5;
    bmp8.height = 2;
    bmp8.depth = 8;
    // The core header goes with three-byte palette entries, 256 * 3 = 768. Rows of 5 bytes are
    // padded to 8, so two rows take 16.
    bmp8.palette = noise(768, 3);
    bmp8.pixels = noise(16, 4);
    all.push_back({"8-bit core BMP", io::FILEFORMAT_BMP, bmp8.build()});
    BMP bmp32;
    bmp32.width = 3;
    bmp32.height = 3;
    bmp32.depth = 32;
    bmp32.pixels = noise(36, 5);
    all.push_back({"32-bit BMP", io::FILEFORMAT_BMP, bmp32.build()});

    TGA rle;
    rle.imageType = 9;
    rle.colorMapType = 1;
    rle.colorMapLength = 4;
    rle.colorMapBits = 32;
    rle.colorMap = noise(16, 6);
    rle.width = 6;
    rle.height = 3;
    rle.depth = 8;
    // A packet byte with the high bit set repeats one index, otherwise literal indices follow; the
    // low seven bits plus one give the count. 0x82 and 0x02 give 3 + 3 pixels for the first row,
    // 0x85 gives 6 for the second and 0x05 gives 6 for the third.
    rle.pixels = {0x82, 1, 0x02, 0, 1, 2, 0x85, 3, 0x05, 0, 1, 2, 3, 0, 1};
    all.push_back({"RLE palette TGA", io::FILEFORMAT_TGA, rle.build()});
    TGA tga32;
    tga32.width = 4;
    tga32.height = 2;
    tga32.depth = 32;
    tga32.descriptor = 0x28;
    tga32.pixels = noise(32, 7);
    all.push_back({"32-bit TGA", io::FILEFORMAT_TGA, tga32.build()});

    PNG palette;
    palette.width = 7;
    palette.height = 5;
    palette.colorType = PNG_COLOR_TYPE_PALETTE;
    palette.bitDepth = 8;
    palette.palette = {{1, 2, 3}, {40, 50, 60}, {200, 100, 0}, {9, 9, 9}};
    // Covers two of the four palette entries; the others stay opaque, as PNG defines for entries
    // the chunk leaves out.
    palette.trnsAlpha = {0, 128};
    palette.rows = Bytes(35, 1);
    // Keeps the indices within 0..3, the entries the palette has.
    for (size_t i = 0; i < palette.rows.size(); ++i)
        palette.rows[i] = static_cast<uint8_t>(i % 4);
    all.push_back({"palette PNG", io::FILEFORMAT_PNG, palette.build()});
    PNG rgba;
    rgba.width = 9;
    rgba.height = 6;
    rgba.interlaced = true;
    rgba.rows = noise(9 * 6 * 4, 8);
    all.push_back({"interlaced RGBA PNG", io::FILEFORMAT_PNG, rgba.build()});
    PNG grey16;
    grey16.width = 5;
    grey16.height = 4;
    grey16.colorType = PNG_COLOR_TYPE_GRAY;
    grey16.bitDepth = 16;
    grey16.hasTrnsColor = true;
    grey16.trnsColor.gray = 0x1000;
    grey16.rows = noise(5 * 4 * 2, 9);
    all.push_back({"16-bit grey PNG", io::FILEFORMAT_PNG, grey16.build()});

    all.push_back({"baseline JPEG", io::FILEFORMAT_JPG, jpegFile(24, 16, 3, noise(24 * 16 * 3, 10), 80)});
    all.push_back(
        {"progressive JPEG", io::FILEFORMAT_JPG, jpegFile(16, 16, 3, noise(16 * 16 * 3, 11), 80, true)});

    all.push_back({"lossless WebP", io::FILEFORMAT_WEBP, webpLossless(8, 8, noise(8 * 8 * 4, 12), true)});
    uint8_t* lossy = nullptr;
    const Bytes lossyPixels = noise(16 * 16 * 3, 13);
    // The stride is 16 * 3 = 48 bytes. The encoder allocates the output itself, so it is copied
    // into the fixture first and then released with WebPFree.
    const size_t lossySize = WebPEncodeRGB(lossyPixels.data(), 16, 16, 48, 50.0f, &lossy);
    all.push_back({"lossy WebP", io::FILEFORMAT_WEBP, Bytes(lossy, lossy + lossySize)});
    WebPFree(lossy);

    PVR3 pvrtc;
    pvrtc.width = pvrtc.height = 16;
    pvrtc.mipLevels = 5;
    pvrtc.metadata = Bytes(8, 0);
    // The 16x16 level takes 128 bytes at half a byte per pixel. The four smaller levels take 32
    // each: 8x8 needs that much, and 4x4, 2x2 and 1x1 still occupy the same minimum.
    pvrtc.data = noise(128 + 32 * 4, 14);
    all.push_back({"PVRTC mip chain", io::FILEFORMAT_PVR, pvrtc.build()});
    PVR3 etc;
    etc.formatLow = 6;
    etc.width = 8;
    etc.height = 4;
    etc.faces = 2;
    // An 8x4 face is two 4x4 blocks of 8 bytes, 16 in total, and there are two faces.
    etc.data = noise(32, 15);
    all.push_back({"ETC1 faces", io::FILEFORMAT_PVR, etc.build()});
    PVRLegacy dxt;
    dxt.flags = 0x24;
    dxt.width = 8;
    dxt.height = 8;
    dxt.mipCount = 1;
    // A mipCount of 1 goes with two levels of data here: 64 bytes for 8x8 and 16 for the single
    // 4x4 block below it.
    dxt.data = noise(64 + 16, 16);
    all.push_back({"legacy DXT5", io::FILEFORMAT_PVR, dxt.build()});
    return all;
}

/// Applies one to four random changes: bit flips, random or boundary bytes and words, cuts and repeats.
/// Half the positions fall in the first 64 bytes, where the headers are.
Bytes mutate(Bytes file, std::mt19937& random) {
    // For a non-empty file the result is below its size, so callers can index with it directly.
    const auto position = [&](size_t size) -> size_t {
        if (size == 0)
            return 0;
        const size_t limit = random() % 2 ? std::min<size_t>(size, 64) : size;
        return random() % limit;
    };
    static const uint32_t boundaries[] = {0,      1,       0x7F,       0x80,       0xFF,      0x7FFF,
                                          0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    const int changes = 1 + static_cast<int>(random() % 4);
    // A cut or an erase can leave the file empty, and the next change would then have no byte to
    // touch, so the loop stops early.
    for (int change = 0; change < changes && !file.empty(); ++change) {
        const size_t at = position(file.size());
        switch (random() % 6) {
        case 0:
            file[at] ^= static_cast<uint8_t>(1u << (random() % 8));
            break;
        case 1:
            file[at] = static_cast<uint8_t>(random());
            break;
        case 2: {
            const uint32_t value = boundaries[random() % std::size(boundaries)];
            const int width = 1 << (random() % 3); // 1, 2 or 4 bytes
            // Writes the low byte first and stops at the end of the file: 0x7FFF with width 2
            // becomes FF 7F, with width 1 just FF.
            for (int i = 0; i < width && at + static_cast<size_t>(i) < file.size(); ++i)
                file[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
            break;
        }
        case 3:
            file.resize(at);
            break;
        case 4: {
            const size_t from = position(file.size());
            const size_t count = std::min<size_t>(1 + random() % 32, file.size() - from);
            // The slice is a separate copy because inserting a vector's own range into itself is
            // not allowed: the insertion moves or reallocates the elements being read.
            const Bytes slice(file.begin() + static_cast<ptrdiff_t>(from),
                              file.begin() + static_cast<ptrdiff_t>(from + count));
            file.insert(file.begin() + static_cast<ptrdiff_t>(at), slice.begin(), slice.end());
            break;
        }
        default:
            // Removes 1 to 16 bytes, fewer when the end of the file comes first.
            file.erase(file.begin() + static_cast<ptrdiff_t>(at),
                       file.begin() + static_cast<ptrdiff_t>(std::min(file.size(), at + 1 + random() % 16)));
            break;
        }
    }
    return file;
}

/// Reads every surface, into A8B8G8R8 or into the reader's own format; false when an engine exception
/// ended the reading.
bool readEverything(const Bytes& file, io::FileFormat format, bool ownFormat) {
    // Opening is inside the try as well, since many damaged headers are refused by the
    // constructor.
    try {
        lang::Ptr<ImageReader> reader = new ImageReader(memoryStream(file, "mutated"), format);
        const SurfaceFormat destination =
            ownFormat ? reader->format() : SurfaceFormat(SurfaceFormat::A8B8G8R8);
        // Has 256 entries of four bytes, so any 8-bit index stays inside the table.
        static const uint8_t palette[256 * 4] = {};
        for (int surface = 0; surface < reader->surfaceCount(); ++surface) {
            // Asked again on each pass because surfaces of one file can differ in size, as in a
            // mip chain. The 64-bit type keeps the product below from overflowing.
            const int64_t w = reader->surfaceWidth();
            const int64_t h = reader->surfaceHeight();
            // Assumes 16 bytes per pixel whatever the destination: 2048x2048 comes to exactly 64
            // MiB and is still read, anything larger is skipped and counts as decoded.
            if (w * h * 16 > MAX_DESTINATION_BYTES)
                return true; // a valid header for more memory than the test hands out
            Bytes pixels(
                static_cast<size_t>(destination.getMemoryUsage(static_cast<int>(w), static_cast<int>(h))));
            reader->readSurface(pixels.data(), destination.getMemoryUsage(static_cast<int>(w), 1),
                                static_cast<int>(w), static_cast<int>(h), destination, palette,
                                SurfaceFormat::A8R8G8B8);
        }
        return true;
    } catch (const lang::Exception&) {
        return false;
    }
}

TEST(ImageReaderMutationTest, MutatedFilesDecodeOrThrowButNeverCrash) {
    for (const Fixture& fixture : fixtures()) {
        // Without this check a broken fixture would be refused on every copy and still satisfy the
        // refusal count below.
        ASSERT_TRUE(readEverything(fixture.file, fixture.format, false)) << fixture.name << " must be valid";
        // Restarted for each fixture, so adding or reordering fixtures does not change the
        // mutations the others get.
        std::mt19937 random(20261214);
        int refused = 0;
        for (int copy = 0; copy < COPIES; ++copy) {
            const Bytes mutated = mutate(fixture.file, random);
            // Even copies are converted to A8B8G8R8 and odd ones read in the reader's own format,
            // 500 of each, so both output paths see damaged input.
            if (!readEverything(mutated, fixture.format, copy % 2 == 1))
                ++refused;
        }
        // Mutations must reach the error paths, not only harmless bytes.
        EXPECT_GT(refused, 0) << fixture.name;
        RecordProperty(fixture.name, refused);
    }
}

} // namespace
} // namespace img::test
