// The bundle generator's cost, and the splash screen's sheet loads read back from what it made.
//
// BM_GenerateBundle makes the whole bundle (sounds included, three encoder processes) in a fresh folder;
// its goal is a tenth of ./setup's build time on the same machine. The sheet benchmarks take the first 1, 6
// and all 19 of the splash screen's sheets from the generated bundle, held in memory: BM_SplashSheets_Reader
// reads each description and decodes its PNG with img::ImageReader into A8B8G8R8, BM_SplashSheets_libpng
// decodes the same PNGs with libpng alone (png_read_image into one buffer allocated once), and
// BM_SplashSheets_Load loads them through game::SheetLoaderJSON on a headless GL context, texture upload
// included. Goal: BM_SplashSheets_Reader within 1.2 times BM_SplashSheets_libpng at 19.
//
//   build/bench/bundlegen_bench

#include "BundleGenerator.h"
#include "Content.h"

#include <benchmark/benchmark.h>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ftw.h>
#include <game/SheetLoaderJSON.h>
#include <game/SpriteSheet.h>
#include <gr/gles2/GL_Context.h>
#include <gr/gles2/HeadlessGLHost.h>
#include <img/ImageReader.h>
#include <io/ByteArrayInputStream.h>
#include <io/DirectoryRoots.h>
#include <memory>
#include <png.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <util/JSON.h>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Holds no trailing slash: the sheet paths add "/data/...", and setBundlePath is given one
// explicitly.
const std::string BUNDLE = ZELMAR_BUNDLE_DIR;

// Streaming from a file that did not open leaves the text empty, so a missing file and an empty
// one both end in the exception, and a caller never gets an empty buffer.
Bytes fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string bytes = text.str();
    if (bytes.empty()) {
        throw std::runtime_error("Missing " + path + ": build the bundle first");
    }
    return Bytes(bytes.begin(), bytes.end());
}

// FTW_DEPTH visits a folder's contents before the folder itself, since remove() deletes only empty
// directories. FTW_PHYS keeps the walk from following symbolic links out of the tree. A nonzero
// result from remove() stops the walk there, and what is left stays on disk.
void removeTree(const std::string& path) {
    ::nftw(
        path.c_str(), [](const char* file, const struct stat*, int, struct FTW*) { return ::remove(file); },
        16, FTW_DEPTH | FTW_PHYS);
}

void BM_GenerateBundle(benchmark::State& state) {
    // A writable array, because mkdtemp replaces the six X's in place with the name it picked.
    char pattern[] = "/tmp/zelmar-bundle-bench-XXXXXX";
    if (!::mkdtemp(pattern)) {
        throw std::runtime_error("mkdtemp failed");
    }
    const std::string folder = pattern;
    for (auto _ : state) {
        bundlegen::BundleGenerator::Options options;
        options.output = folder + "/bundle";
        options.sounds = state.range(0) != 0;
        bundlegen::BundleGenerator generator(options);
        generator.generate();
        benchmark::DoNotOptimize(generator.written().size());
    }
    // Outside the loop, so deleting the output is not timed.
    removeTree(folder);
}
// Real time is used because work done in child processes does not show in this thread's processor
// time. The count is fixed at three, so the library does not search for one by repeating the slow
// generation.
BENCHMARK(BM_GenerateBundle)
    ->ArgName("sounds")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

/// A splash sheet: its description and its PNG, in memory.
struct SheetFiles {
    Bytes description;
    Bytes png;
};

// The files are read on the first call and kept for the rest of the program, so later calls cost
// only a check and a reference. If a file is missing the exception leaves the static
// uninitialised, and the next call tries again.
const std::vector<SheetFiles>& splashSheets() {
    static const std::vector<SheetFiles> sheets = [] {
        std::vector<SheetFiles> files;
        for (const std::string& name : bundlegen::Content::splashSheets()) {
            const std::string base = BUNDLE + "/data/sheets/pc/" + name;
            files.push_back({fileBytes(base + ".sheet.json"), fileBytes(base + ".png")});
        }
        return files;
    }();
    return sheets;
}

void BM_SplashSheets_Reader(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const img::SurfaceFormat rgba(img::SurfaceFormat::A8B8G8R8);
    // Kept across sheets and iterations, so memory is allocated only when a sheet needs more than
    // the largest one before it.
    Bytes pixels;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < count; ++i) {
            const SheetFiles& sheet = splashSheets()[i];
            io::ByteArrayInputStream description(sheet.description.data(),
                                                 static_cast<int>(sheet.description.size()));
            // Parsing the description is part of the measured time here, while the libpng peer
            // decodes the PNG only.
            const util::JSON json = util::toJSON(description);
            benchmark::DoNotOptimize(json.get("frames").getArray().size());
            io::ByteArrayInputStream png(sheet.png.data(), static_cast<int>(sheet.png.size()));
            const lang::Ptr<img::ImageReader> reader = new img::ImageReader(png, io::FILEFORMAT_PNG);
            const int width = reader->surfaceWidth();
            const int height = reader->surfaceHeight();
            pixels.resize(static_cast<std::size_t>(rgba.getMemoryUsage(width, height)));
            // The second argument is the memory of a single row, which makes the rows follow each
            // other without gaps in `pixels`.
            reader->readSurface(pixels.data(), rgba.getMemoryUsage(width, 1), width, height, rgba, nullptr,
                                img::SurfaceFormat());
            benchmark::DoNotOptimize(pixels.data());
            // Counts decoded pixel bytes, not compressed PNG bytes, as the libpng peer does, so
            // the two throughputs compare directly.
            bytes += static_cast<std::int64_t>(pixels.size());
        }
    }
    state.SetBytesProcessed(bytes);
}
// The argument is the number of sheets taken from the front of the list. It must not exceed the
// list's length, as the loops index it unchecked.
BENCHMARK(BM_SplashSheets_Reader)->Arg(1)->Arg(6)->Arg(19)->Unit(benchmark::kMillisecond);

// A read cursor over bytes owned elsewhere, which must outlive the decoding.
struct MemoryInput {
    const std::uint8_t* data;
    std::size_t left;
};

// libpng expects exactly `length` bytes from its read callback. png_error does not return: it
// jumps to the setjmp in decodeWithLibpng, so the copy is never reached with too little data left.
void readFromMemory(png_structp png, png_bytep out, std::size_t length) {
    auto* in = static_cast<MemoryInput*>(png_get_io_ptr(png));
    if (length > in->left) {
        png_error(png, "unexpected end of data");
    }
    std::memcpy(out, in->data, length);
    in->data += length;
    in->left -= length;
}

/// Decodes an 8-bit RGBA PNG with libpng into `pixels`, growing it as needed; false when libpng fails.
bool decodeWithLibpng(const Bytes& file, Bytes& pixels, std::vector<png_bytep>& rows) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    MemoryInput input{file.data(), file.size()};
    // setjmp returns zero when first called; a libpng error in any later step comes back here with
    // a nonzero value. `png` and `info` are not changed in between, so they are still valid to
    // destroy, and the vectors belong to the caller, so the jump skips no cleanup of theirs.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &input, readFromMemory);
    png_read_info(png, info);
    png_read_update_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // No transformation is requested, so libpng delivers rows in the file's own format, and 4
    // bytes per pixel holds only for 8-bit RGBA.
    pixels.resize(static_cast<std::size_t>(width) * height * 4);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) {
        // Set after the resize, which may move the buffer. At a width of 64, row 2 starts at byte
        // 2 * 64 * 4 = 512.
        rows[y] = pixels.data() + static_cast<std::size_t>(y) * width * 4;
    }
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

void BM_SplashSheets_libpng(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    Bytes pixels;
    std::vector<png_bytep> rows;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < count; ++i) {
            if (!decodeWithLibpng(splashSheets()[i].png, pixels, rows)) {
                throw std::runtime_error("libpng failed");
            }
            benchmark::DoNotOptimize(pixels.data());
            bytes += static_cast<std::int64_t>(pixels.size());
        }
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_SplashSheets_libpng)->Arg(1)->Arg(6)->Arg(19)->Unit(benchmark::kMillisecond);

void BM_SplashSheets_Load(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    ::setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 0);
    // Declared before the context, so it is destroyed after it.
    const auto host = std::make_unique<gr::gles2::HeadlessGLHost>(64, 64);
    const lang::Ptr<gr::gles2::GL_Context> context =
        gr::gles2::GL_createContext(64, 64, gr::Context::ORIENTATION_0, nullptr);
    // The sheet paths given to the loader below are relative to this folder.
    io::detail::setBundlePath(BUNDLE + "/");
    const lang::Ptr<game::SheetLoader> loader = new game::SheetLoaderJSON;
    for (auto _ : state) {
        for (std::size_t i = 0; i < count; ++i) {
            const lang::Ptr<game::SpriteSheet> sheet = loader->loadSheet(
                context.get(), "data/sheets/pc/" + bundlegen::Content::splashSheets()[i] + ".sheet.json");
            benchmark::DoNotOptimize(sheet.get());
        }
    }
}
BENCHMARK(BM_SplashSheets_Load)->Arg(1)->Arg(6)->Arg(19)->Unit(benchmark::kMillisecond);

} // namespace
