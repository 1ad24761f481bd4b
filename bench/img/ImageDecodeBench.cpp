// img::ImageReader decoding PNG and JPEG files into A8B8G8R8 beside stb_image (stbi_load_from_memory),
// libpng's own read (png_read_image into rows of one buffer) and libjpeg-turbo's TurboJPEG interface
// (tjDecompress2 into TJPF_RGBA), on the same files held in memory, at three sizes. The picture is a smooth
// gradient with fine noise, so that both formats compress it as they would a photo or a rendered sprite
// sheet; the PNG files are those the engine's writer makes. The peers write into buffers they allocate
// (stb) or that the caller allocates once (libpng, TurboJPEG); the reader writes into a buffer allocated
// once. The PNG goal is BM_PNG_ImageReader within 1.1 times BM_PNG_libpng at 2048.
//
//   build/bench/img_bench --benchmark_filter=2048

#include <benchmark/benchmark.h>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <img/ImageReader.h>
#include <img/ImageWriter.h>
#include <io/ByteArrayInputStream.h>
#include <io/OutputStream.h>
#include <png.h>
#include <random>
#include <stb_image.h>
#include <stdexcept>
#include <turbojpeg.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

class MemoryOutputStream : public io::OutputStream {
public:
    MemoryOutputStream() : io::OutputStream(lang::Ptr<io::OutputStream>()) {}
    void write(const void* data, int count) override {
        bytes.insert(bytes.end(), static_cast<const uint8_t*>(data),
                     static_cast<const uint8_t*>(data) + count);
    }
    std::string toString() const override { return "memory"; }
    Bytes bytes;
};

Bytes picture(int size) {
    std::mt19937 random(static_cast<uint32_t>(size));
    Bytes rgba(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            uint8_t* p = rgba.data() +
                         (static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)) * 4;
            const uint32_t noise = random();
            p[0] = static_cast<uint8_t>(x * 255 / size + (noise & 7));
            p[1] = static_cast<uint8_t>(y * 255 / size + (noise >> 3 & 7));
            p[2] = static_cast<uint8_t>((x + y) * 127 / size + (noise >> 6 & 7));
            p[3] = static_cast<uint8_t>(255 - (x * 64 / size));
        }
    }
    return rgba;
}

const Bytes& encoded(io::FileFormat format, int size) {
    static std::vector<std::pair<std::pair<int, int>, Bytes>> cache;
    for (const auto& entry : cache) {
        if (entry.first == std::pair<int, int>(format, size))
            return entry.second;
    }
    const Bytes rgba = picture(size);
    MemoryOutputStream out;
    img::ImageWriter::write(out, format, rgba.data(), size, size, img::SurfaceFormat::A8B8G8R8);
    cache.emplace_back(std::pair<int, int>(format, size), std::move(out.bytes));
    return cache.back().second;
}

void decodeWithReader(benchmark::State& state, io::FileFormat format) {
    const int size = static_cast<int>(state.range(0));
    const Bytes& file = encoded(format, size);
    io::ByteArrayInputStream stream(file.data(), static_cast<int>(file.size()));
    const img::SurfaceFormat rgba(img::SurfaceFormat::A8B8G8R8);
    Bytes pixels(static_cast<size_t>(rgba.getMemoryUsage(size, size)));
    for (auto _ : state) {
        stream.seek(0, io::InputStream::SEEKMODE_BEGIN);
        lang::Ptr<img::ImageReader> reader = new img::ImageReader(stream, format);
        reader->readSurface(pixels.data(), rgba.getMemoryUsage(size, 1), size, size, rgba, nullptr,
                            img::SurfaceFormat());
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(pixels.size()));
}

/// Decodes the `format` file of the benchmark's size with stb_image into RGBA.
void decodeWithStbi(benchmark::State& state, io::FileFormat format) {
    const int size = static_cast<int>(state.range(0));
    const Bytes& file = encoded(format, size);
    for (auto _ : state) {
        int w = 0, h = 0, channels = 0;
        stbi_uc* pixels =
            stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &w, &h, &channels, 4);
        if (!pixels)
            throw std::runtime_error("stb_image failed");
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size * size * 4);
}

void BM_PNG_ImageReader(benchmark::State& state) {
    decodeWithReader(state, io::FILEFORMAT_PNG);
}

void BM_PNG_stbi(benchmark::State& state) {
    decodeWithStbi(state, io::FILEFORMAT_PNG);
}

/// The rest of an in-memory PNG, for libpng's read callback.
struct MemoryInput {
    const uint8_t* data;
    size_t left;
};

void readFromMemory(png_structp png, png_bytep out, size_t length) {
    auto* in = static_cast<MemoryInput*>(png_get_io_ptr(png));
    if (length > in->left)
        png_error(png, "unexpected end of data");
    std::memcpy(out, in->data, length);
    in->data += length;
    in->left -= length;
}

/// Decodes `file` with libpng into `rows`; false when libpng fails. Holds nothing that a longjmp skips.
bool readWithLibpng(const Bytes& file, png_bytepp rows) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    MemoryInput input{file.data(), file.size()};
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &input, readFromMemory);
    png_read_info(png, info);
    png_read_update_info(png, info);
    png_read_image(png, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

void BM_PNG_libpng(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const Bytes& file = encoded(io::FILEFORMAT_PNG, size);
    Bytes pixels(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
    std::vector<png_bytep> rows(static_cast<size_t>(size));
    for (size_t y = 0; y < rows.size(); ++y)
        rows[y] = pixels.data() + y * static_cast<size_t>(size) * 4;
    for (auto _ : state) {
        if (!readWithLibpng(file, rows.data()))
            throw std::runtime_error("libpng failed");
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(pixels.size()));
}

void BM_JPEG_ImageReader(benchmark::State& state) {
    decodeWithReader(state, io::FILEFORMAT_JPG);
}

void BM_JPEG_stbi(benchmark::State& state) {
    decodeWithStbi(state, io::FILEFORMAT_JPG);
}

void BM_JPEG_TurboJPEG(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const Bytes& file = encoded(io::FILEFORMAT_JPG, size);
    tjhandle handle = tjInitDecompress();
    Bytes pixels(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
    for (auto _ : state) {
        if (tjDecompress2(handle, file.data(), static_cast<unsigned long>(file.size()), pixels.data(), size,
                          size * 4, size, TJPF_RGBA, 0) != 0) {
            throw std::runtime_error(tjGetErrorStr2(handle));
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    tjDestroy(handle);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(pixels.size()));
}

} // namespace

BENCHMARK(BM_PNG_ImageReader)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PNG_libpng)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PNG_stbi)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JPEG_ImageReader)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JPEG_TurboJPEG)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JPEG_stbi)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);
