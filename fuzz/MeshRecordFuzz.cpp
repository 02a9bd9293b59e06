// The stored records of the scene (the mesh record and the animation and
// node records) on any bytes. An import either fails cleanly (damaged) or
// yields a record that is safe to use: the mesh's geometry runs on it, the
// interpolators answer at any fraction. What serialize writes of it, import
// reads back exactly, to the last byte, and writes again the same.
//
// The first input byte chooses the record; the rest is the stored form.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Matrix.h"
#include "foundation/wFile.h"
#include "scene/CoordInterPolator.h"
#include "scene/CoordKeys.h"
#include "scene/Mesh.h"
#include "scene/OneCamera.h"
#include "scene/OneMesh.h"
#include "scene/PositionInterPolator.h"
#include "scene/RotationInterPolator.h"
#include "scene/Route.h"
#include "scene/Timer.h"
#include "support/FuzzSupport.h"

namespace {

const float probeFractions[] = {-1.5f, -0.0f, 0.0f, 0.25f, 0.5f, 0.999f, 1.0f, 1.5f, 1e30f, -1e30f};

void useMesh(Mesh& mesh) {
  // The geometry is quadratic in the triangles; large meshes prove nothing more.
  if (mesh.triangles.getCount() > 2000) return;
  mesh.calculateFaceNormals();
  mesh.calculateVertexNormals();
  mesh.generateBoundingBox(Matrix());
  mesh.prepareShadowData();
}

template <class Interpolator>
void useInterpolator(Interpolator& interpolator) {
  for (float f : probeFractions) interpolator.getValue(f);
  interpolator.removeUnusedKeys();
  for (float f : probeFractions) interpolator.getValue(f);
}

void useCoordKeys(const RefPtr<CoordKeys>& keys) {
  CoordInterPolator interpolator;
  interpolator.setCoordKeys(keys);
  int32_t perKey = keys->coordsPerKey();
  for (float f : probeFractions) {
    interpolator.findSegment(f);
    for (int32_t i = -1; i <= perKey && i < 64; ++i) interpolator.getCoord(i);
  }
}

void use(Mesh& record) { useMesh(record); }
void use(PositionInterPolator& record) { useInterpolator(record); }
void use(RotationInterPolator& record) { useInterpolator(record); }
void use(Timer& record) {
  record.start(0.0);
  for (double t : {0.0, 0.5, 3.0, 1e9, -2.0}) {
    record.setTime(t);
    record.getFraction();
  }
}
void use(OneMesh& record) {
  record.updateMatrix();
  if (!record.getMesh().isNull()) useMesh(*record.getMesh());
}
void use(OneCamera& record) { record.updateMatrix(); }
void use(Route&) {}
void use(CoordInterPolator&) {}

std::vector<char> stored(Object& record, const std::string& path) {
  {
    wFile out(String(path.c_str()), true);
    record.serialize(out);
    out.close();
    FUZZ_CHECK(!out.isDamaged());
  }
  return fuzzReadFile(path);
}

// Imports the record from `path`; true when the file read cleanly. `used`
// is how far the import read.
template <class Record>
bool importFrom(Record& record, const std::string& path, int& used) {
  wFile in(String(path.c_str()), false);
  record.import(in);
  used = in.tell();
  return !in.isDamaged();
}

template <class Record>
void check(const uint8_t* data, size_t size) {
  std::string input = fuzzScratch() + "record.bin";
  std::string first = fuzzScratch() + "first.bin";
  fuzzWriteFile(input, data, size);
  Record record;
  int used = 0;
  if (!importFrom(record, input, used)) return;
  use(record);
  Record fresh;
  if (!importFrom(fresh, input, used)) FUZZ_CHECK(false);
  std::vector<char> once = stored(fresh, first);
  Record again;
  FUZZ_CHECK(importFrom(again, first, used));
  FUZZ_CHECK(used == static_cast<int>(once.size()));
  FUZZ_CHECK(stored(again, fuzzScratch() + "second.bin") == once);
}

void checkCoordKeys(const uint8_t* data, size_t size) {
  std::string input = fuzzScratch() + "record.bin";
  fuzzWriteFile(input, data, size);
  RefPtr<CoordKeys> keys(new CoordKeys);
  int used = 0;
  if (!importFrom(*keys, input, used)) return;
  useCoordKeys(keys);
  // The stored form quantises, so only the shape must come back: the keys
  // at once, the coordinates from the first rewrite on (a file may give a
  // second key count that disagrees with its keys).
  std::vector<char> once = stored(*keys, fuzzScratch() + "first.bin");
  RefPtr<CoordKeys> again(new CoordKeys);
  FUZZ_CHECK(importFrom(*again, fuzzScratch() + "first.bin", used));
  FUZZ_CHECK(used == static_cast<int>(once.size()));
  FUZZ_CHECK(again->keys.getCount() == keys->keys.getCount());
  std::vector<char> twice = stored(*again, fuzzScratch() + "second.bin");
  RefPtr<CoordKeys> third(new CoordKeys);
  FUZZ_CHECK(importFrom(*third, fuzzScratch() + "second.bin", used));
  FUZZ_CHECK(used == static_cast<int>(twice.size()));
  FUZZ_CHECK(third->keys.getCount() == again->keys.getCount());
  FUZZ_CHECK(third->keyValues.getCount() == again->keyValues.getCount());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 20)) return 0;
  const uint8_t* body = data + 1;
  size_t length = size - 1;
  switch (data[0] % 9) {
    case 0: check<Mesh>(body, length); break;
    case 1: check<OneMesh>(body, length); break;
    case 2: check<OneCamera>(body, length); break;
    case 3: check<PositionInterPolator>(body, length); break;
    case 4: check<RotationInterPolator>(body, length); break;
    case 5: check<Timer>(body, length); break;
    case 6: check<Route>(body, length); break;
    case 7: check<CoordInterPolator>(body, length); break;
    default: checkCoordKeys(body, length); break;
  }
  fuzzResetState();
  return 0;
}
