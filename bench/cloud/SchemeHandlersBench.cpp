// Asking whether the desktop has a program for each of N URL schemes, as the install tracker does for the
// games of its list (N = 1, 4 and 16): pf::Launcher on its desktop back end, which reads the handler files
// once, against its peer, one `xdg-mime query default x-scheme-handler/<scheme>` per scheme, the desktop's
// own answer. Wall time is the manual time; "child_cpu_s" is the processor time of the processes started and
// "processes" their number, per iteration. The ratio to read: the back end's time over its peer's at the same
// N; the back end starts no process.

#include <benchmark/benchmark.h>
#include <chrono>
#include <fcntl.h>
#include <pf/Launcher.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

std::string schemeName(int i) {
    return "benchgame" + std::to_string(i);
}

/// The processor seconds of the processes this one has waited for.
double childCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

/// `xdg-mime query default x-scheme-handler/<scheme>`, its output discarded; whether it named a handler is
/// not needed for the cost.
void queryXdgMime(const std::string& scheme) {
    const std::string type = "x-scheme-handler/" + scheme;
    const char* argv[] = {"xdg-mime", "query", "default", type.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
}

template <class Check>
void timeChecks(benchmark::State& state, Check check) {
    const int schemes = static_cast<int>(state.range(0));
    double childCpu = 0;
    double processes = 0;
    for (auto _ : state) {
        const double cpuBefore = childCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        int handled = 0;
        processes += check(schemes, handled);
        benchmark::DoNotOptimize(handled);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        childCpu += childCpuSeconds() - cpuBefore;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["child_cpu_s"] = childCpu / iterations;
    state.counters["processes"] = processes / iterations;
}

void BM_SchemeChecks_DesktopBackend(benchmark::State& state) {
    pf::Launcher launcher;
    timeChecks(state, [&launcher](int schemes, int& handled) {
        // A desktop back end of its own each time, so that each iteration reads the files.
        pf::Launcher::setBackend(nullptr);
        for (int i = 0; i < schemes; ++i)
            handled += launcher.canOpenProgram(schemeName(i), "");
        return 0;
    });
}
BENCHMARK(BM_SchemeChecks_DesktopBackend)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_SchemeChecks_XdgMimePeer(benchmark::State& state) {
    timeChecks(state, [](int schemes, int&) {
        for (int i = 0; i < schemes; ++i)
            queryXdgMime(schemeName(i));
        return schemes;
    });
}
BENCHMARK(BM_SchemeChecks_XdgMimePeer)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
