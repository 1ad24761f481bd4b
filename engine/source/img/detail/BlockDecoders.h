#pragma once

#include <cstddef>
#include <cstdint>

// Software decoders of the block-compressed surface formats, for devices that
// cannot sample them.

namespace img::detail {

/// The four colours of an S3TC colour block (8 bytes: two R5G6B5 endpoints and
/// sixteen 2-bit indices) as A8R8G8B8 values. With fourColors false and the
/// first endpoint not greater than the second, the block has three colours and
/// colour 3 is transparent black (the DXT1 rule); DXT3 and DXT5 always pass true.
void getBlockColorsA8R8G8B8(const std::uint8_t* block, bool fourColors, std::uint32_t colors[4]);

/// Decodes one 4x4 block into sixteen A8R8G8B8 values, row by row.
void decodeBlockDXT1(const std::uint8_t* block, std::uint32_t pixels[16]);
void decodeBlockDXT3(const std::uint8_t* block, std::uint32_t pixels[16]);
void decodeBlockDXT5(const std::uint8_t* block, std::uint32_t pixels[16]);

/// Decodes one ETC1 block (8 bytes) into a 4x4 area of R, G, B, A bytes (alpha
/// 255) whose rows are pitch bytes apart.
void ETCTextureDecompress(const std::uint8_t* block, std::uint8_t* out, std::ptrdiff_t pitch);

/// Decodes a width x height ETC1 surface (8-byte blocks in row order of 4x4
/// blocks) into width x height x 4 bytes R, G, B, A.
void decompressETC(const std::uint8_t* blocks, int width, int height, std::uint8_t* out);

/// Decodes a width x height PVRTC surface (2 or 4 bits per pixel) into
/// width x height x 4 bytes R, G, B, A. The source holds at least the format's
/// memory usage for that size: PVRTC's minimum area of 16x8 (2 bpp) or 8x8 (4 bpp)
/// pixels. Blocks that lie beyond whole powers of two are read as far as that
/// usage reaches and as zero beyond it.
void decompressPVRTC(const std::uint8_t* blocks, bool twoBitsPerPixel, int width, int height,
                     std::uint8_t* out);

} // namespace img::detail
