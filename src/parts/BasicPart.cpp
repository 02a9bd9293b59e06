#include "parts/BasicPart.h"

#include "app/ControllerValues.h"
#include "rendering/Renderer.h"

BasicPart::BasicPart(Renderer* partRenderer, const Color& color)
    : MainPart(partRenderer), renderer(partRenderer), clearColor(color) {
  setActivePart();
}

void BasicPart::render(Renderable*, int passFlags) {
  if (renderer == nullptr || (passFlags & 1) == 0) return;
  // Target and depth buffer.
  renderer->clear(3, clearColor, 0, 1.0f);
}

void BasicPart::update(double seconds) { elapsed += seconds; }

int32_t BasicPart::isNoteOn(int32_t index) {
  if (index < 0 || index >= notes.getCount()) return 0;
  return notes[index];
}

float BasicPart::getController(int32_t index) {
  if (index < 0 || index >= controllers.getCount()) return 0.0f;
  return controllers[index];
}

void BasicPart::setController(int32_t index, float value) {
  controllerTable.set(index, value);
  if (index >= 0) controllers.set(index, value);
}

void BasicPart::setNote(int32_t index, int32_t velocity) {
  if (index >= 0) notes.set(index, velocity);
}
