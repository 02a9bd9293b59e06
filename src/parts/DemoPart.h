#pragma once
// DemoPart: the demo part ("mode" 1). Until its scenes exist it draws
// frames cleared to its own colour.
#include "parts/BasicPart.h"

class DemoPart : public BasicPart {
 public:
  explicit DemoPart(Renderer* renderer);

  // The demo part reads the controllers from the global table.
  float getController(int32_t index) override;
  int32_t getMode() const { return mode; }

 private:
  int32_t mode = 0;
};
