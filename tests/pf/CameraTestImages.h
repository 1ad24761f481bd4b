#pragma once

// Frame files for the camera's tests, made in code.

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>
#include <zlib.h>

namespace cameratest {

/// Writes a binary PGM of `width` x `height` samples of `value`.
inline void writePgm(const std::string& path, int width, int height, unsigned char value) {
    std::ofstream file(path, std::ios::binary);
    file << "P5\n" << width << " " << height << "\n255\n";
    file << std::string(static_cast<std::size_t>(width) * height, static_cast<char>(value));
}

/// Writes a complete, valid 8-bit grey PNG of `width` x `height` black pixels, compressed row by row so that
/// neither the writer nor the file holds the image: 8192 x 8192 pixels (64 MiB decoded) take 64 KiB.
inline void writeBlackPng(const std::string& path, std::uint32_t width, std::uint32_t height) {
    std::ofstream file(path, std::ios::binary);
    const auto chunk = [&](const char* type, const std::vector<unsigned char>& data) {
        const std::uint32_t size = static_cast<std::uint32_t>(data.size());
        const unsigned char length[4] = {
            static_cast<unsigned char>(size >> 24), static_cast<unsigned char>(size >> 16),
            static_cast<unsigned char>(size >> 8), static_cast<unsigned char>(size)};
        file.write(reinterpret_cast<const char*>(length), 4);
        file.write(type, 4);
        file.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
        crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
        const unsigned char sum[4] = {static_cast<unsigned char>(crc >> 24),
                                      static_cast<unsigned char>(crc >> 16),
                                      static_cast<unsigned char>(crc >> 8), static_cast<unsigned char>(crc)};
        file.write(reinterpret_cast<const char*>(sum), 4);
    };
    file.write("\x89PNG\r\n\x1a\n", 8);
    std::vector<unsigned char> header(13, 0);
    for (int i = 0; i < 4; ++i) {
        header[i] = static_cast<unsigned char>(width >> (24 - 8 * i));
        header[4 + i] = static_cast<unsigned char>(height >> (24 - 8 * i));
    }
    header[8] = 8; // bits a sample; colour type 0 (grey), no interlace
    chunk("IHDR", header);

    // Each row: filter 0, then `width` zero samples.
    std::vector<unsigned char> row(width + 1, 0);
    std::vector<unsigned char> compressed;
    std::vector<unsigned char> out(1 << 16);
    z_stream stream{};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    for (std::uint32_t y = 0; y <= height; ++y) {
        const bool last = y == height;
        stream.next_in = last ? nullptr : row.data();
        stream.avail_in = last ? 0 : static_cast<uInt>(row.size());
        do {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            compressed.insert(compressed.end(), out.data(), out.data() + (out.size() - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    chunk("IDAT", compressed);
    chunk("IEND", {});
}

} // namespace cameratest
