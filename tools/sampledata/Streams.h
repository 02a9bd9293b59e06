#pragma once
// The recorded MIDI streams of the default data, written with the
// program's own recording classes: "demo" drives the demo through each
// of its scenes and its layers on the beats of the music, "idle" holds no
// event (the other modes replay it).
#include <string>

bool writeDemoStream(const std::string& path);
bool writeIdleStream(const std::string& path);
