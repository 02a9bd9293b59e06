#pragma once
// The program's start-up sequence: the foundation services, the settings,
// the container, the command line, Direct3D, the start dialog, the sound
// driver, then the application and its frame loop until the program quits.
#include "foundation/String.h"
#include "platform/sys/WinTypes.h"

// The exit status: 0 after a normal quit or the start dialog's exit; the
// fatal error's code (fatalErrorExitStatus) when one ended the run or came
// while it was put away; 1 when start-up failed (no Direct3D, no dialog or
// none that anyone would see, no mode); 128 + the signal's number after a
// stop signal. The command line is one object path, taken whole.
int WinMain(HINSTANCE instance, HINSTANCE previousInstance, const char* commandLine, int showCommand);

// The command line as an object to show: "loadedObject" becomes its file
// name; a "vyn" path sets "objectPath", a "wrl" path "vrmlPath" to its
// directory.
void takeCommandLine(const String& commandLine);
