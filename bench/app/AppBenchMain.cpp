// The application's benchmark runner. Besides the usual table it prints each goal ratio: a time of the
// application's own path over the time of its peer, which does the same work on the same data the plain
// way, both measured in this run. A ratio reads the median of a benchmark's runs (run with
// --benchmark_repetitions=N --benchmark_enable_random_interleaving=true on a shared machine, so that the
// numerator and its peer see the same background load), or its one run. The goal is on the wall times;
// beside them stands the ratio of processor times (all threads, the GL rasteriser's included), which a
// busy machine disturbs much less.
//
// Started with StartToFirstFrame.h's option, the program is instead the application starting up.

#include "StartToFirstFrame.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

/// A goal: the numerator's time at most `goal` times the sum of the peer's times.
struct GoalRatio {
    const char* what;
    const char* numerator;
    std::vector<const char*> peer;
    double goal;
};

const std::vector<GoalRatio>& goalRatios() {
    static const std::vector<GoalRatio> ratios = {
        {"start to first frame, later start / the splash's sheet loads", "BM_StartToFirstFrame",
         {"BM_SplashSheetLoads"}, 2.0},
        {"start to first frame, first start / the splash's sheet loads", "BM_FirstStartToFirstFrame",
         {"BM_SplashSheetLoads"}, 2.0},
        {"main-screen frame / (empty scene frame + its drawables through the batcher)", "BM_MainScreenFrame",
         {"BM_EmptySceneFrame", "BM_SameDrawablesThroughTheBatcher"}, 1.5},
    };
    return ratios;
}

/// The console's table, keeping each benchmark's wall and processor times (seconds per iteration) for the
/// ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    enum Clock { WALL, CPU };

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) {
                continue;
            }
            const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
            // A benchmark that times another process gives that process's processor time as "cpu_s".
            const auto started = run.counters.find("cpu_s");
            const double times[2] = {run.GetAdjustedRealTime() / unit,
                                     started != run.counters.end() ? started->second.value
                                                                   : run.GetAdjustedCPUTime() / unit};
            const std::string& name = run.run_name.function_name;
            for (int clock = WALL; clock <= CPU; ++clock) {
                if (run.run_type == Run::RT_Iteration) {
                    m_runs[clock][name].push_back(times[clock]);
                } else if (run.aggregate_name == "median") {
                    m_medians[clock][name] = times[clock];
                }
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    /// The median of a benchmark's runs (or its reported median when the runs were not shown); negative
    /// when it did not run.
    double seconds(Clock clock, const std::string& name) const {
        const auto runs = m_runs[clock].find(name);
        if (runs != m_runs[clock].end() && !runs->second.empty()) {
            std::vector<double> sorted = runs->second;
            std::sort(sorted.begin(), sorted.end());
            const std::size_t middle = sorted.size() / 2;
            return sorted.size() % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
        }
        const auto median = m_medians[clock].find(name);
        return median != m_medians[clock].end() ? median->second : -1.0;
    }

    /// The numerator's time over the sum of its peer's; negative when one of them did not run.
    double ratio(Clock clock, const GoalRatio& goal) const {
        const double numerator = seconds(clock, goal.numerator);
        double peer = 0;
        for (const char* name : goal.peer) {
            const double time = seconds(clock, name);
            peer = time < 0 || peer < 0 ? -1.0 : peer + time;
        }
        return numerator < 0 || peer <= 0 ? -1.0 : numerator / peer;
    }

    void printRatios() const {
        bool header = false;
        for (const GoalRatio& goal : goalRatios()) {
            const double wall = ratio(WALL, goal);
            const double cpu = ratio(CPU, goal);
            if (wall < 0) {
                continue;
            }
            if (!header) {
                std::printf("\nGoal ratios (medians of this run; wall time, and processor time of all threads):\n");
                header = true;
            }
            std::printf("  %-78s wall %6.2f  cpu %6.2f  (goal at most %.1f: %s)\n", goal.what, wall, cpu,
                        goal.goal, wall <= goal.goal ? "met" : "missed");
        }
        std::fflush(stdout);
    }

private:
    std::map<std::string, std::vector<double>> m_runs[2];
    std::map<std::string, double> m_medians[2];
};

} // namespace

int main(int argc, char* argv[]) {
    if (argc > 1 && std::strcmp(argv[1], appbench::FIRST_FRAME_OPTION) == 0) {
        return appbench::runStartToFirstFrame(argc, argv);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
