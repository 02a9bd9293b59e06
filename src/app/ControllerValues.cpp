#include "app/ControllerValues.h"

ControllerValues controllerTable;

void ControllerValues::set(int32_t index, float value) {
  if (index < 0) return;
  values.set(index, value);
}

float ControllerValues::get(int32_t index) const {
  if (index < 0 || index >= values.getCount()) return 0.0f;
  return values[index];
}
