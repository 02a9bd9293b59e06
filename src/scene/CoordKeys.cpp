#include "scene/CoordKeys.h"

#include <cmath>
#include <cstdint>

#include "foundation/Diagnostics.h"
#include "foundation/wFile.h"

namespace {

constexpr float kStepScale = 1.0f / 255.0f;

float& axis(Vector& v, int c) { return c == 0 ? v.x : c == 1 ? v.y : v.z; }

// trunc(quotient) as its low eight bits; a huge quotient gives 0.
int8_t quantise(float quotient) {
  if (!(std::fabs(quotient) < 2147483648.0f)) return 0;
  return static_cast<int8_t>(static_cast<uint8_t>(static_cast<int64_t>(quotient) & 0xFF));
}

}  // namespace

void CoordKeys::serialize(wFile& file) {
  keys.serialize(file);
  int32_t k = keys.getCount();
  file.write(&k, 4);
  if (k < 1) return;
  int32_t c = coordsPerKey();
  file.write(&c, 4);
  Array<Vector> rebuilt;
  rebuilt.setCount(c);
  for (int32_t j = 0; j < c; ++j) {
    rebuilt[j] = keyValues[j];
    rebuilt[j].serialize(file);
  }
  Array<Vector> deltas;
  deltas.setCount(c);
  for (int32_t key = 1; key < k; ++key) {
    Vector mn(65535, 65535, 65535), mx(-65535, -65535, -65535);
    for (int32_t j = 0; j < c; ++j) {
      deltas[j] = keyValues[key * c + j] - rebuilt[j];
      for (int a = 0; a < 3; ++a) {
        if (axis(deltas[j], a) < axis(mn, a)) axis(mn, a) = axis(deltas[j], a);
        if (axis(deltas[j], a) > axis(mx, a)) axis(mx, a) = axis(deltas[j], a);
      }
    }
    Vector step = mx - mn;
    step.scale(kStepScale);
    Vector centre = mx + mn;
    centre.scale(0.5f);
    step.serialize(file);
    centre.serialize(file);
    for (int32_t j = 0; j < c; ++j) {
      int8_t bytes[3];
      for (int a = 0; a < 3; ++a) {
        // A step of 0 (every delta alike on this axis) stores 0: the centre is the delta.
        const float size = axis(step, a);
        bytes[a] = size == 0.0f ? 0 : quantise((axis(deltas[j], a) - axis(centre, a)) / size);
        // The inner sum at full precision, then stored as float, as the reader rebuilds it.
        float inner = static_cast<float>(static_cast<double>(axis(step, a)) * bytes[a] + static_cast<double>(axis(rebuilt[j], a)));
        axis(rebuilt[j], a) = axis(centre, a) + inner;
      }
      file.write(bytes, 3);
    }
  }
}

void CoordKeys::import(wFile& file) {
  keys.import(file);
  keyValues.clear();
  int32_t k = 0;
  file.read(&k, 4);
  if (k < 1 || file.isDamaged()) return;
  int32_t c = 0;
  file.read(&c, 4);
  // Key 0 takes 12 bytes per coordinate, every later key 3: check before
  // allocating. The counts are bounded first, so the product cannot overflow.
  bool fits = !file.isDamaged() && c >= 0 && k <= (1 << 24);
  if (fits) {
    int64_t needed = static_cast<int64_t>(c) * 12 + static_cast<int64_t>(k - 1) * (24 + static_cast<int64_t>(c) * 3);
    fits = needed <= file.bytesRemaining();
  }
  if (!fits) {
    file.markDamaged(String("a key set of ") + String(k) + " keys of " + String(c) +
                     " coordinates does not fit the file");
    keys.clear();
    return;
  }
  // Bounded by the bytes left as checked above: the product fits an int32.
  int64_t values = static_cast<int64_t>(c) * k;
  if (!keyValues.setCountFromFile(static_cast<int32_t>(values), file)) {
    keys.clear();
    return;
  }
  for (int32_t j = 0; j < c; ++j) keyValues[j].import(file);
  for (int32_t key = 1; key < k; ++key) {
    Vector step, centre;
    step.import(file);
    centre.import(file);
    for (int32_t j = 0; j < c; ++j) {
      int8_t bytes[3] = {0, 0, 0};
      file.read(bytes, 3);
      Vector delta;
      for (int a = 0; a < 3; ++a) {
        float product = axis(step, a) * static_cast<float>(bytes[a]);
        axis(delta, a) = axis(centre, a) + product;
      }
      keyValues[key * c + j] = keyValues[(key - 1) * c + j] + delta;
    }
  }
}

bool CoordKeys::equals(const CoordKeys& other) const {
  if (keys.getCount() != other.keys.getCount() || keyValues.getCount() != other.keyValues.getCount()) return false;
  for (int32_t i = 0; i < keys.getCount(); ++i) {
    if (std::fabs(keys[i] - other.keys[i]) > 1e-7f) return false;
  }
  for (int32_t i = 0; i < keyValues.getCount(); ++i) {
    if ((keyValues[i] - other.keyValues[i]).length() > 1e-7f) return false;
  }
  return true;
}
