/*
 * Fallbacks for the part services: each one traces a message and returns zero or null, so a class
 * that overrides only some of them still gets an answer.
 */
#include "app/PartSTDFunctions.h"

#include "foundation/Diagnostics.h"

namespace {
void notImplemented() { trace("PartSTDFunctions - function not implemented"); }
}  // namespace

int32_t PartSTDFunctions::getSyncValue() {
  notImplemented();
  return 0;
}

int32_t PartSTDFunctions::isNoteOn(int32_t) {
  notImplemented();
  return 0;
}

float PartSTDFunctions::getController(int32_t) {
  notImplemented();
  return 0.0f;
}

float PartSTDFunctions::getBeat() {
  notImplemented();
  return 0.0f;
}

Renderer* PartSTDFunctions::getRenderer() {
  notImplemented();
  return nullptr;
}
