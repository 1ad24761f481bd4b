// Event delivery and the deferred queue against the plain containers a programmer would reach for.

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <functional>
#include <lang/Event.h>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using lang::Ptr;
using lang::event::Event;
using lang::event::Link;

// lang::event::call with state.range(0) subscribers, each adding its argument to a sum.
void BM_EventCall(benchmark::State& state) {
    const Event<void(int)> event;
    int sum = 0;
    std::vector<Ptr<Link>> links;
    for (int i = 0; i < state.range(0); ++i) {
        links.push_back(lang::event::listen(event, [&sum](int value) { sum += value; }));
    }
    for (auto _ : state) {
        lang::event::call(event, 1);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_EventCall)->Arg(0)->Arg(1)->Arg(10);

// The baseline: a loop over a vector of std::function with the same subscribers.
void BM_FunctionVectorLoop(benchmark::State& state) {
    int sum = 0;
    std::vector<std::function<void(int)>> subscribers;
    for (int i = 0; i < state.range(0); ++i) {
        subscribers.emplace_back([&sum](int value) { sum += value; });
    }
    for (auto _ : state) {
        for (const auto& subscriber : subscribers) {
            subscriber(1);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_FunctionVectorLoop)->Arg(0)->Arg(1)->Arg(10);

constexpr int PRODUCERS = 4;
constexpr int CALLS_PER_PRODUCER = 10000;

// Four threads each queue CALLS_PER_PRODUCER calls while this thread runs frames until all have run.
// `post` queues one call from a producer; `frame` runs the calls queued so far.
template <class Post, class Frame>
void runProducers(benchmark::State& state, Post post, Frame frame, const std::atomic<int>& ran) {
    std::int64_t frames = 0;
    for (auto _ : state) {
        const int target = ran.load() + PRODUCERS * CALLS_PER_PRODUCER;
        std::vector<std::thread> producers;
        for (int p = 0; p < PRODUCERS; ++p) {
            producers.emplace_back([&post] {
                for (int i = 0; i < CALLS_PER_PRODUCER; ++i) {
                    post(i);
                }
            });
        }
        while (ran.load(std::memory_order_relaxed) < target) {
            frame();
            ++frames;
        }
        for (std::thread& producer : producers) {
            producer.join();
        }
    }
    state.SetItemsProcessed(state.iterations() * PRODUCERS * CALLS_PER_PRODUCER);
    state.counters["calls/frame"] = static_cast<double>(state.iterations() * PRODUCERS * CALLS_PER_PRODUCER) /
                                    static_cast<double>(frames);
}

void BM_PostAndProcess(benchmark::State& state) {
    const Event<void(int)> event;
    std::atomic<int> ran{0};
    const Ptr<Link> link = lang::event::listen(event, [&ran](int) {
        ran.store(ran.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    });
    runProducers(
        state, [&event](int value) { lang::event::post(event, value); }, [] { lang::event::process(0.016f); },
        ran);
}
BENCHMARK(BM_PostAndProcess)->UseRealTime()->Unit(benchmark::kMillisecond);

// The baseline: producers push std::function calls into a mutex-guarded vector, which each frame
// swaps out and runs.
void BM_MutexVectorSwappedPerFrame(benchmark::State& state) {
    std::mutex mutex;
    std::vector<std::function<void()>> pending;
    std::vector<std::function<void()>> running;
    std::atomic<int> ran{0};
    const auto count = [&ran](int) {
        ran.store(ran.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    };
    runProducers(
        state,
        [&](int value) {
            std::function<void()> call = [count, value] { count(value); };
            const std::lock_guard<std::mutex> lock(mutex);
            pending.push_back(std::move(call));
        },
        [&] {
            {
                const std::lock_guard<std::mutex> lock(mutex);
                running.swap(pending);
            }
            for (const auto& call : running) {
                call();
            }
            running.clear();
        },
        ran);
}
BENCHMARK(BM_MutexVectorSwappedPerFrame)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
