// Uniform draws from the engine's generator against the standard library's Mersenne twister, and the
// samplers that particle emitters call per particle.

#include <benchmark/benchmark.h>
#include <math/RandomUtil.h>
#include <random>

namespace {

using math::RandomUtil;

void BM_RandomUtilRandom(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(RandomUtil::random());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RandomUtilRandom);

// The same conversion of a 32-bit word to a double in [0, 1), from std::mt19937.
void BM_Mt19937Random(benchmark::State& state) {
    std::mt19937 generator;
    for (auto _ : state) {
        benchmark::DoNotOptimize(generator() / 4294967296.0);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Mt19937Random);

void BM_RandomUtilPointOnDisk(benchmark::State& state) {
    const math::float3 centre(1, 2, 3), normal(0, 1, 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(RandomUtil::getPointOnDisk(centre, normal, 1.0f, 2.0f));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RandomUtilPointOnDisk);

void BM_RandomUtilPointInSphere(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(RandomUtil::getPointInSphere(1.0f, 2.0f));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RandomUtilPointInSphere);

} // namespace
