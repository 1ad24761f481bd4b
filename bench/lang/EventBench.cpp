// Event delivery and the deferred queue against the plain containers a programmer would reach for.

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <functional>
#include <lang/Event.h>
#include <list>
#include <mutex>
#include <numeric>
#include <random>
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

// How the links of one event are dropped after subscribing.
enum DropOrder { AS_SUBSCRIBED = 0, REVERSED = 1, SHUFFLED = 2 };

// The indices 0 to count - 1 in `order`.
std::vector<std::size_t> dropOrder(std::size_t count, DropOrder order) {
    std::vector<std::size_t> indices(count);
    std::iota(indices.begin(), indices.end(), std::size_t{0});
    if (order == REVERSED) {
        std::reverse(indices.begin(), indices.end());
    } else if (order == SHUFFLED) {
        std::shuffle(indices.begin(), indices.end(), std::mt19937(7));
    }
    return indices;
}

// Subscribes state.range(0) links to one event, then drops them all in the order of state.range(1).
// The time per link must stay flat as the count grows.
void BM_EventSubscribeThenDrop(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::vector<std::size_t> order = dropOrder(count, static_cast<DropOrder>(state.range(1)));
    const Event<void(int)> event;
    int sum = 0;
    std::vector<Ptr<Link>> links(count);
    for (auto _ : state) {
        for (Ptr<Link>& link : links) {
            link = lang::event::listen(event, [&sum](int value) { sum += value; });
        }
        for (const std::size_t index : order) {
            links[index] = nullptr;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}
BENCHMARK(BM_EventSubscribeThenDrop)
    ->ArgsProduct({{1000, 10000, 100000}, {AS_SUBSCRIBED, REVERSED, SHUFFLED}})
    ->Unit(benchmark::kMicrosecond);

// The baseline with removal in constant time: the same callables inserted into a std::list of
// std::function, each kept by its iterator, then erased in the same order as the links.
void BM_FunctionListInsertThenErase(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::vector<std::size_t> order = dropOrder(count, static_cast<DropOrder>(state.range(1)));
    int sum = 0;
    std::list<std::function<void(int)>> subscribers;
    std::vector<std::list<std::function<void(int)>>::iterator> positions(count);
    for (auto _ : state) {
        for (auto& position : positions) {
            position = subscribers.emplace(subscribers.end(), [&sum](int value) { sum += value; });
        }
        for (const std::size_t index : order) {
            subscribers.erase(positions[index]);
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}
BENCHMARK(BM_FunctionListInsertThenErase)
    ->ArgsProduct({{1000, 10000, 100000}, {AS_SUBSCRIBED, REVERSED, SHUFFLED}})
    ->Unit(benchmark::kMicrosecond);

// The baseline: the same callables appended to a vector of std::function that is then cleared.
void BM_FunctionVectorFillThenClear(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    int sum = 0;
    std::vector<std::function<void(int)>> subscribers;
    for (auto _ : state) {
        for (std::size_t i = 0; i < count; ++i) {
            subscribers.emplace_back([&sum](int value) { sum += value; });
        }
        subscribers.clear();
        subscribers.shrink_to_fit();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}
BENCHMARK(BM_FunctionVectorFillThenClear)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// lang::event::call with one subscriber while state.range(0) other events of the same signature
// have a subscriber each: finding the event's list must not grow with their number.
void BM_EventCallAmongSubscribedEvents(benchmark::State& state) {
    int sum = 0;
    std::vector<Event<void(int)>> others(static_cast<std::size_t>(state.range(0)));
    std::vector<Ptr<Link>> links;
    for (const Event<void(int)>& other : others) {
        links.push_back(lang::event::listen(other, [&sum](int value) { sum -= value; }));
    }
    const Event<void(int)> event;
    links.push_back(lang::event::listen(event, [&sum](int value) { sum += value; }));
    for (auto _ : state) {
        lang::event::call(event, 1);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_EventCallAmongSubscribedEvents)->Arg(10)->Arg(1000)->Arg(100000);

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
