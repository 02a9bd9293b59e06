/*
 * Binds each service to the program's own function and keeps the set in one shared object, which
 * callers reach by reference and may change.
 */
#include "app/MidiServices.h"

#include "app/Clock.h"
#include "foundation/FilePaths.h"
#include "foundation/SettingsReader.h"

namespace {

MidiServices defaults() {
  MidiServices services;
  services.peekTime = [] { return Clock::peekTime(); };
  services.getString = [](StringSetting key) { return runSettings().readString(key); };
  services.getBool = [](BoolSetting key) { return runSettings().readBool(key); };
  services.buildFilePath = [](const String& name, const char* extension, const char* category) {
    String path;
    buildFilePath(path, name, extension, category);
    return path;
  };
  services.registerUsedFile = [](const String& path) { registerUsedFile(path); };
  services.fileExists = [](const String& path) { return fileExists(path); };
  return services;
}

}  // namespace

MidiServices& midiServices() {
  static MidiServices services = defaults();
  return services;
}

// Assigns into the same object, so references taken from midiServices earlier stay valid and see
// the restored functions.
void resetMidiServices() { midiServices() = defaults(); }
