#pragma once
// Ties the MIDI input to the frame Clock: recorded events are stamped, and
// replayed events fall due, in the Clock's time, which pauses with the
// program. The start-up sequence makes this connection before anything
// reads MIDI.
void connectMidiServices();
