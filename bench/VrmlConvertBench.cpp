// Converting a VRML file of a few MiB of coordinates into a scene: the reader
// and the conversion together, against the reader alone on the same bytes
// as the baseline. The throughput is of the file's bytes.
#include <benchmark/benchmark.h>

#include <string>

#include "foundation/RefPtr.h"
#include "platform/sys/DebugOutput.h"
#include "scene/MeshContainer.h"
#include "scene/VrmlImport.h"

namespace {

// A grid mesh as an exporter writes it: points, texture coordinates and
// quads, in several Transforms.
std::string gridFile(int meshes, int side) {
  std::string text = "#VRML V2.0 utf8\n";
  // The index goes into each DEF name, so Grid0 and Grid1 stay distinct, and it lifts each mesh by
  // 10 units.
  for (int m = 0; m < meshes; ++m) {
    std::string name = "Grid" + std::to_string(m);
    text += "DEF " + name + " Transform {\n  translation 0 " + std::to_string(m * 10) + " 0\n  children [\n";
    text += "    Shape {\n      appearance Appearance { material Material { diffuseColor 0.8 0.8 0.8 } }\n";
    text += "      geometry DEF " + name + "-FACES IndexedFaceSet {\n";
    text += "        coord DEF " + name + "-COORD Coordinate { point [\n";
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        // The XOR makes the height uneven: x = 5, y = 3 gives 6 * 0.125 = 0.75.
        text += "          " + std::to_string(x * 1.25) + " " + std::to_string(y * 0.75) + " " +
                std::to_string((x ^ y) * 0.125) + ",\n";
      }
    }
    text += "        ] }\n        texCoord TextureCoordinate { point [\n";
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        // Dividing as double keeps the fraction; with side 120 the last value is 119/120, just
        // under 1.
        text += "          " + std::to_string(x / double(side)) + " " + std::to_string(y / double(side)) + ",\n";
      }
    }
    // One index list serves both coordIndex and texCoordIndex, because points and texture
    // coordinates are written in the same row order.
    std::string faces;
    for (int y = 0; y + 1 < side; ++y) {
      for (int x = 0; x + 1 < side; ++x) {
        // Point (x, y) has index y * side + x, so with side 120 the first quad is 0, 1, 121, 120,
        // and -1 ends the face. A side below 2 gives no faces.
        int a = y * side + x;
        faces += "          " + std::to_string(a) + ", " + std::to_string(a + 1) + ", " +
                 std::to_string(a + side + 1) + ", " + std::to_string(a + side) + ", -1,\n";
      }
    }
    text += "        ] }\n        coordIndex [\n" + faces + "        ]\n        texCoordIndex [\n" + faces;
    text += "        ]\n      }\n    }\n  ]\n}\n";
  }
  return text;
}

const std::string& sample() {
  // Built on the first call, before either timed loop, and kept for the whole run, so both
  // benchmarks read the same bytes.
  static const std::string text = [] {
    // The empty sink drops debug messages, so printing them doesn't count in the timings.
    sysSetDebugSink([](const std::string&) {}, false);
    return gridFile(2, 120);
  }();
  return text;
}

void parse(VrmlImport& importer, const std::string& text) {
  importer.setText(text.data(), static_cast<int>(text.size()));
  importer.parse();
}

void BM_VrmlReaderAlone(benchmark::State& state) {
  const std::string& text = sample();
  for (auto _ : state) {
    // A new importer for each pass; creating and releasing it is timed here as in the other
    // benchmark, so the difference is the conversion.
    RefPtr<VrmlImport> importer(new VrmlImport(nullptr));
    parse(*importer, text);
    benchmark::DoNotOptimize(importer->getRoot());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_VrmlReaderAlone)->Unit(benchmark::kMillisecond);

void BM_VrmlReaderAndConversion(benchmark::State& state) {
  const std::string& text = sample();
  int triangles = 0;
  for (auto _ : state) {
    RefPtr<VrmlImport> importer(new VrmlImport(nullptr));
    parse(*importer, text);
    RefPtr<MeshContainer> scene(importer->createMeshContainer());
    // Overwritten on each pass, not summed; mesh 0 can speak for both since the two grids have the
    // same size.
    triangles = scene->getMesh(0)->triangles.getCount();
    benchmark::DoNotOptimize(scene.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  state.counters["MiB"] = static_cast<double>(text.size()) / (1024.0 * 1024.0);
  state.counters["triangles/mesh"] = triangles;
}
BENCHMARK(BM_VrmlReaderAndConversion)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
