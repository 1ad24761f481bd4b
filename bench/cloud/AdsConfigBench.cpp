// Building the first ads configuration of a run (nimbl::ads::Config) on the thread that builds the ad
// manager, with 10 and 100 games in a fresh stored game list, against looking once whether a program is
// installed. Each look takes 2 ms here, a stand-in for the program that the desktop starts for it; the
// install tracker looks on its own thread, so the build must not grow with the games. The goal: under 50 ms
// with 100 games ("construction" in milliseconds, the manual time).

#include <benchmark/benchmark.h>
#include <chrono>
#include <cloud/KavrelDeviceIdentity.h>
#include <cloud/SecureStorage.h>
#include <cloud/ads/Config.h>
#include <ctime>
#include <io/DirectoryRoots.h>
#include <io/FileInputStream.h>
#include <lang/EventQueue.h>
#include <memory>
#include <pf/Launcher.h>
#include <pf/LauncherBackend.h>
#include <stdlib.h>
#include <string>
#include <thread>
#include <util/JSON.h>
#include <util/RegistryAccessor.h>
#include <util/Settings.h>

namespace {

constexpr std::chrono::milliseconds LOOK_TIME{2};

/// Answers, after LOOK_TIME, that no program is installed.
class SlowLauncherBackend : public pf::LauncherBackend {
public:
    bool open(const std::string&) override { return false; }
    bool canOpen(const std::string&) override {
        std::this_thread::sleep_for(LOOK_TIME);
        return false;
    }
};

/// A fresh application-data folder whose registry lists the service "ads" and a fresh game list of `games`
/// games; the settings the registry needs.
void prepareRegistry(int games) {
    static const std::string folder = [] {
        char pattern[] = "/tmp/ads-config-bench-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        return std::string(made ? made : "/tmp") + "/";
    }();
    io::detail::setAppdataPath(folder);
    io::FileInputStream settings(ZELMAR_SOURCE_ROOT "settings/development.json");
    util::Settings::instance().set("registryKey", util::toJSON(settings).getString("registryKey"));
    nimbl::SecureStorage().set(
        "IdentityLevel1ConfigCache",
        R"({"services": [{"name": "ads", "url": "https://ads.example.invalid/ads/1.0/"}]})");
    util::JSON list;
    list["gameCount"] = games;
    for (int i = 0; i < games; ++i) {
        util::JSON& game = list["game_" + std::to_string(i)];
        game["name"] = "game" + std::to_string(i);
        game["scheme"] = "scheme" + std::to_string(i);
    }
    list["ttl"] = 24;
    list["ts"] = static_cast<std::int64_t>(std::time(nullptr));
    util::RegistryAccessor accessor;
    accessor.registry()["ads"]["installTracker"] = list;
}

void BM_FirstAdsConfig(benchmark::State& state) {
    prepareRegistry(static_cast<int>(state.range(0)));
    pf::Launcher::setBackend(std::make_shared<SlowLauncherBackend>());
    lang::Ptr<nimbl::KavrelDeviceIdentity> identity = new nimbl::KavrelDeviceIdentity(
        "https://cloud.example.invalid", "id", "1.0.0", "secret", "", "apple", "", "");
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto config = std::make_unique<nimbl::ads::Config>(identity.get(), 1024, 768);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // The last config ends the tracker, which stops after the look it is making.
        config.reset();
        lang::event::clearEvents();
    }
    pf::Launcher::setBackend(nullptr);
}
BENCHMARK(BM_FirstAdsConfig)->Arg(10)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OneProgramLook(benchmark::State& state) {
    SlowLauncherBackend backend;
    for (auto _ : state)
        benchmark::DoNotOptimize(backend.canOpen("scheme://open"));
}
BENCHMARK(BM_OneProgramLook)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
