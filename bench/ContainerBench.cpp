// Loading a container of a few MiB (wContainer::load: read the packed file,
// inflate it, take its entries), against reading the same file and
// inflating it in one call with zlib (ZlibReadAndInflate) and with
// libdeflate, the reader's inflater (LibdeflateReadAndInflate); warm (one
// process, the loop run after a warm-up) and cold (each timed pass the
// first of a freshly started process, with the memory mapped beforehand
// (...Cold) or every page touched for the first time (...ColdFreshPages);
// bench/ColdPasses.h). wFileReadPacked reads the same file through wFile
// alone.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchRatios.h"
#include "ColdPasses.h"
#include "RawInflate.h"

#include "foundation/FilePaths.h"
#include "foundation/IniFile.h"
#include "foundation/wContainer.h"
#include "foundation/wFile.h"
#include "platform/sys/DebugOutput.h"
#include "platform/sys/HeapPages.h"

namespace {

constexpr int fileCount = 32;
constexpr size_t fileSize = 128 * 1024;  // 4 MiB of content in all

// Text-like content: packs to roughly a seventh.
std::string sampleFile(unsigned seed) {
  static const char* const words[] = {"vertex ", "normal ", "0.25 ", "texture ", "1.0 ", "-3.5 ", "\n", "{ ", "} "};
  std::string text;
  unsigned state = seed;
  while (text.size() < fileSize) {
    state = state * 1103515245u + 12345u;
    text += words[(state >> 16) % 9];
  }
  text.resize(fileSize);
  return text;
}

void silenceDebugChannel() { sysSetDebugSink([](const std::string&) {}, false); }

// The container "bench" of the base directory, to be used (not generated).
void useContainer() {
  fileContainer.reset();
  fileContainer.setup("bench", false);
  readFromContainer = true;
}

// Loads it; true when every entry came.
bool loadContainer() {
  fileContainer.load();
  return fileContainer.getEntryCount() == fileCount;
}

struct BenchContainer {
  std::string directory;
  std::string path;
  size_t unpackedSize = 0;
  size_t packedSize = 0;

  BenchContainer() {
    silenceDebugChannel();
    directory = (std::filesystem::temp_directory_path() / ("zd-container-bench-" + std::to_string(::getpid()))).string() + "/";
    std::filesystem::create_directories(directory + "data");
    baseDirectory = String(directory.c_str());
    fileContainer.setup("bench", true);
    for (int i = 0; i < fileCount; ++i) {
      std::string name = directory + "data/file" + std::to_string(i) + ".txt";
      std::ofstream(name, std::ios::binary) << sampleFile(static_cast<unsigned>(i + 1));
      wFile file(String(name.c_str()), false);
    }
    fileContainer.save();
    path = directory + "bench.pkd";
    recordUsedFiles = false;
    packedSize = static_cast<size_t>(std::filesystem::file_size(path));
    wFile file(String(path.c_str()), false);
    unpackedSize = static_cast<size_t>(file.size(true));
  }
  ~BenchContainer() {
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
    sysClearDebugSink();
  }
};

BenchContainer& bench() {
  static BenchContainer container;
  return container;
}

void report(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bench().unpackedSize));
  state.counters["packedMiB"] = static_cast<double>(bench().packedSize) / (1 << 20);
}

void readAndInflate(benchmark::State& state, Inflater inflater) {
  BenchContainer& b = bench();
  for (auto _ : state) {
    if (!readAndInflate(inflater, b.path, b.unpackedSize)) state.SkipWithError("inflate failed");
  }
  report(state);
}
void ZlibReadAndInflate(benchmark::State& state) { readAndInflate(state, Inflater::zlib); }
void LibdeflateReadAndInflate(benchmark::State& state) { readAndInflate(state, Inflater::libdeflate); }
BENCHMARK(ZlibReadAndInflate)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.3)->Repetitions(5);
BENCHMARK(LibdeflateReadAndInflate)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.3)->Repetitions(5);

// The file layer alone: open the packed file (read whole, inflate) and read it out.
void wFileReadPacked(benchmark::State& state) {
  BenchContainer& b = bench();
  std::vector<char> out(b.unpackedSize);
  String path(b.path.c_str());
  for (auto _ : state) {
    wFile file(path, false);
    file.read(out.data(), static_cast<int>(out.size()));
    if (file.isDamaged()) state.SkipWithError("the file did not read");
    benchmark::DoNotOptimize(out.data());
  }
  report(state);
}
BENCHMARK(wFileReadPacked)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.3)->Repetitions(5);

void ContainerLoad(benchmark::State& state) {
  bench();
  useContainer();
  for (auto _ : state) {
    if (!loadContainer()) state.SkipWithError("the container did not load");
  }
  report(state);
}
BENCHMARK(ContainerLoad)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.3)->Repetitions(5);

// ---- cold passes: the container load against both inflaters reading the
// same file. The load's child works in the container's directory.

const std::map<std::string, cold::Pass> coldChildPasses = {
    {"load",
     [](const std::vector<std::string>& a, cold::Timer& timer) {
       silenceDebugChannel();
       baseDirectory = String(a.at(0).c_str());
       useContainer();
       timer.start();
       bool whole = loadContainer();
       timer.stop();
       return whole;
     }},
    {"inflate", timedReadAndInflate},
};

const std::vector<std::string>& coldSides() {
  BenchContainer& b = bench();
  static const std::vector<std::string> sides = {
      "load " + b.directory,
      "inflate zlib " + b.path + " " + std::to_string(b.unpackedSize),
      "inflate libdeflate " + b.path + " " + std::to_string(b.unpackedSize),
  };
  return sides;
}

void reportCold(benchmark::State& state, const char* pages, size_t side) {
  cold::report(state, "container", pages, coldSides(), side, static_cast<int64_t>(bench().unpackedSize));
}

void ContainerLoadCold(benchmark::State& state) { reportCold(state, "touched", 0); }
void ZlibReadAndInflateCold(benchmark::State& state) { reportCold(state, "touched", 1); }
void LibdeflateReadAndInflateCold(benchmark::State& state) { reportCold(state, "touched", 2); }
void ContainerLoadColdFreshPages(benchmark::State& state) { reportCold(state, "fresh", 0); }
void ZlibReadAndInflateColdFreshPages(benchmark::State& state) { reportCold(state, "fresh", 1); }
void LibdeflateReadAndInflateColdFreshPages(benchmark::State& state) { reportCold(state, "fresh", 2); }
ZD_COLD_BENCHMARK(ContainerLoadCold);
ZD_COLD_BENCHMARK(ZlibReadAndInflateCold);
ZD_COLD_BENCHMARK(LibdeflateReadAndInflateCold);
ZD_COLD_BENCHMARK(ContainerLoadColdFreshPages);
ZD_COLD_BENCHMARK(ZlibReadAndInflateColdFreshPages);
ZD_COLD_BENCHMARK(LibdeflateReadAndInflateColdFreshPages);

}  // namespace

int main(int argc, char** argv) {
  sysStartWithHugePageHeap(argv);  // as the player runs; cold passes inherit it
  if (cold::isChild(argc, argv)) return cold::runChild(argc, argv, coldChildPasses);
  return runBenchmarksWithRatios(argc, argv,
                                 {{"ContainerLoad", "ZlibReadAndInflate", 0.9},
                                  {"ContainerLoad", "LibdeflateReadAndInflate", 0.0},
                                  {"ContainerLoadCold", "ZlibReadAndInflateCold", 0.9},
                                  {"ContainerLoadCold", "LibdeflateReadAndInflateCold", 0.0},
                                  {"ContainerLoadColdFreshPages", "ZlibReadAndInflateColdFreshPages", 0.9},
                                  {"ContainerLoadColdFreshPages", "LibdeflateReadAndInflateColdFreshPages", 0.0}});
}
