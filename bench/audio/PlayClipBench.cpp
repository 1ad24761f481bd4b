#include <audio/AudioMixer.h>
#include <benchmark/benchmark.h>
#include <vector>

// audio::AudioMixer::playClip with N sounds already playing (N = 1 000, 10 000, 100 000), spread over the
// eight tracks: the cost of queuing one more instance, which must not grow with N. The instances queued in
// one round of 1 000 calls are stopped and dropped, untimed, so that N stays as it is.

namespace {

constexpr int ROUND = 1000;

void PlayClip_Zelmar(benchmark::State& state) {
    const int live = int(state.range(0));
    const std::vector<int16_t> pcm(4410, 100);
    const lang::Ptr<audio::AudioClip> playing =
        new audio::AudioClip(pcm.data(), int(pcm.size() * 2), {1, 16, 44100});
    const lang::Ptr<audio::AudioClip> queued =
        new audio::AudioClip(pcm.data(), int(pcm.size() * 2), {1, 16, 44100});
    audio::AudioMixer mixer;
    mixer.start();
    for (int i = 0; i < live; ++i)
        mixer.playClip(playing, 1.0f, true, i % audio::AudioMixer::TRACK_COUNT);
    mixer.flushQueueAndRemoveEndedClips();

    int calls = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(mixer.playClip(queued, 1.0f, false, calls % audio::AudioMixer::TRACK_COUNT));
        if (++calls % ROUND == 0) {
            state.PauseTiming();
            mixer.stopClip(queued.get());
            mixer.flushQueueAndRemoveEndedClips();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(PlayClip_Zelmar)->Arg(1000)->Arg(10000)->Arg(100000);
