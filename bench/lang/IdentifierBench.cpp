/*
 * Compares lang::Identifier with a std::unordered_map from string to number, for names that are
 * already present. The plain benchmarks repeat one name, while the sized ones cycle through the
 * front of the shared name list, some of them on two and four threads. The name list and the
 * shared map are built on first use and only read afterwards, so the threads need no lock around
 * them.
 */
#include <benchmark/benchmark.h>
#include <lang/Identifier.h>
#include <string>
#include <unordered_map>
#include <vector>

// Both sides hold the same 10000 distinct names and look up the last of them.
namespace {

constexpr int NAMES = 10000;

std::vector<std::string> makeNames() {
    std::vector<std::string> names;
    for (int i = 0; i < NAMES; ++i)
        names.push_back("bench::Component" + std::to_string(i));
    return names;
}

// The list is built by the first call, and a local static is initialised once even if several
// threads arrive together. The reference stays valid between benchmarks.
const std::vector<std::string>& names() {
    static const std::vector<std::string> all = makeNames();
    return all;
}

void BM_IdentifierInternExisting(benchmark::State& state) {
    // Interning before the timed loop leaves only the lookup of a known name to measure.
    for (const std::string& name : names())
        lang::Identifier::solveHandle(name);
    const std::string& last = names().back();
    for (auto _ : state)
        benchmark::DoNotOptimize(lang::Identifier(last));
}
BENCHMARK(BM_IdentifierInternExisting);

void BM_UnorderedMapInternExisting(benchmark::State& state) {
    std::unordered_map<std::string, uint32_t> map;
    // The size is taken before the insertion, so the names get 0, 1, 2 and so on up to 9999.
    for (const std::string& name : names())
        map.try_emplace(name, static_cast<uint32_t>(map.size()));
    const std::string& last = names().back();
    // The key is present, so try_emplace inserts nothing: the 10000 passed here is dropped and the
    // stored 9999 is returned.
    for (auto _ : state)
        benchmark::DoNotOptimize(map.try_emplace(last, static_cast<uint32_t>(map.size())).first->second);
}
BENCHMARK(BM_UnorderedMapInternExisting);

void BM_IdentifierText(benchmark::State& state) {
    // Built outside the loop, so that only fetching the text is timed.
    const lang::Identifier last(names().back());
    for (auto _ : state)
        benchmark::DoNotOptimize(last.text().data());
}
BENCHMARK(BM_IdentifierText);

void BM_UnorderedMapFind(benchmark::State& state) {
    std::unordered_map<std::string, uint32_t> map;
    for (const std::string& name : names())
        map.try_emplace(name, static_cast<uint32_t>(map.size()));
    const std::string& last = names().back();
    for (auto _ : state) {
        auto found = map.find(last);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_UnorderedMapFind);

// The sized pairs below look up, in turn, each of the first state.range(0) names, so that the working set
// grows from a few cache lines to the whole table. Every name is interned before the first lookup.

void BM_IdentifierFromExistingName(benchmark::State& state) {
    // The function runs again for each size and thread, but this initialiser runs once; a thread
    // that arrives meanwhile waits here until all the names are in.
    static const bool interned = [] {
        for (const std::string& name : names())
            lang::Identifier::solveHandle(name);
        return true;
    }();
    benchmark::DoNotOptimize(interned);
    const auto count = static_cast<std::size_t>(state.range(0));
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(lang::Identifier(names()[next]));
        // Wraps around without a division: with count 16, next runs from 0 to 15 and returns to 0.
        // count must not exceed NAMES, or the index would leave the list.
        next = next + 1 == count ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IdentifierFromExistingName)->Arg(16)->Arg(1024)->Arg(NAMES);
// Readers on several threads at once must not slow each other down.
BENCHMARK(BM_IdentifierFromExistingName)->Arg(1024)->Threads(2)->Threads(4)->UseRealTime();

const std::unordered_map<std::string, uint32_t>& nameMap() {
    static const std::unordered_map<std::string, uint32_t> map = [] {
        std::unordered_map<std::string, uint32_t> all;
        for (const std::string& name : names())
            all.try_emplace(name, static_cast<uint32_t>(all.size()));
        return all;
    }();
    return map;
}

void BM_UnorderedMapFindExistingName(benchmark::State& state) {
    const std::unordered_map<std::string, uint32_t>& map = nameMap();
    const auto count = static_cast<std::size_t>(state.range(0));
    std::size_t next = 0;
    for (auto _ : state) {
        auto found = map.find(names()[next]);
        benchmark::DoNotOptimize(found);
        next = next + 1 == count ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UnorderedMapFindExistingName)->Arg(16)->Arg(1024)->Arg(NAMES);
// Real time also counts the time a thread spends waiting, which CPU time would hide.
BENCHMARK(BM_UnorderedMapFindExistingName)->Arg(1024)->Threads(2)->Threads(4)->UseRealTime();

} // namespace
