#pragma once
// ScriptedScenePart: the scripted scene part ("mode" 6). Until its scenes exist it draws
// frames cleared to its own colour.
#include "parts/BasicPart.h"

class ScriptedScenePart : public BasicPart {
 public:
  explicit ScriptedScenePart(Renderer* renderer);
};
