/*
 * Times pixel conversions in pairs, one library against another, so that the rates of a pair can
 * be compared directly. Each registered benchmark only picks formats and hands over to one of four
 * shared runners. A runner allocates and fills its buffers before the timed loop, converts the
 * whole surface once per iteration and turns the iteration count into a rate at the end. After
 * each conversion, DoNotOptimize and ClobberMemory make the compiler treat the output as read, so
 * the work can't be dropped.
 */
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstring>
#include <img/SurfaceFormat.h>
#include <pixman.h>
#include <random>
#include <squish.h>
#include <vector>

// img::SurfaceFormat::copyPixels beside pixman's SRC composite for plain
// conversions, and its DXT decoding beside libsquish, on square surfaces of
// 256, 1024 and 2048 pixels a side. Rates are in megapixels per second.

namespace {

using Bytes = std::vector<std::uint8_t>;
using img::SurfaceFormat;

// The fixed seed makes runs repeatable, and equal byte counts give equal bytes, so both sides of a
// pair convert the same data. Only the low 8 bits of each 32-bit draw are kept.
Bytes randomBytes(std::size_t count) {
    std::mt19937 generator(1);
    Bytes bytes(count);
    for (std::uint8_t& byte : bytes)
        byte = static_cast<std::uint8_t>(generator());
    return bytes;
}

void setRate(benchmark::State& state, int side) {
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * side * side / 1e6,
                                                benchmark::Counter::kIsRate);
}

// Exact for whole-byte pixels: side 256 gives 768 bytes at 24 bits and 512 at 16. The DXT formats
// store 4 x 4 blocks, so decodeZelmar takes their pitch from getMemoryUsage instead.
int rowBytes(int side, int bitsPerPixel) {
    return side * bitsPerPixel / 8;
}

// pixman needs rows padded to 4 bytes: all sizes here have such rows.
void copyZelmar(benchmark::State& state, SurfaceFormat::SurfaceFormatType from,
                SurfaceFormat::SurfaceFormatType to) {
    const int side = static_cast<int>(state.range(0));
    const SurfaceFormat source(from), target(to);
    const Bytes input = randomBytes(static_cast<std::size_t>(source.getMemoryUsage(side, side)));
    Bytes output(static_cast<std::size_t>(target.getMemoryUsage(side, side)));
    for (auto _ : state) {
        target.copyPixels(output.data(), rowBytes(side, target.bitsPerPixel()), SurfaceFormat(), nullptr,
                          source, input.data(), rowBytes(side, source.bitsPerPixel()), SurfaceFormat(),
                          nullptr, side, side);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    setRate(state, side);
}

void copyPixman(benchmark::State& state, pixman_format_code_t from, int fromBits, pixman_format_code_t to,
                int toBits) {
    const int side = static_cast<int>(state.range(0));
    Bytes input = randomBytes(static_cast<std::size_t>(rowBytes(side, fromBits)) * side);
    Bytes output(static_cast<std::size_t>(rowBytes(side, toBits)) * side);
    // The image wraps the vector's memory without owning it, so input and output must outlive the
    // two unref calls below. fromBits and toBits must match the format codes, since they alone
    // size the buffers and strides.
    pixman_image_t* source = pixman_image_create_bits(
        from, side, side, reinterpret_cast<std::uint32_t*>(input.data()), rowBytes(side, fromBits));
    pixman_image_t* target = pixman_image_create_bits(
        to, side, side, reinterpret_cast<std::uint32_t*>(output.data()), rowBytes(side, toBits));
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, target, 0, 0, 0, 0, 0, 0, side, side);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    pixman_image_unref(target);
    pixman_image_unref(source);
    setRate(state, side);
}

void CopyPixels_A8R8G8B8_to_A8B8G8R8_Zelmar(benchmark::State& state) {
    copyZelmar(state, SurfaceFormat::A8R8G8B8, SurfaceFormat::A8B8G8R8);
}
void CopyPixels_A8R8G8B8_to_A8B8G8R8_Pixman(benchmark::State& state) {
    copyPixman(state, PIXMAN_a8r8g8b8, 32, PIXMAN_a8b8g8r8, 32);
}
void CopyPixels_R8G8B8_to_R5G6B5_Zelmar(benchmark::State& state) {
    copyZelmar(state, SurfaceFormat::R8G8B8, SurfaceFormat::R5G6B5);
}
void CopyPixels_R8G8B8_to_R5G6B5_Pixman(benchmark::State& state) {
    copyPixman(state, PIXMAN_r8g8b8, 24, PIXMAN_r5g6b5, 16);
}

void decodeZelmar(benchmark::State& state, SurfaceFormat::SurfaceFormatType type) {
    const int side = static_cast<int>(state.range(0));
    const SurfaceFormat source(type), target(SurfaceFormat::A8B8G8R8);
    // Every bit pattern is a valid DXT block, so random bytes decode without a real texture.
    const Bytes blocks = randomBytes(static_cast<std::size_t>(source.getMemoryUsage(side, side)));
    Bytes output(static_cast<std::size_t>(target.getMemoryUsage(side, side)));
    for (auto _ : state) {
        target.copyPixels(output.data(), side * 4, SurfaceFormat(), nullptr, source, blocks.data(),
                          source.getMemoryUsage(side, 1), SurfaceFormat(), nullptr, side, side);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    setRate(state, side);
}

// Block by block on one thread, as this decoder runs: Debian's
// squish::DecompressImage spreads the blocks over OpenMP threads.
void decodeSquish(benchmark::State& state, SurfaceFormat::SurfaceFormatType type, int flags) {
    const int side = static_cast<int>(state.range(0));
    const int blockBytes = type == SurfaceFormat::DXT1 ? 8 : 16;
    const Bytes blocks =
        randomBytes(static_cast<std::size_t>(SurfaceFormat(type).getMemoryUsage(side, side)));
    Bytes output(static_cast<std::size_t>(side) * side * 4);
    std::uint8_t rgba[64];
    for (auto _ : state) {
        const std::uint8_t* block = blocks.data();
        for (int y = 0; y < side; y += 4) {
            // block advances with x, so the blocks are read in stored order, left to right and
            // then down. side must be a multiple of 4, or the copies below would run past the
            // row's end.
            for (int x = 0; x < side; x += 4, block += blockBytes) {
                squish::Decompress(rgba, block, flags);
                // Spreads the 16 decoded pixels over four surface rows: with side 256, x = 4, y =
                // 8 and row = 1, the 16 bytes go to offset (9 * 256 + 4) * 4 = 9232.
                for (int row = 0; row < 4; ++row)
                    std::memcpy(&output[(static_cast<std::size_t>(y + row) * side + x) * 4], rgba + 16 * row,
                                16);
            }
        }
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    setRate(state, side);
}

void DecodeDXT1_Zelmar(benchmark::State& state) {
    decodeZelmar(state, SurfaceFormat::DXT1);
}
void DecodeDXT1_Squish(benchmark::State& state) {
    decodeSquish(state, SurfaceFormat::DXT1, squish::kDxt1);
}
void DecodeDXT5_Zelmar(benchmark::State& state) {
    decodeZelmar(state, SurfaceFormat::DXT5);
}
void DecodeDXT5_Squish(benchmark::State& state) {
    decodeSquish(state, SurfaceFormat::DXT5, squish::kDxt5);
}

} // namespace

// From side 256 to 2048 a 32-bit surface grows from 256 KiB to 16 MiB, so the rates also show how
// memory speed weighs in.
BENCHMARK(CopyPixels_A8R8G8B8_to_A8B8G8R8_Zelmar)->Arg(256)->Arg(1024)->Arg(2048);
BENCHMARK(CopyPixels_A8R8G8B8_to_A8B8G8R8_Pixman)->Arg(256)->Arg(1024)->Arg(2048);
BENCHMARK(CopyPixels_R8G8B8_to_R5G6B5_Zelmar)->Arg(256)->Arg(1024)->Arg(2048);
BENCHMARK(CopyPixels_R8G8B8_to_R5G6B5_Pixman)->Arg(256)->Arg(1024)->Arg(2048);
BENCHMARK(DecodeDXT1_Zelmar)->Arg(256)->Arg(1024)->Arg(2048);
BENCHMARK(DecodeDXT1_Squish)->Arg(256)->Arg(1024)->Arg(2048);
BENCHMARK(DecodeDXT5_Zelmar)->Arg(256)->Arg(1024)->Arg(2048);
BENCHMARK(DecodeDXT5_Squish)->Arg(256)->Arg(1024)->Arg(2048);
