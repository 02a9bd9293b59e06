#pragma once
// PartChild: the base of objects that live inside a part (scenes, layers).
// It answers the five services by asking the part it belongs to; the part
// owns its children, so the parent pointer is not counted.
#include "app/PartSTDFunctions.h"

class PartChild : public PartSTDFunctions {
 public:
  explicit PartChild(PartSTDFunctions* parentPart) : parent(parentPart) {}

  int32_t getSyncValue() override { return parent->getSyncValue(); }
  int32_t isNoteOn(int32_t index) override { return parent->isNoteOn(index); }
  float getController(int32_t index) override { return parent->getController(index); }
  float getBeat() override { return parent->getBeat(); }
  Renderer* getRenderer() override { return parent->getRenderer(); }

 protected:
  PartSTDFunctions* parent;
};
