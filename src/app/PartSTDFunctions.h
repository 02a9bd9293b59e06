#pragma once
// PartSTDFunctions: the five services anything inside a part may ask for.
// The defaults leave a trace and answer with a neutral value.
#include <cstdint>

#include "rendering/Renderable.h"

class Renderer;

class PartSTDFunctions : public AnimatedRenderable {
 public:
  virtual int32_t getSyncValue();
  // The velocity of note slot index (note number 48 + index); 0 when off.
  virtual int32_t isNoteOn(int32_t index);
  // Controller index, 0 to 1.
  virtual float getController(int32_t index);
  virtual float getBeat();
  virtual Renderer* getRenderer();
};
