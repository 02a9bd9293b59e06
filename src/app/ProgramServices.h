#pragma once
// Ties the MIDI input to the rest of the program: the Clock's time, the
// settings file, and the file layer's paths and used-file record. The
// start-up sequence makes this connection before anything reads MIDI.
void connectMidiServices();
