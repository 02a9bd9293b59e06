#pragma once
// CoordInterPolator: a whole coordinate set interpolated between keys, for
// morphing meshes. Its keys live in a CoordKeys set that equal interpolators
// share; update finds the segment once per frame, getCoord reads from it.
#include "foundation/RefPtr.h"
#include "foundation/String.h"
#include "foundation/Vector.h"
#include "scene/CoordKeys.h"
#include "scene/Timer.h"

class CoordInterPolator : public Object {
 public:
  CoordInterPolator();
  explicit CoordInterPolator(const String& interpolatorName);

  // The stored record is the name only; the keys come with the key slots.
  void serialize(wFile& file) override;
  void import(wFile& file) override;

  void setName(const String& interpolatorName) { name = interpolatorName; }
  String getName() const { return name; }
  void addKey(float key) { keySet->keys.add(key); }
  void addKeyValue(const Vector& value) { keySet->keyValues.add(value); }
  void setCoordKeys(const RefPtr<CoordKeys>& keys) { keySet = keys; }
  RefPtr<CoordKeys> getCoordKeys() const { return keySet; }
  void setTimer(Timer* t) { timer = t; }
  Timer* getTimer() const { return timer; }

  void update();
  void findSegment(float f);
  // Coordinate i between the current keys; (0, 0, 0) for an index the key
  // set does not hold.
  Vector getCoord(int32_t i) const;

 private:
  String name;
  RefPtr<CoordKeys> keySet;
  int32_t segment = 0;
  float fraction = 0.0f;
  int32_t baseA = 0;
  int32_t baseB = 0;
  Timer* timer = nullptr;
};
