/*
 * Stores what the application hands over so that a mode can query it by index: the setters grow
 * their arrays on demand, and the getters answer 0 beyond the end instead of failing.
 */
#include "parts/BasicPart.h"

#include "app/ControllerValues.h"
#include "rendering/RenderStateIds.h"
#include "rendering/Renderer.h"
#include "scene/RM_Object.h"

namespace {

// Growing leaves plain entries as they were in memory: the skipped ones read 0.
template <typename T>
void setFilled(Array<T>& values, int32_t index, T value) {
  // A negative index is dropped.
  if (index < 0) return;
  int32_t old = values.getCount();
  values.set(index, value);
  // Runs only when the array grew: from 3 entries, index 6 zeroes entries 3, 4 and 5.
  for (int32_t i = old; i < index; ++i) values[i] = T();
}

}  // namespace

BasicPart::BasicPart(Renderer* partRenderer, const Color& color)
    : MainPart(partRenderer), renderer(partRenderer), clearColor(color) {
  setActivePart();
  setResourceManagerRenderer(renderer);
}

void BasicPart::render(Renderable*, int passFlags) {
  // Passes without the normal flag must not wipe what is already drawn.
  if (renderer == nullptr || (passFlags & PassFlag::normal) == 0) return;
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
  setFilled(controllers, index, value);
}

void BasicPart::setNote(int32_t index, int32_t velocity) {
  setFilled(notes, index, velocity);
}
