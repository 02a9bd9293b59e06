#pragma once
// CoordKeys: the keys of a coordinate interpolator, K fractions and K x C
// coordinates stored key-major. Interpolators with equal keys share one set.
//
// Stored form: the first key's coordinates exactly; every later key as a
// step and centre per component and one signed byte per component and
// coordinate, relative to the previous key as the reader will rebuild it.
#include "foundation/Array.h"
#include "foundation/Vector.h"

class CoordKeys : public Object {
 public:
  void serialize(wFile& file) override;
  void import(wFile& file) override;

  bool equals(const CoordKeys& other) const;
  // C: the coordinates per key.
  int32_t coordsPerKey() const { return keys.getCount() > 0 ? keyValues.getCount() / keys.getCount() : 0; }

  Array<float> keys;
  Array<Vector> keyValues;
};
