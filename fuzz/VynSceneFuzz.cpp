// A VYN scene on any bytes, imported and then linked as a loaded object is:
// a damaged file imports as damaged and does not link; a scene that links
// animates and draws at any time; what a linked scene writes imports, links
// and writes again in the same layout.
//
// The input is the file's content, read as a plain file (the packing of
// "vyn" files is PackedFileFuzz's).
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Matrix.h"
#include "foundation/wFile.h"
#include "rendering/Renderer.h"
#include "scene/MeshContainer.h"
#include "support/FuzzDevice.h"
#include "support/FuzzSupport.h"

namespace {

const double frameTimes[] = {0.0, 0.016, 0.5, 2.0, 7.25, 1e6, -3.0};

bool importFrom(MeshContainer& scene, const std::string& path) {
  wFile in(String(path.c_str()), false);
  scene.import(in);
  return !in.isDamaged();
}

std::vector<char> stored(MeshContainer& scene, const std::string& path) {
  {
    wFile out(String(path.c_str()), true);
    scene.serialize(out);
    out.close();
    FUZZ_CHECK(!out.isDamaged());
  }
  return fuzzReadFile(path);
}

void play(MeshContainer& scene, Renderer& renderer) {
  scene.startTimers(0.0);
  for (double t : frameTimes) {
    scene.update(t);
    renderer.beginScene();
    scene.render(Matrix());
    renderer.endScene();
  }
  for (int i = 0; i < scene.getOneCameraCount(); ++i) scene.getOneCamera(i)->getMatrix();
  scene.stopTimers();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzSetUp();
  fuzzRenderer();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 18)) return 0;
  Renderer& renderer = fuzzRenderer();
  std::string input = fuzzScratch() + "scene.bin";
  fuzzWriteFile(input, data, size);
  {
    MeshContainer scene(&renderer);
    bool clean = importFrom(scene, input);
    bool linked = scene.link();
    if (!clean) FUZZ_CHECK(!linked);
    if (linked) {
      play(scene, renderer);
      MeshContainer fresh(&renderer);
      FUZZ_CHECK(importFrom(fresh, input) && fresh.link());
      std::vector<char> once = stored(fresh, fuzzScratch() + "first.bin");
      MeshContainer again(&renderer);
      FUZZ_CHECK(importFrom(again, fuzzScratch() + "first.bin"));
      FUZZ_CHECK(again.link());
      // Coordinate key sets are stored quantised against what the reader
      // rebuilds, so a rewrite may move their bytes, never the layout.
      std::vector<char> twice = stored(again, fuzzScratch() + "second.bin");
      FUZZ_CHECK(twice.size() == once.size());
      MeshContainer third(&renderer);
      FUZZ_CHECK(importFrom(third, fuzzScratch() + "second.bin") && third.link());
    }
  }
  fuzzClearDeviceLog();
  fuzzResetState();
  return 0;
}
