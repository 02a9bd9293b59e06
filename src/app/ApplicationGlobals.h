#pragma once
// The program-wide values the application shell shares with the parts.
#include "foundation/Color.h"

class Application;

// The one application, reached by the main window's procedure.
extern Application* application;
// Frames per second measured by the frame loop; 0 until the first second.
extern float framesPerSecond;
// Red, green, blue and alpha 0.
extern Color colorBlack;
// The start dialog's "CreateDemoUsingMidi": live MIDI instead of the replay.
extern bool createMidiOption;
