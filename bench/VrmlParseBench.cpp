// Parsing speed of the VRML reader on a file of several MiB of coordinates
// and indices, in bytes per second, against std::from_chars over the same
// bytes (the least any reader of the numbers must do). Both warm up first;
// the ratio of the medians is printed at the end.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <string>

#include "BenchRatios.h"

#include "scene/VrmlImport.h"

namespace {

// One face set with `points` coordinates and a triangle list over them, as
// a modelling tool writes it.
std::string makeVrmlFile(int points) {
  std::string text = "#VRML V2.0 utf8\n# generated\nDEF Mesh Transform {\n  children [\n    Shape {\n"
                     "      geometry DEF Mesh-FACES IndexedFaceSet {\n        coord DEF Mesh-COORD Coordinate { point [\n";
  char line[96];
  for (int i = 0; i < points; ++i) {
    float a = static_cast<float>(i) * 0.001f;
    std::snprintf(line, sizeof(line), "          %.4f %.4f %.4f,\n", static_cast<double>(a * 3.0f - 50.0f),
                  static_cast<double>(a * 0.5f + 1.25f), static_cast<double>(-a * 7.0f));
    text += line;
  }
  text += "        ] }\n        coordIndex [\n";
  for (int i = 0; i + 2 < points; i += 3) {
    std::snprintf(line, sizeof(line), "          %d, %d, %d, -1,\n", i, i + 1, i + 2);
    text += line;
  }
  text += "        ]\n      }\n    }\n  ]\n}\n";
  return text;
}

const std::string& benchFile() {
  static const std::string file = makeVrmlFile(150000);
  return file;
}

void vrmlImportParse(benchmark::State& state) {
  const std::string& file = benchFile();
  for (auto _ : state) {
    VrmlImport importer(nullptr);
    importer.setText(file.data(), static_cast<int>(file.size()));
    importer.parse();
    benchmark::DoNotOptimize(importer.getRoot()->getCount());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}

// Baseline: every number in the text through std::from_chars, every other
// byte stepped over.
void baselineFromChars(benchmark::State& state) {
  const std::string& file = benchFile();
  for (auto _ : state) {
    const char* p = file.data();
    const char* end = p + file.size();
    float sum = 0.0f;
    while (p < end) {
      float v = 0.0f;
      std::from_chars_result r = std::from_chars(p, end, v);
      if (r.ec == std::errc() && r.ptr != p) {
        sum += v;
        p = r.ptr;
      } else {
        ++p;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}

BENCHMARK(vrmlImportParse)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5)->Repetitions(5);
BENCHMARK(baselineFromChars)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  return runBenchmarksWithRatios(argc, argv, {{"vrmlImportParse", "baselineFromChars", 0.5}});
}
