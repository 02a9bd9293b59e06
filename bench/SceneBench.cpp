// Scene-layer costs, each against a named baseline in the same run:
//  - MeshDisplayBuild: turning a mesh of 100,000 triangles into device
//    buffers, against RawVertexUpload, a plain copy of the same corner data
//    into one vertex buffer (the floor of any display build);
//  - MeshSkinning: skinning the mesh's vertices against four bones, against
//    SingleMatrixTransform, one matrix applied to the same vertices;
//  - VynLoad: reading a scene of a few MiB from its packed VYN file (read,
//    inflate, import), against reading the same file and inflating it in
//    one call with zlib (ZlibInflate) and with libdeflate, the reader's
//    inflater (LibdeflateInflate); warm (one process, the loop run after a
//    warm-up) and cold (each timed pass the first of a freshly started
//    process, with the memory mapped beforehand (...Cold) or with every page
//    touched for the first time (...ColdFreshPages); bench/ColdPasses.h).
// Headless on llvmpipe through the device layer.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchRatios.h"
#include "ColdPasses.h"
#include "RawInflate.h"

#include "foundation/System.h"
#include "foundation/wFile.h"
#include "rendering/Renderer.h"
#include "scene/MeshContainer.h"
#include "platform/sys/HeapPages.h"
#include "support/HeadlessRenderer.h"

namespace {

constexpr int kGrid = 224;  // 224 x 224 quads: 100,352 triangles

// One window, one device interface and one renderer for the whole run.
Renderer& benchRenderer() {
  static std::unique_ptr<Renderer> renderer = startHeadlessRenderer(64, thirtyTwoBitFormat());
  return *renderer;
}

void buildGrid(Mesh& mesh) {
  int side = kGrid + 1;
  Vector* v = mesh.setVertexCount(side * side);
  Vector* n = mesh.setNormalCount(side * side);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      v[y * side + x].set(static_cast<float>(x), static_cast<float>(y), 0.0f);
      n[y * side + x].set(0, 0, 1);
    }
  }
  mesh.setMaterialCount(1);
  Triangle* t = mesh.setTriangleCount(2 * kGrid * kGrid);
  for (int y = 0; y < kGrid; ++y) {
    for (int x = 0; x < kGrid; ++x) {
      int corner = y * side + x;
      int i = 2 * (y * kGrid + x);
      t[i].setVertices(corner, corner + 1, corner + side).setNormalsFromVertices().setMaterial(0);
      t[i + 1].setVertices(corner + 1, corner + side + 1, corner + side).setNormalsFromVertices().setMaterial(0);
    }
  }
}

void MeshDisplayBuild(benchmark::State& state) {
  Renderer& r = benchRenderer();
  Mesh mesh;
  buildGrid(mesh);
  for (auto _ : state) mesh.createMeshDisplay(&r, false);
  state.SetItemsProcessed(state.iterations() * mesh.triangles.getCount());
}
BENCHMARK(MeshDisplayBuild)->Unit(benchmark::kMillisecond)->Repetitions(5);

void RawVertexUpload(benchmark::State& state) {
  Renderer& r = benchRenderer();
  Mesh mesh;
  buildGrid(mesh);
  int corners = 3 * mesh.triangles.getCount();
  VertexFormat format;
  format.useDiffuse(false);
  format.setTexCoordSetCount(0);
  for (auto _ : state) {
    RefPtr<VertexBuffer> vb = r.createVertexBuffer();
    vb->create(corners, &format, 0);
    auto* data = static_cast<float*>(vb->lock(0, -1, false));
    for (int t = 0; t < mesh.triangles.getCount(); ++t) {
      for (int k = 0; k < 3; ++k) {
        const Vector& p = mesh.vertices[mesh.triangles[t].vertex[k]];
        const Vector& q = mesh.normals[mesh.triangles[t].normal[k]];
        float values[6] = {p.x, p.y, p.z, q.x, q.y, q.z};
        std::memcpy(data, values, sizeof(values));
        data += 6;
      }
    }
    vb->unLock();
  }
  state.SetItemsProcessed(state.iterations() * mesh.triangles.getCount());
}
BENCHMARK(RawVertexUpload)->Unit(benchmark::kMillisecond)->Repetitions(5);

// A skinned grid: four bone nodes of one triangle each around the grid.
struct SkinnedGrid {
  SkinnedGrid() {
    buildGrid(*mesh);
    owner.setScale(Vector(1, 1, 1));
    for (int b = 0; b < 4; ++b) {
      RefPtr<Mesh> boneMesh(new Mesh);
      Vector* v = boneMesh->setVertexCount(3);
      float x = (b % 2) * kGrid, y = (b / 2) * kGrid;
      v[0].set(x, y, 0);
      v[1].set(x + 1, y, 0);
      v[2].set(x, y + 1, 0);
      boneMesh->setTriangleCount(1)->setVertices(0, 1, 2);
      bones[b] = new OneMesh(boneMesh, "bone");
      bones[b]->setScale(Vector(1, 1, 1));
      mesh->bones.add(bones[b].get());
    }
    mesh->ownerNode = &owner;
    mesh->computeSkinWeights();
    bones[1]->setTranslation(Vector(0, 0, 5));  // one bone moved
  }
  RefPtr<Mesh> mesh{new Mesh};
  OneMesh owner;
  RefPtr<OneMesh> bones[4];
};

void MeshSkinning(benchmark::State& state) {
  SkinnedGrid grid;
  for (auto _ : state) grid.mesh->applySkinning();
  state.SetItemsProcessed(state.iterations() * grid.mesh->vertices.getCount());
}
BENCHMARK(MeshSkinning)->Unit(benchmark::kMillisecond);

void SingleMatrixTransform(benchmark::State& state) {
  Mesh mesh;
  buildGrid(mesh);
  Matrix m;
  m.setRotationY(0.5f);
  for (auto _ : state) {
    for (int v = 0; v < mesh.vertices.getCount(); ++v) mesh.vertices[v].transformCoord(m);
    benchmark::DoNotOptimize(mesh.vertices[0]);
  }
  state.SetItemsProcessed(state.iterations() * mesh.vertices.getCount());
}
BENCHMARK(SingleMatrixTransform)->Unit(benchmark::kMillisecond);

// A scene of one grid node (about 6 MiB unpacked) written once as a VYN
// file, on first use.
std::string writtenVynFile;

const std::string& vynFile() {
  std::string& path = writtenVynFile;
  if (!path.empty()) return path;
  path = (std::filesystem::temp_directory_path() / ("scene-bench-" + std::to_string(getpid()) + ".vyn")).string();
  MeshContainer scene(&benchRenderer(), "bench");
  RefPtr<Mesh> mesh(new Mesh);
  buildGrid(*mesh);
  mesh->setName("grid0");
  scene.addMesh(mesh, "node0", "");
  wFile out(String(path.c_str()), true);
  scene.serialize(out);
  return path;
}

int64_t unpackedBytes() {
  static int64_t bytes = 0;
  if (bytes == 0) {
    wFile in(String(vynFile().c_str()), false);
    bytes = in.size(true);
  }
  return bytes;
}

// The reader's whole load: read, inflate, import; true for a whole scene.
bool loadVyn(const String& path) {
  MeshContainer scene(nullptr);
  wFile in(path, false);
  scene.import(in);
  return !in.isDamaged() && scene.getOneMeshCount() == 1;
}

void VynLoad(benchmark::State& state) {
  String path(vynFile().c_str());
  for (auto _ : state) {
    if (!loadVyn(path)) state.SkipWithError("the scene did not load");
  }
  state.SetBytesProcessed(state.iterations() * unpackedBytes());
  state.counters["unpackedMiB"] = static_cast<double>(unpackedBytes()) / (1024.0 * 1024.0);
  state.counters["packedMiB"] = static_cast<double>(std::filesystem::file_size(vynFile())) / (1024.0 * 1024.0);
}
BENCHMARK(VynLoad)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5)->Repetitions(5);

void rawInflate(benchmark::State& state, Inflater inflater) {
  for (auto _ : state) {
    if (!readAndInflate(inflater, vynFile(), static_cast<size_t>(unpackedBytes()))) state.SkipWithError("inflate failed");
  }
  state.SetBytesProcessed(state.iterations() * unpackedBytes());
}
void ZlibInflate(benchmark::State& state) { rawInflate(state, Inflater::zlib); }
void LibdeflateInflate(benchmark::State& state) { rawInflate(state, Inflater::libdeflate); }
BENCHMARK(ZlibInflate)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5)->Repetitions(5);
BENCHMARK(LibdeflateInflate)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5)->Repetitions(5);

// ---- cold passes (bench/ColdPasses.h): the load, and the two inflaters
// reading and inflating the same file.

const std::map<std::string, cold::Pass> coldChildPasses = {
    {"load",
     [](const std::vector<std::string>& a, cold::Timer& timer) {
       String path(a.at(0).c_str());
       timer.start();
       bool whole = loadVyn(path);
       timer.stop();
       return whole;
     }},
    {"inflate", timedReadAndInflate},
};

const std::vector<std::string>& coldSides() {
  static const std::vector<std::string> sides = {
      "load " + vynFile(),
      "inflate zlib " + vynFile() + " " + std::to_string(unpackedBytes()),
      "inflate libdeflate " + vynFile() + " " + std::to_string(unpackedBytes()),
  };
  return sides;
}

void reportCold(benchmark::State& state, const char* pages, size_t side) {
  cold::report(state, "vyn", pages, coldSides(), side, unpackedBytes());
}

void VynLoadCold(benchmark::State& state) { reportCold(state, "touched", 0); }
void ZlibInflateCold(benchmark::State& state) { reportCold(state, "touched", 1); }
void LibdeflateInflateCold(benchmark::State& state) { reportCold(state, "touched", 2); }
void VynLoadColdFreshPages(benchmark::State& state) { reportCold(state, "fresh", 0); }
void ZlibInflateColdFreshPages(benchmark::State& state) { reportCold(state, "fresh", 1); }
void LibdeflateInflateColdFreshPages(benchmark::State& state) { reportCold(state, "fresh", 2); }
ZD_COLD_BENCHMARK(VynLoadCold);
ZD_COLD_BENCHMARK(ZlibInflateCold);
ZD_COLD_BENCHMARK(LibdeflateInflateCold);
ZD_COLD_BENCHMARK(VynLoadColdFreshPages);
ZD_COLD_BENCHMARK(ZlibInflateColdFreshPages);
ZD_COLD_BENCHMARK(LibdeflateInflateColdFreshPages);

}  // namespace

int main(int argc, char** argv) {
  sysStartWithHugePageHeap(argv);  // as the player runs; cold passes inherit it
  if (cold::isChild(argc, argv)) return cold::runChild(argc, argv, coldChildPasses);
  int status = runBenchmarksWithRatios(argc, argv,
                                       {{"MeshDisplayBuild", "RawVertexUpload", 0.5},
                                        {"VynLoad", "ZlibInflate", 0.9},
                                        {"VynLoad", "LibdeflateInflate", 0.0},
                                        {"VynLoadCold", "ZlibInflateCold", 0.9},
                                        {"VynLoadCold", "LibdeflateInflateCold", 0.0},
                                        {"VynLoadColdFreshPages", "ZlibInflateColdFreshPages", 0.9},
                                        {"VynLoadColdFreshPages", "LibdeflateInflateColdFreshPages", 0.0}});
  if (!writtenVynFile.empty()) std::remove(writtenVynFile.c_str());
  return status;
}
