#include "app/ControllerValues.h"

ControllerValues controllerTable;

void ControllerValues::set(int32_t index, float value) {
  if (index < 0) return;
  int32_t old = values.getCount();
  values.set(index, value);
  // Growing leaves plain entries as they were in memory: the skipped ones read 0.
  for (int32_t i = old; i < index; ++i) values[i] = 0.0f;
}

float ControllerValues::get(int32_t index) const {
  if (index < 0 || index >= values.getCount()) return 0.0f;
  return values[index];
}
