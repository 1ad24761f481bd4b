/*
 * Times lookups and inserts of sibling names in the editor's table tree and in a std::map. Names
 * are generated and, for the tree, parsed into paths before the timed loop, so parsing is not
 * measured. The lookup pair walks a shuffled list of names that are all present, starting over at
 * its end. The insert pair builds a new container per iteration, in generated order, and destroys
 * it with the clock stopped.
 */
#include <algorithm>
#include <benchmark/benchmark.h>
#include <editor/Path.h>
#include <editor/Table.h>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

// Finding and creating a table among 100, 1 000 and 10 000 siblings, each beside a std::map keyed by the same
// names: a lookup should stay within 2x of the map's, and the cost per table must not grow with the number
// of siblings.

namespace {

std::vector<std::string> siblingNames(std::size_t count) {
    std::vector<std::string> names;
    names.reserve(count);
    for (std::size_t index = 0; index < count; ++index)
        names.push_back("item" + std::to_string(index));
    return names;
}

/// The names in an order that jumps around, so that no lookup finds its neighbour's cache lines.
std::vector<std::string> shuffled(std::vector<std::string> names) {
    // The fixed seed gives both lookup benchmarks the same order for the same count, on each run.
    std::shuffle(names.begin(), names.end(), std::mt19937(7));
    return names;
}

std::vector<editor::Path> pathsOf(const std::vector<std::string>& names) {
    std::vector<editor::Path> paths(names.size());
    for (std::size_t index = 0; index < names.size(); ++index) {
        // Each name is parsed from its own start, so the position begins at 0 again.
        unsigned long position = 0;
        paths[index].extract(names[index], position);
    }
    return paths;
}

void FindTable_Siblings_Zelmar(benchmark::State& state) {
    const std::vector<std::string> names = siblingNames(static_cast<std::size_t>(state.range(0)));
    editor::Table root("db");
    for (const editor::Path& path : pathsOf(names))
        root.createTable(path);
    const std::vector<editor::Path> lookups = pathsOf(shuffled(names));
    std::size_t next = 0;
    for (auto _ : state) {
        unsigned long position = 0;
        benchmark::DoNotOptimize(root.findTable(lookups[next], position));
        // Wraps round without a division in the timed loop: with 100 names, next goes from 99 back
        // to 0.
        next = next + 1 == lookups.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

void FindTable_Siblings_StdMap(benchmark::State& state) {
    const std::vector<std::string> names = siblingNames(static_cast<std::size_t>(state.range(0)));
    // The values are never followed, so all entries can share one table; only the search by name
    // is timed.
    std::map<std::string, editor::Table*> siblings;
    editor::Table table("item");
    for (const std::string& name : names)
        siblings.emplace(name, &table);
    const std::vector<std::string> lookups = shuffled(names);
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(siblings.find(lookups[next]));
        next = next + 1 == lookups.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

void CreateTable_Siblings_Zelmar(benchmark::State& state) {
    const std::vector<editor::Path> paths = pathsOf(siblingNames(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) {
        auto root = std::make_unique<editor::Table>(lang::Identifier("db"));
        for (const editor::Path& path : paths)
            benchmark::DoNotOptimize(root->createTable(path));
        // Freeing the tables is kept off the clock. Without the explicit reset, root would be
        // destroyed at the end of the pass, after timing had resumed.
        state.PauseTiming();
        root.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void CreateTable_Siblings_StdMap(benchmark::State& state) {
    const std::vector<std::string> names = siblingNames(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // Each entry owns a separately allocated int, so an insert pays for an object as well as
        // for the map's node and its copy of the name.
        auto siblings = std::make_unique<std::map<std::string, std::unique_ptr<int>>>();
        for (const std::string& name : names)
            benchmark::DoNotOptimize(siblings->emplace(name, std::make_unique<int>(0)));
        state.PauseTiming();
        siblings.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(FindTable_Siblings_Zelmar)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(FindTable_Siblings_StdMap)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(CreateTable_Siblings_Zelmar)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(CreateTable_Siblings_StdMap)->Arg(100)->Arg(1000)->Arg(10000);

} // namespace
