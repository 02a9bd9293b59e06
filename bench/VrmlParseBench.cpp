// Parsing speed of the VRML reader on a file of several MiB of coordinates,
// in bytes per second, against a plain strtof scan over the same bytes (the
// least any reader of the numbers must do).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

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

// Baseline: every number in the text through strtof, everything else skipped.
void baselineStrtofScan(benchmark::State& state) {
  const std::string& file = benchFile();
  for (auto _ : state) {
    const char* p = file.c_str();
    float sum = 0.0f;
    while (*p != '\0') {
      char* end = nullptr;
      float v = std::strtof(p, &end);
      if (end == p) {
        ++p;
      } else {
        sum += v;
        p = end;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}

BENCHMARK(vrmlImportParse)->Unit(benchmark::kMillisecond);
BENCHMARK(baselineStrtofScan)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
