// Goal ratios of a benchmark program: besides the usual table, a program that runs through runWithGoals
// prints each goal's ratio, a time of the program's own path over the time of its peer, which does the same
// work on the same data the plain way, both measured in this run.
//
// A ratio reads the median of a benchmark's runs (run with --benchmark_repetitions=N
// --benchmark_enable_random_interleaving=true on a shared machine, so that the numerator and its peer see
// the same background load), or its one run. Each side may stand for a number of items, so that a cost per
// item at one size can be set against the cost per item at another. Both the ratio of wall times and that of
// processor times are printed; each goal names the clock it is judged on.
#pragma once

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

/// One side of a goal ratio: a benchmark, by its function name alone ("BM_Frame") or with its argument
/// ("BM_Frame/1000"), and the number of items its time covers.
struct GoalTerm {
    const char* name;
    double items = 1;
};

/// A goal: the numerator's time per item at most `goal` times the sum of the peer's times per item.
struct GoalRatio {
    enum Clock { WALL, CPU };

    const char* what;
    GoalTerm numerator;
    std::vector<GoalTerm> peer;
    double goal;
    /// The clock the goal is judged on.
    Clock judged = WALL;
};

/// The console's table, keeping each benchmark's wall and processor times (seconds per iteration) for the
/// goal ratios. A benchmark that times another process gives that process's processor time in its counter
/// "cpu_s"; otherwise the processor time is the benchmark's own (the main thread's, or the process's with
/// MeasureProcessCPUTime).
class GoalRatioReporter : public benchmark::ConsoleReporter {
public:
    explicit GoalRatioReporter(std::vector<GoalRatio> goals) : m_goals(std::move(goals)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) {
                continue;
            }
            const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
            const auto started = run.counters.find("cpu_s");
            const double times[2] = {run.GetAdjustedRealTime() / unit,
                                     started != run.counters.end() ? started->second.value
                                                                   : run.GetAdjustedCPUTime() / unit};
            const std::string& function = run.run_name.function_name;
            const std::string names[2] = {function, function + "/" + run.run_name.args};
            for (int clock = GoalRatio::WALL; clock <= GoalRatio::CPU; ++clock) {
                for (const std::string& name : names) {
                    if (run.run_type == Run::RT_Iteration) {
                        m_runs[clock][name].push_back(times[clock]);
                    } else if (run.aggregate_name == "median") {
                        m_medians[clock][name] = times[clock];
                    }
                }
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    /// Prints the ratio of every goal whose benchmarks ran.
    void printRatios() const {
        bool header = false;
        for (const GoalRatio& goal : m_goals) {
            const double wall = ratio(GoalRatio::WALL, goal);
            const double cpu = ratio(GoalRatio::CPU, goal);
            if (wall < 0 || cpu < 0) {
                continue;
            }
            if (!header) {
                std::printf("\nGoal ratios (medians of this run; wall time, and processor time):\n");
                header = true;
            }
            const double judged = goal.judged == GoalRatio::WALL ? wall : cpu;
            std::printf("  %-78s wall %6.2f  cpu %6.2f  (goal: %s at most %.1f: %s)\n", goal.what, wall, cpu,
                        goal.judged == GoalRatio::WALL ? "wall" : "cpu", goal.goal,
                        judged <= goal.goal ? "met" : "missed");
        }
        std::fflush(stdout);
    }

private:
    /// The median of a benchmark's runs (or its reported median when the runs were not shown); negative
    /// when it did not run.
    double seconds(GoalRatio::Clock clock, const std::string& name) const {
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

    /// The numerator's time per item over the sum of its peer's; negative when one of them did not run.
    double ratio(GoalRatio::Clock clock, const GoalRatio& goal) const {
        const double numerator = seconds(clock, goal.numerator.name);
        double peer = 0;
        for (const GoalTerm& term : goal.peer) {
            const double time = seconds(clock, term.name);
            peer = time < 0 || peer < 0 ? -1.0 : peer + time / term.items;
        }
        return numerator < 0 || peer <= 0 ? -1.0 : numerator / goal.numerator.items / peer;
    }

    std::vector<GoalRatio> m_goals;
    std::map<std::string, std::vector<double>> m_runs[2];
    std::map<std::string, double> m_medians[2];
};

/// Runs the program's benchmarks as Google Benchmark's own main does, then prints the goal ratios.
inline int runWithGoals(int argc, char* argv[], std::vector<GoalRatio> goals) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    GoalRatioReporter reporter(std::move(goals));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
