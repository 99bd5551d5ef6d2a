#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::bench {

// The real time of each benchmark run by its full name ("Detect/real_time"), so a program can print its time next
// to a peer's or a reference step's.
using BenchTimes = std::map<std::string, double>;

// The time of the benchmark of that name; the run's name also carries its fixed iteration count.
inline std::optional<double> TimeOf(const BenchTimes& times, const std::string& name) {
    for (const auto& [run, time] : times) {
        if (run.starts_with(name + "/")) {
            return time;
        }
    }
    return std::nullopt;
}

// Prints the runs as the console reporter does and keeps their real times (the mean, when runs are repeated).
class TimeRecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            const bool mean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
            if ((run.run_type == Run::RT_Iteration || mean) && !run.error_occurred) {
                m_times[run.run_name.str()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    const BenchTimes& Times() const { return m_times; }

private:
    BenchTimes m_times;
};

// Makes the data outside any timing, runs the benchmarks chosen on the command line, then prints what `summarise`
// makes of their times.
inline int RunAndSummarise(int argc, char** argv, const std::function<void()>& prepare,
                           const std::function<void(const BenchTimes&)>& summarise) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    prepare();
    TimeRecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    summarise(reporter.Times());
    benchmark::Shutdown();
    return 0;
}

} // namespace halvorn::bench
