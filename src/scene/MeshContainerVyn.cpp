// The VYN file: a whole scene as one stream of records, written by
// MeshContainer::serialize and read back by MeshContainer::import. The file
// stores names and indices only; link() turns them into pointers.
#include <cstring>

#include "foundation/Diagnostics.h"
#include "platform/sys/Signals.h"
#include "scene/MeshContainer.h"
#include "scene/OneDirectionalLight.h"
#include "scene/OnePointLight.h"
#include "scene/OneSpotLight.h"

namespace {

void writeCount(wFile& file, int32_t n) { file.write(&n, 4); }

// The records' own arrays look at the stop request on their own.
StopCheck recordStopCheck{MeshContainer::recordsPerStopLook};

template <class T>
void writeRecords(wFile& file, Array<RefPtr<T>>& items) {
  writeCount(file, items.getCount());
  for (int i = 0; i < items.getCount(); ++i) items[i]->serialize(file);
}

// Reads a record count; each record takes at least `minBytes` bytes, so a
// count the file cannot hold is damage, found before anything is allocated.
bool readCount(wFile& file, int32_t& n, int32_t minBytes) {
  n = 0;
  file.read(&n, 4);
  if (file.isDamaged()) return false;
  if (n < 0 || static_cast<int64_t>(n) * minBytes > file.bytesRemaining()) {
    file.markNotFitting("record count", n);
    n = 0;
    return false;
  }
  return true;
}

template <class T>
void readRecords(wFile& file, Array<RefPtr<T>>& items, int32_t minBytes) {
  int32_t n = 0;
  items.clear();
  if (!readCount(file, n, minBytes)) return;
  if (!items.setCountFromFile(n, file)) return;
  for (int32_t i = 0; i < n && !file.isDamaged(); ++i) {
    recordStopCheck.step();
    items[i] = new T;
    items[i]->import(file);
  }
}

// The smallest stored records: a name (five bytes) and what always follows.
constexpr int32_t kTimerBytes = 5 + 1 + 4;
constexpr int32_t kInterpolatorBytes = 5 + 4 + 4;
constexpr int32_t kCoordInterpolatorBytes = 5;
constexpr int32_t kNodeBytes = 3 * 5 + 64 + 16 + 12 + 12 + 16 + 4 + 1 + 4 + 1 + 1;
constexpr int32_t kLightBytes = 4 + 5 + 4 + 1;
constexpr int32_t kCameraBytes = 5 + 64 + 12 + 16 + 4;
constexpr int32_t kRouteBytes = 4 * 5;

}  // namespace

void MeshContainer::serialize(wFile& file) {
  deduplicateCoordKeys();
  attachCoordKeys();
  name.serialize(file);
  writeRecords(file, timers);
  writeRecords(file, positionInterPolators);
  writeRecords(file, rotationInterPolators);
  writeRecords(file, coordInterPolators);
  writeRecords(file, nodes);
  writeCount(file, lights.getCount());
  for (int i = 0; i < lights.getCount(); ++i) {
    int32_t type = lights[i]->getType();
    file.write(&type, 4);
    lights[i]->serialize(file);
  }
  writeRecords(file, cameras);
  writeRecords(file, routes);
  writeCount(file, coordKeys.getCount());
  for (int i = 0; i < coordKeys.getCount(); ++i) {
    char empty = coordKeys[i].isNull() ? 1 : 0;
    file.write(&empty, 1);
    if (!empty) coordKeys[i]->serialize(file);
  }
  meshParentNames.serializeElements(file);
  lightParentNames.serializeElements(file);
  coordKeysIndex.serialize(file);
  bounds.serialize(file);
  enabled.serialize(file);
}

void MeshContainer::import(wFile& file) {
  linked = false;
  importDamaged = false;
  damage = String();
  name.import(file);
  readRecords(file, timers, kTimerBytes);
  readRecords(file, positionInterPolators, kInterpolatorBytes);
  readRecords(file, rotationInterPolators, kInterpolatorBytes);
  readRecords(file, coordInterPolators, kCoordInterpolatorBytes);
  readRecords(file, nodes, kNodeBytes);
  bool lightsKnown = importLights(file);
  readRecords(file, cameras, kCameraBytes);
  readRecords(file, routes, kRouteBytes);
  int32_t slots = 0;
  coordKeys.clear();
  if (readCount(file, slots, 1) && coordKeys.setCountFromFile(slots, file)) {
    for (int32_t i = 0; i < slots && !file.isDamaged(); ++i) {
      recordStopCheck.step();
      char empty = 1;
      file.read(&empty, 1);
      if (empty) continue;
      coordKeys[i] = new CoordKeys;
      coordKeys[i]->import(file);
    }
  }
  meshParentNames.importElements(file);
  lightParentNames.importElements(file);
  coordKeysIndex.import(file);
  bounds.import(file);
  enabled.import(file);
  // Stored flags are bytes; anything but 0 means on.
  for (int i = 0; i < enabled.getCount(); ++i) {
    unsigned char byte = 0;
    std::memcpy(&byte, enabled.at(i), 1);
    enabled[i] = byte != 0;
  }
  shadowsOn = false;
  if (!file.isDamaged() && !tablesAgree()) file.markDamaged("scene tables that do not agree");
  if (file.isDamaged() || !lightsKnown) {
    file.markDamaged("an unreadable light");
    damage = file.getDamage();
    importDamaged = true;
  }
}

// A light type the format does not know cannot be read past: the record's
// length depends on it, so the rest of the file is unreadable.
bool MeshContainer::importLights(wFile& file) {
  int32_t n = 0;
  lights.clear();
  if (!readCount(file, n, kLightBytes) || !lights.setCountFromFile(n, file)) return true;
  for (int32_t i = 0; i < n && !file.isDamaged(); ++i) {
    recordStopCheck.step();
    int32_t type = 0;
    file.read(&type, 4);
    RefPtr<OneLight> light;
    if (type == OneLight::kPoint) {
      light = new OnePointLight("none", renderer);
    } else if (type == OneLight::kDirectional) {
      light = new OneDirectionalLight("none", renderer);
    } else if (type == OneLight::kSpot) {
      light = new OneSpotLight("none", renderer);
    } else {
      file.markDamaged(String("unknown light type ") + String(type));
      lights.clear();
      return false;
    }
    light->import(file);
    // The record repeats its type; one that disagrees with the entry's
    // would be written back as a type no reader knows.
    if (!file.isDamaged() && light->getType() != type) {
      file.markDamaged(String("a light record of type ") + String(light->getType()) + " stored as type " +
                       String(type));
      lights.clear();
      return false;
    }
    lights[i] = light;
  }
  return true;
}
