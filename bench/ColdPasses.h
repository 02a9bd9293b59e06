#pragma once
// Cold passes: each timed pass is the first of a freshly started process
// (this benchmark started again with "--cold-child"), which reports its time
// in ns. The files are in the page cache; the code and data caches are cold.
//
// Two kinds of memory: "fresh" passes take the process's memory as the
// system gives it, so each first touch of a page counts (on a virtual
// machine that varies with where the pages come from, by several times;
// the benchmark, and so each pass, runs with the heap on huge pages as the
// player does, platform/sys/HeapPages.h);
// "touched" passes first touch and free enough heap for the whole pass, so
// the timed part finds its memory mapped and measures everything but page
// faults.
//
// The sides of one comparison (the measured pass and its baselines) are
// started in turns, each round in another order, so all see the same
// machine; each side's samples are then reported one per repetition of its
// benchmark and the ratios are taken from the medians.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace cold {

constexpr int kRounds = 31;

// Times the part of a child pass between start and stop.
class Timer {
 public:
  void start() { begin = Clock::now(); }
  void stop() { ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - begin).count(); }
  long long nanoseconds() const { return ns; }

 private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point begin;
  long long ns = -1;
};

// A child pass: given its arguments, does its untimed preparation, times
// its work with the timer and returns whether the work succeeded.
using Pass = std::function<bool(const std::vector<std::string>& arguments, Timer& timer)>;

inline void touchHeapForPass() {
  // Blocks up to 32 MiB come from the heap and freed ones stay there.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  constexpr size_t piece = size_t(24) << 20;
  void* pieces[3];
  for (void*& p : pieces) p = std::memset(std::malloc(piece), 1, piece);
  for (void* p : pieces) std::free(p);
}

inline bool isChild(int argc, char** argv) { return argc > 1 && std::strcmp(argv[1], "--cold-child") == 0; }

// The child's one pass: "--cold-child <fresh|touched> <pass> [arguments]".
inline int runChild(int argc, char** argv, const std::map<std::string, Pass>& passes) {
  if (argc < 4) return 2;
  auto pass = passes.find(argv[3]);
  if (pass == passes.end()) return 2;
  if (std::strcmp(argv[2], "touched") == 0) touchHeapForPass();
  std::vector<std::string> arguments(argv + 4, argv + argc);
  Timer timer;
  if (!pass->second(arguments, timer) || timer.nanoseconds() < 0) return 3;
  std::printf("%lld\n", timer.nanoseconds());
  return 0;
}

// Starts one child pass ("<pass> [arguments]") and returns its time in
// seconds, or -1.
inline double runPass(const std::string& pages, const std::string& pass) {
  static const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string command = "'" + self + "' --cold-child " + pages + " " + pass;
  FILE* child = popen(command.c_str(), "r");
  if (child == nullptr) return -1.0;
  long long ns = -1;
  if (std::fscanf(child, "%lld", &ns) != 1) ns = -1;
  if (pclose(child) != 0) ns = -1;
  return ns < 0 ? -1.0 : static_cast<double>(ns) * 1e-9;
}

// The samples of every side of one comparison and kind of memory.
struct Samples {
  std::vector<std::vector<double>> side;
  bool failed = false;
};

// `sides` are the passes with their arguments; taken once per comparison
// and kind of memory, on first use, in `rounds` rounds.
inline const Samples& samples(const std::string& comparison, const std::string& pages,
                              const std::vector<std::string>& sides, int rounds = kRounds) {
  static std::map<std::string, Samples> taken;
  std::string key = comparison + " " + pages;
  auto found = taken.find(key);
  if (found != taken.end()) return found->second;
  Samples& s = taken[key];
  s.side.resize(sides.size());
  // Warm-up: the files and the program in the page cache.
  for (int i = 0; i < (rounds < 3 ? 1 : 3); ++i) {
    for (const std::string& side : sides) runPass(pages, side);
  }
  for (int round = 0; round < rounds && !s.failed; ++round) {
    for (size_t k = 0; k < sides.size() && !s.failed; ++k) {
      size_t side = (k + static_cast<size_t>(round)) % sides.size();
      double seconds = runPass(pages, sides[side]);
      s.side[side].push_back(seconds);
      s.failed = seconds < 0;
    }
  }
  return s;
}

// One repetition of a cold benchmark: the next sample of its side.
inline void report(benchmark::State& state, const std::string& comparison, const std::string& pages,
                   const std::vector<std::string>& sides, size_t side, int64_t bytes, int rounds = kRounds) {
  static std::map<std::string, size_t> next;
  const Samples& s = samples(comparison, pages, sides, rounds);
  if (s.failed) {
    state.SkipWithError("cold pass failed");
    return;
  }
  const std::vector<double>& mine = s.side[side];
  size_t& index = next[comparison + " " + pages + " " + std::to_string(side)];
  for (auto _ : state) state.SetIterationTime(mine[index++ % mine.size()]);
  state.SetBytesProcessed(state.iterations() * bytes);
}

}  // namespace cold

#define ZD_COLD_BENCHMARK(name)                                                                                   \
  BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(cold::kRounds)   \
      ->ReportAggregatesOnly(true)
