#include "parts/demo/DemoScene.h"

bool NoteStepper::follow(bool noteDown) {
  bool stepped = (edge == Edge::press) ? (noteDown && !wasDown) : (!noteDown && wasDown);
  wasDown = noteDown;
  if (stepped && count > 0) index = (index + 1) % count;
  return stepped;
}
