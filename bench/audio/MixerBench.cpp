#include <SDL.h>
#include <audio/AudioMixer.h>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

// audio::AudioMixer::mixUnlimited16 mixing N looping stereo 16-bit instances into one 8192-byte buffer (the
// output's buffer at 44100 Hz), beside SDL_MixAudioFormat summing the same N buffers into one at full
// volume. Both read fresh PCM each round, moving through one second of sound per instance. N is 8, 32 and
// 128. Rates are in output buffers per second.

namespace {

constexpr int BUFFER_BYTES = 8192;
constexpr int CLIP_BYTES = 44100 * 4;

std::vector<std::vector<int16_t>> sounds(int count) {
    std::mt19937 generator(7);
    std::uniform_int_distribution<int> sample(-12000, 12000);
    std::vector<std::vector<int16_t>> out(size_t(count), std::vector<int16_t>(CLIP_BYTES / 2));
    for (auto& sound : out) {
        for (int16_t& value : sound)
            value = int16_t(sample(generator));
    }
    return out;
}

void Mix_Zelmar(benchmark::State& state) {
    const int count = int(state.range(0));
    audio::AudioMixer mixer;
    mixer.start();
    for (const auto& sound : sounds(count)) {
        lang::Ptr<audio::AudioClip> clip = new audio::AudioClip(sound.data(), CLIP_BYTES, {2, 16, 44100});
        mixer.playClip(clip, 1.0f, true, 0);
    }
    std::vector<int16_t> out(BUFFER_BYTES / 2);
    const audio::AudioConfiguration output{2, 16, 44100};
    for (auto _ : state) {
        mixer.mixUnlimited16(output, out.data(), BUFFER_BYTES);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["buffers/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void Mix_SDL(benchmark::State& state) {
    const int count = int(state.range(0));
    const auto sources = sounds(count);
    std::vector<int16_t> out(BUFFER_BYTES / 2);
    int position = 0;
    for (auto _ : state) {
        std::memset(out.data(), 0, BUFFER_BYTES);
        for (const auto& sound : sources) {
            SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data()),
                               reinterpret_cast<const Uint8*>(sound.data()) + position, AUDIO_S16SYS,
                               BUFFER_BYTES, SDL_MIX_MAXVOLUME);
        }
        position = (position + BUFFER_BYTES) % (CLIP_BYTES - BUFFER_BYTES);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["buffers/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(Mix_Zelmar)->Arg(8)->Arg(32)->Arg(128);
BENCHMARK(Mix_SDL)->Arg(8)->Arg(32)->Arg(128);
