#pragma once
// The common ground of the position and rotation interpolators: ascending
// key fractions, one value per key, the place the last search ended and the
// timer a route bound (not owned).
#include <cmath>

#include "foundation/Array.h"
#include "foundation/MathFunctions.h"
#include "foundation/Object.h"
#include "foundation/Quaternion.h"
#include "foundation/String.h"
#include "foundation/Vector.h"
#include "foundation/wFile.h"
#include "scene/KeySearch.h"
#include "scene/Timer.h"

template <class Value, int Components>
class ValueInterPolator : public Object {
 public:
  ValueInterPolator() = default;
  explicit ValueInterPolator(const String& interpolatorName) : name(interpolatorName) {}

  void serialize(wFile& file) override {
    name.serialize(file);
    keys.serialize(file);
    keyValues.serializeElements(file);
  }
  void import(wFile& file) override {
    name.import(file);
    keys.import(file);
    keyValues.importElements(file);
    lastSegment = 0;
  }

  void setName(const String& interpolatorName) { name = interpolatorName; }
  String getName() const { return name; }
  void addKey(float key) { keys.add(key); }
  void addKeyValue(const Value& value) { keyValues.add(value); }
  void addKeyAndValue(float key, const Value& value) {
    addKey(key);
    addKeyValue(value);
  }
  int32_t getKeyCount() const { return keys.getCount(); }
  float getKey(int32_t i) const { return keys[i]; }
  Value getKeyValue(int32_t i) const { return keyValues[i]; }
  void setTimer(Timer* t) { timer = t; }
  Timer* getTimer() const { return timer; }

 protected:
  // Keys without a value (a damaged file may carry them) are never searched.
  int32_t usableKeys() const { return keys.getCount() < keyValues.getCount() ? keys.getCount() : keyValues.getCount(); }

  // The segment for the timer's fraction, or for `fraction` without a timer.
  KeySegment search(float fraction) {
    float f = timer != nullptr ? timer->getFraction() : fraction;
    return findKeySegment(keys, usableKeys(), lastSegment, f);
  }

  static float component(const Vector& v, int c) { return c == 0 ? v.x : c == 1 ? v.y : v.z; }
  static float component(const Quaternion& q, int c) { return c == 0 ? q.x : c == 1 ? q.y : c == 2 ? q.z : q.w; }

  // Drops every middle key that lies on the straight line between the last
  // kept key and the next one; returns the number dropped.
  int32_t thinKeys() {
    int32_t n = usableKeys();
    if (n == 0) return 0;
    Array<float> keptKeys;
    Array<Value> keptValues;
    keptKeys.add(keys[0]);
    keptValues.add(keyValues[0]);
    int32_t a = 0, dropped = 0;
    for (int32_t i = 2; i <= n - 1; ++i) {
      int32_t m = i - 1;
      // Equal key fractions divide by zero; the quotients are IEEE's.
      float r = ieeeQuotient(keys[m] - keys[a], keys[i] - keys[a]);
      bool keep = false;
      for (int c = 0; c < Components; ++c) {
        float predicted = ieeeQuotient(component(keyValues[m], c) - component(keyValues[a], c), r);
        float actual = component(keyValues[i], c) - component(keyValues[a], c);
        // A quotient of 0/0 (equal key fractions) compares false: dropped.
        if (std::fabs(actual - predicted) >= 0.0001f) keep = true;
      }
      if (keep) {
        keptKeys.add(keys[m]);
        keptValues.add(keyValues[m]);
        a = m;
      } else {
        ++dropped;
      }
    }
    if (n > 1) {
      keptKeys.add(keys[n - 1]);
      keptValues.add(keyValues[n - 1]);
    }
    keys = keptKeys;
    keyValues = keptValues;
    lastSegment = 0;
    return dropped;
  }

  Array<float> keys;
  Array<Value> keyValues;
  String name;
  int32_t lastSegment = 0;
  Timer* timer = nullptr;
};
