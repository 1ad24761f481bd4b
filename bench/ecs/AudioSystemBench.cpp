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

namespace {

/// A component of the audio source's type.
class Source : public ecs::Component {
public:
    lang::Identifier type() const override { return TYPE; }

private:
    static inline const lang::Identifier TYPE{"ecs::AudioSource"};
};

void leaveAndJoin(benchmark::State& state, bool shuffled) {
    const int live = int(state.range(0));
    const lang::Ptr<ecs::AudioSystem> audio = new ecs::AudioSystem;
    std::vector<lang::Ptr<ecs::Component>> sources;
    for (int i = 0; i < live; ++i) {
        sources.push_back(new Source);
        audio->add(sources.back().get());
    }
    std::vector<size_t> order(sources.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    if (shuffled)
        std::shuffle(order.begin(), order.end(), std::mt19937(5));

    size_t next = 0;
    for (auto _ : state) {
        ecs::Component* const source = sources[order[next]].get();
        audio->remove(source);
        audio->add(source);
        next = (next + 1) % order.size();
    }
    state.SetItemsProcessed(state.iterations());
}

void LeaveAndJoin_InOrder(benchmark::State& state) {
    leaveAndJoin(state, false);
}

void LeaveAndJoin_Shuffled(benchmark::State& state) {
    leaveAndJoin(state, true);
}

} // namespace

BENCHMARK(LeaveAndJoin_InOrder)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(LeaveAndJoin_Shuffled)->Arg(1000)->Arg(10000)->Arg(100000);
