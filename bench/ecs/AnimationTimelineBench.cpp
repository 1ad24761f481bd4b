// Evaluating a keyframe curve at 100 000 times through TimelineCurve<float>::get, which finds the keyframe by
// binary search, against the peer: the same evaluation with the keyframe found by a scan from the first
// keyframe, on the same curve and times. Curves of 10, 1 000 and 100 000 keyframes. Each benchmark first
// checks that both give identical values and fails when they do not.
#include <benchmark/benchmark.h>
#include <ecs/animation/TimelineCurve.h>
#include <lang/Ptr.h>
#include <random>
#include <vector>

namespace {

using Curve = ecs::animation::TimelineCurve<float>;

constexpr int TIMES = 100000;

/// A curve of `count` keyframes at irregular rising positions with generated tangents, and the times to
/// evaluate it at, all inside its range.
struct CurveFixture {
    explicit CurveFixture(int count) : curve(Curve::make()) {
        std::mt19937 random(count);
        std::uniform_real_distribution<float> step(0.01f, 0.1f);
        std::uniform_real_distribution<float> value(-100.0f, 100.0f);
        float position = 0.0f;
        for (int i = 0; i < count; ++i) {
            curve->addKeyframe({position, value(random), 0.0f});
            position += step(random);
        }
        for (int i = 0; i < count; ++i)
            curve->setTangent(static_cast<unsigned>(i), curve->calculateTangent(i));
        std::uniform_real_distribution<float> time(curve->firstPosition(), curve->lastPosition());
        times.resize(TIMES);
        for (float& t : times)
            t = time(random);
    }

    lang::Ptr<Curve> curve;
    std::vector<float> times;
};

/// The value at `time` (inside the keyframe range) with the keyframe found by a scan from the start: the
/// last keyframe at or below the time, the first at or before the first position.
float valueByScan(const Curve& curve, float time) {
    const auto& keys = curve.keyframes();
    unsigned index = 0;
    if (time > keys.front().position) {
        while (index + 1 < keys.size() && keys[index + 1].position <= time)
            ++index;
    }
    const ecs::animation::Iteration found{index, time};
    return (curve.*curve.evaluator())(static_cast<int>(index), curve.getFraction(found));
}

bool sameValues(const CurveFixture& fixture) {
    for (float time : fixture.times) {
        if (fixture.curve->get(time) != valueByScan(*fixture.curve, time))
            return false;
    }
    return true;
}

void BM_CurveGetBinarySearch(benchmark::State& state) {
    const CurveFixture fixture(static_cast<int>(state.range(0)));
    if (!sameValues(fixture)) {
        state.SkipWithError("binary search and scan disagree");
        return;
    }
    for (auto _ : state) {
        float sum = 0.0f;
        for (float time : fixture.times)
            sum += fixture.curve->get(time);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * TIMES);
}

void BM_CurveGetLinearScanPeer(benchmark::State& state) {
    const CurveFixture fixture(static_cast<int>(state.range(0)));
    if (!sameValues(fixture)) {
        state.SkipWithError("binary search and scan disagree");
        return;
    }
    for (auto _ : state) {
        float sum = 0.0f;
        for (float time : fixture.times)
            sum += valueByScan(*fixture.curve, time);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * TIMES);
}

BENCHMARK(BM_CurveGetBinarySearch)->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurveGetLinearScanPeer)->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
