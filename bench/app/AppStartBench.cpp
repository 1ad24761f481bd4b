// Start-up of the application over the generated bundle: from the application object's construction to the
// end of its scene root, with the 98 sound clips registered streamed. Beside it, registering the bundle's
// clips streamed (what the application does) against decoding each whole (the peer), at three counts of
// clips, on the same files.

#include "io/TestFiles.h"

#include <benchmark/benchmark.h>
#include <core/GameApp.h>
#include <cstdlib>
#include <game/Resources.h>
#include <gr/gles2/GL_Context.h>
#include <gr/gles2/HeadlessGLHost.h>
#include <io/DirectoryRoots.h>
#include <lang/Ptr.h>
#include <memory>
#include <string>
#include <vector>

namespace {

/// A headless screen, the generated bundle and a fresh application-data folder.
struct StartScene {
    StartScene() {
        ::setenv("ALSOFT_DRIVERS", "null", 0);
        io::detail::setBundlePath(DASHMOOR_BUNDLE_DIR "/");
        io::detail::setAppdataPath(folder.path() + "/");
        io::detail::setFileCachePath(folder.path() + "/");
        context = gr::gles2::GL_createContext(1024, 768, gr::Context::ORIENTATION_0, &present);
    }

    static void present() {}

    const int gles2 = ::setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 0); // before the host starts
    io::test::TemporaryFolder folder;
    gr::gles2::HeadlessGLHost host{1024, 768};
    lang::Ptr<gr::Context> context;
};

StartScene& scene() {
    static StartScene instance;
    return instance;
}

void BM_AppConstructionToSceneRoot(benchmark::State& state) {
    gr::Context* context = scene().context.get();
    for (auto _ : state) {
        auto app = std::make_unique<GameApp>(nullptr, context);
        app->createEcsRoot();
        state.PauseTiming();
        app.reset();
        state.ResumeTiming();
    }
    state.counters["clips"] = static_cast<double>(GameApp::soundClipNames().size());
}
BENCHMARK(BM_AppConstructionToSceneRoot)->Unit(benchmark::kMillisecond);

/// Registers the first `state.range(0)` clips of the application's table into a new registry.
void registerClips(benchmark::State& state, bool stream) {
    scene();
    const std::vector<std::string>& names = GameApp::soundClipNames();
    const auto count = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        lang::Ptr<game::Resources> resources = new game::Resources(nullptr);
        for (size_t i = 0; i < count; ++i) {
            resources->createAudio(GameApp::soundClipFile(names[i]), names[i], stream);
        }
        benchmark::DoNotOptimize(resources->getAudio(names[count - 1]));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_RegisterClipsStreamed(benchmark::State& state) {
    registerClips(state, true);
}
BENCHMARK(BM_RegisterClipsStreamed)->Arg(24)->Arg(49)->Arg(98)->Unit(benchmark::kMillisecond);

void BM_RegisterClipsDecodedWhole(benchmark::State& state) {
    registerClips(state, false);
}
BENCHMARK(BM_RegisterClipsDecodedWhole)->Arg(24)->Arg(49)->Arg(98)->Unit(benchmark::kMillisecond);

} // namespace
