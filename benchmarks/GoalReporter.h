// The console table of Google Benchmark, followed by one line per figure that has a goal, so that
// `make bench` shows each figure beside its goal. A benchmark registered with UseRealTime is read
// by its wall time (UseManualTime by the time it reports), every other one by its CPU column (pinned to one core, the two agree unless
// the run was preempted).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace kc::bench {

struct Goal {
    std::string benchmark; // the run's name as the table prints it
    std::string figure;    // what the line calls it
    double atMost;         // in the benchmark's own time unit
};

// The goals a benchmark file declares next to its benchmarks, with a namespace-scope
// `const kc::bench::GoalOf name{{"run name", "figure", limit}};`.
inline std::vector<Goal>& declaredGoals()
{
    static std::vector<Goal> goals;
    return goals;
}

struct GoalOf {
    explicit GoalOf(Goal goal) { declaredGoals().push_back(std::move(goal)); }
};

class GoalReporter : public benchmark::ConsoleReporter {
public:
    explicit GoalReporter(std::vector<Goal> goals) : benchmark::ConsoleReporter(OO_None), goals_(std::move(goals)) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        benchmark::ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            const std::string name = run.benchmark_name();
            for (const Goal& goal : goals_) {
                if (goal.benchmark != name)
                    continue;
                const bool wall = name.find("real_time") != std::string::npos
                                  || name.find("manual_time") != std::string::npos;
                const double value = wall ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
                const char* unit = benchmark::GetTimeUnitString(run.time_unit);
                char line[256];
                std::snprintf(line, sizeof line, "%s %.1f %s (goal at most %g %s): %s\n", goal.figure.c_str(), value,
                              unit, goal.atMost, unit, value <= goal.atMost ? "met" : "NOT met");
                lines_ += line;
            }
        }
    }

    void Finalize() override
    {
        benchmark::ConsoleReporter::Finalize();
        std::fputs(lines_.c_str(), stdout);
        std::fflush(stdout);
    }

private:
    std::vector<Goal> goals_;
    std::string lines_;
};

// Runs the benchmarks the command line selects and prints the declared goals' lines after the
// table.
inline void runWithGoals(int* argc, char** argv)
{
    benchmark::Initialize(argc, argv);
    GoalReporter reporter(declaredGoals());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}

} // namespace kc::bench
