// Start-up of the application over the generated bundle: from the application object's construction to the
// end of its scene root, with the 98 sound clips registered streamed. Beside it, registering the bundle's
// clips streamed (what the application does) against decoding each whole (the peer), at three counts of
// clips, on the same files.

#include "HeadlessAppScene.h"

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

void BM_AppConstructionToSceneRoot(benchmark::State& state) {
    gr::Context* context = appbench::headlessAppScene().context.get();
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
    appbench::headlessAppScene();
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
