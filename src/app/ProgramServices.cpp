/*
 * Installs a callback that reads the Clock anew at each call.
 */
#include "app/ProgramServices.h"

#include "app/Clock.h"
#include "app/MidiServices.h"

void connectMidiServices() { midiServices().peekTime = [] { return Clock::peekTime(); }; }
