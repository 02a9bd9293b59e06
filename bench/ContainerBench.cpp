// Reading and unpacking a container of a few MiB: the file layer's own path
// (wFile reading the packed file, wContainer loading it) against plain zlib
// inflating the same bytes (from memory, and read from disk first).
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/FilePaths.h"
#include "foundation/IniFile.h"
#include "foundation/wContainer.h"
#include "foundation/wFile.h"
#include "platform/sys/DebugOutput.h"

namespace {

constexpr int fileCount = 32;
constexpr size_t fileSize = 128 * 1024;  // 4 MiB of content in all

// Text-like content: packs to roughly a third.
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

struct BenchContainer {
  std::string directory;
  std::string path;
  std::string packed;
  size_t unpackedSize = 0;

  BenchContainer() {
    sysSetDebugSink([](const std::string&) {}, false);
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
    packed.resize(static_cast<size_t>(std::filesystem::file_size(path)));
    FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr || std::fread(packed.data(), 1, packed.size(), in) != packed.size()) std::abort();
    std::fclose(in);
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
  state.counters["packedMiB"] = static_cast<double>(bench().packed.size()) / (1 << 20);
}

// Baseline: zlib's one-shot inflate of bytes already in memory.
void BM_ZlibUncompressFromMemory(benchmark::State& state) {
  BenchContainer& b = bench();
  std::vector<Bytef> out(b.unpackedSize);
  for (auto _ : state) {
    uLongf length = out.size();
    int result = uncompress(out.data(), &length, reinterpret_cast<const Bytef*>(b.packed.data()), b.packed.size());
    benchmark::DoNotOptimize(result);
    benchmark::DoNotOptimize(out.data());
  }
  report(state);
}
BENCHMARK(BM_ZlibUncompressFromMemory)->Unit(benchmark::kMillisecond);

// Baseline: read the file with stdio, then zlib's one-shot inflate.
void BM_ZlibReadAndUncompress(benchmark::State& state) {
  BenchContainer& b = bench();
  std::vector<Bytef> in(b.packed.size());
  std::vector<Bytef> out(b.unpackedSize);
  for (auto _ : state) {
    FILE* file = std::fopen(b.path.c_str(), "rb");
    size_t got = std::fread(in.data(), 1, in.size(), file);
    std::fclose(file);
    uLongf length = out.size();
    int result = uncompress(out.data(), &length, in.data(), got);
    benchmark::DoNotOptimize(result);
  }
  report(state);
}
BENCHMARK(BM_ZlibReadAndUncompress)->Unit(benchmark::kMillisecond);

// The file layer: open the packed file (read whole, inflate) and read it out.
void BM_wFileReadPacked(benchmark::State& state) {
  BenchContainer& b = bench();
  std::vector<char> out(b.unpackedSize);
  String path(b.path.c_str());
  for (auto _ : state) {
    wFile file(path, false);
    file.read(out.data(), static_cast<int>(out.size()));
    benchmark::DoNotOptimize(out.data());
  }
  report(state);
}
BENCHMARK(BM_wFileReadPacked)->Unit(benchmark::kMillisecond);

// The file layer: load the whole container (read, inflate, parse entries).
void BM_wContainerLoad(benchmark::State& state) {
  bench();
  for (auto _ : state) {
    fileContainer.reset();
    fileContainer.setup("bench", false);
    readFromContainer = true;
    fileContainer.load();
    benchmark::DoNotOptimize(fileContainer.getEntryCount());
  }
  if (fileContainer.getEntryCount() != fileCount) state.SkipWithError("the container did not load");
  report(state);
}
BENCHMARK(BM_wContainerLoad)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
