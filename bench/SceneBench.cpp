// Scene-layer costs, each against a named baseline in the same run:
//  - MeshDisplayBuild: turning a mesh of 100,000 triangles into device
//    buffers, against RawVertexUpload, a plain copy of the same corner data
//    into one vertex buffer (the floor of any display build);
//  - MeshSkinning: skinning the mesh's vertices against four bones, against
//    SingleMatrixTransform, one matrix applied to the same vertices;
//  - VynLoad: reading a scene of a few MiB from its packed VYN file, against
//    ZlibInflate of the same file's bytes; warm (one process, the loop run
//    after a warm-up) and cold (each timed pass the first load, or the
//    first inflate into a new buffer, of a freshly started process: with
//    the memory mapped beforehand, VynLoadCold against ZlibInflateCold, and
//    with every page touched for the first time, VynLoadColdFreshPages
//    against ZlibInflateColdFreshPages; see the cold passes below).
// Headless on llvmpipe through the device layer.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchRatios.h"

#include "foundation/System.h"
#include "foundation/wFile.h"
#include "rendering/Renderer.h"
#include "scene/MeshContainer.h"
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
BENCHMARK(MeshDisplayBuild)->Unit(benchmark::kMillisecond);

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
BENCHMARK(RawVertexUpload)->Unit(benchmark::kMillisecond);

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

// A scene of one grid node (about 6 MiB unpacked) written once as a VYN file.
const std::string& vynFile() {
  static std::string path;
  if (!path.empty()) return path;
  path = (std::filesystem::temp_directory_path() / ("scene-bench-" + std::to_string(getpid()) + ".vyn")).string();
  MeshContainer scene(&benchRenderer(), "bench");
  for (int i = 0; i < 1; ++i) {
    RefPtr<Mesh> mesh(new Mesh);
    buildGrid(*mesh);
    mesh->setName(String("grid") + i);
    scene.addMesh(mesh, String("node") + i, "");
  }
  wFile out(String(path.c_str()), true);
  scene.serialize(out);
  return path;
}

void VynLoad(benchmark::State& state) {
  String path(vynFile().c_str());
  int64_t bytes = 0;
  for (auto _ : state) {
    MeshContainer scene(&benchRenderer());
    wFile in(path, false);
    bytes = in.size(true);
    scene.import(in);
    benchmark::DoNotOptimize(scene.getOneMeshCount());
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["unpackedMiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
  state.counters["packedMiB"] = static_cast<double>(std::filesystem::file_size(vynFile())) / (1024.0 * 1024.0);
}
BENCHMARK(VynLoad)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5)->Repetitions(5);

void ZlibInflate(benchmark::State& state) {
  std::vector<unsigned char> packed;
  FILE* f = std::fopen(vynFile().c_str(), "rb");
  for (int c; (c = std::fgetc(f)) != EOF;) packed.push_back(static_cast<unsigned char>(c));
  std::fclose(f);
  std::vector<unsigned char> out(64u << 20);
  uLongf produced = 0;
  for (auto _ : state) {
    produced = static_cast<uLongf>(out.size());
    uncompress(out.data(), &produced, packed.data(), static_cast<uLong>(packed.size()));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(produced));
}
BENCHMARK(ZlibInflate)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5)->Repetitions(5);

// ---- cold passes: each one the first of a fresh process (this program
// started again with "--cold-child"), which reports its time in ns. A load
// pass times opening the file (reading and inflating it) and importing the
// scene; an inflate pass times allocating the output and inflating the same
// bytes into it, with the huge-page request the loader's blocks make. In
// both the file is in the page cache and the code and data caches are cold.
//
// Two kinds of memory: "fresh" passes take the process's memory as the
// system gives it, so each first touch of a page counts (on this VM that
// varies with where the pages come from, by several times); "touched"
// passes first touch and free enough heap for the whole pass, so the timed
// part finds its memory mapped and measures everything but page faults.
//
// The two sides of a pair are started in turns (load, inflate, then
// inflate, load, ...) so both see the same machine; each side's samples are
// then reported one per repetition, the ratio taken from the medians.

void touchHeapForPass() {
  // Blocks up to 32 MiB come from the heap and freed ones stay there.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  constexpr size_t piece = size_t(24) << 20;
  void* pieces[3];
  for (void*& p : pieces) p = std::memset(std::malloc(piece), 1, piece);
  for (void* p : pieces) std::free(p);
}

std::vector<unsigned char> readWhole(const char* path) {
  std::vector<unsigned char> bytes;
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return bytes;
  std::fseek(f, 0, SEEK_END);
  bytes.resize(static_cast<size_t>(std::ftell(f)));
  std::fseek(f, 0, SEEK_SET);
  size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  bytes.resize(got);
  return bytes;
}

using ColdClock = std::chrono::steady_clock;

int64_t nanosecondsSince(ColdClock::time_point start) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(ColdClock::now() - start).count();
}

// The child's one pass: "<fresh|touched> load <path>" or
// "<fresh|touched> inflate <path> <unpacked bytes>".
int runColdChild(int argc, char** argv) {
  if (argc < 5) return 2;
  std::string pages = argv[2];
  std::string mode = argv[3];
  if (pages == "touched") touchHeapForPass();
  int64_t ns = 0;
  if (mode == "load") {
    String path(argv[4]);
    MeshContainer scene(nullptr);
    ColdClock::time_point start = ColdClock::now();
    {
      wFile in(path, false);
      scene.import(in);
    }
    ns = nanosecondsSince(start);
    if (scene.getOneMeshCount() != 1) return 3;
  } else if (mode == "inflate" && argc >= 6) {
    std::vector<unsigned char> packed = readWhole(argv[4]);
    uLongf produced = static_cast<uLongf>(std::strtoul(argv[5], nullptr, 10));
    ColdClock::time_point start = ColdClock::now();
    std::unique_ptr<unsigned char[]> out(new unsigned char[produced]);
    memAdviseLarge(out.get(), produced);
    int result = uncompress(out.get(), &produced, packed.data(), static_cast<uLong>(packed.size()));
    ns = nanosecondsSince(start);
    if (result != Z_OK) return 3;
    benchmark::DoNotOptimize(out.get());
  } else {
    return 2;
  }
  std::printf("%lld\n", static_cast<long long>(ns));
  return 0;
}

// Starts one child pass and returns its time in seconds, or -1.
double coldPass(const std::string& arguments) {
  static const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string command = "'" + self + "' --cold-child " + arguments;
  FILE* child = popen(command.c_str(), "r");
  if (child == nullptr) return -1.0;
  long long ns = -1;
  if (std::fscanf(child, "%lld", &ns) != 1) ns = -1;
  if (pclose(child) != 0) ns = -1;
  return ns < 0 ? -1.0 : static_cast<double>(ns) * 1e-9;
}

int64_t unpackedBytes() {
  static int64_t bytes = 0;
  if (bytes == 0) {
    wFile in(String(vynFile().c_str()), false);
    bytes = in.size(true);
  }
  return bytes;
}

constexpr int kColdRounds = 31;

struct ColdSamples {
  std::vector<double> load;
  std::vector<double> inflate;
  bool failed = false;
};

// The paired samples of one kind of memory, taken on first use.
const ColdSamples& coldSamples(const std::string& pages) {
  static std::map<std::string, ColdSamples> taken;
  auto found = taken.find(pages);
  if (found != taken.end()) return found->second;
  ColdSamples& samples = taken[pages];
  std::string load = pages + " load " + vynFile();
  std::string inflate = pages + " inflate " + vynFile() + " " + std::to_string(unpackedBytes());
  // Warm-up: the file and the program in the page cache.
  for (int i = 0; i < 3; ++i) {
    coldPass(load);
    coldPass(inflate);
  }
  for (int round = 0; round < kColdRounds && !samples.failed; ++round) {
    bool loadFirst = round % 2 == 0;
    double first = coldPass(loadFirst ? load : inflate);
    double second = coldPass(loadFirst ? inflate : load);
    samples.load.push_back(loadFirst ? first : second);
    samples.inflate.push_back(loadFirst ? second : first);
    samples.failed = first < 0 || second < 0;
  }
  return samples;
}

// One repetition: the next sample of this benchmark's side.
void reportColdSample(benchmark::State& state, const std::string& pages, bool load) {
  static std::map<std::string, size_t> next;
  const ColdSamples& samples = coldSamples(pages);
  if (samples.failed) {
    state.SkipWithError("cold pass failed");
    return;
  }
  const std::vector<double>& side = load ? samples.load : samples.inflate;
  size_t& index = next[pages + (load ? " load" : " inflate")];
  for (auto _ : state) state.SetIterationTime(side[index++ % side.size()]);
  state.SetBytesProcessed(state.iterations() * unpackedBytes());
}

void VynLoadCold(benchmark::State& state) { reportColdSample(state, "touched", true); }
void ZlibInflateCold(benchmark::State& state) { reportColdSample(state, "touched", false); }
void VynLoadColdFreshPages(benchmark::State& state) { reportColdSample(state, "fresh", true); }
void ZlibInflateColdFreshPages(benchmark::State& state) { reportColdSample(state, "fresh", false); }

#define ZD_COLD_BENCHMARK(name)                                                                                       \
  BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(kColdRounds)->ReportAggregatesOnly(true)
ZD_COLD_BENCHMARK(VynLoadCold);
ZD_COLD_BENCHMARK(ZlibInflateCold);
ZD_COLD_BENCHMARK(VynLoadColdFreshPages);
ZD_COLD_BENCHMARK(ZlibInflateColdFreshPages);

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--cold-child") == 0) return runColdChild(argc, argv);
  int status = runBenchmarksWithRatios(argc, argv,
                                       {{"VynLoad", "ZlibInflate", 0.9},
                                        {"VynLoadCold", "ZlibInflateCold", 0.9},
                                        {"VynLoadColdFreshPages", "ZlibInflateColdFreshPages", 0.9}});
  std::remove(vynFile().c_str());
  return status;
}
