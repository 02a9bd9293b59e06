#pragma once
// ObjectViewerPart: the object viewer ("mode" 2). Until its scenes exist it draws
// frames cleared to its own colour.
#include "parts/BasicPart.h"

class ObjectViewerPart : public BasicPart {
 public:
  explicit ObjectViewerPart(Renderer* renderer);
};
