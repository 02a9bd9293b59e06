#include "parts/PartFactory.h"

#include "parts/demo/DemoPart.h"
#include "parts/EffectTestPart.h"
#include "parts/ObjectViewerPart.h"
#include "parts/ParticleViewerPart.h"
#include "parts/ScriptedScenePart.h"

MainPart* createModePart(int mode, Renderer* renderer) {
  switch (mode) {
    case 1:
      return new DemoPart(renderer);
    case 2:
      return new ObjectViewerPart(renderer);
    case 4:
      return new ParticleViewerPart(renderer);
    case 5:
      return new EffectTestPart(renderer);
    case 6:
      return new ScriptedScenePart(renderer);
    default:
      return nullptr;
  }
}
