// The memory of the demo (mode 1, default data, 640 x 480, run in-process
// as the player runs it): the process's peak (VmHWM) after loading and after
// a stretch of the show, and where the memory present after loading goes:
// what the system itself holds (every Array's elements, the pixels of
// pictures, the blocks of files held in memory: memHeld), the rest of the C
// heap (the GL driver's textures, buffers and programs, SDL, the objects
// themselves), and what is present outside the heap (code, the driver's own
// mappings, thread stacks); and the bytes sent to the driver (vertex and
// index buffers, texture levels: what it keeps a copy of). Against the same
// figures of an empty part
// (mode 0), started first in the same process: what the window and the
// device cost without any data.
//
// The peak is that of the whole process, so mode 1 runs after mode 0 and
// the baseline before either is printed too. GLIBC_TUNABLES is taken as the
// environment gives it (the player sets glibc.malloc.hugetlb=1 for itself):
// run it both ways to see what the huge-page heap costs in memory.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "HeadlessBenchMain.h"
#include "foundation/System.h"
#include "platform/d3d8/D3D8TestSeam.h"
#include "rendering/Renderer.h"
#include "support/ModeApplication.h"

namespace {

constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kShowSeconds = 40.0;
constexpr double kFrameStep = 1.0 / 15.0;

// A "Vm...:" line of /proc/self/status, in bytes.
double statusBytes(const char* key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(key, 0) == 0) return std::atof(line.c_str() + std::string(key).size()) * 1024.0;
  }
  return 0.0;
}

struct Figures {
  double peak = 0.0;     // VmHWM
  double present = 0.0;  // VmRSS
  double heap = 0.0;     // the C heap in use, mapped blocks included
  double arrays = 0.0;
  double pictures = 0.0;
  double fileBlocks = 0.0;
  double uploaded = 0.0;  // bytes sent to GL since the mode began (buffers, textures, matrices)
};

Figures measure() {
  Figures f;
  f.peak = statusBytes("VmHWM:");
  f.present = statusBytes("VmRSS:");
  struct mallinfo2 heap = mallinfo2();
  f.heap = static_cast<double>(heap.uordblks + heap.hblkhd);
  f.arrays = static_cast<double>(memHeld(HeldMemory::arrays));
  f.pictures = static_cast<double>(memHeld(HeldMemory::pictures));
  f.fileBlocks = static_cast<double>(memHeld(HeldMemory::fileBlocks));
  f.uploaded = static_cast<double>(d3d8GetStatistics().bytesUploaded);
  return f;
}

Figures baseline, emptyPart, loaded, shown;

void BM_DemoMemory(benchmark::State& state) {
  if (!ModeApplication::videoReady()) {
    state.SkipWithError("no video");
    return;
  }
  for (auto _ : state) {
    baseline = measure();
    d3d8ResetStatistics();
    {
      ModeApplication empty(0, 640, 480, false, "musicOn false\n");
      empty.frame(kFrameStep);
      emptyPart = measure();
    }
    d3d8ResetStatistics();
    ModeApplication demo(1, 640, 480, false, "musicOn false\n");
    demo.frame(kFrameStep);
    loaded = measure();
    for (double t = 0.0; t < kShowSeconds; t += kFrameStep) demo.frame(kFrameStep);
    shown = measure();
  }
  state.counters["peakLoadedMiB"] = loaded.peak / kMiB;
  state.counters["peakShownMiB"] = shown.peak / kMiB;
}
BENCHMARK(BM_DemoMemory)->Iterations(1)->Unit(benchmark::kSecond);

void printBreakdown() {
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  std::printf("\nmemory in MiB (GLIBC_TUNABLES %s)\n", tunables != nullptr ? tunables : "unset");
  std::printf("%-38s %9s %9s %9s %9s\n", "", "start", "mode 0", "mode 1", "shown");
  auto row = [](const char* name, double Figures::*field) {
    std::printf("%-38s %9.1f %9.1f %9.1f %9.1f\n", name, baseline.*field / kMiB, emptyPart.*field / kMiB,
                loaded.*field / kMiB, shown.*field / kMiB);
  };
  row("peak (VmHWM)", &Figures::peak);
  row("present (VmRSS)", &Figures::present);
  row("  arrays (meshes, scenes, lists)", &Figures::arrays);
  row("  pictures (Image pixels)", &Figures::pictures);
  row("  file blocks (in memory, spares)", &Figures::fileBlocks);
  auto rest = [](const Figures& f) { return (f.heap - f.arrays - f.pictures - f.fileBlocks) / kMiB; };
  auto outside = [](const Figures& f) { return (f.present - f.heap) / kMiB; };
  std::printf("%-38s %9.1f %9.1f %9.1f %9.1f\n", "  rest of the heap (driver, objects)", rest(baseline),
              rest(emptyPart), rest(loaded), rest(shown));
  std::printf("%-38s %9.1f %9.1f %9.1f %9.1f\n", "  outside the heap (code, driver maps)", outside(baseline),
              outside(emptyPart), outside(loaded), outside(shown));
  row("sent to the driver (since the mode began)", &Figures::uploaded);
  std::printf("(the show: %.0f s of clock in steps of %.3f s; present outside the heap is VmRSS less the heap in use,\n"
              " negative where heap blocks were never touched)\n",
              kShowSeconds, kFrameStep);
}

}  // namespace

int main(int argc, char** argv) { return runHeadlessBenchmarks(argc, argv, printBreakdown); }
