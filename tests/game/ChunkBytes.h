/*
 * Collects bytes in big-endian order and wraps them as chunks and files. The append methods return
 * the builder, so calls chain in the order of the layout. The static chunk and file work out their
 * sizes from the data and so agree with it; for a malformed file, write the header with tag and
 * i32 instead.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace game::test {

/// Builds big-endian chunk files for tests:
///
/// ```
/// ChunkBytes body;
/// body.i16(1).str("sheet.png").i16(0);
/// const std::vector<unsigned char> file = ChunkBytes::file("QZ3D", {ChunkBytes::chunk("SPRT", body)});
/// ```
class ChunkBytes {
public:
    ChunkBytes& i32(std::int32_t value) {
        // The shift works on the unsigned value, so -1 becomes four bytes of FF.
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<unsigned char>(static_cast<std::uint32_t>(value) >> shift));
        }
        return *this;
    }
    // Keeps the low 16 bits, so both 0xFFFE and -2 give FF FE.
    ChunkBytes& i16(int value) {
        bytes.push_back(static_cast<unsigned char>(static_cast<std::uint16_t>(value) >> 8));
        bytes.push_back(static_cast<unsigned char>(value));
        return *this;
    }
    ChunkBytes& f32(float value) {
        std::uint32_t bits;
        // Copies the bit pattern instead of converting the number: 1.0f is written as 3F 80 00 00.
        std::memcpy(&bits, &value, sizeof bits);
        return i32(static_cast<std::int32_t>(bits));
    }
    ChunkBytes& boolean(bool value) {
        bytes.push_back(value ? 1 : 0);
        return *this;
    }
    // Copies exactly four characters without a terminator, so the argument must have at least
    // four.
    ChunkBytes& tag(const char* letters) {
        bytes.insert(bytes.end(), letters, letters + 4);
        return *this;
    }
    ChunkBytes& str(const std::string& text) {
        // The prefix counts bytes, not characters, and holds at most 65535.
        i16(static_cast<int>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    ChunkBytes& raw(const std::vector<unsigned char>& more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }

    /// A chunk: tag, payload size, payload.
    static std::vector<unsigned char> chunk(const char* tagLetters, const ChunkBytes& payload) {
        ChunkBytes out;
        out.tag(tagLetters).i32(static_cast<std::int32_t>(payload.bytes.size())).raw(payload.bytes);
        return out.bytes;
    }
    /// A whole file: magic, total of the chunk area, the chunks.
    static std::vector<unsigned char> file(const char* magic,
                                           const std::vector<std::vector<unsigned char>>& chunks) {
        // The total covers the chunks with their headers, but not the 8 bytes of magic and total.
        ChunkBytes area;
        for (const auto& c : chunks) {
            area.raw(c);
        }
        ChunkBytes out;
        out.tag(magic).i32(static_cast<std::int32_t>(area.bytes.size())).raw(area.bytes);
        return out.bytes;
    }

    std::vector<unsigned char> bytes;
};

} // namespace game::test
