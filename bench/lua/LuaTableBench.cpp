// Typed reads through lua::LuaTable against the same reads with the raw Lua API.
#include <lua/LuaState.h>
#include <lua/LuaTable.h>

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <string>
#include <vector>

namespace {

// Reads in one pass of a timed loop: over 100 keys, each key is read 100 times.
constexpr int kReads = 10000;

// A Lua state with one table that maps key0 to key99 to the numbers 0 to 99. The state is declared
// before the table because the table is constructed with its address, and members are destroyed in
// reverse order.
struct Table {
    lua::LuaState state;
    lua::LuaTable table;
    std::vector<std::string> keys;

    Table() : table(&state) {
        for (int i = 0; i < 100; ++i) {
            keys.push_back("key" + std::to_string(i));
            table.setNumber(keys.back().c_str(), float(i));
        }
    }
};

void LuaTableGetNumber(benchmark::State& bench) {
    Table fixture;
    for (auto _ : bench) {
        float sum = 0;
        for (int i = 0; i < kReads; ++i)
            sum += fixture.table.getNumber(fixture.keys[i % 100].c_str());
        benchmark::DoNotOptimize(sum);
    }
    bench.SetItemsProcessed(bench.iterations() * kReads);
}
BENCHMARK(LuaTableGetNumber);

// A table with a metatable reads its keys through a protected call.
void LuaTableGetNumberWithMetatable(benchmark::State& bench) {
    Table fixture;
    lua_State* L = fixture.state.getState();
    // Leaves the table on the stack. The new metatable then lies above it, which puts the table at
    // -2; lua_setmetatable pops the metatable, and the last pop removes the table.
    fixture.table.getRef();
    lua_newtable(L);
    lua_setmetatable(L, -2);
    lua_pop(L, 1);
    for (auto _ : bench) {
        float sum = 0;
        for (int i = 0; i < kReads; ++i)
            sum += fixture.table.getNumber(fixture.keys[i % 100].c_str());
        benchmark::DoNotOptimize(sum);
    }
    bench.SetItemsProcessed(bench.iterations() * kReads);
}
BENCHMARK(LuaTableGetNumberWithMetatable);

void RawLuaGet(benchmark::State& bench) {
    Table fixture;
    lua_State* L = fixture.state.getState();
    fixture.table.getRef(); // the table on top of the stack
    // An absolute index keeps pointing at the table while the loop pushes keys above it; -1 would
    // not.
    const int table = lua_gettop(L);
    for (auto _ : bench) {
        double sum = 0;
        for (int i = 0; i < kReads; ++i) {
            lua_pushstring(L, fixture.keys[i % 100].c_str());
            // Replaces the key on top with its value, without consulting metatables, so one pop
            // per read keeps the stack level.
            lua_rawget(L, table);
            sum += lua_tonumber(L, -1);
            lua_pop(L, 1);
        }
        benchmark::DoNotOptimize(sum);
    }
    lua_pop(L, 1);
    bench.SetItemsProcessed(bench.iterations() * kReads);
}
BENCHMARK(RawLuaGet);

} // namespace
