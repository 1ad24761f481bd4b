/*
 * Builds small BMP, TGA, PNG, JPEG, WebP and PVR files as byte vectors and supplies streams that
 * serve or record such bytes. For BMP, TGA, PNG and PVR a test fills in a struct of header fields
 * and calls build(); JPEG and WebP come from functions that call the real encoders. The BMP, TGA
 * and PVR builders write the fields as given without checking that they agree, so a test can break
 * one field and leave the rest intact. The bytes usually go through memoryStream into an
 * ImageReader, and readAs then fetches the pixels.
 */
#pragma once

// Image files built in memory for the reader and writer tests, and streams to feed and collect them.

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <img/ImageReader.h>
#include <img/SurfaceFormat.h>
#include <io/ByteArrayInputStream.h>
#include <io/IOException.h>
#include <io/OutputStream.h>
#include <jpeglib.h>
#include <png.h>
#include <stdexcept>
#include <string>
#include <vector>
#include <webp/encode.h>

namespace img::test {

using Bytes = std::vector<uint8_t>;

// Appends the low `size` bytes, lowest first, and drops the rest: 70000 written in 2 bytes becomes
// 4464. `size` must be at most 4, as a shift by 32 or more is undefined.
inline void putLE(Bytes& bytes, uint32_t value, int size) {
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Overwrites bytes that already exist; at() throws std::out_of_range when the field would run past
// the end.
inline void setLE(Bytes& bytes, size_t offset, uint32_t value, int size) {
    for (int i = 0; i < size; ++i)
        bytes.at(offset + static_cast<size_t>(i)) = static_cast<uint8_t>(value >> (8 * i));
}

/// A named memory stream over `bytes`.
inline lang::Ptr<io::InputStream> memoryStream(const Bytes& bytes, const std::string& name = "memory") {
    class Named : public io::ByteArrayInputStream {
    public:
        Named(const Bytes& bytes, std::string name)
            : io::ByteArrayInputStream(bytes.data(), static_cast<int>(bytes.size())),
              m_name(std::move(name)) {}
        // The reader's error messages quote this name, as in "No surface left to read in memory",
        // so tests that compare messages depend on it.
        std::string toString() const override { return m_name; }

    private:
        std::string m_name;
    };
    return new Named(bytes, name);
}

/// An input stream that does not tell its size, over `bytes`.
class UnsizedStream : public io::InputStream {
public:
    explicit UnsizedStream(Bytes bytes)
        : io::InputStream(lang::Ptr<io::InputStream>()), m_bytes(std::move(bytes)) {}
    int read(void* buffer, int count) override {
        // Clamps the request to what is left, and a negative count to 0, so the end of the data
        // gives a short count or 0 rather than an error. m_position can therefore never pass the
        // size, which keeps the unsigned subtraction from wrapping.
        const int n = std::max(0, std::min(count, static_cast<int>(m_bytes.size() - m_position)));
        if (n > 0)
            std::memcpy(buffer, m_bytes.data() + m_position, static_cast<size_t>(n));
        m_position += static_cast<size_t>(n);
        return n;
    }
    int skip(int count) override {
        const int n = std::max(0, std::min(count, static_cast<int>(m_bytes.size() - m_position)));
        m_position += static_cast<size_t>(n);
        return n;
    }
    bool seek(int, SeekMode) override { return false; }
    int available() const override { return -1; }
    std::string toString() const override { return "unsized"; }

private:
    Bytes m_bytes;
    size_t m_position = 0;
};

/// Collects what is written, counting the write() calls; fails every write once `failAfter` writes were made.
class MemoryOutputStream : public io::OutputStream {
public:
    explicit MemoryOutputStream(int failAfter = -1)
        : io::OutputStream(lang::Ptr<io::OutputStream>()), m_failAfter(failAfter) {}
    void write(const void* data, int count) override {
        // The check comes before the count, so a refused write stores nothing and leaves `writes`
        // unchanged, and later writes are refused as well. With failAfter 0 the first write fails;
        // a negative value means no failure.
        if (m_failAfter >= 0 && writes >= m_failAfter)
            throw io::IOException(lang::Format("Disk full writing {0}", toString()));
        // Calls with a count of 0 are counted too, as the number of calls is what is measured.
        ++writes;
        if (count > 0)
            bytes.insert(bytes.end(), static_cast<const uint8_t*>(data),
                         static_cast<const uint8_t*>(data) + count);
    }
    std::string toString() const override { return "out.img"; }

    Bytes bytes;
    int writes = 0;

private:
    int m_failAfter;
};

/// Reads the next surface of `reader` into `format` with rows packed, palette entries from `palette`.
inline Bytes readAs(ImageReader& reader, SurfaceFormat format, const void* palette = nullptr,
                    SurfaceFormat paletteFormat = SurfaceFormat()) {
    // The size is asked for before the read because readSurface moves the reader on. A further
    // call on a file with one surface throws.
    const int w = reader.surfaceWidth();
    const int h = reader.surfaceHeight();
    Bytes pixels(static_cast<size_t>(format.getMemoryUsage(w, h)), 0);
    // The pitch is the size of a single row in the target format, so 9 pixels of P4 give 5 bytes
    // per row.
    reader.readSurface(pixels.data(), format.getMemoryUsage(w, 1), w, h, format, palette, paletteFormat);
    return pixels;
}

// ---- BMP -------------------------------------------------------------------------------------------------

/// The parts of a BMP file; the defaults make a valid 40-byte-header file.
struct BMP {
    int infoSize = 40;
    int32_t width = 2;
    int32_t height = 2;
    int depth = 24;
    int planes = 1;
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
    Bytes palette;           ///< entries as stored (4 bytes each, 3 for the 12-byte header)
    Bytes pixels;            ///< rows as stored, bottom row first, padded
    int extraGap = 0;        ///< bytes between the palette and the pixel data
    // Wider than the stored 32-bit field, so that -1 cannot be mistaken for an offset a test wants
    // to store.
    int64_t dataOffset = -1; ///< the pixel-data offset as stored; -1 for where the pixels are

    Bytes build() const {
        Bytes b = {'B', 'M'};
        // Where the pixels really start: 14 + 40 = 54 with no palette and no gap. A test can store
        // a different dataOffset, but the pixels stay here.
        const uint32_t offset = static_cast<uint32_t>(14 + infoSize + palette.size() + extraGap);
        putLE(b, static_cast<uint32_t>(offset + pixels.size()), 4);
        putLE(b, 0, 4);
        putLE(b, dataOffset < 0 ? offset : static_cast<uint32_t>(dataOffset), 4);
        putLE(b, static_cast<uint32_t>(infoSize), 4);
        // The 12-byte header has only 16-bit sizes, planes and depth, and no compression or colour
        // count, so those two members have no effect in this branch.
        if (infoSize == 12) {
            putLE(b, static_cast<uint32_t>(width), 2);
            putLE(b, static_cast<uint32_t>(height), 2);
            putLE(b, static_cast<uint32_t>(planes), 2);
            putLE(b, static_cast<uint32_t>(depth), 2);
        } else {
            putLE(b, static_cast<uint32_t>(width), 4);
            // A negative height is stored as its two's complement pattern, so -2 becomes
            // 0xFFFFFFFE.
            putLE(b, static_cast<uint32_t>(height), 4);
            putLE(b, static_cast<uint32_t>(planes), 2);
            putLE(b, static_cast<uint32_t>(depth), 2);
            putLE(b, compression, 4);
            putLE(b, 0, 4); // image size
            putLE(b, 0, 4); // x resolution
            putLE(b, 0, 4); // y resolution
            putLE(b, colorsUsed, 4);
            putLE(b, 0, 4); // colours important
            // The fields above come to 40 bytes. A larger infoSize is padded with zeros and a
            // smaller one cuts the header short: 11 leaves 25 bytes in all, so the file is as long
            // as its size field claims.
            b.resize(14 + static_cast<size_t>(infoSize), 0);
        }
        b.insert(b.end(), palette.begin(), palette.end());
        // The gap is filled with a non-zero byte, so that a reader ignoring the stored offset
        // returns visibly wrong pixels.
        b.resize(b.size() + static_cast<size_t>(extraGap), 0xEE);
        b.insert(b.end(), pixels.begin(), pixels.end());
        return b;
    }
};

// ---- TGA -------------------------------------------------------------------------------------------------

/// The parts of a TGA file; the defaults make a valid uncompressed 24-bit file.
struct TGA {
    int idLength = 0;
    int colorMapType = 0;
    int imageType = 2;
    int colorMapFirst = 0;
    int colorMapLength = 0;
    int colorMapBits = 0;
    int width = 2;
    int height = 2;
    int depth = 24;
    int descriptor = 0;
    Bytes colorMap;
    Bytes pixels; ///< rows or RLE packets as stored

    Bytes build() const {
        Bytes b;
        // The header takes 18 bytes. The lengths and depths are stored as given and not derived
        // from colorMap or pixels, so a test can make them disagree.
        b.push_back(static_cast<uint8_t>(idLength));
        b.push_back(static_cast<uint8_t>(colorMapType));
        b.push_back(static_cast<uint8_t>(imageType));
        putLE(b, static_cast<uint32_t>(colorMapFirst), 2);
        putLE(b, static_cast<uint32_t>(colorMapLength), 2);
        b.push_back(static_cast<uint8_t>(colorMapBits));
        // X and y origin, two bytes each.
        putLE(b, 0, 4);
        putLE(b, static_cast<uint32_t>(width), 2);
        putLE(b, static_cast<uint32_t>(height), 2);
        b.push_back(static_cast<uint8_t>(depth));
        b.push_back(static_cast<uint8_t>(descriptor));
        // The id field holds filler that a reader has to step over to reach the colour map or the
        // pixels.
        b.resize(b.size() + static_cast<size_t>(idLength), 'i');
        b.insert(b.end(), colorMap.begin(), colorMap.end());
        b.insert(b.end(), pixels.begin(), pixels.end());
        return b;
    }
};

// ---- PNG -------------------------------------------------------------------------------------------------

/// A PNG written by libpng from packed rows (`rowBytes` each) in the file's own layout.
struct PNG {
    int width = 1;
    int height = 1;
    int colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    int bitDepth = 8;
    bool interlaced = false;
    Bytes rows;
    std::vector<png_color> palette;
    Bytes trnsAlpha;          ///< palette alpha entries
    png_color_16 trnsColor{}; ///< grey or RGB transparent colour
    bool hasTrnsColor = false;

    // Bits per row rounded up to whole bytes: 3 grey pixels of 1 bit take (3 + 7) / 8 = 1 byte, 2
    // RGB pixels of 16 bits take 12. Palette images count as one channel.
    int rowBytes() const {
        const int channels = colorType == PNG_COLOR_TYPE_RGB          ? 3
                             : colorType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                             : colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                      : 1;
        return (width * channels * bitDepth + 7) / 8;
    }

    Bytes build() const {
        Bytes out;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // Created before setjmp, so it is still alive when libpng jumps back and is destroyed
        // normally by the throw below.
        std::vector<png_bytep> pointers(static_cast<size_t>(height));
        // libpng reports an error by jumping back here. The write struct is freed first, then the
        // failure becomes a C++ exception that a test can see.
        if (setjmp(png_jmpbuf(png))) {
            png_destroy_write_struct(&png, &info);
            throw std::runtime_error("libpng could not write the fixture");
        }
        png_set_write_fn(
            png, &out,
            [](png_structp p, png_bytep data, size_t length) {
                // png_get_io_ptr returns the pointer registered above, the output vector, which
                // grows with each piece libpng delivers.
                auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
                o->insert(o->end(), data, data + length);
            },
            nullptr);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), bitDepth,
                     colorType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // The palette and transparency have to be set before png_write_info, which writes their
        // chunks in front of the image data.
        if (!palette.empty())
            png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
        if (!trnsAlpha.empty() || hasTrnsColor) {
            // A palette image carries a list of alpha entries, while a grey or RGB image carries a
            // single transparent colour. The unused form is passed as null.
            png_set_tRNS(png, info, trnsAlpha.empty() ? nullptr : trnsAlpha.data(),
                         static_cast<int>(trnsAlpha.size()), hasTrnsColor ? &trnsColor : nullptr);
        }
        png_write_info(png, info);
        if (bitDepth == 16)
            png_set_swap(png); // rows are given little-endian
        // `rows` must hold height x rowBytes() bytes, since libpng reads through these pointers
        // without a bounds check. The const_cast only satisfies its signature.
        for (int y = 0; y < height; ++y)
            pointers[static_cast<size_t>(y)] =
                const_cast<uint8_t*>(rows.data()) + static_cast<size_t>(y) * rowBytes();
        // Takes the whole image at once because Adam7 goes over the rows in seven passes, which
        // this call handles itself.
        png_write_image(png, pointers.data());
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        return out;
    }
};

/// The CRC-32 of a PNG chunk's type and data.
inline uint32_t pngCRC(const uint8_t* bytes, size_t count) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return crc ^ 0xFFFFFFFFu;
}

/// `file` with the size in its header replaced, the header's CRC made to match.
inline Bytes withPNGSize(Bytes file, uint32_t width, uint32_t height) {
    const auto putBE = [&](size_t offset, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            file.at(offset + static_cast<size_t>(i)) = static_cast<uint8_t>(value >> (24 - 8 * i));
    };
    // The signature takes 8 bytes and the chunk length and type 8 more, which puts the width at 16
    // and the height at 20, both big-endian. The CRC at 29 covers the 17 bytes from offset 12, the
    // type and 13 data bytes, so it has to be computed last.
    putBE(16, width);
    putBE(20, height);
    putBE(29, pngCRC(file.data() + 12, 17));
    return file;
}

/// The image as libpng's simplified interface reads it into 8-bit RGBA.
inline Bytes simplifiedRGBA(const Bytes& file) {
    png_image image;
    // libpng requires a zeroed struct with its version set before the first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        throw std::runtime_error(image.message);
    // The output format is chosen between the two calls: the first has read the header, and
    // PNG_IMAGE_SIZE depends on both the size and the format.
    image.format = PNG_FORMAT_RGBA;
    // Makes libpng treat 16-bit files without colour space information as sRGB rather than linear,
    // so their samples are not gamma-converted on the way to 8 bits.
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    Bytes pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        throw std::runtime_error(image.message);
    return pixels;
}

// ---- JPEG ------------------------------------------------------------------------------------------------

/// A baseline JPEG of packed `components`-byte pixels (1: greyscale, 3: RGB), made by libjpeg.
inline Bytes jpegFile(int width, int height, int components, const Bytes& pixels, int quality = 90,
                      bool progressive = false) {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // The error handler must be in place before jpeg_create_compress, which may already use it.
    // The standard one ends the process on a fatal error, so bad arguments do not come back as an
    // exception.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer, libjpeg allocates the memory and leaves it to the caller to
    // free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, so that is set first. Quality and progression adjust
    // the defaults and have to follow them.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline, which both ends the loop and selects the next
    // row.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(pixels.data()) +
                       static_cast<size_t>(info.next_scanline) * static_cast<size_t>(width * components);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // The buffer and size are final only after jpeg_finish_compress. Destroying the compressor
    // does not release the buffer, hence the separate free.
    Bytes file(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return file;
}

// ---- WebP ------------------------------------------------------------------------------------------------

/// A lossless WebP of packed RGBA (alpha kept) or RGB pixels.
inline Bytes webpLossless(int width, int height, const Bytes& pixels, bool alpha) {
    uint8_t* out = nullptr;
    const size_t size = alpha ? WebPEncodeLosslessRGBA(pixels.data(), width, height, width * 4, &out)
                              : WebPEncodeLosslessRGB(pixels.data(), width, height, width * 3, &out);
    Bytes file(out, out + size);
    WebPFree(out);
    return file;
}

// ---- PVR -------------------------------------------------------------------------------------------------

/// A version 3 PVR header followed by `data`.
struct PVR3 {
    uint32_t formatLow = 3; ///< RGBA_PVRTC_GL_4BPP
    uint32_t formatHigh = 0;
    uint32_t width = 8;
    uint32_t height = 8;
    uint32_t depth = 1;
    uint32_t surfaces = 1;
    uint32_t faces = 1;
    uint32_t mipLevels = 1;
    Bytes metadata;
    Bytes data;

    Bytes build() const {
        Bytes b;
        // In little-endian order these are the bytes 'P', 'V', 'R' and 3.
        putLE(b, 0x03525650, 4);
        putLE(b, 0, 4);
        putLE(b, formatLow, 4);
        putLE(b, formatHigh, 4);
        putLE(b, 0, 4);
        putLE(b, 0, 4);
        // Height comes before width in both PVR headers; with non-square images a swap would show.
        putLE(b, height, 4);
        putLE(b, width, 4);
        putLE(b, depth, 4);
        putLE(b, surfaces, 4);
        putLE(b, faces, 4);
        putLE(b, mipLevels, 4);
        // The metadata size is taken from the vector and completes the 52 bytes of fixed header;
        // the pixel data starts right after the metadata.
        putLE(b, static_cast<uint32_t>(metadata.size()), 4);
        b.insert(b.end(), metadata.begin(), metadata.end());
        b.insert(b.end(), data.begin(), data.end());
        return b;
    }
};

/// A legacy 52-byte PVR header followed by `data`.
struct PVRLegacy {
    uint32_t headerSize = 52;
    uint32_t width = 8;
    uint32_t height = 8;
    uint32_t mipCount = 0;
    uint32_t flags = 0x12; ///< A8B8G8R8
    uint32_t bitCount = 32;
    uint32_t surfaces = 1;
    uint32_t tag = 0x21525650; ///< "PVR!"
    Bytes data;

    Bytes build() const {
        Bytes b;
        // headerSize is only stored. The layout stays at thirteen 4-byte fields whatever its
        // value, so a test can claim a wrong size.
        putLE(b, headerSize, 4);
        putLE(b, height, 4);
        putLE(b, width, 4);
        putLE(b, mipCount, 4);
        putLE(b, flags, 4);
        putLE(b, static_cast<uint32_t>(data.size()), 4);
        putLE(b, bitCount, 4);
        for (int i = 0; i < 4; ++i)
            putLE(b, 0, 4); // masks
        putLE(b, tag, 4);
        putLE(b, surfaces, 4);
        b.insert(b.end(), data.begin(), data.end());
        return b;
    }
};

/// `count` bytes counting up from `start`.
inline Bytes ramp(size_t count, uint8_t start = 0) {
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(start + i);
    return bytes;
}

} // namespace img::test
