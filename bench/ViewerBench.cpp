// The particle viewer (mode 4) on the default data at 640 x 480, run by the
// application in-process as the player runs it (ten renders of the object,
// stencil shadows, 2000 particles, the glow filter, the statistics), against
// a named baseline in the same run:
//  - Mode4Frame: one frame of mode 4, the clock stepped by 1/60 s;
//  - ClearAndPresent: the same application's device clearing and presenting
//    an empty 640 x 480 frame, the floor of any frame.
// Counters: frames per second, triangles and shadow triangles and draws per
// frame, and where the processor time of the frames goes: the share of our
// code (the executable: the system and its platform layers) in the main
// thread's time, found by sampling the main thread's program counter every
// millisecond of its processor time, and the share of the driver's worker
// threads (llvmpipe's rasteriser) in all of the process's time.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <link.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d8/D3D8TestSeam.h"
#include "rendering/Renderer.h"
#include "scene/StencilShadow.h"
#include "support/ModeApplication.h"

namespace {

// --- Sampling the main thread's program counter ------------------------------

constexpr int kMaxSamples = 1 << 20;
uintptr_t samples[kMaxSamples];
std::atomic<int> sampleCount{0};

void recordSample(int, siginfo_t*, void* context) {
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

int collectCode(dl_phdr_info* info, size_t, void* out) {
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
void shares(double (&share)[kinds]) {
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

double cpuSeconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// --- Mode 4 ------------------------------------------------------------------

// One application for the whole run, ended with the process.
ModeApplication& mode4() {
  static ModeApplication* made = ModeApplication::videoReady() ? new ModeApplication(4, 640, 480) : nullptr;
  return *made;
}

void frame() { mode4().frame(1.0 / 60.0); }

void Mode4Frame(benchmark::State& state) {
  mode4();
  for (int i = 0; i < 3; ++i) frame();  // past the first frames' program builds
  MainThreadSampler sampler;
  d3d8ResetStatistics();
  const double wallBefore = cpuSeconds(CLOCK_MONOTONIC);
  const double mainBefore = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  const double processBefore = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
  int64_t triangles = 0;
  int64_t shadowTriangles = 0;
  sampler.start();
  for (auto _ : state) {
    frame();
    triangles += frameTriangleCount;
    if (!stencilShadow.isNull()) shadowTriangles += stencilShadow->getShadowTriangleCount();
  }
  sampler.stop();
  const double wallSeconds = cpuSeconds(CLOCK_MONOTONIC) - wallBefore;
  const double mainSeconds = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - mainBefore;
  const double processSeconds = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processBefore;
  const double frames = static_cast<double>(state.iterations());
  state.counters["fps"] = frames / wallSeconds;
  state.counters["triangles/frame"] = static_cast<double>(triangles) / frames;
  state.counters["shadowTriangles/frame"] = static_cast<double>(shadowTriangles) / frames;
  state.counters["draws/frame"] = static_cast<double>(d3d8GetStatistics().drawCalls) / frames;
  double share[kinds];
  shares(share);
  state.counters["mainThread:ours"] = share[ours];
  state.counters["mainThread:cLibraries"] = share[cLibraries];
  state.counters["mainThread:driverAndOthers"] = share[otherLibraries];
  state.counters["mainThreadShareOfCpu"] = processSeconds > 0 ? mainSeconds / processSeconds : 0.0;
}
BENCHMARK(Mode4Frame)->Unit(benchmark::kMillisecond)->MinTime(5.0);

void ClearAndPresent(benchmark::State& state) {
  mode4();
  Renderer& renderer = *application->getRenderer();
  const double wallBefore = cpuSeconds(CLOCK_MONOTONIC);
  for (auto _ : state) {
    renderer.beginScene();
    renderer.clear(3, Color(0, 0, 0, 1), 0, 1.0f);
    renderer.endScene();
    renderer.present();
  }
  state.counters["fps"] = static_cast<double>(state.iterations()) / (cpuSeconds(CLOCK_MONOTONIC) - wallBefore);
}
BENCHMARK(ClearAndPresent)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
