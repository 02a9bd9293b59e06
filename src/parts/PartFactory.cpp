/*
 * Maps mode numbers to functions that make parts. The list handed to the application and the
 * lookup by number read the same table, so a new mode needs one new row there.
 */
#include "parts/PartFactory.h"

#include "parts/demo/DemoPart.h"
#include "parts/EffectTestPart.h"
#include "parts/ObjectViewerPart.h"
#include "parts/ParticleViewerPart.h"
#include "parts/ScriptedScenePart.h"

namespace {

// Gives the part classes a common function type, so that the table can hold pointers to their
// makers.
template <typename Part>
MainPart* makePart(Renderer* renderer) {
  return new Part(renderer);
}

struct ModeRow {
  int mode;
  MainPart* (*make)(Renderer* renderer);
};

// In the order the application asks the setting "mode" for them.
const ModeRow kModes[] = {
    {2, makePart<ObjectViewerPart>}, {4, makePart<ParticleViewerPart>}, {5, makePart<EffectTestPart>},
    {1, makePart<DemoPart>},         {6, makePart<ScriptedScenePart>},
};

Application::PartFactory tableFactory() {
  Application::PartFactory factory;
  for (const ModeRow& row : kModes) factory.modes.push_back(row.mode);
  factory.makePart = createModePart;
  return factory;
}

}  // namespace

const Application::PartFactory& modePartFactory() {
  // Built on the first call and kept, so the returned reference stays valid.
  static const Application::PartFactory factory = tableFactory();
  return factory;
}

MainPart* createModePart(int mode, Renderer* renderer) {
  for (const ModeRow& row : kModes) {
    if (row.mode == mode) return row.make(renderer);
  }
  return nullptr;
}
