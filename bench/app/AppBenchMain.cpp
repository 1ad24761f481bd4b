// The application's benchmark runner. Besides the usual table it prints each goal ratio: a time of the
// application's own path over the time of its peer, which does the same work on the same data the plain
// way, both measured in this run. A ratio reads the median of a benchmark's runs (run with
// --benchmark_repetitions=N --benchmark_enable_random_interleaving=true on a shared machine, so that the
// numerator and its peer see the same background load), or its one run.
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

/// The console's table, keeping each benchmark's wall times (seconds per iteration) for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) {
                continue;
            }
            const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Iteration) {
                m_runs[name].push_back(seconds);
            } else if (run.aggregate_name == "median") {
                m_medians[name] = seconds;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    /// The median of a benchmark's runs (or its reported median when the runs were not shown); negative
    /// when it did not run.
    double seconds(const std::string& name) const {
        const auto runs = m_runs.find(name);
        if (runs != m_runs.end() && !runs->second.empty()) {
            std::vector<double> sorted = runs->second;
            std::sort(sorted.begin(), sorted.end());
            const std::size_t middle = sorted.size() / 2;
            return sorted.size() % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
        }
        const auto median = m_medians.find(name);
        return median != m_medians.end() ? median->second : -1.0;
    }

    void printRatios() const {
        bool header = false;
        for (const GoalRatio& ratio : goalRatios()) {
            const double numerator = seconds(ratio.numerator);
            double peer = 0;
            for (const char* name : ratio.peer) {
                const double time = seconds(name);
                peer = time < 0 || peer < 0 ? -1.0 : peer + time;
            }
            if (numerator < 0 || peer <= 0) {
                continue;
            }
            if (!header) {
                std::printf("\nGoal ratios (median wall times of this run):\n");
                header = true;
            }
            const double value = numerator / peer;
            std::printf("  %-78s %6.2f  (goal at most %.1f: %s)\n", ratio.what, value, ratio.goal,
                        value <= ratio.goal ? "met" : "missed");
        }
        std::fflush(stdout);
    }

private:
    std::map<std::string, std::vector<double>> m_runs;
    std::map<std::string, double> m_medians;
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
