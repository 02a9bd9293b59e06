// Scene-layer costs, each against a named baseline in the same run:
//  - MeshDisplayBuild: turning a mesh of 100,000 triangles into device
//    buffers, against RawVertexUpload, a plain copy of the same corner data
//    into one vertex buffer (the floor of any display build);
//  - MeshSkinning: skinning the mesh's vertices against four bones, against
//    SingleMatrixTransform, one matrix applied to the same vertices;
//  - VynLoad: reading a scene of a few MiB from its packed VYN file, against
//    ZlibInflate of the same file's bytes.
// Headless on llvmpipe through the device layer.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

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
  path = (std::filesystem::temp_directory_path() / "scene-bench.vyn").string();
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
}
BENCHMARK(VynLoad)->Unit(benchmark::kMillisecond);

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
BENCHMARK(ZlibInflate)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
