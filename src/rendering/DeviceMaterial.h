#pragma once
// The material the renderer sends to the device for fixed-function lighting.
#include "foundation/Color.h"

class DeviceMaterial {
 public:
  virtual ~DeviceMaterial() = default;

  Color diffuse{0.0f, 0.0f, 0.0f, 1.0f};
  Color ambient{0.0f, 0.0f, 0.0f, 1.0f};
  Color specular{0.0f, 0.0f, 0.0f, 1.0f};
  Color emissive{0.0f, 0.0f, 0.0f, 1.0f};
  float power = 0.0f;
};
