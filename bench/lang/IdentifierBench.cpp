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

const std::vector<std::string>& names() {
    static const std::vector<std::string> all = makeNames();
    return all;
}

void BM_IdentifierInternExisting(benchmark::State& state) {
    for (const std::string& name : names())
        lang::Identifier::solveHandle(name);
    const std::string& last = names().back();
    for (auto _ : state)
        benchmark::DoNotOptimize(lang::Identifier(last));
}
BENCHMARK(BM_IdentifierInternExisting);

void BM_UnorderedMapInternExisting(benchmark::State& state) {
    std::unordered_map<std::string, uint32_t> map;
    for (const std::string& name : names())
        map.try_emplace(name, static_cast<uint32_t>(map.size()));
    const std::string& last = names().back();
    for (auto _ : state)
        benchmark::DoNotOptimize(map.try_emplace(last, static_cast<uint32_t>(map.size())).first->second);
}
BENCHMARK(BM_UnorderedMapInternExisting);

void BM_IdentifierText(benchmark::State& state) {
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

} // namespace
