#include <benchmark/benchmark.h>
#include <cstdio>
#include <deque>
#include <editor/console/Console.h>
#include <lang/Ptr.h>
#include <string>
#include <vector>

// Feeding 1 000, 100 000 and 1 000 000 log records of one line each into the console's ring of 33 lines,
// beside a std::deque<std::string> that keeps the newest 33 lines, each numbered with the same prefix: the
// ring should take no longer than the deque (ratio at most 1), and it allocates nothing per line once full.

namespace {

/// The records, each ending in a line break as the command processor's replies do.
std::vector<std::string> ringRecords(std::size_t count) {
    std::vector<std::string> records;
    records.reserve(count);
    for (std::size_t index = 0; index < count; ++index) {
        records.push_back(" = ecs::Sprite \"host.app.item" + std::to_string(index % 1000) + "\"\n");
    }
    return records;
}

void FeedLines_Zelmar(benchmark::State& state) {
    const std::vector<std::string> records = ringRecords(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        const lang::Ptr<console::Console> console = new console::Console;
        for (const std::string& record : records) {
            console->feed(record, 0);
        }
        benchmark::DoNotOptimize(console->lines().data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

/// The peer: the same numbered lines in a deque trimmed to 33.
void FeedLines_Deque(benchmark::State& state) {
    const std::vector<std::string> records = ringRecords(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::deque<std::string> lines(1);
        unsigned count = 0;
        for (const std::string& record : records) {
            lines.back().append(record, 0, record.size() - 1);
            char prefix[24];
            const int length = std::snprintf(prefix, sizeof prefix, "[%5u] ", ++count);
            lines.emplace_back(prefix, static_cast<std::size_t>(length));
            if (lines.size() > 33) {
                lines.pop_front();
            }
        }
        benchmark::DoNotOptimize(&lines.back());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(FeedLines_Zelmar)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(FeedLines_Deque)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
