#pragma once
// Test seam of the fsound layer. Fault names: "FSOUND_Init" (the device
// does not open), "FSOUND_Stream_OpenFile" (out of memory).
#include <cstdint>

// Makes FSOUND_GetVersion answer `version`; 0 restores the real one.
void fsoundOverrideVersion(float version);
// Makes FSOUND_Stream_GetTime of the playing stream answer `milliseconds`;
// a negative value restores the position heard.
void fsoundScriptStreamTime(int milliseconds);
// Pieces of music the audio thread decoded itself since FSOUND_Init.
int64_t fsoundPiecesDecodedOnTheAudioThread();
// How often a sound server said the process's music ran dry (frames written
// too late for it, skipped); no other device tells.
int64_t fsoundDropoutsTold();
