/*
 * Blends a coordinate set between two keys: update turns the timer's fraction into a segment, and
 * getCoord reads with the bases and blend fraction stored by that search.
 */
#include "scene/CoordInterPolator.h"

#include "foundation/wFile.h"
#include "scene/KeySearch.h"

CoordInterPolator::CoordInterPolator() : name("none"), keySet(new CoordKeys) {}

CoordInterPolator::CoordInterPolator(const String& interpolatorName) : name(interpolatorName), keySet(new CoordKeys) {}

void CoordInterPolator::serialize(wFile& file) { name.serialize(file); }

void CoordInterPolator::import(wFile& file) { name.import(file); }

void CoordInterPolator::update() { findSegment(timer != nullptr ? timer->getFraction() : 0.0f); }

void CoordInterPolator::findSegment(float f) {
  const CoordKeys& keys = *keySet;
  KeySegment s = findKeySegment(keys.keys, keys.keys.getCount(), segment, f);
  // Without a segment the previous bases and fraction stay in force.
  if (!s.found) return;
  int32_t perKey = keys.coordsPerKey();
  fraction = s.u;
  baseA = s.startKey * perKey;
  baseB = s.endKey * perKey;
}

// Keep i below coordsPerKey. With 4 coordinates per key, between keys 2 and 3, the bases are 8 and
// 12, so i = 1 blends values 9 and 13.
Vector CoordInterPolator::getCoord(int32_t i) const {
  const Array<Vector>& values = keySet->keyValues;
  int32_t a = baseA + i, b = baseB + i;
  if (i < 0 || a >= values.getCount() || b >= values.getCount()) return Vector(0, 0, 0);
  const Vector& va = values[a];
  const Vector& vb = values[b];
  return Vector(va.x + (vb.x - va.x) * fraction, va.y + (vb.y - va.y) * fraction, va.z + (vb.z - va.z) * fraction);
}
