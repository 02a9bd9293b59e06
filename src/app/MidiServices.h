#pragma once
// What the MIDI input takes from the rest of the program: the clock reading
// that stamps recorded events and drives the replay, the two settings it
// reads, and the file services for the recorded stream. Each is a
// replaceable function, so tests script the time and the settings.
#include <functional>

#include "foundation/SettingsTable.h"
#include "foundation/String.h"

struct MidiServices {
  std::function<double()> peekTime;
  std::function<String(StringSetting key)> getString;
  std::function<bool(BoolSetting key)> getBool;
  std::function<String(const String& name, const char* extension, const char* category)> buildFilePath;
  std::function<void(const String& path)> registerUsedFile;
  // On disk or in the loaded container.
  std::function<bool(const String& path)> fileExists;
};

MidiServices& midiServices();
// Puts every service back to the program's own.
void resetMidiServices();
