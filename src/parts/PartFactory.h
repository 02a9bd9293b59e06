#pragma once
// The modes and their parts: the one table of them (PartFactory.cpp), which
// the player registers with the application and the tests and benchmarks
// iterate. The application knows parts only as MainPart. A mode's settings
// file is the default data's cfg/modeN.cfg (tools/sampledata/Settings.cpp).
#include "app/Application.h"

// Every mode, in the order the application asks the setting "mode" for
// them, with createModePart as the maker of their parts.
const Application::PartFactory& modePartFactory();
// A new part of the mode, or null for a number that names no mode.
MainPart* createModePart(int mode, Renderer* renderer);
