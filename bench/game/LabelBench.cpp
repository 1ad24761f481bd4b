// A frame of labels through the public path, game::SystemFont drawing into the OpenGL ES 2 context with its
// label cache warm, against SDL2_ttf making the same texts with TTF_RenderUTF8_Blended (SDL2_ttf keeps no
// rendered texts, so a caller renders each label each frame). Same face, size and texts; 100, 500 and 2000
// labels per frame. The engine's frame ends with present(); the GPU's work is waited for outside the timing,
// since the peer draws nothing. Compare the CPU times.
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <game/SystemFont.h>
#include <gr/Color.h>
#include <gr/gles2/GLTable.h>
#include <gr/gles2/GL_Context.h>
#include <gr/gles2/HeadlessGLHost.h>
#include <io/DirectoryRoots.h>
#include <lang/Ptr.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int PIXEL_SIZE = 16;
const char* const DEJAVU_SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

void present() {}

/// The repository root, where data/shaders/gles2/ lies: two folders above this file's. A relative file name
/// (a compiler cache may shorten it) is relative to the build folder of the benchmarks, which holds this
/// program.
std::string sourceRoot() {
    std::string file = __FILE__;
    if (file[0] != '/') {
        char program[4096] = {};
        const ssize_t length = ::readlink("/proc/self/exe", program, sizeof program - 1);
        const std::string path(program, length > 0 ? static_cast<std::size_t>(length) : 0);
        file = path.substr(0, path.find_last_of('/') + 1) + file;
    }
    for (int i = 0; i < 3; ++i)
        file = file.substr(0, file.find_last_of('/'));
    return file + "/";
}

std::vector<std::string> labelTexts(int count) {
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i)
        texts.push_back("Player " + std::to_string(i) + " scored " + std::to_string(i * 37 % 1000) +
                        " points");
    return texts;
}

void LabelsSystemFont(benchmark::State& state) {
    ::setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 0);
    const int count = static_cast<int>(state.range(0));
    auto host = std::make_unique<gr::gles2::HeadlessGLHost>(1024, 768);
    io::detail::setBundlePath(sourceRoot());
    lang::Ptr<gr::gles2::GL_Context> context =
        gr::gles2::GL_createContext(1024, 768, gr::Context::ORIENTATION_0, &present);
    context->setShaderPath("data/shaders/gles2");
    lang::Ptr<game::SystemFont> font =
        new game::SystemFont(context.get(), "DejaVu Sans", PIXEL_SIZE, gr::Color(0xFFFFFFFF), 0);
    const std::vector<std::string> texts = labelTexts(count);
    const auto frame = [&] {
        for (int i = 0; i < count; ++i)
            font->drawString(context.get(), texts[static_cast<std::size_t>(i)],
                             static_cast<float>((i / 36) % 4 * 256), static_cast<float>(i % 36 * 21),
                             game::Anchor(), 1.0f, 1.0f);
        context->present();
    };
    frame(); // the cache warms
    frame();
    gr::gles2::gl().finish();
    for (auto _ : state) {
        frame();
        state.PauseTiming();
        gr::gles2::gl().finish();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
    font = nullptr;
    context = nullptr;
}
BENCHMARK(LabelsSystemFont)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

void LabelsSDLttf(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    if (TTF_Init() != 0) {
        state.SkipWithError("TTF_Init failed");
        return;
    }
    TTF_Font* font = TTF_OpenFont(DEJAVU_SANS, PIXEL_SIZE);
    if (!font) {
        state.SkipWithError("DejaVu Sans is not installed");
        TTF_Quit();
        return;
    }
    const std::vector<std::string> texts = labelTexts(count);
    const SDL_Color white{255, 255, 255, 255};
    for (auto _ : state) {
        for (const std::string& text : texts) {
            SDL_Surface* surface = TTF_RenderUTF8_Blended(font, text.c_str(), white);
            benchmark::DoNotOptimize(surface);
            SDL_FreeSurface(surface);
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
    TTF_CloseFont(font);
    TTF_Quit();
}
BENCHMARK(LabelsSDLttf)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

} // namespace
