#include <algorithm>
#include <benchmark/benchmark.h>
#include <ecs/AudioSystem.h>
#include <lang/Ptr.h>
#include <random>
#include <vector>

// ecs::AudioSystem::remove of one audio source among N joined ones (N = 1 000, 10 000, 100 000), followed
// by its add again so that N stays: the cost of a source leaving and joining, which must not grow with N.
// The sources leave in joining order, and shuffled, as entities of a real scene may: at 100 000 the
// shuffled order also measures the memory latency of reaching components spread over tens of megabytes.
// The peer, Touch_*, only takes and drops a reference to each source in the same order: the least any
// list of counted references pays to let a source go and take it back.

namespace {

/// A component of the audio source's type.
class Source : public ecs::Component {
public:
    lang::Identifier type() const override { return TYPE; }

private:
    static inline const lang::Identifier TYPE{"ecs::AudioSource"};
};

/// N sources, and the order in which they leave.
struct Sources {
    std::vector<lang::Ptr<ecs::Component>> sources;
    std::vector<size_t> order;

    Sources(int count, bool shuffled) {
        for (int i = 0; i < count; ++i) {
            sources.push_back(new Source);
            order.push_back(size_t(i));
        }
        if (shuffled)
            std::shuffle(order.begin(), order.end(), std::mt19937(5));
    }
};

void touch(benchmark::State& state, bool shuffled) {
    const Sources made(int(state.range(0)), shuffled);
    size_t next = 0;
    for (auto _ : state) {
        lang::Ptr<ecs::Component> held = made.sources[made.order[next]];
        benchmark::DoNotOptimize(held.get());
        next = (next + 1) % made.order.size();
    }
    state.SetItemsProcessed(state.iterations());
}

void leaveAndJoin(benchmark::State& state, bool shuffled) {
    const Sources made(int(state.range(0)), shuffled);
    const lang::Ptr<ecs::AudioSystem> audio = new ecs::AudioSystem;
    for (const lang::Ptr<ecs::Component>& source : made.sources)
        audio->add(source.get());

    size_t next = 0;
    for (auto _ : state) {
        ecs::Component* const source = made.sources[made.order[next]].get();
        audio->remove(source);
        audio->add(source);
        next = (next + 1) % made.order.size();
    }
    state.SetItemsProcessed(state.iterations());
}

void Touch_InOrder(benchmark::State& state) {
    touch(state, false);
}

void Touch_Shuffled(benchmark::State& state) {
    touch(state, true);
}

void LeaveAndJoin_InOrder(benchmark::State& state) {
    leaveAndJoin(state, false);
}

void LeaveAndJoin_Shuffled(benchmark::State& state) {
    leaveAndJoin(state, true);
}

} // namespace

BENCHMARK(Touch_InOrder)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(Touch_Shuffled)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(LeaveAndJoin_InOrder)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(LeaveAndJoin_Shuffled)->Arg(1000)->Arg(10000)->Arg(100000);
