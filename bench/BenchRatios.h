#pragma once
// Runs the registered benchmarks and then prints, for each pair of a
// measured benchmark and its baseline over the same work, the ratio of the
// baseline's time to the measured one (1.0: as fast as the baseline) next to
// its goal. With repetitions the medians are compared.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// A goal of 0 prints the ratio without a verdict.
struct BenchRatio {
  const char* measured;
  const char* baseline;
  double goal;
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Aggregate && !median) continue;
      // The function's name: the run's name up to its first argument.
      std::string name = run.run_name.function_name;
      if (name.empty()) name = run.benchmark_name().substr(0, run.benchmark_name().find('/'));
      // A median replaces the single runs it sums up.
      if (median || times.count(name) == 0 || !fromMedian[name]) {
        times[name] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        fromMedian[name] = median;
      }
    }
  }

  // The time of a benchmark function (its median with repetitions), or a
  // negative time when it did not run.
  double seconds(const std::string& name) const {
    auto found = times.find(name);
    return found == times.end() ? -1.0 : found->second;
  }

  void printRatios(const std::vector<BenchRatio>& ratios) const {
    std::printf("\n%-34s %-34s %8s %6s\n", "measured", "baseline", "ratio", "goal");
    for (const BenchRatio& r : ratios) {
      auto m = times.find(r.measured);
      auto b = times.find(r.baseline);
      if (m == times.end() || b == times.end() || m->second <= 0.0) continue;
      double ratio = b->second / m->second;
      if (r.goal <= 0.0) {
        std::printf("%-34s %-34s %8.3f %6s\n", r.measured, r.baseline, ratio, "-");
        continue;
      }
      std::printf("%-34s %-34s %8.3f %6.2f %s\n", r.measured, r.baseline, ratio, r.goal,
                  ratio >= r.goal ? "met" : "NOT MET");
    }
    std::fflush(stdout);
  }

 private:
  std::map<std::string, double> times;
  std::map<std::string, bool> fromMedian;
};

inline int runBenchmarksWithRatios(int argc, char** argv, const std::vector<BenchRatio>& ratios) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios(ratios);
  benchmark::Shutdown();
  return 0;
}
