/*
 * Times the opening and closing of a registry file kept in a temporary folder of its own. The
 * application data path and a random key are set first, since the accessors depend on both. A
 * first accessor then fills the registry, and its scope ends before the timed loop opens the same
 * file again and again.
 */
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <io/DirectoryRoots.h>
#include <random>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <util/JSON.h>
#include <util/RegistryAccessor.h>
#include <util/Settings.h>

namespace {

constexpr std::size_t REGISTRY_SIZE = 8192;

/// Sets the setting "registryKey", which the registry needs, to a fresh random key.
void useRandomRegistryKey() {
    std::random_device random;
    std::string hex;
    for (int i = 0; i < 32; ++i) {
        char digits[3];
        // The mask keeps the value to two hexadecimal digits, which with the terminating null fill
        // the 3 bytes; 32 rounds give 64 digits.
        std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(random() & 0xFF));
        hex += digits;
    }
    util::Settings::instance().set("registryKey", hex);
}

/// One accessor cycle on an 8 KB registry: load, decipher and parse the file, then write, encipher, fsync
/// and rename it.
void BM_RegistryAccessorCycle(benchmark::State& state) {
    // A writable array, because mkdtemp replaces the X characters in place.
    char folder[] = "/tmp/zelmar-registry-bench-XXXXXX";
    if (!::mkdtemp(folder)) {
        throw std::runtime_error("mkdtemp failed");
    }
    io::detail::setAppdataPath(std::string(folder) + "/");
    useRandomRegistryKey();
    std::size_t textSize = 0;
    {
        util::RegistryAccessor accessor;
        util::JSON& cloud = accessor.registry()["cloud"];
        // The size is tested before each entry is added, so the text ends at or a little above
        // 8192 bytes.
        for (int i = 0; accessor.registry().toString().size() < REGISTRY_SIZE; ++i) {
            cloud["entry" + std::to_string(i)] = std::string(100, static_cast<char>('a' + i % 26));
        }
        textSize = accessor.registry().toString().size();
    }
    for (auto _ : state) {
        util::RegistryAccessor accessor;
        benchmark::DoNotOptimize(&accessor.registry());
    }
    state.counters["plainTextBytes"] = static_cast<double>(textSize);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * textSize));

    // The file goes first, because rmdir removes only an empty folder.
    std::remove((std::string(folder) + "/zelmar.registry").c_str());
    ::rmdir(folder);
}

} // namespace

BENCHMARK(BM_RegistryAccessorCycle)->Unit(benchmark::kMicrosecond);
