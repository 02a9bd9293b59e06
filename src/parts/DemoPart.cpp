/*
 * Fixes the clear colour, reads the mode once and bypasses the base's controller array.
 */
#include "parts/DemoPart.h"

#include "app/ControllerValues.h"
#include "foundation/IniFile.h"

DemoPart::DemoPart(Renderer* partRenderer) : BasicPart(partRenderer, Color(0.30f, 0.10f, 0.10f, 1.0f)) {
  mode = iniFile.getInt("mode");
}

float DemoPart::getController(int32_t index) { return controllerTable.get(index); }
