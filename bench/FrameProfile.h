#pragma once
// What the mode benchmarks measure beside the time: where the main
// thread's processor time goes (a sample of its program counter every
// millisecond of its own processor time, each sample put down to our code,
// the C and C++ libraries or the other libraries), processor and wall
// clocks, and the process's memory. Header-only.
#include <link.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

constexpr int kMaxSamples = 1 << 20;
inline uintptr_t samples[kMaxSamples];
inline std::atomic<int> sampleCount{0};

inline void recordSample(int, siginfo_t*, void* context) {
  const int slot = sampleCount.fetch_add(1, std::memory_order_relaxed);
  if (slot < kMaxSamples) {
    samples[slot] = static_cast<uintptr_t>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
  }
}

// A SIGPROF to this thread for every millisecond of its own processor time.
class MainThreadSampler {
 public:
  MainThreadSampler() {
    struct sigaction action {};
    action.sa_sigaction = recordSample;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigaction(SIGPROF, &action, nullptr);
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = SIGPROF;
    event._sigev_un._tid = static_cast<pid_t>(syscall(SYS_gettid));
    timer_create(CLOCK_THREAD_CPUTIME_ID, &event, &timer);
  }
  ~MainThreadSampler() {
    timer_delete(timer);
    signal(SIGPROF, SIG_DFL);
  }
  void start() {
    sampleCount = 0;
    itimerspec every{{0, 1000000}, {0, 1000000}};
    timer_settime(timer, 0, &every, nullptr);
  }
  void stop() {
    itimerspec never{};
    timer_settime(timer, 0, &never, nullptr);
  }

 private:
  timer_t timer{};
};

// Where the samples fell: the executable (our code: the system and its
// platform layers), the C and C++ libraries, or any other library (the GL
// driver, SDL).
struct Range {
  uintptr_t from, to;
  int kind;
};
enum Kind { ours = 0, cLibraries = 1, otherLibraries = 2, kinds = 3 };

inline int collectCode(dl_phdr_info* info, size_t, void* out) {
  auto* ranges = static_cast<std::vector<Range>*>(out);
  const std::string name = info->dlpi_name != nullptr ? info->dlpi_name : "";
  int kind = otherLibraries;
  if (name.empty()) {
    kind = ours;  // the main program has no name
  } else if (name.find("libc.so") != std::string::npos || name.find("libstdc++") != std::string::npos ||
             name.find("libm.so") != std::string::npos || name.find("libgcc_s") != std::string::npos) {
    kind = cLibraries;
  }
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD || (segment.p_flags & PF_X) == 0) continue;
    const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
    ranges->push_back({start, start + segment.p_memsz, kind});
  }
  return 0;
}

// The share of the samples of each kind (kernel time and unknown code count
// with the other libraries).
inline void shares(double (&share)[kinds]) {
  std::vector<Range> ranges;
  dl_iterate_phdr(collectCode, &ranges);
  const int n = std::min(sampleCount.load(), kMaxSamples);
  int counts[kinds] = {};
  for (int i = 0; i < n; ++i) {
    int kind = otherLibraries;
    for (const Range& r : ranges) {
      if (samples[i] >= r.from && samples[i] < r.to) {
        kind = r.kind;
        break;
      }
    }
    ++counts[kind];
  }
  for (int k = 0; k < kinds; ++k) share[k] = n == 0 ? 0.0 : static_cast<double>(counts[k]) / n;
}

inline double cpuSeconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A line of /proc/self/status ("VmRSS", "VmHWM") in MiB.
inline double memoryMiB(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(key) + ":";
  while (std::getline(status, line)) {
    if (line.compare(0, prefix.size(), prefix) == 0) return std::stod(line.substr(prefix.size())) / 1024.0;
  }
  return 0.0;
}

// Our code's share of the frames, the one figure every mode and scene
// benchmark gives for it: the counters of the main thread's shares of the
// samples ("mainThread:ours", "mainThread:cLibraries",
// "mainThread:driverAndOthers") and "mainThreadShareOfCpu", the main
// thread's processor seconds over the process's (the rest is the
// rasteriser's worker threads).
template <class State>
void reportShares(State& state, double mainSeconds, double processSeconds) {
  double share[kinds];
  shares(share);
  state.counters["mainThread:ours"] = share[ours];
  state.counters["mainThread:cLibraries"] = share[cLibraries];
  state.counters["mainThread:driverAndOthers"] = share[otherLibraries];
  state.counters["mainThreadShareOfCpu"] = processSeconds > 0 ? mainSeconds / processSeconds : 0.0;
}

// The frames of a benchmark measured: started before the timed loop,
// finished after it; sets the counter "fps" and our code's share
// (reportShares).
class FrameCosts {
 public:
  void start() {
    wall = cpuSeconds(CLOCK_MONOTONIC);
    mainThread = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    process = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    sampler.start();
  }
  template <class State>
  void finish(State& state) {
    sampler.stop();
    const double wallSeconds = cpuSeconds(CLOCK_MONOTONIC) - wall;
    const double mainSeconds = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - mainThread;
    const double processSeconds = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process;
    state.counters["fps"] = static_cast<double>(state.iterations()) / wallSeconds;
    reportShares(state, mainSeconds, processSeconds);
  }

 private:
  MainThreadSampler sampler;
  double wall = 0.0, mainThread = 0.0, process = 0.0;
};
